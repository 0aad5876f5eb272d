// Text files: encodings detected and kept, line ends, the integer reader, the safe write.
#include "platform/TextFile.h"
#include "support/TestTree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace TestTree;

namespace {
// Checks how text files become lines and return to bytes. Tables of cases feed byte strings to
// decodeText, whose lines and encoding then go back through encodeText, which ends each line with
// CR LF, or encodeTextLike, which also takes the original bytes and follows their line ends. The
// integer and key readers are checked on plain strings and line lists, without files. Only the
// read and write tests touch the disk, each in a temporary folder of its own, so the tests share
// no state and can run in any order.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
} // namespace

TEST(TextFile, DecodeEncodingsAndLineEnds)
{
    const struct {
        const char *what;
        // The UTF-16 entries pass their length, because a bare literal would end at its first zero
        // byte. Some literals are split, or spell a letter as \x64, because a hex escape swallows
        // every hex digit that follows it.
        QByteArray bytes;
        // A byte order mark settles the encoding. Without one, bytes that are valid UTF-8 count as
        // UTF-8 and others as Windows-1250: in "\xC5\r\n" the C5 opens a two-byte sequence that CR
        // cannot complete.
        TextEncoding enc;
        // A line end closes a line and does not open another, so "a\r\nb\r\n" is two lines. CR LF
        // counts as one end but CR CR as two: "a\r\n\nb\r\rc" gives a, empty, b, empty, c.
        QStringList lines;
    } cases[] = {
        {"empty", "", TextEncoding::Utf8, {}},
        {"CR LF", "a\r\nb\r\n", TextEncoding::Utf8, {"a", "b"}},
        {"LF", "a\nb\n", TextEncoding::Utf8, {"a", "b"}},
        {"lone CR", "a\rb", TextEncoding::Utf8, {"a", "b"}},
        {"mixed, last line open", "a\r\n\nb\r\rc", TextEncoding::Utf8, {"a", "", "b", "", "c"}},
        {"empty lines kept", "\r\n\r\n", TextEncoding::Utf8, {"", ""}},
        {"UTF-8", "\xC5\x81\xC3\xB3\x64\xC5\xBA\r\n", TextEncoding::Utf8, {QString::fromUtf8("Łódź")}},
        {"UTF-8 BOM", "\xEF\xBB\xBFx=\xC5\xA0\n", TextEncoding::Utf8Bom, {QString::fromUtf8("x=Š")}},
        {"UTF-16LE",
         QByteArray("\xFF\xFE"
                    "a\0\r\0\n\0\x41\x01",
                    10),
         TextEncoding::Utf16LE,
         {"a", QString::fromUtf8("Ł")}},
        {"UTF-16BE", QByteArray("\xFE\xFF\0a\0\n\x01\x41", 8), TextEncoding::Utf16BE, {"a", QString::fromUtf8("Ł")}},
        {"Windows-1250",
         "\xA3\xF3\x64\x9F\r\n\x8A",
         TextEncoding::Windows1250,
         {QString::fromUtf8("Łódź"), QString::fromUtf8("Š")}},
        {"broken UTF-8 is Windows-1250", "\xC5\r\n", TextEncoding::Windows1250, {QString::fromUtf8("Ĺ")}},
    };
    for (const auto &c : cases) {
        const TextContent t = decodeText(c.bytes);
        EXPECT_EQ(t.encoding, c.enc) << c.what;
        EXPECT_EQ(t.lines, c.lines) << c.what;
    }
}

// What is read is written back in the same encoding, byte for byte when it had CR LF line ends.
TEST(TextFile, RoundTripPerEncoding)
{
    // The letters all exist in Windows-1250, so no encoding loses one. They must not be plain
    // ASCII, or the Windows-1250 bytes would be detected as UTF-8. The empty last line is written
    // as a bare CR LF and must come back as a line.
    const QStringList lines{QString::fromUtf8("[Packages]"), QString::fromUtf8("Package1=Łódź Šá"), QString()};
    for (TextEncoding enc : {TextEncoding::Utf8, TextEncoding::Utf8Bom, TextEncoding::Utf16LE, TextEncoding::Utf16BE,
                             TextEncoding::Windows1250}) {
        const QByteArray bytes = encodeText(lines, enc);
        const TextContent back = decodeText(bytes);
        EXPECT_EQ(back.encoding, enc) << int(enc);
        EXPECT_EQ(back.lines, lines) << int(enc);
        EXPECT_EQ(encodeText(back.lines, back.encoding), bytes) << int(enc);
    }
    // Every byte of Windows-1250 survives a read and a write, also those without a character.
    QByteArray all;
    // The counter is an int because a char could not count past 0xFF to end the loop. The first
    // byte, 0x80, cannot start a UTF-8 character, which forces the Windows-1250 reading.
    for (int b = 0x80; b <= 0xFF; ++b)
        all += char(b);
    const TextContent t = decodeText(all);
    ASSERT_EQ(t.encoding, TextEncoding::Windows1250);
    // The input had no line end, but encodeText ends the last line too, hence the extra CR LF.
    EXPECT_EQ(encodeText(t.lines, t.encoding), all + "\r\n");
    // A character Windows-1250 lacks becomes '?'.
    EXPECT_EQ(encodeText({QString::fromUtf8("a€Ж")}, TextEncoding::Windows1250), QByteArray("a\x80?\r\n"));
}

// Decimal numbers must fit the signed 32-bit range, so 2147483648 is refused. Hex after $ or 0x
// may fill all 32 bits and is read as their signed value: $FFFFFFFF is -1, while $100000000 needs
// a 33rd bit and is refused. Spaces may lead but not trail, and text without digits gives no value
// instead of 0.
TEST(TextFile, ParseInteger)
{
    // clang-format off
    const struct { const char *text; std::optional<int32_t> value; } cases[] = {
        {"0", 0}, {"7", 7}, {"  42", 42}, {"+5", 5}, {"-5", -5}, {"007", 7},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt}, {"99999999999999999999", std::nullopt},
        {"$1F", 31}, {"0x1f", 31}, {"0X10", 16}, {"$FFFFFFFF", -1}, {"-$10", -16}, {"$100000000", std::nullopt},
        {"", std::nullopt}, {" ", std::nullopt}, {"-", std::nullopt}, {"$", std::nullopt}, {"0x", std::nullopt},
        {"1 ", std::nullopt}, {"1a", std::nullopt}, {"\t1", std::nullopt}, {"1.0", std::nullopt},
        {"12g", std::nullopt}, {"- 1", std::nullopt}, {"٣", std::nullopt},
    };
    // clang-format on
    for (const auto &c : cases)
        EXPECT_EQ(parseInteger(QString::fromUtf8(c.text)), c.value) << "'" << c.text << "'";
}

TEST(TextFile, KeyLookup)
{
    const QStringList lines{"[Section]", "no equals", "Value=1", "value=2", "=empty name", "Key= spaced ", "A=b=c"};
    // Case is ignored and the first match wins: index 2, not the "value=2" at index 3.
    EXPECT_EQ(findKeyLine(lines, "VALUE"), 2);
    EXPECT_EQ(keyValue(lines, "value"), QString("1"));
    EXPECT_EQ(keyValue(lines, "Key"), QString(" spaced "));
    // The line is split at its first equals sign, so later ones belong to the value.
    EXPECT_EQ(keyValue(lines, "A"), QString("b=c"));
    // An empty name matches only a line that starts with the equals sign, not the lines that have
    // none.
    EXPECT_EQ(findKeyLine(lines, ""), 4);
    EXPECT_EQ(findKeyLine(lines, "[Section]"), -1);
    EXPECT_EQ(findKeyLine(lines, "no equals"), -1);
    EXPECT_FALSE(keyValue(lines, "Missing").has_value());
}

TEST(TextFile, ReadRefusesWhatIsNoTextFile)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    writeFile(d + "/big.txt", QByteArray(1025, 'x'));
    mkdirs(d + "/folder.txt");
    EXPECT_FALSE(readTextFile(d + "/missing.txt").has_value());
    EXPECT_FALSE(readTextFile(d + "/folder.txt").has_value());
    EXPECT_FALSE(readTextFile(d + "/big.txt", 1024).has_value());
    // The size limit is inclusive: 1025 bytes pass a limit of 1025 but not one of 1024. The
    // assertion stops the test before the next line would dereference an empty result.
    ASSERT_TRUE(readTextFile(d + "/big.txt", 1025).has_value());
    EXPECT_EQ(readTextFile(d + "/big.txt", 1025)->lines, QStringList{QString(1025, 'x')});
}

// The write replaces the file whole or not at all, and leaves no temporary file either way.
TEST(TextFile, WriteIsWholeOrNothing)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    const QString f = d + "/list.ini";
    ASSERT_TRUE(writeTextFile(f, {"a", "b"}));
    EXPECT_EQ(readFile(f), QByteArray("a\r\nb\r\n"));
    ASSERT_TRUE(writeTextFile(f, {"c"}, TextEncoding::Utf16LE));
    EXPECT_EQ(readFile(f), QByteArray("\xFF\xFE"
                                      "c\0\r\0\n\0",
                                      8));

    // Replacing a file by a rename needs write permission on the folder only, so the write has to
    // respect the file's own read-only state for this to fail.
    QFile::setPermissions(f, QFile::ReadOwner | QFile::ReadGroup);
    EXPECT_FALSE(writeTextFile(f, {"d"}));
    EXPECT_EQ(readFile(f), QByteArray("\xFF\xFE"
                                      "c\0\r\0\n\0",
                                      8));
    // The refused write must not have lifted the protection on its way.
    EXPECT_FALSE(QFile::permissions(f) & QFile::WriteOwner);

    EXPECT_FALSE(writeTextFile(d + "/missing/list.ini", {"x"}));
    mkdirs(d + "/folder.ini");
    EXPECT_FALSE(writeTextFile(d + "/folder.ini", {"x"}));
    // Hidden entries are listed so that a leftover temporary file with a leading dot would show.
    // The exact list also proves that the folder "missing" was not created.
    EXPECT_EQ(QDir(d).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"folder.ini", "list.ini"}));
}

namespace {

QByteArray utf16(const QString &text, bool le, bool mark = true)
{
    QByteArray out = mark ? (le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF")) : QByteArray();
    for (QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        // Each byte is appended as an array of length 1, which keeps zero bytes as data. U+010C
        // becomes 0C 01 in little endian and 01 0C in big endian.
        out += le ? QByteArray{1, lo} + QByteArray{1, hi} : QByteArray{1, hi} + QByteArray{1, lo};
    }
    return out;
}

QList<qsizetype> identity(qsizetype n)
{
    // Entry i names the original line that output line i comes from; here each line comes from
    // itself.
    QList<qsizetype> from;
    for (qsizetype i = 0; i < n; ++i)
        from << i;
    return from;
}

} // namespace

// A file that others write too, given back with its own lines unchanged: every byte as it was, whatever
// its encoding, mark, line ends (each line's own) and last line.
TEST(TextFile, EncodedLikeTheOriginalKeepsEveryByte)
{
    const struct {
        const char *what;
        // Some entries cannot be rebuilt from the decoded text alone, such as C3 28, which is no
        // valid UTF-8, or a single byte after the last UTF-16 unit. U+0A0D is stored as 0D 0A in
        // little endian, so a search for line ends byte by byte would mistake that letter for CR
        // LF.
        QByteArray bytes;
    } files[] = {
        {"LF", "[PackageCount]\nValue=1\n[Packages]\nPackage1=A\n"},
        {"CR LF", "[PackageCount]\r\nValue=1\r\n[Packages]\r\nPackage1=A\r\n"},
        {"CR alone", "Value=1\rPackage1=A\r"},
        {"mixed, each line its own", "Value=1\r\nPackage1=A\nPackage2=B\r\n\n; end\r"},
        {"no line end after the last line", "Value=1\nPackage1=A"},
        {"empty lines and blanks", "\n\n  Value=1 \n\n"},
        {"UTF-8 with BOM, LF", "\xEF\xBB\xBFValue=1\nPackage1=\xC5\xA0\n"},
        {"Windows-1250", "Value=1\r\nPackage1=\x8A\xE8\x81\x98\r\n"},
        {"UTF-16 LE, LF, open", utf16(QStringLiteral("Value=1\nPackage1=\u010Ctec\u0A0D"), true)},
        {"UTF-16 BE, CR LF", utf16(QStringLiteral("Value=1\r\nPackage1=A\r\n"), false)},
        {"UTF-16 LE with an odd last byte", utf16(QStringLiteral("Value=1\nPackage1=A"), true) + "\x41"},
        {"invalid UTF-8 after a BOM", "\xEF\xBB\xBFValue=1\n\xC3\x28\n"},
        {"only a BOM", "\xEF\xBB\xBF"},
        {"empty", ""},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.what);
        const TextContent content = decodeText(f.bytes);
        // Compared as hex, so that a failure shows differences in marks and line ends that printed
        // text would hide.
        EXPECT_EQ(encodeTextLike(content.lines, identity(content.lines.size()), f.bytes, content.encoding)
                      .toHex()
                      .toStdString(),
                  f.bytes.toHex().toStdString());
    }
}

// Lines edited, dropped and added: the lines not edited keep their bytes, an edited line keeps its line
// end, a new line takes the end most lines have, and the last line ends as the original's did.
TEST(TextFile, EncodedLikeTheOriginalAfterAnEdit)
{
    const struct {
        const char *what;
        QByteArray original;
        QStringList lines;
        // One entry per new line: the index of its original line, or -1 for an added one. An
        // edited line still names its origin, as "Value=2" does with 0, and so keeps that line's
        // end.
        QList<qsizetype> from;
        // In the mixed case three LF outnumber two CR LF, so the added D=1 gets LF; a tie or no
        // line end at all gives CR LF. Whether the last line is open belongs to the file, not to
        // the line: a formerly open line gains an end when another follows it, and X=1 loses its
        // own on becoming the last.
        QByteArray expected;
    } cases[] = {
        {"LF: a line changed, one added",
         "Value=1\nPackage1=A\n",
         {"Value=2", "Package1=A", "Package2=M"},
         {0, 1, -1},
         "Value=2\nPackage1=A\nPackage2=M\n"},
        {"LF open: added after the last line, still open",
         "Value=1\nPackage1=A",
         {"Value=2", "Package1=A", "Package2=M"},
         {0, 1, -1},
         "Value=2\nPackage1=A\nPackage2=M"},
        {"CR LF: the last line dropped",
         "Value=2\r\nPackage1=A\r\nPackage2=M\r\n",
         {"Value=1", "Package1=A"},
         {0, 1},
         "Value=1\r\nPackage1=A\r\n"},
        {"open: the open last line dropped, the new last one open",
         "Value=1\nX=1\nPackage1=M",
         {"Value=0", "X=1"},
         {0, 1},
         "Value=0\nX=1"},
        {"mixed: each kept line its own end, the new one the most common",
         "Value=1\r\nA=1\nB=1\nC=1\nE=1\r\n",
         {"Value=2", "A=1", "B=1", "C=1", "E=1", "D=1"},
         {0, 1, 2, 3, 4, -1},
         "Value=2\r\nA=1\nB=1\nC=1\nE=1\r\nD=1\n"},
        {"as many CR LF as LF: CR LF", "A=1\r\nB=1\n", {"A=1", "B=1", "C=1"}, {0, 1, -1}, "A=1\r\nB=1\nC=1\r\n"},
        {"one line, no line end: CR LF between",
         "Value=0",
         {"Value=1", "Package1=M"},
         {0, -1},
         "Value=1\r\nPackage1=M"},
        {"BOM and Windows-1250 stay",
         "\xEF\xBB\xBFValue=1\nP=\xC5\xA0\n",
         {"Value=2", "P=\u0160", "Q=M"},
         {0, 1, -1},
         "\xEF\xBB\xBFValue=2\nP=\xC5\xA0\nQ=M\n"},
        {"UTF-16 LE, LF",
         utf16(QStringLiteral("Value=1\nP=A\n"), true),
         {"Value=2", "P=A", "Q=M"},
         {0, 1, -1},
         utf16(QStringLiteral("Value=2\nP=A\nQ=M\n"), true)},
        {"empty file: CR LF, ended", "", {"Value=1"}, {-1}, "Value=1\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const TextContent content = decodeText(c.original);
        // The original bytes are passed along with the encoding, since the decoded lines no longer
        // tell which line end each one had.
        EXPECT_EQ(encodeTextLike(c.lines, c.from, c.original, content.encoding).toHex().toStdString(),
                  c.expected.toHex().toStdString());
    }
}
