// Inputs the fuzz targets found, kept as regression cases of the readers they broke.
#include "platform/TextFile.h"
#include "platform/WineRegistry.h"

#include <QByteArray>
#include <QFile>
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
