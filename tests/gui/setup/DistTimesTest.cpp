// The distribution's own last-write times: every file of dist/ has one in dist-times.txt, no two lie
// within 2 seconds of each other (FAT keeps 2-second steps), the build gives every file its time, and
// gives it again when a file of dist/ has been edited.
#include "support/Fixtures.h"
#include "support/TestTree.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the build's layout step from src into dst with the given times list; answers its exit code and
// what it printed.
std::pair<int, QString> layOut(const QString &src, const QString &dst, const QString &times)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(TARVIX_CMAKE_COMMAND),
            {QStringLiteral("-DSRC=") + src, QStringLiteral("-DDST=") + dst, QStringLiteral("-DTIMES=") + times,
             QStringLiteral("-P"), QStringLiteral(TARVIX_SOURCE_DIR "/cmake/CopyDist.cmake")});
    if (!p.waitForFinished(60000))
        return {-1, QStringLiteral("did not finish")};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

} // namespace

TEST(DistributionTimes, EveryFileHasItsOwnTimeAndNoTwoShareATwoSecondStep)
{
    const std::map<QString, QDateTime> times = Fixtures::distTimes();
    const QStringList files = TestTree::listFiles(Fixtures::distSource());
    ASSERT_FALSE(files.isEmpty());
    for (const QString &f : files)
        EXPECT_TRUE(times.count(f)) << "dist/" << f.toStdString() << " has no time in dist-times.txt";
    for (const auto &[name, time] : times) {
        EXPECT_TRUE(files.contains(name)) << "dist-times.txt lists " << name.toStdString() << ", which dist/ lacks";
        // Whole even seconds: a FAT file system keeps them as they are.
        EXPECT_EQ(time.time().msec(), 0) << name.toStdString();
        EXPECT_EQ(time.time().second() % 2, 0) << name.toStdString();
        EXPECT_LT(time, QDateTime::currentDateTimeUtc()) << name.toStdString() << ": a time in the future";
    }
    for (auto a = times.begin(); a != times.end(); ++a)
        for (auto b = std::next(a); b != times.end(); ++b)
            EXPECT_GE(std::abs(a->second.secsTo(b->second)), 2)
                << a->first.toStdString() << " and " << b->first.toStdString() << " lie within 2 seconds";
}

TEST(DistributionTimes, TheBuildGivesEveryFileItsListedTime)
{
    for (const auto &[name, time] : Fixtures::distTimes()) {
        const QString built = Fixtures::distBuild() + QLatin1Char('/') + name;
        // The settings file is the program's own once laid out: it rewrites it at every close.
        if (name == QStringLiteral("Tarvix.ini") &&
            TestTree::readFile(built) != TestTree::readFile(Fixtures::distSource() + QStringLiteral("/Tarvix.ini")))
            continue;
        EXPECT_EQ(TestTree::readFile(built), TestTree::readFile(Fixtures::distSource() + QLatin1Char('/') + name))
            << name.toStdString();
        EXPECT_EQ(TestTree::mtime(built), time) << name.toStdString();
    }
}

TEST(DistributionTimes, ALayoutAgainGivesEditedFilesTheirTimeAndRefusesUnlistedOnes)
{
    QTemporaryDir tmp;
    const QString src = tmp.path() + QStringLiteral("/src");
    const QString dst = tmp.path() + QStringLiteral("/dst");
    const QString times = tmp.path() + QStringLiteral("/times.txt");
    const QDateTime t1(QDate(2025, 1, 2), QTime(3, 4, 6), Qt::UTC);
    const QDateTime t2 = t1.addSecs(120);
    TestTree::writeFile(src + QStringLiteral("/Libs/__Lib_A.mcl"), "A1");
    TestTree::writeFile(src + QStringLiteral("/__Lib_B.mcl"), "B1");
    TestTree::writeFile(times, "# times\n2025-01-02T03:04:06Z  Libs/__Lib_A.mcl\n2025-01-02T03:06:06Z  __Lib_B.mcl\n");

    // The first layout: each file with its time, though both were written in the same moment.
    auto [code, output] = layOut(src, dst, times);
    ASSERT_EQ(code, 0) << output.toStdString();
    EXPECT_EQ(TestTree::mtime(dst + QStringLiteral("/Libs/__Lib_A.mcl")), t1);
    EXPECT_EQ(TestTree::mtime(dst + QStringLiteral("/__Lib_B.mcl")), t2);

    // A file edited in dist/, and one touched in the laid-out folder: the next build puts the new bytes
    // there with the listed time, and gives the touched one its time back.
    TestTree::writeFile(src + QStringLiteral("/Libs/__Lib_A.mcl"), "A2");
    TestTree::setMTime(dst + QStringLiteral("/__Lib_B.mcl"), QDateTime::currentDateTimeUtc());
    std::tie(code, output) = layOut(src, dst, times);
    ASSERT_EQ(code, 0) << output.toStdString();
    EXPECT_EQ(TestTree::readFile(dst + QStringLiteral("/Libs/__Lib_A.mcl")), QByteArray("A2"));
    EXPECT_EQ(TestTree::mtime(dst + QStringLiteral("/Libs/__Lib_A.mcl")), t1);
    EXPECT_EQ(TestTree::mtime(dst + QStringLiteral("/__Lib_B.mcl")), t2);

    // A new file of dist/ without a line stops the build and names the file.
    TestTree::writeFile(src + QStringLiteral("/Libs/__Lib_New.mcl"), "N");
    std::tie(code, output) = layOut(src, dst, times);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(output.contains(QStringLiteral("Libs/__Lib_New.mcl"))) << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dst + QStringLiteral("/Libs/__Lib_New.mcl")));
}
