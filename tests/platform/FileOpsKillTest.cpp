// A copy killed at any moment never leaves a truncated file under the target's name: the target is
// always either its old or its new version, whole. A child process copies two large files over the
// same target, one after the other, without end; the test kills it with SIGKILL at moments spread over
// the length of a copy and looks at the target each time.
//
// Size and number of kills: TARVIX_KILL_COPY_MB (default 24) and TARVIX_KILL_COPY_ROUNDS (default 12);
// scripts/kill-copy-test runs it with a 200 MB file and many rounds.
#include "platform/FileOps.h"
#include "support/TestTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// Contents that tell the two versions apart in every block, of different lengths.
QByteArray pattern(qint64 size, char seed)
{
    QByteArray block(4096, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(seed + i * 31);
    QByteArray out;
    out.reserve(size);
    while (out.size() + block.size() <= size)
        out += block;
    out += block.left(size - out.size());
    return out;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QStringList tempFilesIn(const QString &folder)
{
    return QDir(folder).entryList({FileOps::kTempPrefix + "*"}, QDir::Files | QDir::Hidden);
}

} // namespace

// Run only in the child process (see below): copies the two sources over the target until killed.
TEST(FileOpsKill, DISABLED_CopyLoopChild)
{
    const QString a = qEnvironmentVariable("TARVIX_KILL_COPY_A");
    const QString b = qEnvironmentVariable("TARVIX_KILL_COPY_B");
    const QString target = qEnvironmentVariable("TARVIX_KILL_COPY_TARGET");
    const QString started = qEnvironmentVariable("TARVIX_KILL_COPY_STARTED");
    ASSERT_FALSE(a.isEmpty() || b.isEmpty() || target.isEmpty() || started.isEmpty());
    writeBytes(started, "1");
    for (;;) {
        FileOps::copyFile(a, target);
        FileOps::copyFile(b, target);
    }
}

TEST(FileOpsKill, KilledCopyNeverTruncatesTheTarget)
{
    const qint64 mb = envInt("TARVIX_KILL_COPY_MB", 24);
    const int rounds = envInt("TARVIX_KILL_COPY_ROUNDS", 12);
    QTemporaryDir dir;
    const QString d = dir.path();
    const QByteArray oldBytes = pattern(mb * 1024 * 1024 / 3 + 123, 'o');
    const QByteArray newBytes = pattern(mb * 1024 * 1024 + 77, 'n');
    const QString oldSrc = d + "/old.bin", newSrc = d + "/new.bin";
    ASSERT_TRUE(writeBytes(oldSrc, oldBytes));
    ASSERT_TRUE(writeBytes(newSrc, newBytes));
    QDir().mkpath(d + "/target");
    const QString target = d + "/target/lib.mcl";

    // The length of one copy of each, to spread the kills over it.
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(FileOps::copyFile(newSrc, target));
    ASSERT_TRUE(FileOps::copyFile(oldSrc, target));
    const qint64 cycle = qMax<qint64>(timer.elapsed(), 10);

    int sawOld = 0, sawNew = 0, leftovers = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString started = d + QStringLiteral("/started-%1").arg(round);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARVIX_KILL_COPY_A", newSrc);
        env.insert("TARVIX_KILL_COPY_B", oldSrc);
        env.insert("TARVIX_KILL_COPY_TARGET", target);
        env.insert("TARVIX_KILL_COPY_STARTED", started);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.setStandardOutputFile(QProcess::nullDevice());
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", "--gtest_filter=FileOpsKill.DISABLED_CopyLoopChild"});
        ASSERT_TRUE(child.waitForStarted(10000));
        QElapsedTimer wait;
        wait.start();
        while (!QFile::exists(started) && wait.elapsed() < 20000)
            QThread::msleep(2);
        ASSERT_TRUE(QFile::exists(started)) << "the copying child did not start";
        // Anywhere within the first two cycles, a little differently each round.
        const qint64 delay =
            (cycle * 2 * round) / rounds + QRandomGenerator::global()->bounded(int(cycle / rounds) + 1);
        QThread::msleep(quint64(delay));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "round " << round << ": the child ended by itself";

        const QByteArray now = TestTree::readFile(target);
        if (now.size() == oldBytes.size() && now == oldBytes)
            ++sawOld;
        else if (now.size() == newBytes.size() && now == newBytes)
            ++sawNew;
        else
            ADD_FAILURE() << "round " << round << " (killed after " << delay << " ms): target of " << now.size()
                          << " bytes is neither version whole";
        // A killed copy may leave its temporary file, under a name of its own; never the target's.
        const QStringList temps = tempFilesIn(d + "/target");
        leftovers += temps.size();
        for (const QString &t : temps)
            QFile::remove(d + "/target/" + t);
    }
    RecordProperty("old", sawOld);
    RecordProperty("new", sawNew);
    RecordProperty("leftover_temp_files", leftovers);
    std::printf("      %d kills over a copy cycle of %lld ms: old version %d times, new %d times, "
                "%d temporary files left by killed copies\n",
                rounds, static_cast<long long>(cycle), sawOld, sawNew, leftovers);
    EXPECT_EQ(sawOld + sawNew, rounds);
}
