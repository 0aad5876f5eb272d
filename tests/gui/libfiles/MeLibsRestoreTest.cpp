// The mE Libs command end to end: a package set up by the program itself in a compiler tree, replacement
// libs activated through the configuration pages, and the stock libs brought back family by family.
#include "gui/pages/ConfigPages.h"
#include "support/EngineTesting.h"
#include "gui/pages/ConfigPage.h"
#include "gui/panels/MeLibsPanel.h"
#include "gui/window/TMainForm.h"
#include "gui/widgets/Widgets.h"
#include "engine/model/CfgFile.h"
#include "engine/model/Layout.h"
#include "platform/FileOps.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QMap>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include "support/Texts.h"

namespace {

const QString kCopying = QStringLiteral("Copying mE libs to compiler \"Uses\" directory...");
const QString kAllCopied = QStringLiteral("All files copied successfully.");
const QString kRefresh = QStringLiteral("If compiler is running then click Refresh in Library Manager.");
const QString kFatal = QStringLiteral("Fatal error - could not restore all mE libs!");

QString restoredStatus(const char *familyWords)
{
    return QStringLiteral("mE libs ") + QLatin1String(familyWords) + QStringLiteral("have been restored.\r") + kRefresh;
}

// Which of the five controls are enabled: InstPath, ReplLibs, mELibs, Help, CompilerCB.
std::string enabled(const TMainForm &f)
{
    std::string s;
    for (bool e : {f.InstPath->isEnabled(), f.ReplLibs->isEnabled(), f.mELibs->isEnabled(), f.Help->isEnabled(),
                   f.CompilerCB->isEnabled()})
        s += e ? '1' : '0';
    return s;
}

// The lines written by the commands themselves, without the indented lines of single files.
QStringList ownLines(const QStringList &log)
{
    QStringList out;
    for (const QString &l : log)
        if (!l.startsWith(QLatin1Char(' ')))
            out << l;
    return out;
}

// A compiler tree and the distribution beside the program; the window starts on the stored path, the
// package is set up through the Replacement Libs command, and the program is started again on the
// installed package, as a user would after the first run.
struct Restore : ::testing::Test {
    FormEnv fe;
    std::unique_ptr<TMainForm> f;
    QString inst;
    uint8_t compiler = 0;

    void start()
    {
        f.reset();
        f = fe.makeForm();
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    }

    // Forgets the window and every file of the previous case: a fresh program folder and desktop.
    void startOver()
    {
        f.reset();
        QDir(fe.root.path()).removeRecursively();
        QDir().mkpath(fe.programFolder);
        QDir().mkpath(fe.desktopFolder);
    }

    void install(uint8_t c = 0)
    {
        compiler = c;
        inst = fe.path(c == 1 ? QStringLiteral("mE/mikroBasic PRO for PIC")
                              : QStringLiteral("mE/mikroPascal PRO for PIC"));
        Fixtures::makeCompilerTree(inst, c);
        Fixtures::copyDistribution(fe.programFolder);
        TestTree::writeFile(
            Layout::join(fe.programFolder, Layout::kSettingsFile),
            TestTree::crlf({QStringLiteral("Tarvix parameters:"), QString(), QStringLiteral("MainLeft=60"),
                            QStringLiteral("MainTop=40"), QString(), QStringLiteral("CfgDir=") + fe.programFolder,
                            QStringLiteral("InstDir=") + inst, QStringLiteral("Compiler=%1").arg(int(c)),
                            QStringLiteral("Ver=7.10"), QStringLiteral("RLver=")}));
        start();
        ASSERT_FALSE(f->engine().state().PackageInstalled);
        ASSERT_TRUE(f->ReplLibs->isEnabled());
        fe.dialogs->answerNext(MsgResult::Yes); // install
        fe.dialogs->answerNext(MsgResult::No);  // no desktop shortcut
        f->ReplLibs->trigger();
        ASSERT_TRUE(f->engine().state().PackageInstalled);
        ASSERT_TRUE(f->PageControl1()->isVisible());
        QTest::mouseClick(f->PageControl1()->page(Family::P18)->cancelButton, Qt::LeftButton);
        ASSERT_TRUE(f->PageControl1()->isHidden());
        start();
        ASSERT_TRUE(f->engine().state().PackageInstalled);
        ASSERT_FALSE(f->engine().state().UpgradeAvailable);
        ASSERT_TRUE(f->mELibs->isEnabled());
        fe.dialogs->boxes.clear();
    }

    // Activates Delays and EEPROM replacements of a family through its configuration page.
    void activate(Family fam)
    {
        ASSERT_TRUE(f->ReplLibs->isEnabled());
        f->ReplLibs->trigger();
        ASSERT_TRUE(f->PageControl1()->isVisible());
        const bool p18 = fam == Family::P18;
        f->PageControl1()->setCurrentWidget(p18 ? f->PageControl1()->page(Family::P18)
                                                : f->PageControl1()->page(Family::P16enh));
        (p18 ? f->PageControl1()->page(Family::P18)->delays : f->PageControl1()->page(Family::P16enh)->delays)
            ->setChecked(true);
        (p18 ? f->PageControl1()->page(Family::P18)->eeprom : f->PageControl1()->page(Family::P16enh)->eeprom)
            ->setChecked(true);
        QTest::mouseClick(p18 ? f->PageControl1()->page(Family::P18)->acceptButton
                              : f->PageControl1()->page(Family::P16enh)->acceptButton,
                          Qt::LeftButton);
        ASSERT_TRUE(f->PageControl1()->isHidden());
        ASSERT_EQ(f->logLines().last(), QStringLiteral("Chosen files copied successfully."));
        ASSERT_EQ(replaced(fam), QStringList({delays(), eeprom(fam)}));
    }

    QString delays() const { return QStringLiteral("__Lib_Delays") + Layout::sourceExt(compiler); }
    static QString eeprom(Family fam)
    {
        return fam == Family::P18 ? QStringLiteral("__Lib_EEPROM_18.mcl") : QStringLiteral("__Lib_EEPROM.mcl");
    }
    QString lib(Family fam, const QString &name) const { return Layout::join(Layout::familyLibDir(inst, fam), name); }
    QString backup(Family fam, const QString &name) const
    {
        return Layout::join(Layout::familyBackupDir(inst, fam), name);
    }
    QStringList stock(Family fam) const
    {
        return Fixtures::distStockEntries(
            (fam == Family::P18 ? QStringLiteral("Morvane") : QStringLiteral("MorvaneP16e")) +
            (compiler == 1 ? QStringLiteral("_mB.cfg") : QStringLiteral("_mP.cfg")));
    }
    // The stock entries of a family whose file in the library folder is not the backed-up one.
    QStringList replaced(Family fam) const
    {
        QStringList out;
        for (const QString &name : stock(fam))
            if (TestTree::readFile(lib(fam, name)) != TestTree::readFile(backup(fam, name)))
                out << name;
        return out;
    }
    // Every file of both family library folders with its content and time.
    QMap<QString, QString> snapshot() const
    {
        QMap<QString, QString> out;
        for (Family fam : {Family::P18, Family::P16enh}) {
            const QString dir = Layout::familyLibDir(inst, fam);
            for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name))
                out.insert(dir + QLatin1Char('/') + name,
                           QString::fromUtf8(TestTree::readFile(Layout::join(dir, name))) + QLatin1Char('|') +
                               TestTree::mtime(Layout::join(dir, name)).toString(Qt::ISODateWithMs));
        }
        return out;
    }
    // The log of a restored family: its heading and one line per stock lib.
    QStringList familyLines(Family fam) const
    {
        QStringList out{fam == Family::P18 ? QStringLiteral("   P18 family") : QStringLiteral("   Enhanced family")};
        for (const QString &name : stock(fam))
            out << QStringLiteral("  mE lib ") + name + QStringLiteral(" has been copied");
        return out;
    }
    // A family's stock libs are back in force: every file is its backup, with its time, the compiled
    // counterpart of the delays source is gone and the marker names the stock set.
    void expectStockInForce(Family fam) const
    {
        for (const QString &name : stock(fam)) {
            EXPECT_EQ(TestTree::readFile(lib(fam, name)), TestTree::readFile(backup(fam, name))) << name.toStdString();
            EXPECT_EQ(TestTree::mtime(lib(fam, name)), TestTree::mtime(backup(fam, name))) << name.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(lib(fam, QStringLiteral("__Lib_Delays.mcl"))));
        EXPECT_EQ(TestTree::readFile(lib(fam, Layout::kMarkerFile)).trimmed(), QByteArray("__Libs_Original"));
    }

    void TearDown() override { EXPECT_TRUE(fe.dialogs->allAnswersUsed()) << "box answers left unused"; }
};

// Replacement libs active in one family only: that family is restored at once, without the panel.
TEST_F(Restore, OneFamilyWithReplacementsIsRestoredWithoutThePanel)
{
    const struct {
        const char *name;
        uint8_t compiler;
        Family family;
        const char *words;
    } cases[] = {
        {"mikroPascal, P16enh", 0, Family::P16enh, "for P16enh "},
        {"mikroPascal, P18", 0, Family::P18, "for P18 "},
        {"mikroBasic, P18", 1, Family::P18, "for P18 "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fe.dialogs->boxes.clear();
        startOver();
        install(c.compiler);
        activate(c.family);
        if (HasFatalFailure())
            return;
        const Family other = c.family == Family::P18 ? Family::P16enh : Family::P18;
        const QMap<QString, QString> before = snapshot();
        const QString buttonLib = Layout::join(Layout::packageUses(inst), Layout::kButtonLib);
        const bool buttonLibBefore = QFileInfo::exists(buttonLib);
        ASSERT_TRUE(f->mELibs->isEnabled());
        f->clearLog();
        f->setStatus(QStringLiteral("before"));

        f->mELibs->trigger();

        EXPECT_TRUE(f->Panel_mELibs->isHidden());
        EXPECT_TRUE(fe.dialogs->boxes.isEmpty());
        EXPECT_EQ(v(f->logLines()), v(QStringList{kCopying} + familyLines(c.family) + QStringList{kAllCopied}));
        EXPECT_EQ(f->statusText().toStdString(), restoredStatus(c.words).toStdString());
        expectStockInForce(c.family);
        EXPECT_TRUE(f->engine().stockActive(Family::P18));
        EXPECT_TRUE(f->engine().stockActive(Family::P16enh));
        // Stock libs in both families now: nothing left to restore.
        EXPECT_EQ(enabled(*f), "11011");
        EXPECT_TRUE(f->RichEdit->hasFocus());
        // The other family's folder is not touched.
        const QMap<QString, QString> after = snapshot();
        const QString otherDir = Layout::familyLibDir(inst, other) + QLatin1Char('/');
        for (auto it = before.begin(); it != before.end(); ++it)
            if (it.key().startsWith(otherDir))
                EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
        // The button library that the P18 activation placed in the package tree goes with the P18
        // stock libs only.
        EXPECT_EQ(QFileInfo::exists(buttonLib), buttonLibBefore && c.family != Family::P18);
        if (c.family == Family::P18)
            EXPECT_TRUE(buttonLibBefore);
    }
}

// Replacement libs in both families: the panel asks, and nothing is copied until one of its buttons.
// Each button runs the library check again before it restores.
TEST_F(Restore, BothFamiliesAskOnThePanel)
{
    enum Button { P18, P16, All, Close };
    const struct {
        const char *name;
        Button button;
        std::vector<Family> restored;
        const char *words;
        std::string enabledAfter;
    } cases[] = {
        {"P18", P18, {Family::P18}, "for P18 ", "11111"},
        {"P16enh", P16, {Family::P16enh}, "for P16enh ", "11111"},
        {"All", All, {Family::P18, Family::P16enh}, "for P18 and P16enh ", "11011"},
        {"x", Close, {}, nullptr, "11111"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        install();
        activate(Family::P18);
        activate(Family::P16enh);
        if (HasFatalFailure())
            return;
        const QMap<QString, QString> before = snapshot();
        f->clearLog();
        f->setStatus(QStringLiteral("before"));

        f->mELibs->trigger();

        EXPECT_TRUE(f->Panel_mELibs->isVisible());
        EXPECT_EQ(enabled(*f), "00000");
        EXPECT_TRUE(f->logLines().isEmpty());
        // While the panel is open the status line says what it asks.
        EXPECT_EQ(f->statusText(),
                  QStringLiteral("Replacement libs run in both families: choose whose mE libs to restore "
                                 "(P18, P16enh or All).\rThe x or Escape closes the panel without a change."));
        EXPECT_TRUE(snapshot() == before);
        EXPECT_FALSE(f->engine().stockActive(Family::P18));
        EXPECT_FALSE(f->engine().stockActive(Family::P16enh));

        // What the first check found is not used again: a button loads the lists and takes the flags
        // anew. (The close mark runs no check and goes by the flags as they are.)
        if (c.button != Close) {
            EngineTesting::list(f->engine(), Family::P18).clear();
            EngineTesting::list(f->engine(), Family::P16enh).clear();
            EngineTesting::stockActive(f->engine(), Family::P18) = true;
            EngineTesting::stockActive(f->engine(), Family::P16enh) = true;
        }
        QWidget *button = c.button == P18   ? static_cast<QWidget *>(f->Panel_mELibs->familyButton(Family::P18))
                          : c.button == P16 ? static_cast<QWidget *>(f->Panel_mELibs->familyButton(Family::P16enh))
                          : c.button == All ? static_cast<QWidget *>(f->Panel_mELibs->mElibsButtAll())
                                            : static_cast<QWidget *>(f->Panel_mELibs->mELibsLab());
        QTest::mouseClick(button, Qt::LeftButton);

        EXPECT_TRUE(f->Panel_mELibs->isHidden());
        EXPECT_TRUE(fe.dialogs->boxes.isEmpty());
        EXPECT_EQ(enabled(*f), c.enabledAfter);
        EXPECT_TRUE(f->RichEdit->hasFocus());
        if (c.button == Close) {
            EXPECT_TRUE(f->logLines().isEmpty());
            EXPECT_EQ(f->statusText(), QStringLiteral("before"));
            EXPECT_TRUE(snapshot() == before);
            continue;
        }
        QStringList log{kCopying};
        for (Family fam : c.restored)
            log << familyLines(fam);
        log << kAllCopied;
        EXPECT_EQ(v(f->logLines()), v(log));
        EXPECT_EQ(f->statusText().toStdString(), restoredStatus(c.words).toStdString());
        for (Family fam : {Family::P18, Family::P16enh}) {
            const bool restored = std::find(c.restored.begin(), c.restored.end(), fam) != c.restored.end();
            if (restored)
                expectStockInForce(fam);
            else
                EXPECT_EQ(replaced(fam), QStringList({delays(), eeprom(fam)}));
            EXPECT_EQ(fam == Family::P18 ? f->engine().stockActive(Family::P18)
                                         : f->engine().stockActive(Family::P16enh),
                      restored);
        }
    }
}

// The command while stock libs are active in both families, by the replies to the library check: the
// restore of both families follows only where the check lets the command go on.
TEST_F(Restore, StockLibsActiveInBothFamilies)
{
    const std::string allButMe = "11011", allButRepl = "10111";
    // clang-format off
    const struct {
        const char *name;
        bool changed;          // a stock lib of each family differs in time from its backup
        bool backupFails;
        std::vector<MsgResult> answers;
        QStringList boxes;
        QStringList log;       // the commands' own lines
        QString status;        // "" = unchanged
        bool restored;
        std::string enabledAfter;
    } rows[] = {
        {"unchanged; Yes", false, false, {MsgResult::Yes}, {kActive}, {kCopying, kAllCopied},
         restoredStatus("for P18 and P16enh "), true, allButMe},
        {"unchanged; No", false, false, {MsgResult::No}, {kActive}, {QStringLiteral("Operation canceled")}, QString(),
         false, allButMe},
        {"changed; Yes; backup succeeds", true, false, {MsgResult::Yes}, {kChanged},
         {QStringLiteral("Saving mE libs..."), kAllCopied, QStringLiteral("Current mE libs are active.")}, kRefresh,
         false, allButMe},
        {"changed; Yes; backup fails", true, true, {MsgResult::Yes}, {kChanged},
         {QStringLiteral("Saving mE libs..."), QStringLiteral("Failed to copy all mE libs!")},
         QStringLiteral("Fatal error!") + kWriteAdvice, false, allButRepl},
        {"changed; No; sure: Yes", true, false, {MsgResult::No, MsgResult::Yes}, {kChanged, kSure},
         {kCopying, kAllCopied}, restoredStatus("for P18 and P16enh "), true, allButMe},
        {"changed; No; sure: No", true, false, {MsgResult::No, MsgResult::No}, {kChanged, kSure}, {}, QString(), false,
         allButRepl},
        {"changed; Cancel", true, false, {MsgResult::Cancel}, {kChanged}, {QStringLiteral("Operation canceled")},
         kModified, false, allButRepl},
    };
    // clang-format on
    const QDateTime newTime(QDate(2024, 6, 1), QTime(12, 0, 0, 250), Qt::UTC);
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        startOver();
        install();
        if (HasFatalFailure())
            return;
        // The compiler's copy of the math library differs from the backup in content; in time only in
        // the rows of a changed lib (elsewhere it keeps its size too: the time and the size are one
        // look at the file, and that look finds nothing changed).
        std::map<Family, QByteArray> edited;
        for (Family fam : {Family::P18, Family::P16enh}) {
            const QString path = lib(fam, QStringLiteral("__Lib_Math.mcl"));
            const QDateTime time = r.changed ? newTime : TestTree::mtime(path);
            QByteArray bytes("edited by the user\n");
            if (!r.changed)
                bytes = bytes.leftJustified(QFileInfo(path).size(), '.', true);
            edited[fam] = bytes;
            TestTree::writeFile(path, bytes, time);
        }
        if (r.backupFails)
            ASSERT_TRUE(QFile::setPermissions(backup(Family::P18, QStringLiteral("__Lib_Math.mcl")),
                                              QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        f->clearLog();
        f->setStatus(QStringLiteral("before"));
        for (MsgResult a : r.answers)
            fe.dialogs->answerNext(a);

        f->mELibs->trigger();

        EXPECT_TRUE(f->Panel_mELibs->isHidden());
        QStringList texts;
        for (const RecordedBox &b : fe.dialogs->boxes)
            texts << b.request.text;
        EXPECT_EQ(v(texts), v(r.boxes));
        EXPECT_EQ(v(ownLines(f->logLines())), v(r.log));
        EXPECT_EQ(f->statusText().toStdString(),
                  (r.status.isEmpty() ? QStringLiteral("before") : r.status).toStdString());
        EXPECT_EQ(enabled(*f), r.enabledAfter);
        EXPECT_TRUE(f->engine().stockActive(Family::P18) && f->engine().stockActive(Family::P16enh));
        for (Family fam : {Family::P18, Family::P16enh}) {
            const QByteArray math = TestTree::readFile(lib(fam, QStringLiteral("__Lib_Math.mcl")));
            if (r.restored) {
                expectStockInForce(fam);
            } else {
                EXPECT_EQ(math, edited[fam]);
            }
        }
        if (r.restored)
            EXPECT_EQ(v(f->logLines()), v(QStringList{kCopying} + familyLines(Family::P18) +
                                          familyLines(Family::P16enh) + QStringList{kAllCopied}));
        // A successful save keeps the user's libs as the new backup.
        if (r.name == std::string("changed; Yes; backup succeeds"))
            EXPECT_EQ(TestTree::readFile(backup(Family::P16enh, QStringLiteral("__Lib_Math.mcl"))),
                      QByteArray("edited by the user\n"));
        if (r.backupFails)
            QFile::setPermissions(backup(Family::P18, QStringLiteral("__Lib_Math.mcl")),
                                  QFile::ReadOwner | QFile::WriteOwner);
    }
}

// A stock lib that cannot be restored: the other files are still restored, the family's flag stays
// false and the command can be run again.
TEST_F(Restore, FailuresLeaveTheCommandAvailable)
{
    const struct {
        const char *name;
        bool missingBackup; // else the compiler's copy is read-only
        QString file;
        QString line;
        QString reason; // the system's reason, logged after the line; empty: none
    } cases[] = {
        // The replacement in force stays: the compiler's own file has nothing to come back from.
        {"stock file missing from the backup", true, QStringLiteral("__Lib_EEPROM_18.mcl"),
         QStringLiteral("  Uses\\P18\\__Lib_EEPROM_18.mcl and its group left as they are: the compiler's own file has "
                        "no saved copy"),
         QString()},
        {"read-only library file", false, QStringLiteral("__Lib_EEPROM_18.mcl"),
         QStringLiteral("  Could not copy mE lib __Lib_EEPROM_18.mcl !"), TestTree::accessDenied()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        install();
        activate(Family::P18);
        if (HasFatalFailure())
            return;
        const QString target = lib(Family::P18, c.file);
        const QByteArray targetBefore = TestTree::readFile(target);
        if (c.missingBackup)
            ASSERT_TRUE(QFile::remove(backup(Family::P18, c.file)));
        else
            ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        f->clearLog();

        f->mELibs->trigger();

        QStringList log{kCopying};
        for (const QString &l : familyLines(Family::P18)) {
            if (!l.contains(QLatin1Char(' ') + c.file + QLatin1Char(' '))) {
                log << l;
                continue;
            }
            log << c.line;
            if (!c.reason.isEmpty())
                log << QStringLiteral("  Cannot write ") + TestTree::shown(target) + QStringLiteral(": ") + c.reason;
        }
        log << QStringLiteral("Failure!");
        EXPECT_EQ(v(f->logLines()), v(log));
        EXPECT_EQ(
            s(f->statusText()),
            s(c.reason.isEmpty()
                  ? kFatal +
                        QStringLiteral("\rLeft as they were, with no saved copy of the compiler's own: Uses\\P18\\") +
                        c.file + QLatin1Char('.')
                  : kFatal + kWriteAdvice));
        EXPECT_FALSE(f->engine().stockActive(Family::P18));
        EXPECT_TRUE(f->engine().stockActive(Family::P16enh));
        EXPECT_EQ(enabled(*f), "11111");
        EXPECT_TRUE(f->Panel_mELibs->isHidden());
        // The replacement that could not be replaced stays; every other stock lib is back.
        EXPECT_EQ(TestTree::readFile(target), targetBefore);
        EXPECT_EQ(replaced(Family::P18), QStringList{c.file});
        EXPECT_EQ(TestTree::readFile(lib(Family::P18, delays())), TestTree::readFile(backup(Family::P18, delays())));
        if (!c.missingBackup)
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
}

} // namespace
