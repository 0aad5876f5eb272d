// The compiler's package list "packages.ini" as the installation edits it (Install::addPackage), and the
// edit of the installed copy's settings (Install::setIniValue). Invariants: an edited list is the old
// one with the count raised by one and one line appended, and it reads back as written.
#include "FuzzSupport.h"

#include "engine/model/Install.h"
#include "platform/TextFile.h"

namespace {
using Fuzz::check;
const QString kPackage = QStringLiteral("Morvane");
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TextContent text = decodeText(bytes);
    const QStringList &lines = text.lines;

    if (const auto edited = Install::addPackage(lines, kPackage)) {
        check(edited->size() == lines.size() + 1, "an edit adds exactly one line");
        const int valueLine = findKeyLine(lines, QStringLiteral("Value"));
        check(valueLine >= 0, "edited without a count line");
        const auto count = parseInteger(QStringView(lines.at(valueLine)).mid(lines.at(valueLine).indexOf('=') + 1));
        check(count && *count >= 0 && *count < INT32_MAX, "edited with a count that cannot be raised");
        const QString n1 = QString::number(qint64(*count) + 1);
        for (int i = 0; i < lines.size(); ++i)
            check(i == valueLine || edited->at(i) == lines.at(i), "an edit changed another line");
        check(edited->at(valueLine).section(QLatin1Char('='), 1) == n1, "the count is not raised by one");
        check(edited->last() == QStringLiteral("Package") + n1 + QLatin1Char('=') + kPackage, "the appended line");
        // Entered now: a second edit leaves the list alone, unless an older line of the new entry's name
        // (beyond the old count) hides it, as the first line of a name counts.
        if (findKeyLine(lines, QStringLiteral("Package") + n1) < 0)
            check(!Install::addPackage(*edited, kPackage), "the package is entered twice");
        check(decodeText(encodeText(*edited, text.encoding)).lines == *edited, "the edited list does not read back");
    }

    // The installed copy's settings: each key set replaces or appends, an empty value removes.
    QStringList ini = lines;
    ini = Install::setIniValue(ini, QStringLiteral("CfgDir"), QStringLiteral("/root/Packages/Morvane"));
    ini = Install::setIniValue(ini, QStringLiteral("Ver"), QString());
    check(keyValue(ini, QStringLiteral("CfgDir")) == std::optional<QString>(QStringLiteral("/root/Packages/Morvane")),
          "CfgDir not set");
    check(findKeyLine(ini, QStringLiteral("Ver")) < 0, "an emptied key stays");
    return 0;
}
