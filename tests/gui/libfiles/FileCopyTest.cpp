// The reported file copy on real folders: its log lines, its result, the target's bytes and time.
#include "gui/window/TMainForm.h"
#include "platform/FileOps.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace TestTree;

namespace {

// Gives each test its own window and two empty folders, src and dst. The tests call fileCopy
// through the form's engine and read the outcome from the form's log and from the folders. fx is
// declared before form and so outlives it, which the form needs when it writes its settings on
// destruction.
struct FileCopyTest : ::testing::Test {
    FormEnv fx;
    std::unique_ptr<TMainForm> form;
    QString src, dst;

    void SetUp() override
    {
        form = fx.makeForm();
        // Start-up may have logged lines of its own; the tests compare the whole log, so it must
        // begin empty.
        form->clearLog();
        src = fx.path(QStringLiteral("src"));
        dst = fx.path(QStringLiteral("dst"));
        mkdirs(src);
        mkdirs(dst);
    }
    // Holds for every test of the fixture: a failed copy is reported in the log and by the result,
    // never by a message box.
    void TearDown() override { EXPECT_TRUE(fx.dialogs->boxes.isEmpty()); }

    // The files of a folder, temporary ones included.
    static QStringList entries(const QString &folder)
    {
        // Hidden and system entries are listed too, so that a leftover temporary file would make
        // the comparison fail. Sorting by name gives a fixed order to compare with.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }
};

// The milliseconds are not zero, so a copy that kept the time only to the second would be noticed.
const QDateTime kOld = QDateTime(QDate(2019, 3, 4), QTime(5, 6, 7, 891), Qt::UTC);
const QDateTime kNew = QDateTime(QDate(2024, 11, 12), QTime(13, 14, 15, 16), Qt::UTC);

} // namespace

// All rows copy into the same dst without clearing it, so the listing at the end shows the sum of
// what the successful rows created.
TEST_F(FileCopyTest, LinesAndResults)
{
    writeFile(src + "/a.mpas", "source a", kOld);
    const struct {
        // source and dest are appended to the two folders: nothing, a slash or a backslash at the
        // end must all lead to the same file. The label carries its own trailing blank and goes
        // straight before the name. An empty label silences the copy, for success and failure
        // alike, while the result stays the same.
        const char *source, *dest, *sname, *dname, *label;
        bool result;
        const char *line;             // nullptr: no line
        const char *arrives;          // file in dst that must hold the source bytes, nullptr: none
        // Expected only where the source exists but the target cannot be written. A missing source
        // gives the single line "not found!".
        const char *reason = nullptr; // the system's reason logged after the line, nullptr: none
    } cases[] = {
        {"", "", "a.mpas", "a.mpas", "mE lib ", true, "  mE lib a.mpas has been copied", "a.mpas"},
        {"/", "/", "a.mpas", "b.mcl", "replacement lib ", true, "  replacement lib a.mpas has been copied", "b.mcl"},
        {"\\", "\\", "a.mpas", "c.mpas", "file ", true, "  file a.mpas has been copied", "c.mpas"},
        {"", "", "a.mpas", "d.pld", "", true, nullptr, "d.pld"},
        {"", "", "missing.mpas", "missing.mpas", "mE lib ", false, "  mE lib missing.mpas not found!", nullptr},
        {"", "", "missing.mpas", "missing.mpas", "", false, nullptr, nullptr},
        {"", "/nosuchfolder", "a.mpas", "a.mpas", "document ", false, "  Could not copy document a.mpas !", nullptr,
         "No such file or directory"},
        {"", "/nosuchfolder", "a.mpas", "a.mpas", "", false, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        form->clearLog();
        const bool r = form->engine().libFiles().fileCopy(src + c.source, dst + c.dest, c.sname, c.dname, c.label);
        SCOPED_TRACE(std::string(c.source) + "|" + c.dest + "|" + c.dname + "|" + c.label);
        EXPECT_EQ(r, c.result);
        // Two lines are expected here: the message, then the full target path with the system's
        // reason. For the row with /nosuchfolder the path is dst/nosuchfolder/a.mpas.
        if (c.line && c.reason)
            EXPECT_EQ(
                form->logLines(),
                (QStringList{QString::fromUtf8(c.line),
                             QStringLiteral("  Cannot write ") +
                                 TestTree::shown(dst + QString::fromUtf8(c.dest) + QLatin1Char('/')) +
                                 QString::fromUtf8(c.dname) + QStringLiteral(": ") + QString::fromUtf8(c.reason)}));
        else if (c.line)
            EXPECT_EQ(form->logLines(), QStringList{QString::fromUtf8(c.line)});
        else
            EXPECT_TRUE(form->logLines().isEmpty()) << form->logText().toStdString();
        // A successful copy carries over the modification time as well as the bytes.
        if (c.arrives) {
            EXPECT_EQ(readFile(dst + "/" + c.arrives), QByteArray("source a"));
            EXPECT_EQ(mtime(dst + "/" + c.arrives), kOld);
        }
    }
    // Nothing else arrived and no temporary file stayed.
    EXPECT_EQ(entries(dst), (QStringList{"a.mpas", "b.mcl", "c.mpas", "d.pld"}));
    // The source folder must be unchanged too, with no temporary file beside the original.
    EXPECT_EQ(entries(src), QStringList{"a.mpas"});
}

TEST_F(FileCopyTest, SourceThatIsAFolderIsNotFound)
{
    // The name exists and looks like a library, but it is a folder, so it is reported in the same
    // way as a missing file.
    mkdirs(src + "/sub.mpas");
    EXPECT_FALSE(form->engine().libFiles().fileCopy(src, dst, "sub.mpas", "sub.mpas", "mE lib "));
    EXPECT_EQ(form->logLines(), QStringList{"  mE lib sub.mpas not found!"});
    EXPECT_TRUE(entries(dst).isEmpty());
}

TEST_F(FileCopyTest, SymbolicLinksAreFollowed)
{
    writeFile(src + "/real.mpas", "real", kOld);
    ASSERT_TRUE(QFile::link(src + "/real.mpas", src + "/link.mpas"));
    // gone.mpas is never created. The link itself exists, so the copy has to look at what it
    // points to in order to call it not found.
    ASSERT_TRUE(QFile::link(src + "/gone.mpas", src + "/dangling.mpas"));
    EXPECT_TRUE(form->engine().libFiles().fileCopy(src, dst, "link.mpas", "link.mpas", "mE lib "));
    EXPECT_FALSE(form->engine().libFiles().fileCopy(src, dst, "dangling.mpas", "dangling.mpas", "mE lib "));
    EXPECT_EQ(form->logLines(),
              (QStringList{"  mE lib link.mpas has been copied", "  mE lib dangling.mpas not found!"}));
    EXPECT_EQ(readFile(dst + "/link.mpas"), QByteArray("real"));
    // The target is a file of its own with the contents and time of real.mpas, not another link
    // into src.
    EXPECT_FALSE(QFileInfo(dst + "/link.mpas").isSymLink());
    EXPECT_EQ(mtime(dst + "/link.mpas"), kOld);
}

// Names that are not plain file names never form a path; they read like missing files.
TEST_F(FileCopyTest, NamesThatAreNotPlainAreNotFound)
{
    // Lies directly above src, so "../secret.txt" would reach an existing file if the name were
    // simply joined to the folder. Likewise sub/inner.mpas exists; only the check of the name
    // makes these copies fail.
    writeFile(fx.path("secret.txt"), "secret", kOld);
    writeFile(src + "/ok.mpas", "ok", kOld);
    mkdirs(src + "/sub");
    writeFile(src + "/sub/inner.mpas", "inner", kOld);
    // Either name can be the bad one. Separators of both kinds, the dot names and the empty name
    // are refused, on every platform.
    const struct {
        const char *sname, *dname;
    } cases[] = {
        {"../secret.txt", "secret.txt"},
        {"ok.mpas", "../escaped.mpas"},
        {"sub/inner.mpas", "inner.mpas"},
        {"sub\\inner.mpas", "inner.mpas"},
        {"..", "x"},
        {".", "x"},
        {"", "x"},
        {"ok.mpas", ""},
        {"ok.mpas", ".."},
        {"ok.mpas", "sub/ok.mpas"},
        {"ok.mpas", "a\\b"},
    };
    for (const auto &c : cases) {
        form->clearLog();
        SCOPED_TRACE(std::string(c.sname) + " -> " + c.dname);
        EXPECT_FALSE(form->engine().libFiles().fileCopy(src, dst, c.sname, c.dname, "mE lib "));
        // The message names the source even when the target name was refused: "ok.mpas" to ".."
        // logs that ok.mpas was not found, although the file is there.
        EXPECT_EQ(form->logLines(), QStringList{QStringLiteral("  mE lib ") + c.sname + " not found!"});
    }
    EXPECT_TRUE(entries(dst).isEmpty());
    // This is where "../escaped.mpas" would have landed when joined to dst.
    EXPECT_FALSE(QFile::exists(fx.path("escaped.mpas")));
    EXPECT_EQ(entries(src + "/sub"), QStringList{"inner.mpas"});
}

TEST_F(FileCopyTest, NewerTargetIsOverwritten)
{
    writeFile(src + "/lib.mcl", "old source", kOld);
    // The target is newer and longer than the source. Its date must not prevent the copy, and none
    // of its extra bytes may remain after the shorter text.
    writeFile(dst + "/lib.mcl", "newer target with longer content", kNew);
    EXPECT_TRUE(form->engine().libFiles().fileCopy(src, dst, "lib.mcl", "lib.mcl", "mE lib "));
    EXPECT_EQ(readFile(dst + "/lib.mcl"), QByteArray("old source"));
    // The target's time therefore goes back from 2024 to 2019.
    EXPECT_EQ(mtime(dst + "/lib.mcl"), kOld);
}

#ifndef Q_OS_WIN // times to the nanosecond (utimensat, st_mtim)
TEST_F(FileCopyTest, TimeIsKeptToTheNanosecond)
{
    writeFile(src + "/t.mcl", "t");
    struct timespec times[2];
    // times[0] is the access time and times[1] the modification time. They differ in both parts,
    // so a copy that mixed them up would fail below.
    times[0] = {1600000000, 123456789};
    times[1] = {1600000001, 987654321};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(src + "/t.mcl").constData(), times, 0), 0);
    ASSERT_TRUE(form->engine().libFiles().fileCopy(src, dst, "t.mcl", "t.mcl", "mE lib "));
    struct stat s, d;
    ASSERT_EQ(::stat(QFile::encodeName(src + "/t.mcl").constData(), &s), 0);
    ASSERT_EQ(::stat(QFile::encodeName(dst + "/t.mcl").constData(), &d), 0);
    // Seconds and nanoseconds are compared through stat, since QDateTime only resolves
    // milliseconds and could not show a loss below that.
    EXPECT_EQ(d.st_mtim.tv_sec, s.st_mtim.tv_sec);
    EXPECT_EQ(d.st_mtim.tv_nsec, s.st_mtim.tv_nsec);
    EXPECT_TRUE(
        FileOps::sameMillisecond(*FileOps::lastWriteTime(src + "/t.mcl"), *FileOps::lastWriteTime(dst + "/t.mcl")));
}
#endif

// A target whose owner-write permission is cleared is refused like a read-only file on Windows, also
// when the tests run as root; the target keeps its bytes and time.
TEST_F(FileCopyTest, ReadOnlyTargetIsRefused)
{
    // The source is the newer file here, so the refusal can only come from the target's
    // permission.
    writeFile(src + "/lib.mcl", "new", kNew);
    writeFile(dst + "/lib.mcl", "old", kOld);
    ASSERT_TRUE(QFile::setPermissions(dst + "/lib.mcl", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_FALSE(form->engine().libFiles().fileCopy(src, dst, "lib.mcl", "lib.mcl", "mE lib "));
    EXPECT_EQ(form->logLines(), (QStringList{"  Could not copy mE lib lib.mcl !",
                                             "  Cannot write " + shown(dst + "/lib.mcl") + ": " + accessDenied()}));
    EXPECT_EQ(readFile(dst + "/lib.mcl"), QByteArray("old"));
    EXPECT_EQ(mtime(dst + "/lib.mcl"), kOld);
    // The refused copy must also clean up after itself: nothing but the old file is in dst.
    EXPECT_EQ(entries(dst), QStringList{"lib.mcl"});
    // Once writable again the same copy goes through.
    ASSERT_TRUE(QFile::setPermissions(dst + "/lib.mcl", QFile::ReadOwner | QFile::WriteOwner));
    form->clearLog();
    EXPECT_TRUE(form->engine().libFiles().fileCopy(src, dst, "lib.mcl", "lib.mcl", "mE lib "));
    EXPECT_EQ(readFile(dst + "/lib.mcl"), QByteArray("new"));
}

TEST_F(FileCopyTest, TargetThatIsAFolderIsRefused)
{
    writeFile(src + "/lib.mcl", "new", kNew);
    // Creating a file below lib.mcl makes lib.mcl a folder, and one that is not empty, so
    // replacing it would lose data.
    writeFile(dst + "/lib.mcl/inside", "kept", kOld);
    EXPECT_FALSE(form->engine().libFiles().fileCopy(src, dst, "lib.mcl", "lib.mcl", "mE lib "));
    EXPECT_EQ(form->logLines(), (QStringList{"  Could not copy mE lib lib.mcl !",
                                             "  Cannot write " + shown(dst + "/lib.mcl") + ": Is a directory"}));
    EXPECT_EQ(readFile(dst + "/lib.mcl/inside"), QByteArray("kept"));
    EXPECT_EQ(entries(dst), QStringList{"lib.mcl"});
}

#ifndef Q_OS_WIN // a file without read permission (geteuid, chmod)
TEST_F(FileCopyTest, UnreadableSourceFailsWithoutTrace)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    writeFile(src + "/lib.mcl", "new", kNew);
    writeFile(dst + "/lib.mcl", "old", kOld);
    // An empty set of permissions takes read access away from the owner too. The source still
    // exists, so this is a failed copy and not a "not found!" case.
    ASSERT_TRUE(QFile::setPermissions(src + "/lib.mcl", QFileDevice::Permissions()));
    EXPECT_FALSE(form->engine().libFiles().fileCopy(src, dst, "lib.mcl", "lib.mcl", "mE lib "));
    EXPECT_EQ(form->logLines(), (QStringList{"  Could not copy mE lib lib.mcl !",
                                             "  Cannot write " + dst + "/lib.mcl: Permission denied"}));
    // The old target has to survive, so it must not be emptied or replaced before the source has
    // been read.
    EXPECT_EQ(readFile(dst + "/lib.mcl"), QByteArray("old"));
    EXPECT_EQ(entries(dst), QStringList{"lib.mcl"});
}
#endif
