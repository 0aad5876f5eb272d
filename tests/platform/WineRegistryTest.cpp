/*
 * Checks how keys and values are read out of the text of a Wine system.reg, and how Windows paths
 * map to folders of a prefix. The first group feeds byte arrays straight to
 * WineReg::readKeyFromText and unescape, so each rule of the format is tested without a disk. The
 * fixture tests then go through readKeyFromFile for what only a real file can show: size bounds,
 * pipes, folders and links. The last group builds a whole prefix with WinePrefix and asks a
 * WineRegistry object, which must be given the same folder.
 */
#include "platform/WineRegistry.h"
#include "platform/FileOps.h"
#include "support/TestTree.h"
#include "support/WinePrefix.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>
#include "support/Texts.h"

namespace {

// Callers name the key without Wow6432Node and with SOFTWARE in capitals, although the file has
// "Software". The reader has to pick the view from the #arch line and compare names without case.
const QString kPascalKey = QStringLiteral("SOFTWARE\\mikroElektronika\\mikroPascal PRO for PIC");

// A system.reg as Wine writes it, with the mikroPascal key in the 32-bit view of a win64 prefix among
// keys with similar names, and values of every kind.
const char kWin64Reg[] =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\Machine\n"
    "\n"
    "#arch=win64\n"
    "\n"
    "[Software\\\\Classes\\\\.mpas] 1797225727\n"
    "#time=1d9a3c0e2b4f6a8\n"
    "@=\"mPascalFile\"\n"
    "\n"
    "[Software\\\\mikroElektronika\\\\mikroPascal PRO for PIC] 1797225727\n"
    "#time=1d9a3c0e2b4f6a8\n"
    "@=\"C:\\\\Wrong\\\\64-bit view\"\n"
    "\n"
    "[Software\\\\Wow6432Node\\\\mikroElektronika\\\\mikroPascal PRO for PIC] 1797225728\n"
    "#time=1d9a3c0e2b4f6a9\n"
    "@=\"C:\\\\Program Files (x86)\\\\Mikroelektronika\\\\mikroPascal PRO for PIC\\\\\"\n"
    "\"Version\"=\"710\"\n"
    "\"Builds\"=dword:0000002a\n"
    "\"Blob\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\n"
    "  17,18,19,1a\n"
    "\"Expand\"=str(2):\"%ProgramFiles%\\\\mikroElektronika\"\n"
    "\"Quoted \\\"name\\\"\"=\"a \\\"b\\\" \\\\c\\n\\x0141\\x00f3d\\0tail\"\n"
    "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
    "\"Wide\"=hex(1):43,00,3a,00,5c,00,78,00,00,00\n"
    "\n"
    "[Software\\\\Wow6432Node\\\\mikroElektronika\\\\mikroPascal PRO for PIC\\\\Options] 1797225729\n"
    "#time=1d9a3c0e2b4f6aa\n"
    "\"Theme\"=\"Dark\"\n"
    "\n"
    "[Software\\\\Wow6432Node\\\\mikroElektronika\\\\mikroPascal PRO for PIC 2] 1797225730\n"
    "\"Version\"=\"999\"\n";

TEST(WineRegistryText, ReadsTheKeyOfThe32BitViewWithEveryKindOfValue)
{
    // Starts as Unknown, so the Win64 expected below can only come from the reader having written
    // it.
    WineArch arch = WineArch::Unknown;
    // The plain key, whose default is C:\Wrong\64-bit view, stands before the Wow6432Node one in
    // the text. A reader that took the first key with a fitting name would therefore fail on the
    // default value below.
    const auto key = WineReg::readKeyFromText(QByteArray(kWin64Reg), kPascalKey, &arch);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(arch, WineArch::Win64);
    // @, Version, Builds, Blob, Expand, Quoted, Multi, Wide: every value counts.
    EXPECT_EQ(key->valueCount, 8);
    ASSERT_TRUE(key->defaultValue.has_value());
    // The text ends in an escaped backslash right before the closing quote. The reader must
    // consume the two backslashes as a pair, or it would take the quote for an escaped one and
    // lose the value.
    EXPECT_EQ(s(*key->defaultValue), "C:\\Program Files (x86)\\Mikroelektronika\\mikroPascal PRO for PIC\\");
    EXPECT_EQ(s(key->value(QStringLiteral("Version")).value_or(QStringLiteral("-"))), "710");
    EXPECT_EQ(s(key->value(QStringLiteral("version")).value_or(QStringLiteral("-"))), "710");
    // A str(2) value comes back as written: the variable between the percent signs is not
    // expanded.
    EXPECT_EQ(s(key->value(QStringLiteral("Expand")).value_or(QStringLiteral("-"))),
              "%ProgramFiles%\\mikroElektronika");
    // \" \\ \n \xHHHH (four digits when a hex digit follows), and \0 ends the text.
    EXPECT_EQ(key->value(QStringLiteral("Quoted \"NAME\"")).value_or(QStringLiteral("-")),
              QStringLiteral("a \"b\" \\c\n") + QChar(0x0141) + QChar(0xf3) + QStringLiteral("d"));
    // hex(1) holds the string as UTF-16 with the low byte first: 43,00 is C, 3a,00 is the colon,
    // 5c,00 the backslash and 78,00 the x. The closing 00,00 is the terminator and is no part of
    // the text.
    EXPECT_EQ(s(key->value(QStringLiteral("Wide")).value_or(QStringLiteral("-"))), "C:\\x");
    // Values of other types are counted but are no text.
    EXPECT_FALSE(key->value(QStringLiteral("Builds")).has_value());
    // Blob runs over two lines joined by a backslash at the line end. It still counts as one value
    // in the eight above.
    EXPECT_FALSE(key->value(QStringLiteral("Blob")).has_value());
    EXPECT_FALSE(key->value(QStringLiteral("Multi")).has_value());
    // Values of the subkey and of the key with the longer name stay theirs.
    EXPECT_FALSE(key->value(QStringLiteral("Theme")).has_value());
}

TEST(WineRegistryText, ViewAndArchitecture)
{
    // Both views are present and the 32-bit one comes first, so the win32 cases must pass over a
    // key that exists and the win64 cases must not fall through to the second.
    const QByteArray body = "\n[Software\\\\Wow6432Node\\\\Vendor\\\\Product] 1\n@=\"wow\"\n"
                            "\n[Software\\\\Vendor\\\\Product] 2\n@=\"plain\"\n";
    // With only one of the two keys present, the nullptr cases show that there is no fallback: a
    // win64 prefix without the Wow6432Node key has no answer, even though the plain key is there,
    // and the reverse holds for win32.
    const QByteArray onlyPlain = "\n[Software\\\\Vendor\\\\Product] 2\n@=\"plain\"\n";
    const QByteArray onlyWow = "\n[Software\\\\Wow6432Node\\\\Vendor\\\\Product] 1\n@=\"wow\"\n";
    const QByteArray header = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n";
    const struct {
        const char *name;
        QByteArray text;
        WineArch arch;
        const char *expected; // nullptr: no key
    } cases[] = {
        {"win64 reads Wow6432Node", header + "#arch=win64\n" + body, WineArch::Win64, "wow"},
        {"win32 reads Software", header + "#arch=win32\n" + body, WineArch::Win32, "plain"},
        {"no #arch line is win32", header + body, WineArch::Unknown, "plain"},
        {"win64 without the 32-bit key", header + "#arch=win64\n" + onlyPlain, WineArch::Win64, nullptr},
        {"win32 without the plain key", header + "#arch=win32\n" + onlyWow, WineArch::Win32, nullptr},
        {"CR LF lines", QByteArray(header + "#arch=win64\n" + body).replace("\n", "\r\n"), WineArch::Win64, "wow"},
    };
    for (const auto &c : cases) {
        // Starts as Win32, so the case without an #arch line also proves that the reader writes
        // Unknown instead of leaving the variable alone.
        WineArch arch = WineArch::Win32;
        const auto key = WineReg::readKeyFromText(c.text, QStringLiteral("SOFTWARE\\Vendor\\Product"), &arch);
        // Checked before the key is looked at, because the architecture must be reported even when
        // the key is not found.
        EXPECT_EQ(arch, c.arch) << c.name;
        if (!c.expected) {
            EXPECT_FALSE(key.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(key.has_value()) << c.name;
        EXPECT_EQ(s(key->defaultValue.value_or(QStringLiteral("-"))), c.expected) << c.name;
    }
}

TEST(WineRegistryText, KeyNamesMatchWithoutCase)
{
    const QByteArray text = "WINE REGISTRY Version 2\n#arch=win64\n\n"
                            "[software\\\\WOW6432NODE\\\\MIKROELEKTRONIKA\\\\MikroPascal Pro For Pic] 1\n"
                            "@=\"C:\\\\x\"\n";
    const auto key = WineReg::readKeyFromText(text, kPascalKey);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(s(key->defaultValue.value_or(QString())), "C:\\x");
}

TEST(WineRegistryText, KeyWithoutValuesAndValuesWithoutText)
{
    // A has only a #time line, which is metadata and no value. B has two values without text. C
    // names its default with an empty quoted name instead of @, and spells one name in two cases.
    const QByteArray text = "WINE REGISTRY Version 2\n#arch=win32\n\n"
                            "[Software\\\\A] 1\n#time=1\n\n"
                            "[Software\\\\B] 1\n@=dword:00000001\n\"Version\"=dword:000002c6\n"
                            "[Software\\\\C] 1\n\"\"=\"empty name is the default\"\n\"x\"=\"1\"\n\"X\"=\"2\"\n";
    const auto a = WineReg::readKeyFromText(text, QStringLiteral("Software\\A"));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->valueCount, 0);
    EXPECT_FALSE(a->defaultValue.has_value());

    const auto b = WineReg::readKeyFromText(text, QStringLiteral("Software\\B"));
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->valueCount, 2);
    // The default is there and counted, but as a dword it leaves defaultValue empty. An empty
    // defaultValue therefore does not mean that the key has no default line; valueCount is what
    // tells the two apart.
    EXPECT_FALSE(b->defaultValue.has_value());
    EXPECT_FALSE(b->value(QStringLiteral("Version")).has_value());

    // A second value of the same name (in any case) replaces the first, as Wine loads it.
    const auto c = WineReg::readKeyFromText(text, QStringLiteral("Software\\C"));
    ASSERT_TRUE(c.has_value());
    // Three value lines give two values: the default, and x, which the later X overwrites without
    // adding to the count.
    EXPECT_EQ(c->valueCount, 2);
    EXPECT_EQ(s(c->defaultValue.value_or(QString())), "empty name is the default");
    EXPECT_EQ(s(c->value(QStringLiteral("x")).value_or(QString())), "2");
}

TEST(WineRegistryText, UnescapeAsWineWrites)
{
    // After \x at most four hex digits are taken, so \x0141A is U+0141 and then A, while \xf3d
    // swallows the d and becomes U+0F3D; that is why a writer pads to \x00f3d. Octal takes at most
    // three digits: \0012 is character 1 and then 2, and \1018 is A (octal 101 is 65) and then 8.
    // Without a valid code, as in \xzz or \q, just the backslash goes, and a lone one at the end
    // stays.
    const struct {
        const char *escaped;
        // A QString and not a C string, since one case expects a NUL character, where a C string
        // would end. unescape keeps that NUL; the cut at \0 shows only when a value is read from a
        // key.
        QString plain;
    } cases[] = {
        {"C:\\\\Program Files\\\\", QStringLiteral("C:\\Program Files\\")},
        {"say \\\"hi\\\"", QStringLiteral("say \"hi\"")},
        {"a\\nb\\tc\\rd", QStringLiteral("a\nb\tc\rd")},
        {"\\a\\b\\v\\f\\e", QString(QChar(7)) + QChar(8) + QChar(11) + QChar(12) + QChar(27)},
        {"\\x141", QString(QChar(0x141))},
        {"\\x0141A", QString(QChar(0x141)) + QLatin1Char('A')},
        {"\\xf3d", QString(QChar(0xf3d))},
        {"\\x00f3d", QString(QChar(0xf3)) + QLatin1Char('d')},
        {"\\xzz", QStringLiteral("xzz")},
        {"\\0", QString(QChar(0))},
        {"\\0012", QString(QChar(1)) + QLatin1Char('2')},
        {"\\101\\1018", QStringLiteral("AA8")},
        {"\\[key\\]", QStringLiteral("[key]")},
        {"\\q", QStringLiteral("q")},
        {"trailing\\", QStringLiteral("trailing\\")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WineReg::unescape(QString::fromLatin1(c.escaped)), c.plain) << c.escaped;
}

TEST(WineRegistryText, EscapedTextsRoundTrip)
{
    // The test prefix escapes as Wine does; whatever it writes reads back unchanged.
    const QString texts[] = {
        QStringLiteral("C:\\Program Files (x86)\\Mikroelektronika\\mikroPascal PRO for PIC\\"),
        QStringLiteral("Zażółć gęślą jaźń \"quoted\" [brackets]"),
        QString(QChar(0x141)) + QStringLiteral("ABCdef") + QChar(0x20AC) + QStringLiteral("1"),
        QString(QChar(1)) + QStringLiteral("7") + QChar(2) + QStringLiteral("x\t\n\r") + QChar(27),
        QStringLiteral("日本語のパス\\サブ"),
    };
    // Characters followed by digits are the hard part. U+0141 before "ABCdef" must be written with
    // all four digits, or the A would be read as part of the code; likewise character 1 before 7
    // must not merge with it. A mistake made alike in escape and unescape would pass here, so the
    // fixed table of the test above is needed too.
    for (const QString &t : texts) {
        const QString escaped = WinePrefix::escape(t);
        // The escaped form must be plain ASCII, so that the bytes of the file mean the same in
        // whatever 8-bit encoding they are read.
        for (QChar c : escaped)
            EXPECT_LT(c.unicode(), 128) << s(t);
        EXPECT_EQ(WineReg::unescape(escaped), t) << s(escaped);
    }
}

TEST(WineRegistryText, DamagedTexts)
{
    // Begins with a NUL, so the table passes the length, sizeof less the closing NUL; built from
    // the pointer alone, the array would be empty and repeat the first case. The key behind the
    // junk is well formed, so it is the missing header that rules it out.
    static const char kBinary[] = "\x00\xff\xfe\n[Software\\\\V\\\\P] 1\n@=\"x\"\n";
    const QByteArray good =
        "WINE REGISTRY Version 2\n#arch=win32\n\n[Software\\\\V\\\\P] 1\n@=\"C:\\\\p\"\n\"Version\"=\"710\"\n";
    // Each case breaks one spot of the good text. Removing 24 bytes takes off exactly the header
    // line, 23 characters and its newline. A damaged header gives no key at all, while a damaged
    // default line costs just that value: the count falls from 2 to 1 because Version on the next
    // line is still read. A value ahead of the first key belongs to no key and leaves the count at
    // 2.
    const struct {
        const char *name;
        QByteArray text;
        int count; // -1: no key
        const char *def;
    } cases[] = {
        {"empty file", QByteArray(), -1, nullptr},
        {"no header", QByteArray(good).remove(0, 24), -1, nullptr},
        {"other version", QByteArray(good).replace("Version 2", "Version 1"), -1, nullptr},
        {"header with junk", QByteArray(good).replace("Version 2\n", "Version 2x\n"), -1, nullptr},
        {"binary", QByteArray(kBinary, sizeof kBinary - 1), -1, nullptr},
        {"good", good, 2, "C:\\p"},
        {"unterminated key name", QByteArray(good).replace("P] 1", "P 1"), -1, nullptr},
        {"unterminated value is left out", QByteArray(good).replace("@=\"C:\\\\p\"", "@=\"C:\\\\p"), 1, nullptr},
        {"value without =", QByteArray(good).replace("@=", "@ "), 1, nullptr},
        {"unknown type", QByteArray(good).replace("@=\"C:\\\\p\"", "@=quad:1"), 1, nullptr},
        {"bad dword", QByteArray(good).replace("@=\"C:\\\\p\"", "@=dword:xyz"), 1, nullptr},
        {"bad hex", QByteArray(good).replace("@=\"C:\\\\p\"", "@=hex:01,zz"), 1, nullptr},
        {"junk after the string", QByteArray(good).replace("@=\"C:\\\\p\"", "@=\"C:\\\\p\"junk"), 1, nullptr},
        {"continuation cut short", QByteArray(good).replace("@=\"C:\\\\p\"", "@=hex:01,02,\\\n\"Next\"=\"1\""), 2,
         nullptr},
        {"continuation at the end", QByteArray(good) + "\"Blob\"=hex:01,\\\n", 2, "C:\\p"},
        {"no newline at the end", QByteArray(good).chopped(1), 2, "C:\\p"},
        {"values before any key", QByteArray(good).replace("[Software", "\"a\"=\"b\"\n[Software"), 2, "C:\\p"},
    };
    for (const auto &c : cases) {
        const auto key = WineReg::readKeyFromText(c.text, QStringLiteral("Software\\V\\P"));
        if (c.count < 0) {
            EXPECT_FALSE(key.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(key.has_value()) << c.name;
        EXPECT_EQ(key->valueCount, c.count) << c.name;
        // Compares presence and not just text, so a damaged default has to be absent; an empty
        // string in its place would fail.
        EXPECT_EQ(key->defaultValue.has_value(), c.def != nullptr) << c.name;
        if (c.def)
            EXPECT_EQ(s(key->defaultValue.value_or(QString())), c.def) << c.name;
    }
}

TEST(WineRegistryText, OverlongLinesAreSkipped)
{
    // Passed to the reader as its line bound. The Huge line has 8 characters before the 4106 of
    // its text and a quote after them, 4115 in all and so just beyond 4096.
    const qsizetype bound = 4096;
    const QByteArray big(bound + 10, 'a');
    QByteArray piece; // 3000 characters: each line within the bound, the value beyond it
    for (int i = 0; i < 1000; ++i)
        piece += "ff,";
    // The first two lines of Hex have about 3000 characters each and pass the bound alone, but
    // joined they exceed 6000, so the bound has to hold for the continued value as a whole. The
    // overlong key line near the end tests something else: it is skipped, yet it must still end
    // the key before it.
    const QByteArray text = "WINE REGISTRY Version 2\n#arch=win32\n\n"
                            "[Software\\\\V\\\\P] 1\n"
                            "\"Huge\"=\"" +
                            big +
                            "\"\n"
                            "\"Hex\"=hex:" +
                            piece + "\\\n  " + piece +
                            "\\\n  02\n"
                            "\"Version\"=\"710\"\n"
                            "[Software\\\\" +
                            big +
                            "] 1\n"
                            "@=\"belongs to the overlong key\"\n"
                            "[Software\\\\Other] 1\n@=\"x\"\n";
    const auto key = WineReg::readKeyFromText(text, QStringLiteral("Software\\V\\P"), nullptr, bound);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->valueCount, 1);
    EXPECT_EQ(s(key->value(QStringLiteral("Version")).value_or(QString())), "710");
    // If the skipped key line did not close V\P, the default that follows it would be credited to
    // V\P.
    EXPECT_FALSE(key->defaultValue.has_value());
    // Within the bound the same lines read whole.
    const auto whole = WineReg::readKeyFromText(text, QStringLiteral("Software\\V\\P"), nullptr, 64 * bound);
    ASSERT_TRUE(whole.has_value());
    // Huge, Hex and Version. The bound is now 64 times 4096, or 262144 characters, which leaves
    // room for all of them.
    EXPECT_EQ(whole->valueCount, 3);
    EXPECT_EQ(whole->value(QStringLiteral("Huge")).value_or(QString()).size(), big.size());
}

// Googletest makes a new fixture object for each test, so each has its own temporary folder,
// removed with the object. reg() merely names a path in it; the test decides what stands there, if
// anything.
class WineRegistryFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString reg() const { return dir.path() + QStringLiteral("/system.reg"); }
};

TEST_F(WineRegistryFile, HugeValueReadsThroughTheFile)
{
    // A value of several chunks of the reader, split across them.
    const QByteArray value(5 * 1024 * 1024 + 17, 'v');
    // The default value comes after the big one on purpose: it is found only if the reader picks
    // up the next line correctly after 5242897 characters of value, read or skipped.
    TestTree::writeFile(reg(), "WINE REGISTRY Version 2\n#arch=win64\n\n"
                               "[Software\\\\Wow6432Node\\\\mikroElektronika\\\\mikroPascal PRO for PIC] 1\n"
                               "\"Big\"=\"" +
                                   value + "\"\n@=\"C:\\\\mP\"\n");
    const auto key = WineReg::readKeyFromFile(reg(), kPascalKey);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->valueCount, 2);
    EXPECT_EQ(key->value(QStringLiteral("Big")).value_or(QString()).size(), value.size());
    EXPECT_EQ(s(key->defaultValue.value_or(QString())), "C:\\mP");
    // The same line beyond a smaller line bound is skipped, the rest of the key kept.
    const auto bounded = WineReg::readKeyFromFile(reg(), kPascalKey, kMaxRegistryFileBytes, 1024 * 1024);
    ASSERT_TRUE(bounded.has_value());
    // The line bound of 1048576 is below the length of Big, so Big is dropped from the count as
    // well, and the default alone remains. The file bound is spelled out in that call just to
    // reach the parameter after it.
    EXPECT_EQ(bounded->valueCount, 1);
    EXPECT_EQ(s(bounded->defaultValue.value_or(QString())), "C:\\mP");
}

// One path is in turn nothing, a folder, a pipe, a file and a link. Each step must clear away what
// it made, because mkfifo fails on a name that is taken and QFile::link does not replace an
// existing file.
TEST_F(WineRegistryFile, FilesThatAreNotReadAnswerNoKey)
{
    const QByteArray good = "WINE REGISTRY Version 2\n#arch=win32\n\n[Software\\\\V\\\\P] 1\n@=\"C:\\\\p\"\n";
    // Missing.
    EXPECT_FALSE(WineReg::readKeyFromFile(reg(), QStringLiteral("Software\\V\\P")).has_value());
    // A folder.
    QDir().mkpath(reg());
    EXPECT_FALSE(WineReg::readKeyFromFile(reg(), QStringLiteral("Software\\V\\P")).has_value());
    QDir().rmdir(reg());
#ifdef Q_OS_WIN
    std::printf("      left out on Windows: the pipe and the symbolic link (POSIX mkfifo, QFile::link)\n");
#else
    // A pipe nobody writes to: no hang.
    ASSERT_EQ(mkfifo(reg().toLocal8Bit().constData(), 0600), 0);
    // Opening a pipe for reading normally blocks until someone opens it for writing. The reader
    // must turn it down or open it without waiting, else the whole test run would stand still
    // here.
    EXPECT_FALSE(WineReg::readKeyFromFile(reg(), QStringLiteral("Software\\V\\P")).has_value());
    QFile::remove(reg());
#endif
    // Larger than the bound.
    TestTree::writeFile(reg(), good + QByteArray(2000, '\n'));
    // The file has 66 bytes of content and 2000 newlines, 2066 in all: too many for 1000, few
    // enough for 4000. The key lies within the first 1000 bytes, so a reader that merely stopped
    // at the bound would find it; the file has to be refused as a whole.
    EXPECT_FALSE(WineReg::readKeyFromFile(reg(), QStringLiteral("Software\\V\\P"), 1000).has_value());
    EXPECT_TRUE(WineReg::readKeyFromFile(reg(), QStringLiteral("Software\\V\\P"), 4000).has_value());
#ifndef Q_OS_WIN
    // A symbolic link to a good file is followed.
    QFile::rename(reg(), dir.path() + QStringLiteral("/real.reg"));
    QFile::link(dir.path() + QStringLiteral("/real.reg"), reg());
    EXPECT_TRUE(WineReg::readKeyFromFile(reg(), QStringLiteral("Software\\V\\P")).has_value());
#endif
}

TEST(WineRegistryPrefix, ReadsTheKeyFromThePrefixBuilder)
{
    for (WinePrefix::Arch arch : {WinePrefix::Arch::Win32, WinePrefix::Arch::Win64}) {
        QTemporaryDir dir;
        WinePrefix prefix(dir.path(), arch);
        const QString winPath = QStringLiteral("C:\\Program Files (x86)\\Mikroelektronika\\mikroPascal PRO for PIC\\");
        prefix.addCompilerKey(QStringLiteral("mikroPascal"), winPath, QStringLiteral("710"));
        // The view is written out here, so in the Win32 prefix this is an ordinary key that a
        // lookup of the plain name does not reach. That is why mikroBasic is asked for in the
        // Win64 round alone.
        prefix.addKey(QStringLiteral("Software\\Wow6432Node\\mikroElektronika\\mikroBasic PRO for PIC"),
                      {WinePrefix::hex(QStringLiteral("Blob"), QByteArray(300, '\x5a')),
                       WinePrefix::dword(QStringLiteral("Version"), 0x2c6)});
        // Has to come before the registry is asked, since the keys added so far are to be read
        // back from the files of the prefix.
        prefix.write();
        WineRegistry registry(dir.path());
        const auto key = registry.readKey(kPascalKey);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->valueCount, 2);
        EXPECT_EQ(key->defaultValue.value_or(QString()), winPath);
        EXPECT_EQ(s(key->value(QStringLiteral("Version")).value_or(QString())), "710");
        EXPECT_FALSE(registry.readKey(QStringLiteral("SOFTWARE\\mikroElektronika\\mikroC PRO for PIC")).has_value());
        if (arch == WinePrefix::Arch::Win64) {
            const auto basic = registry.readKey(QStringLiteral("SOFTWARE\\mikroElektronika\\mikroBasic PRO for PIC"));
            ASSERT_TRUE(basic.has_value());
            // The hex and the dword value both count, though neither has text, and no default was
            // added.
            EXPECT_EQ(basic->valueCount, 2);
            EXPECT_FALSE(basic->defaultValue.has_value());
        }
    }
}

TEST(WineRegistryPrefix, DefaultPrefixFollowsWINEPREFIX)
{
    const QByteArray saved = qgetenv("WINEPREFIX");
    // qgetenv gives an empty array both for an unset variable and for an empty one, so whether it
    // was set must be remembered separately to restore it rightly.
    const bool had = qEnvironmentVariableIsSet("WINEPREFIX");
    qputenv("WINEPREFIX", "/srv/prefix");
    EXPECT_EQ(s(WineRegistry::defaultPrefix()), "/srv/prefix");
    // An empty variable counts as none: the answer is the .wine folder in the home folder, the
    // same as when it is unset.
    qputenv("WINEPREFIX", "");
    EXPECT_EQ(WineRegistry::defaultPrefix(), QDir::homePath() + QStringLiteral("/.wine"));
    qunsetenv("WINEPREFIX");
    EXPECT_EQ(WineRegistry::defaultPrefix(), QDir::homePath() + QStringLiteral("/.wine"));
    // The variable is process-wide and other tests may depend on it. The checks above are EXPECT
    // and not ASSERT, so a failing one still gets here. If it was unset at the start, the
    // qunsetenv above already left it so.
    if (had)
        qputenv("WINEPREFIX", saved);
}

TEST(WineRegistryPrefix, LocalPathBelowTheDriveLink)
{
    QTemporaryDir dir;
    WinePrefix prefix(dir.path());
    // The canonical form: the folder the drive link leads to, never the link itself.
    const QString c = FileOps::canonicalPath(dir.path()) + QStringLiteral("/drive_c");
    TestTree::mkdirs(prefix.driveC() + QStringLiteral("/Program Files (x86)/Mikroelektronika/mikroPascal PRO for PIC"));
    // Two folders that differ only in case, on file systems that tell them apart. An exact match
    // must win over one without case, so Foo and foo each lead to their own folder.
    TestTree::mkdirs(prefix.driveC() + QStringLiteral("/Both/Foo"));
    TestTree::mkdirs(prefix.driveC() + QStringLiteral("/Both/foo"));
    TestTree::mkdirs(prefix.driveC() + QStringLiteral("/Zażółć"));
    // prefix.write() is not called in this test, so localPath has to manage with the folders and
    // drive links, without what write() would add.
    WineRegistry registry(dir.path());
    // Existing steps take their spelling from the disk, missing ones keep that of the input. The
    // steps . and .. are worked out on the text, so a missing x before .. does no harm, and .. at
    // the root of the drive stays there: C:\..\..\etc becomes /etc below drive_c. A drive without
    // a link gives a path below dosdevices with the letter in lower case. Relative paths, network
    // shares, a drive that is no letter and the empty text give an empty result.
    const struct {
        const char *windows;
        QString local;
    } cases[] = {
        {"C:\\Program Files (x86)\\Mikroelektronika\\mikroPascal PRO for PIC\\",
         c + QStringLiteral("/Program Files (x86)/Mikroelektronika/mikroPascal PRO for PIC")},
        {"c:\\PROGRAM FILES (X86)\\MIKROELEKTRONIKA\\MIKROPASCAL PRO FOR PIC",
         c + QStringLiteral("/Program Files (x86)/Mikroelektronika/mikroPascal PRO for PIC")},
        {"C:/Program Files (x86)//mikroelektronika/", c + QStringLiteral("/Program Files (x86)/Mikroelektronika")},
        {"C:\\Both\\foo", c + QStringLiteral("/Both/foo")},
        {"C:\\Both\\Foo", c + QStringLiteral("/Both/Foo")},
        {"C:\\ZAŻÓŁĆ", c + QStringLiteral("/Zażółć")},
        {"C:\\Missing\\Program Files (x86)", c + QStringLiteral("/Missing/Program Files (x86)")},
        {"C:\\Program Files (x86)\\.\\x\\..\\Mikroelektronika",
         c + QStringLiteral("/Program Files (x86)/Mikroelektronika")},
        {"C:\\..\\..\\etc", c + QStringLiteral("/etc")},
        {"C:\\", c},
        {"C:", c},
        {"D:\\Tools", FileOps::canonicalPath(dir.path()) + QStringLiteral("/dosdevices/d:/Tools")},
        {"Program Files\\x", QString()},
        {"\\\\server\\share", QString()},
        {"1:\\x", QString()},
        {"", QString()},
    };
    // The Windows paths are decoded as UTF-8 because one has Polish letters, which also shows that
    // matching without case goes beyond ASCII.
    for (const auto &tc : cases)
        EXPECT_EQ(s(registry.localPath(QString::fromUtf8(tc.windows))), s(tc.local)) << tc.windows;
    // The path leads to the folder itself.
    EXPECT_TRUE(QFileInfo(registry.localPath(QStringLiteral("C:\\program files (x86)\\MIKROelektronika"))).isDir());
}

} // namespace
