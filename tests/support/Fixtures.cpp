/*
 * Lays out on disk the compiler tree and the program folder that tests start from. Stock file
 * names come from the CRLF configuration lists of the distribution, and each written library holds
 * its family and its own name, so a test can tell by content which file ended up where. Last-write
 * times come either from the times list or from stockTime. A compiler tree is built straight from
 * the source distribution, while addFamily reads the program folder, so that folder has to be
 * filled first. Problems are reported as gtest failures inside the builders, and most of them then
 * carry on.
 */
#include "support/Fixtures.h"
#include "support/TestTree.h"

#include "engine/model/CfgFile.h"
#include "engine/model/Layout.h"
#include "engine/model/ProgramState.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFileInfo>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace Fixtures {

// The three paths are macros the build has to define as string literals; without them this does
// not compile.
QString distSource() { return QStringLiteral(TARVIX_DIST_SOURCE); }
QString distBuild() { return QStringLiteral(TARVIX_DIST_BUILD); }
QString distTimesFile() { return QStringLiteral(TARVIX_DIST_TIMES); }

std::map<QString, QDateTime> distTimes()
{
    std::map<QString, QDateTime> out;
    const QString text = QString::fromUtf8(TestTree::readFile(distTimesFile()));
    EXPECT_FALSE(text.isEmpty()) << distTimesFile().toStdString();
    // At least two spaces must part time and path; the path runs to the end of the line and may
    // itself hold spaces.
    static const QRegularExpression line(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ)  +(.+)$"));
    for (const QString &l : text.split(QLatin1Char('\n'))) {
        if (l.isEmpty() || l.startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch m = line.match(l);
        const QDateTime t = m.hasMatch() ? QDateTime::fromString(m.captured(1), Qt::ISODate) : QDateTime();
        // Catches both a line of the wrong shape and a time that only looks right:
        // 2023-13-01T00:00:00Z matches the pattern but is no date.
        if (!t.isValid()) {
            ADD_FAILURE() << "not a time and a file in " << distTimesFile().toStdString() << ": " << l.toStdString();
            continue;
        }
        // A path listed twice fails the test, and the later time replaces the earlier one.
        EXPECT_FALSE(out.count(m.captured(2))) << "listed twice: " << m.captured(2).toStdString();
        out[m.captured(2)] = t.toUTC();
    }
    return out;
}

QStringList distConfigLines(const QString &cfgName)
{
    const QByteArray bytes = TestTree::readFile(distSource() + QLatin1Char('/') + cfgName);
    // Text ending in CRLF splits into one empty string too many, which is dropped below; blank
    // lines before it are kept. An empty file gives an empty list.
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList distStockEntries(const QString &cfgName)
{
    QStringList out;
    for (const QString &line : distConfigLines(cfgName)) {
        // Without a version line the loop runs to the end and every line counts as a stock entry.
        if (line.startsWith(QStringLiteral("ReplLibsVer="), Qt::CaseInsensitive))
            break;
        out << line;
    }
    return out;
}

QDateTime stockTime(int index)
{
    // Index 1 gives 11:00:00.007 UTC on 1 March 2023. The milliseconds show when a time was cut to
    // whole seconds, except at index 0.
    return QDateTime(QDate(2023, 3, 1), QTime(10, 0), Qt::UTC).addSecs(index * 3600).addMSecs(index * 7);
}

void makeCompilerTree(const QString &instDir, uint8_t compiler, const QString &updateVersion)
{
    const QString suffix = compiler == 1 ? QStringLiteral("_mB.cfg") : QStringLiteral("_mP.cfg");
    // Counts on through both families, so no two libraries of the tree share a time.
    int n = 0;
    for (Family f : {Family::P18, Family::P16enh}) {
        const QString cfg = (f == Family::P18 ? QStringLiteral("Morvane") : QStringLiteral("MorvaneP16e")) + suffix;
        const QString dir = Layout::familyLibDir(instDir, f);
        const QString famName = f == Family::P18 ? QStringLiteral("P18") : QStringLiteral("P16enh");
        TestTree::mkdirs(dir);
        for (QString name : distStockEntries(cfg)) {
            // Done before the file is written, so that path and content carry the same name:
            // __Lib_Delays.mpas becomes __Lib_Delays.c in both.
            if (compiler == 2)
                name.replace(QStringLiteral(".mpas"), QStringLiteral(".c"));
            TestTree::writeFile(dir + QLatin1Char('/') + name,
                                QStringLiteral("stock %1 %2\n").arg(famName, name).toUtf8(), stockTime(n++));
        }
        // A compiled counterpart of the delays source, as the compiler leaves it.
        const QString delays = QStringLiteral("__Lib_Delays.mcl");
        TestTree::writeFile(dir + QLatin1Char('/') + delays, QByteArray("compiled delays\n"), stockTime(n++));
    }
#ifdef Q_OS_WIN
    // The compiler's program in the root of its tree: on Windows the tree's guard locks a file there.
    TestTree::writeFile(instDir + QStringLiteral("/") + compilerNameOf(compiler) + QStringLiteral(" PRO for PIC.exe"),
                        QByteArray("MZ compiler\n"));
#endif
    if (!updateVersion.isEmpty())
        TestTree::writeFile(Layout::updateVersionIni(instDir),
                            TestTree::crlf({QStringLiteral("[Version]"), QStringLiteral("version=") + updateVersion}));
}

void copyDistribution(const QString &programFolder)
{
    const QDir src(distSource());
    const std::map<QString, QDateTime> times = distTimes();
    QDirIterator it(distSource(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = programFolder + QLatin1Char('/') + src.relativeFilePath(file);
        TestTree::mkdirs(QFileInfo(target).absolutePath());
        // QFile::copy flushes every file to disk, which makes building a tree many times slower.
        FileOps::copyFile(file, target);
        // On Unix this is mode 0644, whatever mode the source file had, so the owner can write to
        // every copy.
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        // The list is keyed by the path relative to the distribution. A file it does not name
        // keeps the time the copy left it with.
        const auto listed = times.find(src.relativeFilePath(file));
        if (listed != times.end())
            TestTree::setMTime(target, listed->second);
    }
    // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
    // and the E of ELF is one.
    TestTree::writeFile(Layout::join(programFolder, Layout::kProgramFile), QByteArray("\x7f"
                                                                                      "ELF test program\n"));
}

void copyBuiltDistribution(const QString &programFolder)
{
    // Walks the times list, not the folder: a listed file missing from the build fails the test,
    // and an unlisted one is not copied.
    for (const auto &entry : distTimes()) {
        const QString file = distBuild() + QLatin1Char('/') + entry.first;
        const QString target = programFolder + QLatin1Char('/') + entry.first;
        TestTree::mkdirs(QFileInfo(target).absolutePath());
        EXPECT_TRUE(FileOps::copyFile(file, target)) << file.toStdString();
        // No time is set here, so this holds only if FileOps::copyFile carries the last-write time
        // over.
        EXPECT_EQ(TestTree::mtime(target), TestTree::mtime(file)) << target.toStdString();
    }
    TestTree::writeFile(Layout::join(programFolder, Layout::kProgramFile), QByteArray("\x7f"
                                                                                      "ELF test program\n"));
}

FamilyRow testFamilyRow()
{
    // The values go by position and must follow the field order of FamilyRow. The 2 is the row's
    // place in threeFamilyRows, behind the program's two.
    return {Family(2),
            QStringLiteral("P16"),
            QStringLiteral("   P16 family"),
            QStringLiteral("Uses\\P16"),
            QStringLiteral("Uses/P16"),
            QStringLiteral("P16/mELibs"),
            QStringLiteral("P16/Morvane"),
            QStringLiteral("MorvaneP16"),
            0,
            0,
            false,
            false,
            false};
}

QList<FamilyRow> threeFamilyRows()
{
    // Only builds the list; putting it in force is left to the caller.
    QList<FamilyRow> rows = ScopedFamilyTable::programRows();
    rows << testFamilyRow();
    return rows;
}

QStringList stockEntriesIn(const QString &programFolder, const QString &cfgName)
{
    const std::optional<QStringList> lines = Cfg::readCfgFile(Layout::join(programFolder, cfgName));
    // An unreadable file fails the test but still returns an empty list, so the caller runs on.
    EXPECT_TRUE(lines) << cfgName.toStdString();
    return lines ? Cfg::stockEntries(*lines) : QStringList();
}

void addFamily(const QString &programFolder, const QString &instDir, Family f, Family like, uint8_t compiler)
{
    const std::optional<QStringList> lines =
        Cfg::readCfgFile(Layout::join(programFolder, cfgFileNameOf(like, compiler)));
    // A failed ASSERT leaves only this function; the caller goes on with the family missing or
    // half built.
    ASSERT_TRUE(lines) << cfgFileNameOf(like, compiler).toStdString();
    // The index is used below to pick the version line, so a negative one must stop here.
    ASSERT_GE(Cfg::versionLineIndex(*lines), 0);
    const QString &name = familyRow(f).name;
    const QStringList stock = Cfg::stockEntries(*lines);
    QStringList out = stock;
    out << (*lines)[Cfg::versionLineIndex(*lines)];
    for (const QString &entry : Cfg::replacementEntries(*lines)) {
        QString folder = Cfg::entryFolderPart(entry);
        const QString file = Cfg::entryFileName(entry);
        // Taken before folder is changed, as it must still point to the family copied from. The
        // inner QString is a copy, because replace works in place and folder has to keep its
        // backslashes for the entry.
        const QString from = Layout::join(programFolder, QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')));
        // Swaps the last folder for the family's name: Libs\mP\P16e is cut to Libs\mP and becomes
        // Libs\mP\P16.
        folder = folder.section(QLatin1Char('\\'), 0, -2) + QLatin1Char('\\') + name;
        const QString to = Layout::join(programFolder, QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')));
        TestTree::mkdirs(to);
        TestTree::writeFile(Layout::join(to, file), QStringLiteral("Morvane %1 %2\n").arg(name, file).toUtf8(),
                            TestTree::mtime(Layout::join(from, file)));
        out << folder + QLatin1Char('\\') + file;
    }
    TestTree::writeFile(Layout::join(programFolder, cfgFileNameOf(f, compiler)), TestTree::crlf(out),
                        TestTree::mtime(Layout::join(programFolder, cfgFileNameOf(like, compiler))));

    const QString dir = Layout::familyLibDir(instDir, f);
    TestTree::mkdirs(dir);
    // Gives each family its own block of a hundred times: Family(2) starts at index 300, clear of
    // makeCompilerTree, which counts from 0. More than a hundred files would run into the next
    // family's block.
    int n = 100 * (int(f) + 1);
    for (const QString &lib : stock)
        TestTree::writeFile(Layout::join(dir, lib), QStringLiteral("stock %1 %2\n").arg(name, lib).toUtf8(),
                            stockTime(n++));
    TestTree::writeFile(Layout::join(dir, QStringLiteral("__Lib_Delays.mcl")), QByteArray("compiled delays\n"),
                        stockTime(n++));
}

} // namespace Fixtures
