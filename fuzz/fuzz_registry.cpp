// The Wine prefix's system.reg as discovery reads it: the key of a compiler in the 32-bit view, its
// values, the escapes, and the Windows path of the default value turned into a path below the prefix.
// Invariants: a key is found only below a valid header; no value is longer than its line; a path
// formed from a registry value is canonical (links resolved, so below drive_c for the C: drive, never
// below dosdevices/c:), stays below its drive's folder and has no empty, "." or ".." component.
#include "FuzzSupport.h"

#include "platform/FileOps.h"
#include "platform/WineRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using Fuzz::check;

const QString kKey = QStringLiteral("SOFTWARE\\mikroElektronika\\mikroPascal PRO for PIC");

void checkLocalPath(WineRegistry &reg, const QString &windowsPath)
{
    const QString local = reg.localPath(windowsPath);
    if (local.isEmpty())
        return;
    check(windowsPath.size() >= 2 && windowsPath.at(1) == QLatin1Char(':') &&
              windowsPath.at(0).toLower() >= QLatin1Char('a') && windowsPath.at(0).toLower() <= QLatin1Char('z'),
          "a registry path from no drive path");
    // The folder the drive's link leads to: drive_c for c:, the link's own path for a drive without one.
    const QString drive = FileOps::canonicalPath(reg.prefix() + QStringLiteral("/dosdevices/") +
                                                 windowsPath.at(0).toLower() + QLatin1Char(':'));
    check(!drive.contains(QStringLiteral("/dosdevices/c:")), "the test prefix's C: link does not resolve");
    check(local == drive || local.startsWith(drive + QLatin1Char('/')), "a registry path outside its drive's folder");
    check(FileOps::canonicalPath(local) == local, "a registry path that is not canonical");
    const QStringList parts = local.mid(drive.size()).split(QLatin1Char('/'));
    QString folder = drive;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        check(!part.isEmpty() && part != QStringLiteral(".") && part != QStringLiteral(".."),
              "a registry path with an empty, '.' or '..' component");
        // As Wine matches names: a component missing under its own name takes the folder's entry of
        // another letter case, so what remains missing has no such entry.
        if (QFileInfo(folder).isDir() && !QFileInfo::exists(folder + QLatin1Char('/') + part)) {
            const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString &e : entries)
                check(e.compare(part, Qt::CaseInsensitive) != 0, "a folder's entry of another letter case not taken");
        }
        folder += QLatin1Char('/') + part;
    }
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
    // Registry texts end at their first NUL, so a path never reaches localPath with one.
    checkLocalPath(*reg, latin.section(QLatin1Char('\n'), 0, 0).section(QChar(0), 0, 0));
    return 0;
}
