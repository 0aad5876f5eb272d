// Where the settings live: beside the program when its folder takes the file, else in the user's
// configuration folder, which is then read in its place; a file that cannot be written at all is said
// in the log at start-up.
#include "engine/state/SettingsPlace.h"
#include "support/EngineTesting.h"
#include "engine/model/Layout.h"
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
    return TestTree::crlf({QStringLiteral("Tarvix parameters:"), QString(), QStringLiteral("MainLeft=%1").arg(left),
                           QStringLiteral("MainTop=150"), QString(), QStringLiteral("CfgDir="),
                           QStringLiteral("InstDir=") + QString::fromUtf8(instDir), QStringLiteral("Compiler=1"),
                           QStringLiteral("Ver=7.10"), QStringLiteral("RLver=")});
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
        const char *read; // "own", "user"
        const char *write;
        bool problem;
    } cases[] = {
        {"writable program folder", None, false, "own", "own", false},
        {"writable program folder, a user file is left alone", None, true, "own", "own", false},
        {"read-only program folder, first run: the distribution's defaults", ProgramFolder, false, "own", "user",
         false},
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
        const SettingsPlace place = Settings::place(fx.programFolder, fx.configFolder, false);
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
        EXPECT_EQ(form->engine().state().InstDir, QStringLiteral("/opt/compiler"));
        EXPECT_EQ(form->engine().state().MainLeft, 300);
        // Nothing to say: the user's folder takes the file.
        EXPECT_FALSE(form->logText().contains(QStringLiteral("settings file")));
        EngineTesting::state(form->engine()).MainLeft = 250;
        EngineTesting::state(form->engine()).InstDir = QStringLiteral("/home/u/compiler");
    }
    EXPECT_EQ(TestTree::readFile(own), ownBefore);
    ASSERT_TRUE(QFile::exists(user));
    {
        auto form = fx.makeForm();
        EXPECT_EQ(form->engine().state().MainLeft, 250);
        EXPECT_EQ(form->engine().state().InstDir, QStringLiteral("/home/u/compiler"));
    }

    // A writable program folder: nothing changes, the file beside the program is read and written.
    setMode(fx.programFolder, 0755);
    {
        auto form = fx.makeForm();
        EXPECT_EQ(form->engine().state().MainLeft, 300);
        EngineTesting::state(form->engine()).MainLeft = 350;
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
                                fx.configFolder +
                                QStringLiteral(" is read-only): the settings of this session "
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

// An installed program never writes its own folder, however writable: its live settings are the user's,
// in the user's configuration folder, and the installed file gives only the defaults of a first start.
TEST(SettingsPlace, AnInstalledProgramKeepsTheSettingsInTheUserConfiguration)
{
    const struct {
        const char *name;
        bool userFileExists;
        bool configFolder; // the user has one (a home folder)
        const char *read;  // "own", "user"
        const char *write; // "own", "user", "" (nothing)
    } cases[] = {
        {"first start: the installed defaults", false, true, "own", "user"},
        {"later starts: the user's own", true, true, "user", "user"},
        {"no home folder: nothing written", false, false, "own", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FormEnv fx;
        const QString own = fx.programFolder + QStringLiteral("/Tarvix.ini");
        const QString user = fx.configFolder + QStringLiteral("/Tarvix/Tarvix.ini");
        TestTree::writeFile(own, settingsText(300, ""));
        if (c.userFileExists)
            TestTree::writeFile(user, settingsText(400, "/user"));
        const SettingsPlace place =
            Settings::place(fx.programFolder, c.configFolder ? fx.configFolder : QString(), true);
        const auto pathOf = [&](const char *which) {
            const QString w = QString::fromLatin1(which);
            return w == QLatin1String("own") ? own : w == QLatin1String("user") ? user : QString();
        };
        EXPECT_EQ(place.readPath, pathOf(c.read));
        EXPECT_EQ(place.writePath, pathOf(c.write));
        EXPECT_EQ(place.problem.isEmpty(), c.configFolder) << place.problem.toStdString();
    }
}

// The whole life of an installed program's settings: written to the user's folder, kept across a
// reinstall that lays the defaults down again, and never seen by another user of the same installation.
TEST(SettingsPlace, SettingsSurviveAReinstallAndStayTheUsers)
{
    FormEnv fx;
    const QString own = fx.programFolder + QStringLiteral("/Tarvix.ini");
    const QByteArray defaults = TestTree::readFile(QStringLiteral(TARVIX_DIST_SOURCE "/Tarvix.ini"));
    TestTree::writeFile(own, defaults);
    Environment env = fx.env();
    env.installed = true;
    {
        TMainForm form(env);
        EXPECT_EQ(form.engine().state().MainLeft, 189);
        EXPECT_TRUE(form.engine().state().InstDir.isEmpty());
        EngineTesting::state(form.engine()).InstDir = QStringLiteral("/home/a/compiler");
        EngineTesting::state(form.engine()).Compiler = 1;
        EngineTesting::state(form.engine()).Ver = QStringLiteral("7.60");
        EngineTesting::state(form.engine()).RLver = QStringLiteral("1.11");
        EngineTesting::state(form.engine()).MainLeft = 250;
    }
    EXPECT_EQ(TestTree::readFile(own), defaults);
    // The reinstall: the installation's files laid down anew.
    TestTree::writeFile(own, defaults);
    {
        TMainForm form(env);
        EXPECT_EQ(form.engine().state().InstDir, QStringLiteral("/home/a/compiler"));
        EXPECT_EQ(form.engine().state().Compiler, 1);
        EXPECT_EQ(form.engine().state().Ver, QStringLiteral("7.60"));
        EXPECT_EQ(form.engine().state().RLver, QStringLiteral("1.11"));
        EXPECT_EQ(form.engine().state().MainLeft, 250);
    }
    // Another user of the same installation starts on the defaults.
    Environment other = env;
    other.configFolder = fx.path(QStringLiteral("other-user/.config"));
    {
        TMainForm form(other);
        EXPECT_TRUE(form.engine().state().InstDir.isEmpty());
        EXPECT_EQ(form.engine().state().MainLeft, 189);
    }
    EXPECT_EQ(TestTree::readFile(own), defaults);
}

// Without a home folder an installed program has no place for its settings: the log says so once at
// start-up, and nothing is written anywhere, least of all below the root.
TEST(SettingsPlace, NoHomeFolderNoSettingsFile)
{
    EXPECT_EQ(userConfigFolder(QString(), QString()), QString());
    EXPECT_EQ(userConfigFolder(QStringLiteral("/"), QString()), QString());
    EXPECT_EQ(userConfigFolder(QStringLiteral("relative"), QString()), QString());
    EXPECT_EQ(userConfigFolder(QStringLiteral("/home/u"), QString()), QStringLiteral("/home/u/.config"));
    EXPECT_EQ(userConfigFolder(QStringLiteral("/home/u"), QStringLiteral("conf")), QStringLiteral("/home/u/.config"));
    EXPECT_EQ(userConfigFolder(QString(), QStringLiteral("/etc/u/")), QStringLiteral("/etc/u"));

    FormEnv fx;
    const QString own = fx.programFolder + QStringLiteral("/Tarvix.ini");
    TestTree::writeFile(own, settingsText(300, "/opt/compiler"));
    const QByteArray before = TestTree::readFile(own);
    Environment env = fx.env();
    env.installed = true;
    env.configFolder.clear();
    QTemporaryFile errors;
    ASSERT_TRUE(errors.open());
    {
        TMainForm form(env);
        EXPECT_EQ(form.engine().state().InstDir, QStringLiteral("/opt/compiler"));
        const QString line =
            QStringLiteral("No settings file can be written (there is no home folder (HOME is not set)): "
                           "the settings of this session will not be kept.");
        EXPECT_EQ(form.logLines().count(line), 1) << form.logText().toStdString();
        EngineTesting::state(form.engine()).MainLeft = 250;
        // Nothing more is said at close, not even on stderr.
        fflush(stderr);
        const int saved = ::dup(2);
        ::dup2(errors.handle(), 2);
        form.close();
        form.FormDestroy(&form);
        fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
    }
    errors.seek(0);
    EXPECT_EQ(errors.readAll().toStdString(), "");
    EXPECT_EQ(TestTree::readFile(own), before);
    EXPECT_EQ(TestTree::listFiles(fx.root.path()), QStringList{QStringLiteral("program/Tarvix.ini")});
}

// The installation's mark beside the program, as cmake --install lays it down: only its presence makes
// an installation, and the launcher it names counts only where it exists.
TEST(SettingsPlace, AnInstallationIsToldByItsMark)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("lib/tarvix")),
                  launcher = dir.filePath(QStringLiteral("bin/tarvix"));
    QDir().mkpath(folder);
    EXPECT_FALSE(installationOf(folder).installed);
    EXPECT_FALSE(installationOf(QString()).installed);
    const QString mark = folder + QStringLiteral("/installation.ini");
    TestTree::writeFile(mark, ("[Tarvix installation]\nLauncher=" + launcher + "\n").toUtf8());
    EXPECT_TRUE(installationOf(folder).installed);
    EXPECT_EQ(installationOf(folder).launcher, QString());
    TestTree::writeFile(launcher, "#!/bin/sh\n");
    EXPECT_EQ(installationOf(folder).launcher, launcher);
    TestTree::writeFile(mark, "garbage");
    EXPECT_TRUE(installationOf(folder).installed);
    EXPECT_EQ(installationOf(folder).launcher, QString());
}
