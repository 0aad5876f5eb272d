// Where the settings live: beside the program when its folder takes the file, else in the user's
// configuration folder, which is then read in its place; a file that cannot be written at all is said
// in the log at start-up.
#include "app/SettingsPlace.h"
#include "core/Layout.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void setMode(const QString &path, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }

QByteArray settingsText(int left, const char *instDir)
{
    return TestTree::crlf({QStringLiteral("Tarvix parameters:"), QString(),
                           QStringLiteral("MainLeft=%1").arg(left), QStringLiteral("MainTop=150"), QString(),
                           QStringLiteral("CfgDir="), QStringLiteral("InstDir=") + QString::fromUtf8(instDir),
                           QStringLiteral("Compiler=1"), QStringLiteral("Ver=7.10"), QStringLiteral("RLver=")});
}

// Folders are given back their write permission, so that the temporary tree can be removed.
struct Restore {
    QStringList paths;
    ~Restore()
    {
        for (const QString &p : paths)
            ::chmod(QFile::encodeName(p).constData(), 0755);
    }
};

} // namespace

TEST(SettingsPlace, ProgramFolderOrUserConfiguration)
{
    enum Lock { None, ProgramFolder, ProgramFile, ProgramAndConfig };
    const struct {
        const char *name;
        Lock lock;
        bool userFileExists;
        const char *read;    // "own", "user"
        const char *write;
        bool problem;
    } cases[] = {
        {"writable program folder", None, false, "own", "own", false},
        {"writable program folder, a user file is left alone", None, true, "own", "own", false},
        {"read-only program folder, first run: the distribution's defaults", ProgramFolder, false, "own", "user", false},
        {"read-only program folder, later runs", ProgramFolder, true, "user", "user", false},
        {"read-only settings file in a writable folder", ProgramFile, true, "user", "user", false},
        {"nothing writable", ProgramAndConfig, false, "own", "user", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FormEnv fx;
        Restore restore;
        const QString own = fx.programFolder + QStringLiteral("/Tarvix.ini");
        const QString user = fx.configFolder + QStringLiteral("/Tarvix/Tarvix.ini");
        TestTree::writeFile(own, settingsText(300, "/own"));
        if (c.userFileExists)
            TestTree::writeFile(user, settingsText(400, "/user"));
        QDir().mkpath(fx.configFolder);
        if (c.lock == ProgramFile)
            setMode(own, 0444);
        if (c.lock == ProgramFolder || c.lock == ProgramAndConfig) {
            setMode(fx.programFolder, 0555);
            restore.paths << fx.programFolder;
        }
        if (c.lock == ProgramAndConfig) {
            setMode(fx.configFolder, 0555);
            restore.paths << fx.configFolder;
        }
        const SettingsPlace place = Settings::place(fx.programFolder, fx.configFolder);
        EXPECT_EQ(place.readPath, QString::fromLatin1(c.read) == QLatin1String("own") ? own : user);
        EXPECT_EQ(place.writePath, QString::fromLatin1(c.write) == QLatin1String("own") ? own : user);
        EXPECT_EQ(!place.problem.isEmpty(), c.problem) << place.problem.toStdString();
    }
}

// The whole round: an installed program whose folder is read-only starts on the distribution's
// defaults, keeps its settings in the user's configuration folder and reads them back there.
TEST(SettingsPlace, ReadOnlyProgramFolderKeepsTheSettingsInTheUserConfiguration)
{
    FormEnv fx;
    Restore restore;
    const QString own = fx.programFolder + QStringLiteral("/Tarvix.ini");
    TestTree::writeFile(own, settingsText(300, "/opt/compiler"));
    const QByteArray ownBefore = TestTree::readFile(own);
    setMode(fx.programFolder, 0555);
    restore.paths << fx.programFolder;
    const QString user = fx.configFolder + QStringLiteral("/Tarvix/Tarvix.ini");

    {
        auto form = fx.makeForm();
        EXPECT_EQ(form->InstDir, QStringLiteral("/opt/compiler"));
        EXPECT_EQ(form->MainLeft, 300);
        // Nothing to say: the user's folder takes the file.
        EXPECT_FALSE(form->logText().contains(QStringLiteral("settings file")));
        form->MainLeft = 250;
        form->InstDir = QStringLiteral("/home/u/compiler");
    }
    EXPECT_EQ(TestTree::readFile(own), ownBefore);
    ASSERT_TRUE(QFile::exists(user));
    {
        auto form = fx.makeForm();
        EXPECT_EQ(form->MainLeft, 250);
        EXPECT_EQ(form->InstDir, QStringLiteral("/home/u/compiler"));
    }

    // A writable program folder: nothing changes, the file beside the program is read and written.
    setMode(fx.programFolder, 0755);
    {
        auto form = fx.makeForm();
        EXPECT_EQ(form->MainLeft, 300);
        form->MainLeft = 350;
    }
    EXPECT_TRUE(TestTree::readFile(own).contains("MainLeft=350"));
    EXPECT_TRUE(TestTree::readFile(user).contains("MainLeft=250"));
}

TEST(SettingsPlace, ASettingsFileThatCannotBeWrittenIsSaidAtStartUp)
{
    FormEnv fx;
    Restore restore;
    TestTree::writeFile(fx.programFolder + QStringLiteral("/Tarvix.ini"), settingsText(300, ""));
    QDir().mkpath(fx.configFolder);
    setMode(fx.programFolder, 0555);
    setMode(fx.configFolder, 0555);
    restore.paths << fx.programFolder << fx.configFolder;
    const QString user = fx.configFolder + QStringLiteral("/Tarvix/Tarvix.ini");

    auto form = fx.makeForm();
    const QStringList lines = form->logLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), QStringLiteral("The settings file ") + user + QStringLiteral(" cannot be written (") +
                                fx.configFolder + QStringLiteral(" is read-only): the settings of this session "
                                                                 "will not be kept."));
    // At close the log is going: the failed write is said on stderr.
    QTemporaryFile errors;
    ASSERT_TRUE(errors.open());
    fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(errors.handle(), 2);
    form.reset();
    fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    errors.seek(0);
    EXPECT_EQ(errors.readAll().toStdString(), "Tarvix: the settings file " + user.toStdString() +
                                                  " could not be written (" + fx.configFolder.toStdString() +
                                                  " is read-only)\n");
    EXPECT_FALSE(QFile::exists(user));
    EXPECT_EQ(TestTree::listFiles(fx.programFolder), QStringList{QStringLiteral("Tarvix.ini")});
}
