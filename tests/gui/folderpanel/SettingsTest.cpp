/*
 * Checks how the window and its engine turn Tarvix.ini into program state and back. The reading
 * tests build a form, put a file into its program folder, undo what start-up set, call readIni and
 * compare the engine state and the compiler combo box. The writing tests go the other way: they
 * set the state, call saveIni and look at the bytes or the folder afterwards. The lookups jest and
 * liczba are tested directly on the lines held in memory. Since the window also writes its
 * settings when it is destroyed, several tests depend on when the form goes away.
 */
#include "engine/model/Layout.h"
#include "support/EngineTesting.h"
#include "platform/TextFile.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include "support/Texts.h"

namespace {

// A valid file whose numbers all differ from the values resetState sets (300, 200 and 1 against
// 189, 107 and 0), so a read that had no effect would show in the comparison.
const QStringList kBase = {
    QStringLiteral("Tarvix parameters:"),
    QString(),
    QStringLiteral("MainLeft=300"),
    QStringLiteral("MainTop=200"),
    QString(),
    QStringLiteral("CfgDir=/cfg"),
    QStringLiteral("InstDir=/inst"),
    QStringLiteral("Compiler=1"),
    QStringLiteral("Ver=7.10"),
    QStringLiteral("RLver=1.08"),
};

// kBase with lines replaced by key ("MainLeft" -> "MainLeft=0"); an empty replacement drops the line.
QStringList with(std::initializer_list<std::pair<const char *, const char *>> changes)
{
    // Works on a copy, because kBase is shared by the whole table. The index found is used
    // unchecked, so callers may name only keys that kBase holds.
    QStringList lines = kBase;
    for (const auto &[key, line] : changes) {
        const int i = findKeyLine(lines, QString::fromLatin1(key));
        // An empty replacement means the key is missing altogether. That is a different case from
        // "Ver=", which keeps the key and gives it an empty value.
        if (QByteArray(line).isEmpty())
            lines.removeAt(i);
        else
            lines[i] = QString::fromUtf8(line);
    }
    // Changes are applied one after the other and the order of the lines stays that of kBase.
    return lines;
}

// Resets what start-up set, so that readIni starts from the values of a fresh program.
void resetState(TMainForm &f)
{
    // The text fields are emptied so that a value found after readIni must come from the file or
    // from a fallback inside readIni, not from the start that makeForm already ran.
    EngineTesting::state(f.engine()).SciezkaExe.clear();
    EngineTesting::state(f.engine()).CfgDir.clear();
    EngineTesting::state(f.engine()).InstDir.clear();
    EngineTesting::state(f.engine()).Ver.clear();
    EngineTesting::state(f.engine()).RLver.clear();
    EngineTesting::state(f.engine()).Compiler = 0;
    // 189 and 107 are the position the rows expect whenever a stored coordinate is refused or not
    // reached.
    EngineTesting::state(f.engine()).MainLeft = 189;
    EngineTesting::state(f.engine()).MainTop = 107;
    // The combo box is kept apart from the engine's Compiler, so it needs its own reset. Otherwise
    // the index comparison could pass on a value left by start-up.
    f.selectCompilerItem(0);
}

// Each row gives the lines of the file and the state expected after readIni. A row with result
// false still expects the texts to have been read: with "MainTop=abc" InstDir is /inst, yet left
// stays 189 although MainLeft=300 is valid. So position and compiler are taken over only when all
// three numbers can be read.
TEST(Settings, ReadRules)
{
    // A placeholder for the program folder, which differs for each FormEnv and is not known while
    // the table is built. The loop below swaps in the real path.
    const QString prog = QStringLiteral("<program>");
    // These two lie on either side of the longest folder text accepted: 255 characters are kept,
    // 256 are treated as if nothing usable was stored.
    const QString s255(255, QLatin1Char('p'));
    const QString s256(256, QLatin1Char('p'));
    const struct {
        const char *name;
        QStringList lines;
        bool result;
        // A coordinate must lie strictly above the desktop's left or top edge and strictly below
        // its width or height less 100. On 1920 x 1080 that lets through 1 to 1819 and 1 to 979,
        // so 1820 and 980 fall back to 189 and 107. Each coordinate is judged alone. For the
        // compiler only the low byte counts: 258 is 256 + 2 and gives 2, -254 gives 2 as well,
        // $101 is 257 and gives 1, while 3 is out of range and gives 0.
        int left, top, compiler;
        // Texts are judged by length: Ver may have up to 6 characters, RLver up to 4, and the two
        // folders 2 to 255. A refused InstDir, Ver or RLver ends up empty, a refused CfgDir
        // becomes the program folder. Blanks are kept, as " /c " shows, and a value may itself
        // contain an equals sign.
        QString instDir, cfgDir, ver, rlVer;
        // Rows that name no desktop get this one. The wide desktop starting at -1920 shows that
        // the upper bound comes from the width and not from the right edge: 3739 passes because
        // 3840 - 100 is 3740, whereas the right edge at 1920 would refuse it.
        QRect desktop = QRect(0, 0, 1920, 1080);
    } cases[] = {
        {"the written layout", kBase, true, 300, 200, 1, "/inst", "/cfg", "7.10", "1.08"},
        {"left 0 on a desktop from 0", with({{"MainLeft", "MainLeft=0"}}), true, 189, 200, 1, "/inst", "/cfg", "7.10",
         "1.08"},
        {"a maximised window at -8,-8", with({{"MainLeft", "MainLeft=-8"}, {"MainTop", "MainTop=-8"}}), true, 189, 107,
         1, "/inst", "/cfg", "7.10", "1.08"},
        {"left passes, top fails", with({{"MainLeft", "MainLeft=1819"}, {"MainTop", "MainTop=980"}}), true, 1819, 107,
         1, "/inst", "/cfg", "7.10", "1.08"},
        {"left at the upper bound, top just below it",
         with({{"MainLeft", "MainLeft=1820"}, {"MainTop", "MainTop=979"}}), true, 189, 979, 1, "/inst", "/cfg", "7.10",
         "1.08"},
        {"1,1 is inside", with({{"MainLeft", "MainLeft=1"}, {"MainTop", "MainTop=1"}}), true, 1, 1, 1, "/inst", "/cfg",
         "7.10", "1.08"},
        {"MainTop of letters", with({{"MainTop", "MainTop=abc"}}), false, 189, 107, 0, "/inst", "/cfg", "7.10", "1.08"},
        {"MainLeft missing", with({{"MainLeft", ""}}), false, 189, 107, 0, "/inst", "/cfg", "7.10", "1.08"},
        {"Compiler missing: no position either", with({{"Compiler", ""}}), false, 189, 107, 0, "/inst", "/cfg", "7.10",
         "1.08"},
        {"Compiler 3 gives 0", with({{"Compiler", "Compiler=3"}}), true, 300, 200, 0, "/inst", "/cfg", "7.10", "1.08"},
        {"Compiler 258 gives 2", with({{"Compiler", "Compiler=258"}}), true, 300, 200, 2, "/inst", "/cfg", "7.10",
         "1.08"},
        {"Compiler -254 gives 2", with({{"Compiler", "Compiler=-254"}}), true, 300, 200, 2, "/inst", "/cfg", "7.10",
         "1.08"},
        {"Compiler $101", with({{"Compiler", "Compiler=$101"}}), true, 300, 200, 1, "/inst", "/cfg", "7.10", "1.08"},
        {"Compiler 0x102 with blanks and sign", with({{"Compiler", "Compiler=  +0x102"}}), true, 300, 200, 2, "/inst",
         "/cfg", "7.10", "1.08"},
        {"Compiler with a trailing blank", with({{"Compiler", "Compiler=1 "}}), false, 189, 107, 0, "/inst", "/cfg",
         "7.10", "1.08"},
        {"Compiler beyond 32 bits", with({{"Compiler", "Compiler=4294967297"}}), false, 189, 107, 0, "/inst", "/cfg",
         "7.10", "1.08"},
        {"text lengths out of range",
         with({{"Ver", "Ver=1234567"}, {"RLver", "RLver=12345"}, {"InstDir", "InstDir=x"}, {"CfgDir", "CfgDir=y"}}),
         true, 300, 200, 1, "", prog, "", ""},
        {"text lengths at the limits",
         with({{"Ver", "Ver=123456"}, {"RLver", "RLver=1234"}, {"InstDir", "InstDir=ab"}, {"CfgDir", "CfgDir=cd"}}),
         true, 300, 200, 1, "ab", "cd", "123456", "1234"},
        {"empty texts", with({{"Ver", "Ver="}, {"RLver", "RLver="}, {"InstDir", "InstDir="}, {"CfgDir", "CfgDir="}}),
         true, 300, 200, 1, "", prog, "", ""},
        {"255 characters", with({{"InstDir", qPrintable("InstDir=" + s255)}, {"CfgDir", qPrintable("CfgDir=" + s256)}}),
         true, 300, 200, 1, s255, prog, "7.10", "1.08"},
        {"keys in any case and order, the first of two wins",
         {QStringLiteral("rlver=2.00"), QStringLiteral("COMPILER=1"), QStringLiteral("ver=7.50"),
          QStringLiteral("mainTOP=250"), QStringLiteral("MAINLEFT=400"), QStringLiteral("MainLeft=500"),
          QStringLiteral("instdir=/a=b"), QStringLiteral("Compiler=2"), QStringLiteral("garbage line"),
          QStringLiteral("cfgdir= /c ")},
         true,
         400,
         250,
         1,
         "/a=b",
         " /c ",
         "7.50",
         "2.00"},
        {"a desktop left of the primary monitor", with({{"MainLeft", "MainLeft=-500"}}), true, -500, 200, 1, "/inst",
         "/cfg", "7.10", "1.08", QRect(-1920, 0, 3840, 1080)},
        {"its left edge is outside", with({{"MainLeft", "MainLeft=-1920"}}), true, 189, 200, 1, "/inst", "/cfg", "7.10",
         "1.08", QRect(-1920, 0, 3840, 1080)},
        {"the right bound is the width", with({{"MainLeft", "MainLeft=3739"}}), true, 3739, 200, 1, "/inst", "/cfg",
         "7.10", "1.08", QRect(-1920, 0, 3840, 1080)},
        {"a desktop above the primary monitor", with({{"MainTop", "MainTop=-100"}}), true, 300, -100, 1, "/inst",
         "/cfg", "7.10", "1.08", QRect(0, -1080, 1920, 2160)},
    };
    for (const auto &c : cases) {
        // Declared before the form and so destroyed after it, because the form still writes its
        // settings into the program folder while it is being destroyed.
        FormEnv fe;
        fe.desktop = c.desktop;
        auto f = fe.makeForm();
        // Written after makeForm, so that start-up ran without this file and the readIni call
        // below is the first to see it.
        writeTextFile(Layout::join(fe.programFolder, QStringLiteral("Tarvix.ini")), c.lines);
        resetState(*f);
        EXPECT_EQ(f->readIni(), c.result) << c.name;
        EXPECT_EQ(f->engine().state().MainLeft, c.left) << c.name;
        EXPECT_EQ(f->engine().state().MainTop, c.top) << c.name;
        EXPECT_EQ(int(f->engine().state().Compiler), c.compiler) << c.name;
        // readIni has to move the combo box along with the state; the two are compared with the
        // same expected number.
        EXPECT_EQ(f->CompilerCB->currentIndex(), c.compiler) << c.name;
        EXPECT_EQ(s(f->engine().state().InstDir), s(c.instDir)) << c.name;
        EXPECT_EQ(s(f->engine().state().CfgDir), s(c.cfgDir == prog ? fe.programFolder : c.cfgDir)) << c.name;
        EXPECT_EQ(s(f->engine().state().Ver), s(c.ver)) << c.name;
        EXPECT_EQ(s(f->engine().state().RLver), s(c.rlVer)) << c.name;
        // The program folder is filled in for every row, those with result false included.
        EXPECT_EQ(s(f->engine().state().SciezkaExe), s(fe.programFolder)) << c.name;
    }
}

// The same four settings are stored in five encodings, and readIni must recognise each by the
// bytes alone. The files have no heading, CfgDir, Ver or RLver line and still read as true, so
// only the three numbers are required.
TEST(Settings, EncodingsAndLineEnds)
{
    // The Polish letters make a wrong decoding visible. In Windows-1250 each is a single byte, and
    // that sequence is not valid UTF-8; in UTF-8 each takes two bytes.
    const QString inst = QStringLiteral("C:\\Zażółć");
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8 with CR LF", encodeText({QStringLiteral("MainLeft=300"), QStringLiteral("MainTop=200"),
                                         QStringLiteral("Compiler=1"), QStringLiteral("InstDir=") + inst},
                                        TextEncoding::Utf8)},
        {"UTF-8 with LF", QStringLiteral("MainLeft=300\nMainTop=200\nCompiler=1\nInstDir=%1").arg(inst).toUtf8()},
        {"UTF-8 with BOM", encodeText({QStringLiteral("MainLeft=300"), QStringLiteral("MainTop=200"),
                                       QStringLiteral("Compiler=1"), QStringLiteral("InstDir=") + inst},
                                      TextEncoding::Utf8Bom)},
        {"Windows-1250", encodeText({QStringLiteral("MainLeft=300"), QStringLiteral("MainTop=200"),
                                     QStringLiteral("Compiler=1"), QStringLiteral("InstDir=") + inst},
                                    TextEncoding::Windows1250)},
        {"UTF-16", encodeText({QStringLiteral("MainLeft=300"), QStringLiteral("MainTop=200"),
                               QStringLiteral("Compiler=1"), QStringLiteral("InstDir=") + inst},
                              TextEncoding::Utf16LE)},
    };
    for (const auto &c : cases) {
        FormEnv fe;
        auto f = fe.makeForm();
        // Writes the bytes as they are. Going through writeTextFile, as the table above does,
        // would leave the choice of encoding to that function.
        TestTree::writeFile(Layout::join(fe.programFolder, QStringLiteral("Tarvix.ini")), c.bytes);
        resetState(*f);
        EXPECT_TRUE(f->readIni()) << c.name;
        EXPECT_EQ(f->engine().state().MainLeft, 300) << c.name;
        EXPECT_EQ(s(f->engine().state().InstDir), s(inst)) << c.name;
    }
}

// When there is no readable file, readIni returns false, but the program folder and CfgDir are set
// all the same, so later code has a folder to work with.
TEST(Settings, FilesThatCannotBeUsed)
{
    // Variant 0 has no file at all, 1 has a folder in its place and 2 a pipe. Opening a pipe that
    // nobody writes to blocks on POSIX, so readIni has to find out what it is before it opens it
    // for reading.
    for (int variant = 0; variant < 3; ++variant) {
        FormEnv fe;
        auto f = fe.makeForm();
        const QString ini = Layout::join(fe.programFolder, QStringLiteral("Tarvix.ini"));
        if (variant == 1)
            TestTree::mkdirs(ini); // a folder
#ifdef Q_OS_WIN
        else if (variant == 2) {
            std::printf("      left out on Windows: a pipe in the settings file's place (POSIX mkfifo)\n");
            continue;
        }
#else
        else if (variant == 2)
            ASSERT_EQ(mkfifo(ini.toLocal8Bit().constData(), 0600), 0); // a pipe: must not hang
#endif
        resetState(*f);
        EngineTesting::state(f->engine()).Compiler = 1; // not touched when the file is not read
        EXPECT_FALSE(f->readIni()) << variant;
        EXPECT_EQ(s(f->engine().state().SciezkaExe), s(fe.programFolder)) << variant;
        EXPECT_EQ(s(f->engine().state().CfgDir), s(fe.programFolder)) << variant;
        EXPECT_EQ(f->engine().state().MainLeft, 189);
        EXPECT_EQ(f->engine().state().MainTop, 107);
        // Together with the next check this shows that an unread file leaves both sides alone: the
        // state keeps the 1 set above, while the combo box keeps the 0 from resetState.
        EXPECT_EQ(int(f->engine().state().Compiler), 1);
        EXPECT_EQ(f->CompilerCB->currentIndex(), 0) << variant;
        if (variant == 2)
            QFile::remove(ini); // before the window writes its settings on destruction
    }
}

TEST(Settings, JestAndLiczba)
{
    FormEnv fe;
    auto f = fe.makeForm();
    // The lines are set directly, without a file. They hold the awkward cases: a key with a
    // trailing blank, one key three times in different case, an empty value, a second equals sign,
    // no equals sign and an empty key.
    EngineTesting::state(f->engine()).IniLines = {
        QStringLiteral("Tarvix parameters:"), QStringLiteral("Ver =7.30"), QStringLiteral("ver=7.10"),
        QStringLiteral("VER=7.20"),           QStringLiteral("Empty="),    QStringLiteral("Eq=a=b"),
        QStringLiteral("no equals sign"),     QStringLiteral("=nameless")};
    // A line is split at its first equals sign, and the key is compared without regard to case but
    // with its blanks. So "Ver" skips "Ver =7.30", which belongs to the key "Ver ", and takes 7.10
    // as the first match, never 7.20.
    const struct {
        const char *key;
        bool found;
        const char *value;
    } texts[] = {
        {"Ver", true, "7.10"},
        {"VER", true, "7.10"},
        {"Ver ", true, "7.30"},
        {"Empty", true, ""},
        {"Eq", true, "a=b"},
        {"", true, "nameless"},
        {"Missing", false, "unchanged"},
        {"no equals sign", false, "unchanged"},
    };
    for (const auto &c : texts) {
        // A lookup that finds nothing must leave the caller's text as it was, which tells a
        // missing key from an empty value.
        QString wart = QStringLiteral("unchanged");
        EXPECT_EQ(f->engine().jest(QString::fromLatin1(c.key), wart), c.found) << c.key;
        EXPECT_EQ(s(wart), c.value) << c.key;
    }

    // Leading blanks, one sign and the hexadecimal prefixes $ and 0x are accepted; anything after
    // the digits, even a blank, is refused. Hexadecimal may fill all 32 bits, so $FFFFFFFF is read
    // as the bit pattern of -1, but decimal 2147483648 is one above the largest int32_t and fails.
    const struct {
        const char *value;
        bool ok;
        int32_t number;
    } numbers[] = {
        {"12", true, 12},
        {"  -5", true, -5},
        {"+7", true, 7},
        {"$1F", true, 31},
        {"0x1f", true, 31},
        {"0X1F", true, 31},
        {"$FFFFFFFF", true, -1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"12a", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"1 ", false, 0},
        {"0x", false, 0},
        {"$", false, 0},
        {"--1", false, 0},
        {"1.5", false, 0},
    };
    for (const auto &c : numbers) {
        EngineTesting::state(f->engine()).IniLines = {QStringLiteral("N=") + QString::fromLatin1(c.value)};
        // 4242 appears nowhere in the table, so finding it afterwards proves that a failed
        // conversion did not write to n. The 0 in the failing rows is not compared.
        int32_t n = 4242;
        EXPECT_EQ(f->engine().liczba(QStringLiteral("n"), n), c.ok) << c.value;
        EXPECT_EQ(n, c.ok ? c.number : 4242) << c.value;
    }
    int32_t n = 4242;
    // With no lines at all the key is missing, which must count as a failure just like a malformed
    // number.
    EngineTesting::state(f->engine()).IniLines.clear();
    EXPECT_FALSE(f->engine().liczba(QStringLiteral("N"), n));
    EXPECT_EQ(n, 4242);
}

// Pins the file byte for byte: the order of the keys, the two blank lines, and CR LF after each
// line including the last.
TEST(Settings, WrittenLayout)
{
    FormEnv fe;
    auto f = fe.makeForm();
    EngineTesting::state(f->engine()).MainLeft = 250;
    // Off the desktop, yet written unchanged: the range is checked on reading only, where -8 gives
    // the default 107.
    EngineTesting::state(f->engine()).MainTop = -8;
    EngineTesting::state(f->engine()).CfgDir = QStringLiteral("/cfg");
    EngineTesting::state(f->engine()).InstDir = QStringLiteral("/inst");
    EngineTesting::state(f->engine()).Compiler = 1;
    EngineTesting::state(f->engine()).Ver = QStringLiteral("7.10");
    // An empty text still gets its line, "RLver=", so the set of keys in the file does not depend
    // on the values.
    EngineTesting::state(f->engine()).RLver = QString();
    f->engine().saveIni();
    EXPECT_EQ(TestTree::readFile(Layout::join(fe.programFolder, QStringLiteral("Tarvix.ini"))).toStdString(),
              "Tarvix parameters:\r\n\r\nMainLeft=250\r\nMainTop=-8\r\n\r\nCfgDir=/cfg\r\nInstDir=/inst\r\n"
              "Compiler=1\r\nVer=7.10\r\nRLver=\r\n");
}

TEST(Settings, RoundTripWithNonAsciiPaths)
{
    FormEnv fe;
    auto f = fe.makeForm();
    EngineTesting::state(f->engine()).MainLeft = 300;
    EngineTesting::state(f->engine()).MainTop = 200;
    EngineTesting::state(f->engine()).CfgDir = QStringLiteral("/home/użytkownik/Zażółć gęślą/Morvane");
    // The Japanese characters do not exist in Windows-1250, so this path survives only if the file
    // is written in a Unicode encoding.
    EngineTesting::state(f->engine()).InstDir = QStringLiteral("/home/użytkownik/日本語/mikroBasic PRO for PIC");
    EngineTesting::state(f->engine()).Compiler = 1;
    EngineTesting::state(f->engine()).Ver = QStringLiteral("7.10");
    EngineTesting::state(f->engine()).RLver = QStringLiteral("1.08");
    f->engine().saveIni();
    const QByteArray bytes = TestTree::readFile(Layout::join(fe.programFolder, QStringLiteral("Tarvix.ini")));
    EXPECT_TRUE(bytes.contains(f->engine().state().InstDir.toUtf8())); // UTF-8 on disk

    // Without this the values set above would still be in the state, and the comparisons would
    // pass even if readIni read nothing.
    resetState(*f);
    ASSERT_TRUE(f->readIni());
    EXPECT_EQ(f->engine().state().MainLeft, 300);
    EXPECT_EQ(f->engine().state().MainTop, 200);
    EXPECT_EQ(s(f->engine().state().CfgDir), "/home/użytkownik/Zażółć gęślą/Morvane");
    EXPECT_EQ(s(f->engine().state().InstDir), "/home/użytkownik/日本語/mikroBasic PRO for PIC");
    EXPECT_EQ(int(f->engine().state().Compiler), 1);
    EXPECT_EQ(f->CompilerCB->currentIndex(), 1);
    EXPECT_EQ(s(f->engine().state().Ver), "7.10");
    EXPECT_EQ(s(f->engine().state().RLver), "1.08");
}

TEST(Settings, WriteFailuresLoseNothing)
{
    // The settings file is a folder: it stays one, nothing else appears.
    {
        FormEnv fe;
        auto f = fe.makeForm();
        const QString ini = Layout::join(fe.programFolder, QStringLiteral("Tarvix.ini"));
        // The inner folder makes a replacement noticeable: if saving removed the folder to put a
        // file in its place, keep would be gone.
        TestTree::mkdirs(ini + QStringLiteral("/keep"));
        f->engine().saveIni();
        EXPECT_TRUE(QFileInfo(ini + QStringLiteral("/keep")).isDir());
        // Destroying the form saves once more, so the listing below covers both attempts. It
        // includes hidden entries so that a temporary file left behind would be seen.
        f.reset();
        EXPECT_EQ(QDir(fe.programFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Tarvix.ini")});
    }
    // A read-only settings file keeps its contents.
    {
        FormEnv fe;
        auto f = fe.makeForm();
        const QString ini = Layout::join(fe.programFolder, QStringLiteral("Tarvix.ini"));
        const QByteArray old = TestTree::crlf(kBase);
        TestTree::writeFile(ini, old);
        // On POSIX, renaming a new file over this one needs write permission for the folder only.
        // The old bytes remain only if saving respects the permission of the file itself.
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        EngineTesting::state(f->engine()).InstDir = QStringLiteral("/new");
        f->engine().saveIni();
        f.reset();
        EXPECT_EQ(TestTree::readFile(ini), old);
        EXPECT_EQ(QDir(fe.programFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Tarvix.ini")});
    }
    // The program folder is gone: nothing is created, nothing crashes.
    {
        FormEnv fe;
        auto f = fe.makeForm();
        // Both the explicit save and the one at destruction now meet a missing folder, and neither
        // may create it again.
        QDir(fe.programFolder).removeRecursively();
        f->engine().saveIni();
        f.reset();
        EXPECT_FALSE(QFileInfo::exists(fe.programFolder));
    }
}

} // namespace
