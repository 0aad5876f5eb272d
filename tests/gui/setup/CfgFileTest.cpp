/*
 * These tests pin down how a configuration file is read, from raw bytes to lines and then to stock
 * entries, a version and replacement entries. Most of them are tables of input and expected
 * answer, walked in a loop with SCOPED_TRACE so that a failure names its row. The first three
 * tests work on strings and lists alone. The last writes real files to a temporary folder and
 * covers decoding, damaged input, refusals and the longest line.
 */
#include "engine/model/CfgFile.h"
#include "support/TestTree.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The literals are read as UTF-8, so names with letters beyond ASCII compare correctly with
// decoded file text.
QStringList L(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *s : items)
        out << QString::fromUtf8(s);
    return out;
}
} // namespace

TEST(CfgFile, VersionLineAndEntries)
{
    // The version line splits the list: entries before it are stock, entries after it are
    // replacements, and with no version line everything counts as a replacement. The index is a
    // position in the raw list, blank lines included, while the entry lists drop them: "a.mcl", "
    // \t", "b.mcl", version gives index 3 but two stock entries.
    const struct {
        const char *name;
        QStringList list;
        int index;           // -1: no version line
        const char *version; // value of the version line
        QStringList stock, repl;
    } cases[] = {
        {"plain", L({"a.mcl", "b.mpas", "ReplLibsVer=1.08", "Libs\\x.mcl"}), 2, "1.08", L({"a.mcl", "b.mpas"}),
         L({"Libs\\x.mcl"})},
        {"any letter case", L({"a.mcl", "rEPLlibsVER=1.11"}), 1, "1.11", L({"a.mcl"}), L({})},
        {"a blank before the name does not count", L({" ReplLibsVer=1.08", "x"}), -1, nullptr, L({}),
         L({" ReplLibsVer=1.08", "x"})},
        {"a blank before '=' does not count", L({"ReplLibsVer =1.08"}), -1, nullptr, L({}), L({"ReplLibsVer =1.08"})},
        {"the name alone is no version line", L({"ReplLibsVer", "x"}), -1, nullptr, L({}), L({"ReplLibsVer", "x"})},
        {"the first of two counts", L({"s", "ReplLibsVer=1.08", "r", "ReplLibsVer=1.11"}), 1, "1.08", L({"s"}),
         L({"r", "ReplLibsVer=1.11"})},
        {"value not trimmed, split at the first '='", L({"ReplLibsVer= 1.08 =x "}), 0, " 1.08 =x ", L({}), L({})},
        {"empty value; blank lines name no library", L({"", "ReplLibsVer=", ""}), 1, "", L({}), L({})},
        {"blank lines between and after the entries", L({"a.mcl", " \t", "b.mcl", "ReplLibsVer=1.11", "", "r", "", ""}),
         3, "1.11", L({"a.mcl", "b.mcl"}), L({"r"})},
        {"a name with blanks around it stays as written", L({" a.mcl", "ReplLibsVer=1.11", "r "}), 1, "1.11",
         L({" a.mcl"}), L({"r "})},
        {"empty list", L({}), -1, nullptr, L({}), L({})},
        {"version line first", L({"ReplLibsVer=1.08", "r"}), 0, "1.08", L({}), L({"r"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Cfg::versionLineIndex(c.list), c.index);
        const auto v = Cfg::versionText(c.list);
        // A null version means no value at all, which differs from the empty text that
        // "ReplLibsVer=" gives. The value_or fallback turns a missing value into a readable
        // mismatch instead of reading an empty optional.
        if (c.version)
            EXPECT_EQ(v.value_or(QStringLiteral("<none>")).toStdString(), c.version);
        else
            EXPECT_FALSE(v.has_value());
        EXPECT_EQ(Cfg::stockEntries(c.list), c.stock);
        EXPECT_EQ(Cfg::replacementEntries(c.list), c.repl);
    }
}

TEST(CfgFile, VersionNumber)
{
    // Each dot is read as the digit 0 and the result must fit a signed 32-bit number: "1.08"
    // becomes 1008, "1..08" becomes 10008 and ".5" becomes 05, so 5. By this rule "1.1" is 101 and
    // ranks below "1.08", while "1.10" is 1010 and ranks above it.
    const struct {
        const char *text;
        std::optional<qint64> number;
    } cases[] = {
        {"1.08", 1008},
        {"1.10", 1010},
        {"1.1", 101},
        {"1.07", 1007},
        {"1.11", 1011},
        {"2", 2},
        {"1..08", 10008},
        {".5", 5},
        {" 1.08", 1008}, // leading blanks are read over
        {"-1.08", -1008},
        {"+1.08", 1008},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483648LL},
        {"1.08 ", std::nullopt}, // a blank after the digits
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"1.x", std::nullopt},
        {"1,08", std::nullopt},
        {"$1.08", std::nullopt}, // decimal only: no hexadecimal prefixes
        {"0x1.1", std::nullopt},
        {"1.0a", std::nullopt},
        {"2147483648", std::nullopt},
        {"1.0.0.0.0.0.0.0", std::nullopt}, // 100000000000000: outside the range
        {"\xef\xbc\x91.08", std::nullopt}, // a full-width digit one
        {"1.08\t", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Cfg::versionNumber(QString::fromUtf8(c.text)), c.number);
    }
    // This case stands outside the table because a plain C string ends at its first NUL, so the
    // row would have tested "1.08" alone.
    EXPECT_EQ(Cfg::versionNumber(QStringLiteral("1.08") + QChar(0)), std::nullopt);
}

TEST(CfgFile, EntryNamesAndSourceFolders)
{
    const QString root = QStringLiteral("/dist");
    // The file name starts after the last backslash or colon, and the folder part ends at the last
    // backslash, so "Libs\\mP:x.mcl" gives "x.mcl" and "Libs". A forward slash doesn't end the
    // folder part, though inside it both slashes separate folders. A source is refused for a colon
    // anywhere in the entry, or for an empty, "." or ".." step in the folder part.
    const struct {
        const char *entry;
        const char *fileName;
        const char *folderPart;
        const char *source; // nullptr: refused
        bool plain;         // the file name is a plain file name
    } cases[] = {
        {"Libs\\mP\\P18\\__Lib_Delays.mpas", "__Lib_Delays.mpas", "Libs\\mP\\P18", "/dist/Libs/mP/P18", true},
        {"__Lib_Button.mcl", "__Lib_Button.mcl", "", "/dist", true},
        {"Libs/mP\\x.mcl", "x.mcl", "Libs/mP", "/dist/Libs/mP", true},
        {"\\x.mcl", "x.mcl", "", "/dist", true},
        {"Libs\\", "", "Libs", "/dist/Libs", false},
        {"..\\x.mcl", "x.mcl", "..", nullptr, true},
        {"Libs\\..\\..\\x.mcl", "x.mcl", "Libs\\..\\..", nullptr, true},
        {"Libs\\.\\x.mcl", "x.mcl", "Libs\\.", nullptr, true},
        {"Libs\\\\x.mcl", "x.mcl", "Libs\\", nullptr, true},
        {"\\etc\\x.mcl", "x.mcl", "\\etc", nullptr, true},
        {"/etc\\x.mcl", "x.mcl", "/etc", nullptr, true},
        {"C:\\x.mcl", "x.mcl", "C:", nullptr, true},
        {"C:x.mcl", "x.mcl", "", nullptr, true},
        {"Libs\\mP:x.mcl", "x.mcl", "Libs", nullptr, true},
        {"Libs\\..", "..", "Libs", "/dist/Libs", false},
        {"Libs\\.", ".", "Libs", "/dist/Libs", false},
        {"Libs\\a/b.mcl", "a/b.mcl", "Libs", "/dist/Libs", false},
        {"Libs/mP/x.mcl", "Libs/mP/x.mcl", "", "/dist", false},
        {"", "", "", "/dist", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        const QString entry = QString::fromUtf8(c.entry);
        EXPECT_EQ(Cfg::entryFileName(entry).toStdString(), c.fileName);
        EXPECT_EQ(Cfg::entryFolderPart(entry).toStdString(), c.folderPart);
        const auto source = Cfg::entrySourceFolder(root, entry);
        if (c.source)
            EXPECT_EQ(source.value_or(QStringLiteral("<refused>")).toStdString(), c.source);
        else
            EXPECT_FALSE(source.has_value()) << source->toStdString();
        // Folder and name are judged apart: "Libs\\.." has the source folder /dist/Libs although
        // its name ".." is not plain, and "..\\x.mcl" has a plain name but no source. Code that
        // joins the two needs both answers.
        EXPECT_EQ(Cfg::isPlainFileName(Cfg::entryFileName(entry)), c.plain);
    }
    EXPECT_FALSE(Cfg::isPlainFileName(QStringLiteral("a") + QChar(0) + QStringLiteral("b.mcl")));
    EXPECT_FALSE(Cfg::entrySourceFolder(root, QStringLiteral("Li") + QChar(0) + QStringLiteral("bs\\x.mcl")));
}

// Reading a configuration file: every encoding the program accepts, both line ends, damaged and
// oversized files.
TEST(CfgFile, ReadCfgFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Morvane_mP.cfg"));
    const QByteArray crlf = "a.mcl\r\n\r\nReplLibsVer=1.11\r\nLibs\\x.mcl\r\n";
    const QStringList expected = L({"a.mcl", "", "ReplLibsVer=1.11", "Libs\\x.mcl"});
    // The sample is pure ASCII, so a zero byte beside each character makes valid UTF-16: 'a' is 61
    // 00 in little-endian order and 00 61 in big-endian.
    QByteArray utf16le("\xFF\xFE", 2), utf16be("\xFE\xFF", 2);
    for (char ch : crlf) {
        utf16le.append(ch).append('\0');
        utf16be.append('\0').append(ch);
    }
    // Some literals are split because an escape takes in the digits after it: "\xf3d" and "\01"
    // would each be one escape. The NUL row needs its length of 22, since a constructor without it
    // stops at the NUL. A final line end opens no further line, so "\r\n\r\n" gives two blank
    // lines, not three.
    const struct {
        const char *name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"UTF-8, CR LF", crlf, expected},
        {"LF only", "a.mcl\n\nReplLibsVer=1.11\nLibs\\x.mcl\n", expected},
        {"no line end at the end", "a.mcl\r\n\r\nReplLibsVer=1.11\r\nLibs\\x.mcl", expected},
        {"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF") + crlf, expected},
        {"UTF-16 LE", utf16le, expected},
        {"UTF-16 BE", utf16be, expected},
        {"Windows-1250",
         "\xb3\xf3"
         "d\xbf.mcl\r\nReplLibsVer=1.11\r\n",
         L({"łódż.mcl", "ReplLibsVer=1.11"})},
        {"UTF-8 without BOM",
         "\xc5\x82\xc3\xb3"
         "d\xc5\xbc.mcl\r\nReplLibsVer=1.11\r\n",
         L({"łódż.mcl", "ReplLibsVer=1.11"})},
        {"empty file", "", L({})},
        {"blank lines kept", "\r\n\r\n", L({"", ""})},
        {"NUL bytes stay in their line",
         QByteArray("ReplLibsVer=1.1\0"
                    "1\r\nx\r\n",
                    22),
         QStringList{QStringLiteral("ReplLibsVer=1.1") + QChar(0) + QStringLiteral("1"), QStringLiteral("x")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestTree::writeFile(path, c.bytes);
        const auto lines = Cfg::readCfgFile(path);
        ASSERT_TRUE(lines.has_value());
        EXPECT_EQ(*lines, c.lines);
    }

    // UTF-16 cut in the middle of a character, and a lone surrogate: the lines before the damage are
    // read as they are.
    for (const QByteArray &damaged : {utf16le + "x", utf16le + QByteArray("\x00\xD8\x41\x00", 4)}) {
        TestTree::writeFile(path, damaged);
        const auto lines = Cfg::readCfgFile(path);
        ASSERT_TRUE(lines.has_value());
        // The damaged tail may add a line of its own, so only the four lines before it are
        // compared.
        ASSERT_GE(lines->size(), expected.size());
        EXPECT_EQ(lines->mid(0, expected.size()), expected);
    }

    // Nothing for a missing file or a folder; any size is read, and a line too long for any entry is
    // refused; each refusal of a file that is there says why.
    QString why = QStringLiteral("x");
    // The text starts as "x" so that an empty result proves the call cleared it. An empty reason
    // thus tells a missing file from one that is there but refused.
    EXPECT_FALSE(Cfg::readCfgFile(dir.filePath(QStringLiteral("missing.cfg")), &why));
    EXPECT_TRUE(why.isEmpty());
    EXPECT_FALSE(Cfg::readCfgFile(dir.path(), &why));
    EXPECT_EQ(why, dir.path() + QStringLiteral(" is not a regular file"));
    // More than a mebibyte of entries (a package of tens of thousands of libraries).
    QByteArray big;
    // The counter rises once for each line added, so it ends as the exact number of entries
    // expected back.
    int entries = 0;
    for (; big.size() <= 3 * 1024 * 1024; ++entries)
        big += "Libs\\mP\\P18\\__Lib_Big" + QByteArray::number(entries) + ".mcl\r\n";
    TestTree::writeFile(path, "ReplLibsVer=1.11\r\n" + big);
    const auto bigLines = Cfg::readCfgFile(path, &why);
    ASSERT_TRUE(bigLines.has_value());
    EXPECT_EQ(Cfg::replacementEntries(*bigLines).size(), entries);
    // A line of exactly the longest length is read, in UTF-8 and in UTF-16; one character more is not.
    for (const QByteArray &mark : {QByteArray(), QByteArray("\xFF\xFE")}) {
        // size() counts 16-bit units, hence the doubling for bytes. The units are copied in the
        // machine's own order, which agrees with the FF FE mark on a little-endian machine.
        auto encoded = [&mark](const QString &text) {
            if (mark.isEmpty())
                return text.toUtf8();
            return mark + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        };
        const QString longest(Cfg::kMaxCfgLineChars, QLatin1Char('a'));
        TestTree::writeFile(path, encoded(QStringLiteral("ReplLibsVer=1.11\r\n") + longest + QStringLiteral("\r\n")));
        const auto read = Cfg::readCfgFile(path, &why);
        ASSERT_TRUE(read.has_value());
        // value(1) yields an empty string if the second line is absent, so the check fails without
        // an out-of-range access.
        EXPECT_EQ(read->value(1), longest);
        TestTree::writeFile(path, encoded(QStringLiteral("ReplLibsVer=1.11\r\n") + longest + QStringLiteral("a\r\n")));
        EXPECT_FALSE(Cfg::readCfgFile(path, &why));
        EXPECT_EQ(why, path + QStringLiteral(": line 2 is longer than %1 characters").arg(Cfg::kMaxCfgLineChars));
    }
}
