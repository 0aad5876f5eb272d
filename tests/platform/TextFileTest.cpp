// Text files: encodings detected and kept, line ends, the integer reader, the safe write.
#include "platform/TextFile.h"
#include "support/TestTree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace TestTree;

namespace {
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
} // namespace

TEST(TextFile, DecodeEncodingsAndLineEnds)
{
    const struct {
        const char *what;
        QByteArray bytes;
        TextEncoding enc;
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
    for (int b = 0x80; b <= 0xFF; ++b)
        all += char(b);
    const TextContent t = decodeText(all);
    ASSERT_EQ(t.encoding, TextEncoding::Windows1250);
    EXPECT_EQ(encodeText(t.lines, t.encoding), all + "\r\n");
    // A character Windows-1250 lacks becomes '?'.
    EXPECT_EQ(encodeText({QString::fromUtf8("a€Ж")}, TextEncoding::Windows1250), QByteArray("a\x80?\r\n"));
}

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
    EXPECT_EQ(findKeyLine(lines, "VALUE"), 2);
    EXPECT_EQ(keyValue(lines, "value"), QString("1"));
    EXPECT_EQ(keyValue(lines, "Key"), QString(" spaced "));
    EXPECT_EQ(keyValue(lines, "A"), QString("b=c"));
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

    QFile::setPermissions(f, QFile::ReadOwner | QFile::ReadGroup);
    EXPECT_FALSE(writeTextFile(f, {"d"}));
    EXPECT_EQ(readFile(f), QByteArray("\xFF\xFE"
                                      "c\0\r\0\n\0",
                                      8));
    EXPECT_FALSE(QFile::permissions(f) & QFile::WriteOwner);

    EXPECT_FALSE(writeTextFile(d + "/missing/list.ini", {"x"}));
    mkdirs(d + "/folder.ini");
    EXPECT_FALSE(writeTextFile(d + "/folder.ini", {"x"}));
    EXPECT_EQ(QDir(d).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"folder.ini", "list.ini"}));
}
