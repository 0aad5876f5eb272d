// Inputs the fuzz targets found, kept as regression cases of the readers they broke.
#include "engine/model/Layout.h"
#include "support/EngineTesting.h"
#include "platform/FileOps.h"
#include "platform/TextFile.h"
#include "platform/WineRegistry.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"
#include "support/WinePrefix.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
const QString kKey = QStringLiteral("SOFTWARE\\mikroElektronika\\mikroPascal PRO for PIC");
} // namespace

// A key line too long to be read ends the header like any key line: an "#arch=" line after it no
// longer changes the view, so a damaged file cannot make the reader take a key of the other view.
TEST(FuzzFindings, OverlongKeyLineEndsTheHeader)
{
    const QByteArray text = "WINE REGISTRY Version 2\n#arch=win64\n\n"
                            "[Software\\\\Wow6432Node\\\\mikroElektronika\\\\mikroPascal PRO for PIC] 1797225727\n"
                            "#arch=win32\r\n"
                            "[Software\\\\mikroElektronika\\\\mikroPascal PRO for PIC] 1\r\n"
                            "@=\"c:\\\\other\"\r\n";
    WineArch arch = WineArch::Unknown;
    // Read whole: the win64 view's key, which has no values.
    const auto whole = WineReg::readKeyFromText(text, kKey, &arch);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(arch, WineArch::Win64);
    EXPECT_EQ(whole->valueCount, 0);
    // With the key line beyond the line bound: that key is skipped, and the plain key is still not the
    // one a 32-bit program sees in a win64 prefix.
    const auto bounded = WineReg::readKeyFromText(text, kKey, &arch, 64);
    EXPECT_EQ(arch, WineArch::Win64);
    EXPECT_FALSE(bounded.has_value());
}

// A path the system cannot resolve for another reason than a missing entry is still canonical: the
// part that exists is resolved and the rest appended (found by the registry target: a default value
// whose folder name takes more than 255 bytes in UTF-8 came back as <prefix>/dosdevices/c:/..., the
// link unresolved, as Qt answers such a path unchanged). A loop of links is the other such case.
TEST(FuzzFindings, PathsTheSystemCannotResolveAreStillCanonical)
{
    QTemporaryDir dir;
    WinePrefix prefix(dir.path());
    ASSERT_TRUE(QFile::link(QStringLiteral("loop"), prefix.driveC() + QStringLiteral("/loop")));
    const QString c = FileOps::canonicalPath(prefix.driveC());
    ASSERT_TRUE(c.endsWith(QStringLiteral("/drive_c")));
    WineRegistry registry(dir.path());

    // The fuzz input, shortened: 200 bytes that are no UTF-8 each read as U+FFFD (3 bytes in a path).
    const QByteArray text = "WINE REGISTRY Version 2\r\n#arch=win32\r\n"
                            "[Software\\\\mikroElektronika\\\\mikroPascal PRO for PIC] 1\r\n"
                            "@=\"c:\\\\program" +
                            QByteArray(200, '\xB1') + " filka\\\\\"\r\n";
    const auto key = WineReg::readKeyFromText(text, kKey);
    ASSERT_TRUE(key.has_value() && key->defaultValue.has_value());
    const QString longName = QStringLiteral("program") + QString(200, QChar(0xFFFD)) + QStringLiteral(" filka");
    EXPECT_EQ(*key->defaultValue, QStringLiteral("c:\\") + longName + QLatin1Char('\\'));

    const struct {
        QString windows;
        QString local;
    } cases[] = {
        {*key->defaultValue, c + QLatin1Char('/') + longName},
        {QStringLiteral("C:\\") + QString(256, QLatin1Char('a')) + QStringLiteral("\\x"),
         c + QLatin1Char('/') + QString(256, QLatin1Char('a')) + QStringLiteral("/x")},
        {QStringLiteral("C:\\loop\\x"), c + QStringLiteral("/loop/x")},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.windows.left(40).toStdString());
        const QString local = registry.localPath(tc.windows);
        EXPECT_EQ(local, tc.local);
        EXPECT_EQ(FileOps::canonicalPath(local), local);
        EXPECT_EQ(FileOps::canonicalPath(dir.path() + QStringLiteral("/dosdevices/c:") + local.mid(c.size())), local);
    }
}

// A value type of eight hexadecimal digits is read without overflow; no such type is a text, whatever
// its lowest bits.
TEST(FuzzFindings, ValueTypesOfEightDigits)
{
    const QByteArray text = "WINE REGISTRY Version 2\n#arch=win32\n"
                            "[Software\\\\mikroElektronika\\\\mikroPascal PRO for PIC] 1\n"
                            "\"Wide\"=hex(dddddddd):41,00,00,00\n"
                            "\"High\"=str(80000001):\"x\"\n"
                            "\"Max\"=hex(ffffffff):41,00\n"
                            "\"Sz\"=str(00000001):\"y\"\n";
    const auto key = WineReg::readKeyFromText(text, kKey);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->valueCount, 4);
    EXPECT_EQ(key->textValues.size(), 1);
    EXPECT_EQ(key->value(QStringLiteral("Sz")).value_or(QString()), QStringLiteral("y"));
}

// Reading a text file takes memory by the file's size, not by the bound: a small file read under a
// bound of a terabyte is read at once (a buffer of the bound's size cannot even be had).
TEST(FuzzFindings, ReadingTakesMemoryByTheFileNotByTheBound)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Tarvix.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("MainLeft=300\r\nMainTop=200\r\n");
    f.close();
    const auto content = readTextFile(path, qint64(1) << 40);
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->lines, (QStringList{QStringLiteral("MainLeft=300"), QStringLiteral("MainTop=200")}));
}

// A settings value that would not read back whole is not taken (found by the settings target: a UTF-16
// file whose InstDir began with a lone low surrogate). Such a character reaches the file system as
// U+FFFD, so the window would work in another folder than the file names, and the writer leaves the
// value out, so it would be lost at the next save. It counts as absent, as a value never stored does;
// what the window takes reads back the same from the file it writes. A surrogate pair is a character
// like any other.
TEST(FuzzFindings, SettingsValuesThatWouldNotReadBackAreNotTaken)
{
    const QString high(QChar(0xD800)), low(QChar(0xDE2F));
    const QString pair = QString::fromUtf8("\xF0\x9D\x84\x9E"); // U+1D11E
    const struct {
        const char *name;
        const char *key;
        QString value;
        bool taken;
    } cases[] = {
        {"the fuzz input: lone low surrogate first in InstDir", "InstDir",
         QStringLiteral("/") + low + QString::fromUtf8("Łódź"), false},
        {"lone high surrogate last in CfgDir", "CfgDir", QStringLiteral("/cfg") + high, false},
        {"lone surrogate in Ver", "Ver", QStringLiteral("7.") + low, false},
        {"lone surrogate in RLver", "RLver", QStringLiteral("1.") + high, false},
        {"surrogate pair in InstDir", "InstDir", QStringLiteral("/opt/") + pair + QStringLiteral("x"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FormEnv fe;
        auto f = fe.makeForm();
        QStringList lines = {QStringLiteral("MainLeft=300"),   QStringLiteral("MainTop=200"),
                             QStringLiteral("Compiler=1"),     QStringLiteral("CfgDir=/cfg"),
                             QStringLiteral("InstDir=/opt/x"), QStringLiteral("Ver=7.10"),
                             QStringLiteral("RLver=1.11")};
        const QString key = QString::fromLatin1(c.key);
        lines[findKeyLine(lines, key)] = key + QLatin1Char('=') + c.value;
        // UTF-16LE written unit by unit: an encoder would replace the lone surrogate.
        QByteArray bytes("\xFF\xFE");
        for (const QChar ch : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))
            bytes.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
        const QString ini = Layout::join(fe.programFolder, Layout::kSettingsFile);
        TestTree::writeFile(ini, bytes);

        QMap<QString, QString> expected = {{QStringLiteral("CfgDir"), QStringLiteral("/cfg")},
                                           {QStringLiteral("InstDir"), QStringLiteral("/opt/x")},
                                           {QStringLiteral("Ver"), QStringLiteral("7.10")},
                                           {QStringLiteral("RLver"), QStringLiteral("1.11")}};
        // Not taken: the value of a fresh start (CfgDir is then the program folder).
        expected[key] = c.taken ? c.value : key == QStringLiteral("CfgDir") ? fe.programFolder : QString();
        const auto read = [&] {
            EngineTesting::state(f->engine()).InstDir.clear();
            EngineTesting::state(f->engine()).Ver.clear();
            EngineTesting::state(f->engine()).RLver.clear();
            EngineTesting::state(f->engine()).Compiler = 0;
            EXPECT_TRUE(f->readIni()) << "the numbers are read";
            EXPECT_EQ(int(f->engine().state().Compiler), 1);
            EXPECT_EQ(f->engine().state().CfgDir, expected[QStringLiteral("CfgDir")]);
            EXPECT_EQ(f->engine().state().InstDir, expected[QStringLiteral("InstDir")]);
            EXPECT_EQ(f->engine().state().Ver, expected[QStringLiteral("Ver")]);
            EXPECT_EQ(f->engine().state().RLver, expected[QStringLiteral("RLver")]);
        };
        read();
        f->engine().saveIni();
        read();
    }
}
