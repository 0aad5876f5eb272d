// The Wine prefix's system.reg as discovery reads it: the key of a compiler in the 32-bit view, its
// values, the escapes, and the Windows path of the default value turned into a path below the prefix.
// Invariants: a key is found only below a valid header; no value is longer than its line; a path
// formed from a registry value stays below the prefix's drive link.
#include "FuzzSupport.h"

#include "platform/WineRegistry.h"

#include <QDir>
#include <QFile>

namespace {

using Fuzz::check;

const QString kKey = QStringLiteral("SOFTWARE\\mikroElektronika\\mikroPascal PRO for PIC");

void checkLocalPath(WineRegistry &reg, const QString &windowsPath)
{
    const QString local = reg.localPath(windowsPath);
    if (local.isEmpty())
        return;
    const QString dosdevices = reg.prefix() + QStringLiteral("/dosdevices/");
    check(local.startsWith(dosdevices), "a registry path outside the prefix's drives");
    const QString rest = local.mid(dosdevices.size());
    check(rest.size() >= 2 && rest.at(0) >= QLatin1Char('a') && rest.at(0) <= QLatin1Char('z') &&
              rest.at(1) == QLatin1Char(':'),
          "a registry path below no drive link");
    const QStringList parts = rest.split(QLatin1Char('/'));
    for (qsizetype i = 1; i < parts.size(); ++i)
        check(!parts.at(i).isEmpty() && parts.at(i) != QStringLiteral(".") && parts.at(i) != QStringLiteral(".."),
              "a registry path with an empty, '.' or '..' component");
}

} // namespace

// One-time set-up before the first input, so that it never counts as a leak of one.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static WineRegistry *reg = [] {
        const QString prefix = Fuzz::scratch() + QStringLiteral("/prefix");
        QDir().mkpath(prefix + QStringLiteral("/drive_c/Program Files (x86)/Mikroelektronika/mikroPascal PRO for PIC"));
        QDir().mkpath(prefix + QStringLiteral("/dosdevices"));
        QFile::link(QStringLiteral("../drive_c"), prefix + QStringLiteral("/dosdevices/c:"));
        return new WineRegistry(prefix);
    }();

    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    WineArch arch = WineArch::Unknown;
    const auto key = WineReg::readKeyFromText(text, kKey, &arch);
    if (key) {
        check(text.startsWith("WINE REGISTRY Version 2"), "a key without the header");
        check(key->valueCount >= key->textValues.size() + (key->defaultValue ? 1 : 0), "value count");
        for (auto it = key->textValues.cbegin(); it != key->textValues.cend(); ++it)
            check(it.value().size() <= text.size(), "a value longer than the file");
        if (key->defaultValue)
            checkLocalPath(*reg, *key->defaultValue);
    }
    // A small line bound: an overlong line is skipped, never read in part.
    const auto bounded = WineReg::readKeyFromText(text, kKey, nullptr, 64);
    if (bounded && key)
        check(bounded->valueCount <= key->valueCount, "a bounded read found more values");

    const QString latin = QString::fromLatin1(text);
    (void)WineReg::unescape(latin);
    (void)WineReg::view32KeyPath(latin, WineArch::Win64);
    checkLocalPath(*reg, latin.section(QLatin1Char('\n'), 0, 0));
    return 0;
}
