/*
 * Reads text files of unknown encoding as lines and turns lines back into bytes. readTextFile
 * fetches the bytes under a size limit, decodeText settles the encoding, and splitLines cuts the
 * text. For writing, encodeText produces a fresh file with uniform line ends, while encodeTextLike
 * takes over the original's bytes wherever a line is unchanged. That relies on splitRaw cutting
 * bytes exactly where splitLines cuts text, so a change to one needs the same change in the other.
 * Helpers for lines of the form name=value and for integers complete it.
 */
#include "platform/TextFile.h"
#include "platform/FileOps.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// Code points of the bytes 0x80..0xFF in Windows-1250. Bytes without a character map to the C1
// control of the same value, so that they survive a read and a write.
constexpr char16_t kCp1250High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Takes CR LF, LF and a lone CR as line ends, mixed in one text if need be. A line end closes a
// line and does not open another: "a\r\nb\n" gives a and b, "a\n\nb" gives a, an empty line and b,
// and an empty text gives no lines.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            lines.append(text.mid(start, i - start));
            // CR LF is one line end; without the skip the LF would add an empty line.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// Stateless makes a character cut off at the end of the bytes an error; otherwise the decoder
// would hold it back and wait for more.
bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode only prepares the conversion, which runs when the result is turned into a QString.
    // Without this variable hasError would have nothing to report.
    QString s = decoder.decode(bytes);
    return !decoder.hasError();
}

// The byte-order mark an encoding writes.
QByteArray markOf(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom: return QByteArray("\xEF\xBB\xBF");
    case TextEncoding::Utf16LE: return QByteArray("\xFF\xFE");
    case TextEncoding::Utf16BE: return QByteArray("\xFE\xFF");
    case TextEncoding::Utf8:
    case TextEncoding::Windows1250: break;
    }
    return QByteArray();
}

// A line of a file's bytes as decodeText splits its text: its text in [text, textEnd), its line end
// (none for a last line without one) in [textEnd, end).
struct RawLine {
    qsizetype text, textEnd, end;
};
struct RawText {
    qsizetype mark = 0; // the byte-order mark's length
    int unit = 1;       // bytes of a code unit: 2 in UTF-16
    QList<RawLine> lines;
};

// The lines of a file's bytes, split on the code units CR and LF (a UTF-16 character may hold a CR or
// LF byte; in UTF-8 and Windows-1250 those bytes are always the characters). An odd last byte of UTF-16
// belongs to the last line.
RawText splitRaw(const QByteArray &bytes, TextEncoding encoding)
{
    RawText raw;
    const bool le = encoding == TextEncoding::Utf16LE, be = encoding == TextEncoding::Utf16BE;
    raw.unit = le || be ? 2 : 1;
    const QByteArray mark = markOf(encoding);
    raw.mark = !mark.isEmpty() && bytes.startsWith(mark) ? mark.size() : 0;
    // Reads one code unit at byte i, putting two bytes together in UTF-16. The caller has to make
    // sure that i + raw.unit does not pass the end, as both uses below do.
    auto at = [&](qsizetype i) -> char16_t {
        const uchar a = uchar(bytes.at(i));
        if (raw.unit == 1)
            return a;
        const uchar b = uchar(bytes.at(i + 1));
        return le ? char16_t(a | (b << 8)) : char16_t((a << 8) | b);
    };
    const qsizetype n = bytes.size();
    qsizetype start = raw.mark;
    // Moves in whole code units from behind the mark, which keeps the reads aligned in UTF-16.
    for (qsizetype i = raw.mark; i + raw.unit <= n;) {
        const char16_t u = at(i);
        if (u != u'\n' && u != u'\r') {
            i += raw.unit;
            continue;
        }
        qsizetype end = i + raw.unit;
        if (u == u'\r' && end + raw.unit <= n && at(end) == u'\n')
            end += raw.unit;
        raw.lines.append({start, i, end});
        start = i = end;
    }
    // Whatever follows the last line end, with an empty line end of its own; encodeTextLike
    // recognises a file without a final line end by it.
    if (start < n)
        raw.lines.append({start, n, n});
    return raw;
}

// A text's bytes in an encoding, without a byte-order mark.
QByteArray bareBytes(const QString &text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom: return text.toUtf8();
    case TextEncoding::Utf16LE: {
        // Without the WriteBom flag the encoder adds no mark, so a mark comes from markOf alone
        // and cannot appear twice or in the middle of a file.
        QStringEncoder e(QStringEncoder::Utf16LE);
        return QByteArray(e.encode(text));
    }
    case TextEncoding::Utf16BE: {
        QStringEncoder e(QStringEncoder::Utf16BE);
        return QByteArray(e.encode(text));
    }
    case TextEncoding::Windows1250: return encodeWindows1250(text);
    }
    return text.toUtf8();
}

} // namespace

// Each byte gives exactly one character, and no input can fail. That makes it fit as the last
// resort of decodeText.
QString decodeWindows1250(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        // char may be signed; without the cast a byte such as 0x8A would be negative, pass the
        // test below 0x80 and miss its entry, number 10 of the table.
        const auto b = static_cast<unsigned char>(ch);
        out.append(b < 0x80 ? QChar(b) : QChar(kCp1250High[b - 0x80]));
    }
    return out;
}

// Reverses decodeWindows1250 by looking for the character's place in the table. A character that
// is not in it is written as a question mark and lost; one outside the 16-bit range consists of
// two code units and gives two of them.
QByteArray encodeWindows1250(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out.append(char(u));
            continue;
        }
        char byte = '?';
        for (int i = 0; i < 128; ++i) {
            if (kCp1250High[i] == u) {
                byte = char(0x80 + i);
                break;
            }
        }
        out.append(byte);
    }
    return out;
}

// The order of the tests matters. A byte-order mark decides first; then bytes that are valid UTF-8
// throughout count as UTF-8, which includes plain ASCII and an empty file; the rest is read as
// Windows-1250, which accepts anything and so must come last. The mark is cut off and lives on
// only in the encoding.
TextContent decodeText(const QByteArray &bytes)
{
    TextContent result;
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        result.encoding = TextEncoding::Utf8Bom;
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        result.encoding = TextEncoding::Utf16LE;
        QStringDecoder d(QStringDecoder::Utf16LE);
        text = d.decode(bytes.mid(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        result.encoding = TextEncoding::Utf16BE;
        QStringDecoder d(QStringDecoder::Utf16BE);
        text = d.decode(bytes.mid(2));
    } else if (isValidUtf8(bytes)) {
        result.encoding = TextEncoding::Utf8;
        text = QString::fromUtf8(bytes);
    } else {
        result.encoding = TextEncoding::Windows1250;
        text = decodeWindows1250(bytes);
    }
    result.lines = splitLines(text);
    return result;
}

// Gives nothing when the file is missing, cannot be read or is larger than maxBytes; a file of
// exactly maxBytes is accepted. An empty file gives an empty array, not nothing.
std::optional<QByteArray> readTextBytes(const QString &path, qint64 maxBytes)
{
    if (!FileOps::fileExists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Turns away large files before any reading. The check in the loop is still needed for a file
    // that grows meanwhile or reports a smaller size than it delivers.
    if (file.size() > maxBytes)
        return std::nullopt;
    // Read in pieces no larger than what is left of the file: one read of the largest size allowed
    // would take that much memory for every small file.
    QByteArray bytes;
    for (;;) {
        // One byte more than the size promises, kept between 1 and 1 MiB. For a file of 100 bytes
        // the first read asks for 101 and gets 100, and the second asks for 1, gets none and ends
        // the loop.
        const qint64 left = qBound(qint64(1), file.size() - bytes.size() + 1, qint64(1) << 20);
        // The limit also leaves room for one byte too many, which is how an oversized file shows
        // itself. The request stays at least 1, since bytes is never longer than maxBytes here.
        const QByteArray piece = file.read(qMin(left, maxBytes + 1 - bytes.size()));
        if (piece.isEmpty())
            break;
        bytes += piece;
        if (bytes.size() > maxBytes)
            return std::nullopt;
    }
    // An empty piece can mean the end or a read error; only this test keeps a file read in part
    // from passing as whole.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

std::optional<TextContent> readTextFile(const QString &path, qint64 maxBytes)
{
    const auto bytes = readTextBytes(path, maxBytes);
    if (!bytes)
        return std::nullopt;
    return decodeText(*bytes);
}

// The last line gets a CR LF as well. An empty list gives the byte-order mark alone, or no bytes
// where the encoding has none.
QByteArray encodeText(const QStringList &lines, TextEncoding encoding)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return markOf(encoding) + bareBytes(text, encoding);
}

bool writeTextFile(const QString &path, const QStringList &lines, TextEncoding encoding)
{
    return FileOps::writeFileAtomically(path, encodeText(lines, encoding));
}

// Compares all that stands before the first equals sign, without regard to case but with its
// blanks: "Name =x" is not found as Name. Of several lines with the same name the first counts.
int findKeyLine(const QStringList &lines, const QString &name)
{
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

std::optional<QString> keyValue(const QStringList &lines, const QString &name)
{
    const int i = findKeyLine(lines, name);
    if (i < 0)
        return std::nullopt;
    const QString &line = lines.at(i);
    // Cut at the first equals sign, so "a=b=c" gives "b=c". Blanks stay, and a key with no text
    // after the sign gives an empty string, which differs from a missing key.
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

// Accepts leading blanks, then a sign, then a $ or 0x prefix for hexadecimal, then digits to the
// very end. A trailing blank or any other character makes the whole text invalid.
std::optional<int32_t> parseInteger(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0') &&
               (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Nothing left to read: an empty text, a sign alone or a prefix alone is no number.
    if (i >= n)
        return std::nullopt;
    qint64 value = 0;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        // The limit is checked after each digit, so value never exceeds 32 bits before the next
        // multiplication and cannot overflow its 64, however long the text is.
        value = value * base + digit;
        // Hexadecimal may spell the full 32-bit pattern ($FFFFFFFF is -1); decimal must fit.
        if (value > (base == 16 ? qint64(0xFFFFFFFF) : qint64(0x80000000)))
            return std::nullopt;
    }
    if (base == 16) {
        // Negated as unsigned, where wrapping around is well defined: -$1 gives the pattern
        // FFFFFFFF, which is -1.
        const uint32_t bits = uint32_t(value);
        return int32_t(negative ? 0u - bits : bits);
    }
    // The loop lets 2147483648 through for the sake of this case, the smallest 32-bit value;
    // without a minus sign the test below refuses it.
    if (negative)
        return int32_t(-value);
    if (value > 0x7FFFFFFF)
        return std::nullopt;
    return int32_t(value);
}

// Writes lines so that the file differs from original only where the text does. from gives for
// each line the index of the original line it came from, or -1 for a new one; entries missing at
// the end of from count as -1. encoding should be the one original was read with, as the bytes are
// split by it.
QByteArray encodeTextLike(const QStringList &lines, const QList<qsizetype> &from, const QByteArray &original,
                          TextEncoding encoding)
{
    const RawText raw = splitRaw(original, encoding);
    // A line's own bytes are taken only where the bytes split into the lines the text was read as.
    const QStringList decoded = decodeText(original).lines;
    const bool sameLines = decoded.size() == raw.lines.size();
    auto bytesOf = [&original](qsizetype from, qsizetype to) { return original.mid(from, to - from); };

    // The line end most lines have; CR LF where none has one, or where as many have CR LF as any other.
    int crlf = 0, lf = 0, cr = 0;
    for (const RawLine &l : raw.lines) {
        const qsizetype length = l.end - l.textEnd;
        // Two code units can only be CR LF. A single one is compared with an encoded LF, since its
        // bytes depend on the encoding. A last line without an end is not counted.
        if (length == 2 * raw.unit)
            ++crlf;
        else if (length == raw.unit)
            ++(bytesOf(l.textEnd, l.end) == bareBytes(QStringLiteral("\n"), encoding) ? lf : cr);
    }
    // A tie between LF and CR goes to LF. With one CR LF, two LF and two CR the result is LF.
    const QByteArray usualEnd = bareBytes(crlf >= lf && crlf >= cr ? QStringLiteral("\r\n")
                                          : lf >= cr               ? QStringLiteral("\n")
                                                                   : QStringLiteral("\r"),
                                          encoding);
    // Whether the original stops without a line end. The new text then stops the same way,
    // whichever line is last by now.
    const bool endsOpen = !raw.lines.isEmpty() && raw.lines.last().end == raw.lines.last().textEnd;

    // An original without a mark gets the one its encoding calls for; UTF-8 without a mark and
    // Windows-1250 have none.
    QByteArray out = raw.mark > 0 ? original.left(raw.mark) : markOf(encoding);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype k = from.value(i, -1);
        const RawLine *own = k >= 0 && k < raw.lines.size() ? &raw.lines.at(k) : nullptr;
        // sameLines is tested before decoded.at(k), as it guarantees that k, which is within
        // raw.lines, is within decoded too. Copying the bytes also preserves what decoding cannot
        // give back, such as invalid UTF-8 behind a mark.
        if (own && sameLines && lines.at(i) == decoded.at(k))
            out += bytesOf(own->text, own->textEnd);
        else
            out += bareBytes(lines.at(i), encoding);
        if (i == lines.size() - 1 && endsOpen)
            break;
        // An edited line keeps the line end it had. A new line takes the usual one, and so does
        // the original's open last line once another line follows it.
        out += own && own->end > own->textEnd ? bytesOf(own->textEnd, own->end) : usualEnd;
    }
    return out;
}

// For callers that do not know where the lines came from. Every line is encoded anew with the
// usual line end, so what carries over from the original is its mark, its prevailing line end and
// whether the last line is closed.
QByteArray encodeTextLike(const QStringList &lines, const QByteArray &original, TextEncoding encoding)
{
    return encodeTextLike(lines, QList<qsizetype>(lines.size(), -1), original, encoding);
}
