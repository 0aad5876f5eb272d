#pragma once
// Text files as the program reads and writes them. Reading: a byte-order mark selects UTF-8 or UTF-16
// (LE or BE); without one the bytes are UTF-8 when they are valid UTF-8, else Windows-1250. Lines may
// end in CR LF or LF (a lone CR too). Writing: every line ends in CR LF, the last one included, and the
// file is replaced in one step (temporary file beside it, renamed over it).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

enum class TextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Windows1250 };

struct TextContent {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Utf8;
};

// Files larger than this are refused as unreadable.
inline constexpr qint64 kMaxTextFileBytes = 64 * 1024 * 1024;

// Answers nothing when the file is missing, is no regular file, cannot be read, or is too large.
std::optional<TextContent> readTextFile(const QString &path, qint64 maxBytes = kMaxTextFileBytes);
// The bytes of such a file, on the same terms: for a caller that decodes them (decodeText) and gives
// the file back like them (encodeTextLike), the one read serving both.
std::optional<QByteArray> readTextBytes(const QString &path, qint64 maxBytes = kMaxTextFileBytes);
// Decodes bytes as readTextFile does.
TextContent decodeText(const QByteArray &bytes);
// Encodes lines with CR LF after each, in the given encoding (with its BOM where it has one).
QByteArray encodeText(const QStringList &lines, TextEncoding encoding);
// Encodes lines edited from a file as that file (its bytes: original, decoded as encoding) was written,
// so that every byte the edit did not change stays. from[i] is the line of the original that line i was
// made from, -1 for a new line. The original's byte-order mark comes first. A line made from line k with
// its text unchanged is line k's own bytes; any other line is encoded. A line made from a line with a
// line end keeps that end (CR LF, LF or CR); a new line, and one made from the original's last line
// where that had no line end, takes the end most of the original's lines have (CR LF where it has none,
// or as many CR LF as any other). The last line ends as the original's last line did: with a line end,
// or without one.
QByteArray encodeTextLike(const QStringList &lines, const QList<qsizetype> &from, const QByteArray &original,
                          TextEncoding encoding);
// The same for lines that are all new: the original's mark, its usual line end, and its last line
// ended or open.
QByteArray encodeTextLike(const QStringList &lines, const QByteArray &original, TextEncoding encoding);
// Writes the lines, replacing the file whole. False when it could not be written; the old file then
// stays as it was and no temporary file is left behind.
bool writeTextFile(const QString &path, const QStringList &lines, TextEncoding encoding = TextEncoding::Utf8);

// Windows-1250 to Unicode and back (characters without a code become '?').
QString decodeWindows1250(const QByteArray &bytes);
QByteArray encodeWindows1250(const QString &text);

// The first line whose text before its first '=' equals name without regard to case; -1 when none.
int findKeyLine(const QStringList &lines, const QString &name);
// The value of that line (everything after its first '=', nothing trimmed).
std::optional<QString> keyValue(const QStringList &lines, const QString &name);

// Reads a signed 32-bit integer the way the settings and configuration files write them: leading blanks,
// an optional sign, then decimal digits, or hexadecimal digits after "$" or "0x". Nothing on an empty
// text, on anything after the digits, or outside the 32-bit range.
std::optional<int32_t> parseInteger(QStringView text);
