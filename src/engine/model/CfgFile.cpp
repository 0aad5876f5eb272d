/*
 * Reads a configuration list into lines and takes those lines apart. readCfgFile gives the decoded
 * lines or a refusal; the version line then divides them, with stock entries before it and
 * replacement entries after it. An entry is a backslash path, cut into file name and folder part,
 * and entrySourceFolder places that folder under a root.
 */
#include "engine/model/CfgFile.h"
#include "platform/FileOps.h"
#include "platform/TextFile.h"

#include <QDir>
#include <limits>

namespace Cfg {

int versionLineIndex(const QStringList &list) { return findKeyLine(list, kVersionKey); }

std::optional<QString> versionText(const QStringList &list) { return keyValue(list, kVersionKey); }

namespace {
QStringList withoutBlankLines(const QStringList &lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString &line : lines)
        if (!isBlankLine(line))
            out << line;
    return out;
}
} // namespace

bool isBlankLine(const QString &line)
{
    for (const QChar c : line)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    return true;
}

QStringList stockEntries(const QStringList &list)
{
    // Without a version line there are no stock entries, and replacementEntries takes the whole
    // list instead, so no entry is ever counted on both sides.
    const int v = versionLineIndex(list);
    return v < 0 ? QStringList() : withoutBlankLines(list.mid(0, v));
}

QStringList replacementEntries(const QStringList &list)
{
    const int v = versionLineIndex(list);
    return withoutBlankLines(v < 0 ? list : list.mid(v + 1));
}

std::optional<qint64> versionNumber(const QString &text)
{
    QString digits = text;
    // Each dot becomes a zero digit, so "5.30" is read as 5030 and "1.2" as 102. Numbers therefore
    // compare as expected only between versions written with the same number of digits.
    digits.replace(QLatin1Char('.'), QLatin1Char('0'));
    qsizetype i = 0;
    const qsizetype n = digits.size();
    while (i < n && digits.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (digits.at(i) == QLatin1Char('+') || digits.at(i) == QLatin1Char('-'))) {
        negative = digits.at(i) == QLatin1Char('-');
        ++i;
    }
    // Empty text, blanks alone or a lone sign hold no number.
    if (i >= n)
        return std::nullopt;
    qint64 value = 0;
    for (; i < n; ++i) {
        const char16_t c = digits.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // Checking after every digit keeps the value far below the qint64 limit, however long the
        // text is. The bound is one above the largest positive result because -2147483648 is still
        // accepted.
        if (value > qint64(0x80000000))
            return std::nullopt;
    }
    if (negative)
        return -value;
    if (value > 0x7FFFFFFF)
        return std::nullopt;
    return value;
}

std::optional<QStringList> readCfgFile(const QString &path, QString *why)
{
    auto refuse = [why](const QString &reason) -> std::optional<QStringList> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (why)
        why->clear();
    // The file as the reason names it.
    const QString shown = QDir::toNativeSeparators(path);
    // A missing file is refused with an empty reason, which lets the caller tell it from a file
    // that exists but cannot be used.
    if (!FileOps::exists(path))
        return refuse(QString());
    if (!FileOps::fileExists(path))
        return refuse(shown + QStringLiteral(" is not a regular file"));
    const auto bytes = readTextBytes(path, std::numeric_limits<qint64>::max() / 2);
    if (!bytes)
        return refuse(shown + QStringLiteral(" cannot be read"));
    // A line far longer than the bound is refused from its bytes, before anything is decoded, in one
    // pass. No character of a line takes more than three bytes (UTF-8; two in UTF-16, one in
    // Windows-1250), so a line of more bytes than three times the bound (and a byte-order mark) is
    // longer than it in every encoding; the decoded lines are measured exactly below.
    const qsizetype maxBytes = 3 * kMaxCfgLineChars + 4;
    qsizetype run = 0;
    qsizetype line = 1;
    for (const char c : *bytes) {
        // Either line-end byte restarts the count, but only a line feed advances the line number,
        // so a CR LF pair counts as one line.
        if (c == '\n' || c == '\r') {
            if (c == '\n')
                ++line;
            run = 0;
        } else if (++run > maxBytes) {
            return refuse(shown +
                          QStringLiteral(": line %1 is longer than %2 characters").arg(line).arg(kMaxCfgLineChars));
        }
    }
    TextContent content = decodeText(*bytes);
    for (qsizetype i = 0; i < content.lines.size(); ++i)
        if (content.lines.at(i).size() > kMaxCfgLineChars)
            return refuse(shown +
                          QStringLiteral(": line %1 is longer than %2 characters").arg(i + 1).arg(kMaxCfgLineChars));
    return std::move(content.lines);
}

QString entryFileName(const QString &entry)
{
    // The later of the last backslash and the last colon ends the path, so "C:a.c" gives "a.c".
    // With neither present both searches return -1 and the whole entry is kept.
    const qsizetype cut = qMax(entry.lastIndexOf(QLatin1Char('\\')), entry.lastIndexOf(QLatin1Char(':')));
    return entry.mid(cut + 1);
}

QString entryFolderPart(const QString &entry)
{
    const qsizetype cut = entry.lastIndexOf(QLatin1Char('\\'));
    return cut < 0 ? QString() : entry.left(cut);
}

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

std::optional<QString> entrySourceFolder(const QString &root, const QString &entry)
{
    // A colon anywhere in the entry refuses it, which rules out drive paths that could not be
    // joined to the root.
    if (entry.contains(QLatin1Char(':')))
        return std::nullopt;
    const QString folder = entryFolderPart(entry);
    if (folder.isEmpty())
        return root;
    if (folder.contains(QChar(0)))
        return std::nullopt;
    QString normalised = folder;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = normalised.split(QLatin1Char('/'));
    QString out = root;
    // Empty, "." and ".." parts refuse the entry, so the joined path cannot climb above the root
    // by its text. With root "R", the entry "a\b\c.c" gives "R/a/b".
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QStringLiteral(".") || part == QStringLiteral(".."))
            return std::nullopt;
        out += QLatin1Char('/') + part;
    }
    return out;
}

} // namespace Cfg
