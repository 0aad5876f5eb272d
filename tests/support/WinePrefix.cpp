/*
 * Collects registry keys in memory and writes them as a Wine system.reg inside a small prefix on
 * disk. The static makers turn a value into the text after its "=", addKey() and addCompilerKey()
 * queue keys in order, and write() puts the whole text in the file; keys added later appear only
 * after another write(). The path helpers work apart from the keys and give the Unix and display
 * forms that a test expects for a folder on drive C.
 */
#include "support/WinePrefix.h"
#include "platform/FileOps.h"
#include "support/TestTree.h"

#include <QDir>
#include <QFile>

namespace {

QString valueLine(const WinePrefix::Value &v)
{
    // The default value is a bare @, while a value really named "@" is written in quotes, so the
    // two stay distinct.
    const QString name =
        v.name.isEmpty() ? QStringLiteral("@") : QLatin1Char('"') + WinePrefix::escape(v.name) + QLatin1Char('"');
    return name + QLatin1Char('=') + v.data;
}

} // namespace

QString WinePrefix::escape(const QString &text, const QString &special)
{
    // As Wine's dump_strW: characters above 127 as \x escapes (four digits when a hex digit follows),
    // control characters as C escapes or octal, the backslash and the special characters escaped.
    static const char escapes[33] = ".......abtnvfr.............e....";
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // The check below 128 comes first because isxdigit() is defined only for unsigned char
        // values and EOF.
        const bool nextIsHex =
            i + 1 < text.size() && text.at(i + 1).unicode() < 128 && isxdigit(int(text.at(i + 1).unicode()));
        if (c > 127) {
            // A reader takes hex digits as long as they come, so four digits mark the end: U+00E9
            // before "a" gives \x00e9a, but before "z" just \xe9z.
            out += nextIsHex ? QStringLiteral("\\x%1").arg(int(c), 4, 16, QLatin1Char('0'))
                             : QStringLiteral("\\x%1").arg(int(c), 0, 16);
        } else if (c < 32) {
            // The same holds for octal, which ends after three digits: character 1 before "2"
            // gives \0012, since \12 would read as a line feed.
            const bool nextIsOctal =
                i + 1 < text.size() && text.at(i + 1) >= QLatin1Char('0') && text.at(i + 1) <= QLatin1Char('7');
            if (escapes[c] != '.')
                out += QString(QLatin1Char('\\')) + QLatin1Char(escapes[c]);
            else if (nextIsOctal)
                out += QStringLiteral("\\%1").arg(int(c), 3, 8, QLatin1Char('0'));
            else
                out += QStringLiteral("\\%1").arg(int(c), 0, 8);
        } else {
            if (c == u'\\' || special.contains(QChar(c)))
                out += QLatin1Char('\\');
            out += QChar(c);
        }
    }
    return out;
}

WinePrefix::Value WinePrefix::text(const QString &name, const QString &value)
{
    return {name, QLatin1Char('"') + escape(value) + QLatin1Char('"')};
}

WinePrefix::Value WinePrefix::typedText(const QString &name, int type, const QString &value)
{
    return {name, QStringLiteral("str(%1):\"").arg(type, 0, 16) + escape(value) + QLatin1Char('"')};
}

WinePrefix::Value WinePrefix::dword(const QString &name, uint32_t value)
{
    return {name, QStringLiteral("dword:%1").arg(value, 8, 16, QLatin1Char('0'))};
}

WinePrefix::Value WinePrefix::hex(const QString &name, const QByteArray &bytes, int type)
{
    // Wrapped as Wine wraps it: a "\" and a new line indented by two blanks once a line passes 76.
    QString data = type == 3 ? QStringLiteral("hex:") : QStringLiteral("hex(%1):").arg(type, 0, 16);
    // The count starts with the length of the name, the "=" and the type mark, so a long name
    // leaves room for fewer bytes on the first line. With the name Data the start is 11 and each
    // byte with its comma adds 3, so the line breaks after 22 bytes, at 77.
    int count = int(valueLine({name, data}).size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Going through uchar keeps a byte such as 0xff at two digits; a negative char would widen
        // to ffffffff.
        const QString b = QStringLiteral("%1").arg(uint(uchar(bytes.at(i))), 2, 16, QLatin1Char('0'));
        data += b;
        count += 2;
        if (i < bytes.size() - 1) {
            data += QLatin1Char(',');
            if (++count > 76) {
                data += QStringLiteral("\\\n  ");
                // The two blanks of the indent count too, so a continuation line takes 25 bytes (2
                // + 75 = 77) before it breaks.
                count = 2;
            }
        }
    }
    return {name, data};
}

// The data gets no quotes and no escapes, so the caller must pass it exactly as it should stand in
// the file.
WinePrefix::Value WinePrefix::raw(const QString &name, const QString &data) { return {name, data}; }

WinePrefix::WinePrefix(const QString &root, Arch arch) : root_(root), arch_(arch)
{
    TestTree::mkdirs(driveC());
    TestTree::mkdirs(root_ + QStringLiteral("/dosdevices"));
    // The target is relative to dosdevices, so the link still holds when the whole prefix is moved
    // or copied.
    QFile::link(QStringLiteral("../drive_c"), root_ + QStringLiteral("/dosdevices/c:"));
}

void WinePrefix::addKey(const QString &keyPath, const QList<Value> &values) { keys_.append({keyPath, values}); }

void WinePrefix::addCompilerKey(const QString &compilerName, const QString &windowsPath, const QString &version)
{
    // In a 64-bit prefix, 32-bit programs see their software keys under Wow6432Node; a 32-bit
    // prefix has no such branch.
    const QString view =
        arch_ == Arch::Win64 ? QStringLiteral("Software\\Wow6432Node\\") : QStringLiteral("Software\\");
    QList<Value> values{text(QString(), windowsPath)};
    if (!version.isEmpty())
        values.append(text(QStringLiteral("Version"), version));
    addKey(view + QStringLiteral("mikroElektronika\\") + compilerName + QStringLiteral(" PRO for PIC"), values);
}

QByteArray WinePrefix::systemRegText() const
{
    QString out = QStringLiteral("WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=");
    out += arch_ == Arch::Win64 ? QStringLiteral("win64\n") : QStringLiteral("win32\n");
    auto writeKey = [&out](const QString &path, const QList<Value> &values, int n) {
        // In a key name the brackets are escaped instead of quotes, as a bare "]" would end the
        // name early.
        out +=
            QStringLiteral("\n[") + escape(path, QStringLiteral("[]")) + QStringLiteral("] %1\n").arg(1797225727 + n);
        // The single digit keeps the time the same length however many keys there are.
        out += QStringLiteral("#time=1d9a3c0e2b4f6a%1\n").arg(n % 10);
        for (const Value &v : values)
            out += valueLine(v) + QLatin1Char('\n');
    };
    int n = 0;
    writeKey(QStringLiteral("Software\\Classes\\.txt"),
             {text(QString(), QStringLiteral("txtfile")),
              text(QStringLiteral("Content Type"), QStringLiteral("text/plain"))},
             n++);
    for (const Key &k : keys_)
        writeKey(k.path, k.values, n++);
    writeKey(QStringLiteral("System\\CurrentControlSet\\Control\\Session Manager\\Environment"),
             {typedText(QStringLiteral("PATH"), 2, QStringLiteral("%SystemRoot%\\system32;%SystemRoot%")),
              dword(QStringLiteral("ProcessorCount"), 2)},
             n++);
    return out.toUtf8();
}

void WinePrefix::write() const { TestTree::writeFile(systemReg(), systemRegText()); }

QString WinePrefix::unixPath(const QString &windowsPath) const
{
    // Drops the drive letter and colon without checking them, so the path must be on drive C:
    // "C:\Dir\" gives root/drive_c/Dir.
    QString rest = windowsPath.mid(2);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    return FileOps::canonicalPath(root_) + QStringLiteral("/drive_c") + rest;
}

QString WinePrefix::shown(const QString &local) const
{
    const QString c = FileOps::canonicalPath(root_) + QStringLiteral("/drive_c");
    // The added slash keeps out a neighbour such as drive_c2, which merely starts with the same
    // letters.
    if (local != c && !local.startsWith(c + QLatin1Char('/')))
        return local;
    QString rest = local.mid(c.size());
    rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return local + QStringLiteral(" (C:") + (rest.isEmpty() ? QStringLiteral("\\") : rest) + QLatin1Char(')');
}

QString WinePrefix::shownPath(const QString &windowsPath) const
{
    QString windows = windowsPath;
    // Stops at three characters so that "C:\" keeps its backslash, without which it would no
    // longer name the root of the drive.
    while (windows.size() > 3 && windows.endsWith(QLatin1Char('\\')))
        windows.chop(1);
    return unixPath(windowsPath) + QStringLiteral(" (") + windows + QLatin1Char(')');
}

QString WinePrefix::prefixLine() const { return QStringLiteral("--- Wine prefix: ") + FileOps::canonicalPath(root_); }
