// The journey of a user on a fresh demo prefix, through the real window: the first start finds
// mikroPascal in the registry, the package is set up with a desktop shortcut, replacement libs are
// activated for both families and changed, the stock libs are restored through the panel, a changed
// stock lib is saved again, the program restarts on its settings, and the compiler is switched to
// mikroBasic and back. After every stage the compiler trees are compared file by file (content and
// last-write time) with what that stage should have left, and the log lines, status texts, enabled
// commands and message boxes are checked exactly.
#include "gui/pages/ConfigPages.h"
#include "gui/panels/MeLibsPanel.h"
#include "gui/window/TMainForm.h"
#include "gui/widgets/Widgets.h"
#include "gui/pages/ConfigPage.h"
#include "engine/model/Layout.h"
#include "engine/model/CfgFile.h"
#include "engine/model/Install.h"
#include "engine/model/Record.h"
#include "platform/WineRegistry.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"
#include "support/WinePrefix.h"

#include <QAction>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include "support/Texts.h"

namespace {

// ------------------------------------------------------------------------------------------------
// Snapshots of folders: relative name -> content and last-write time.

struct FileState {
    std::optional<QByteArray> bytes; // nothing: any content
    qint64 mtime = -1;               // ms since the epoch; -1: any time (a file written just now)
};
using Snapshot = std::map<QString, FileState>;

qint64 mtimeOf(const QString &path) { return TestTree::mtime(path).toMSecsSinceEpoch(); }

// Every file below root, hidden ones included (a temporary file left behind would show).
Snapshot snapshot(const QString &root)
{
    Snapshot out;
    for (const QString &rel : TestTree::listFiles(root)) {
        const QString path = root + QLatin1Char('/') + rel;
        out[rel] = {TestTree::readFile(path), mtimeOf(path)};
    }
    return out;
}

// A file as it is now: its content and time are what a copy of it must have.
FileState fileAt(const QString &path)
{
    EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    return {TestTree::readFile(path), mtimeOf(path)};
}

// A version kept in the package's store, under the hash of its bytes, with the time of the first file
// of those bytes kept.
void storeVersion(Snapshot &model, const FileState &version)
{
    const QString name =
        QStringLiteral("Packages/Morvane/Uses/Store/") +
        QString::fromLatin1(QCryptographicHash::hash(*version.bytes, QCryptographicHash::Sha256).toHex());
    model.emplace(name, version);
}

// A text file the program writes itself (CR LF after every line); its time is the time of writing.
FileState written(const QStringList &lines) { return {TestTree::crlf(lines), -1}; }

std::string shortText(const QByteArray &b)
{
    QByteArray s = b.left(70);
    s.replace("\r", "\\r").replace("\n", "\\n");
    return s.toStdString() + (b.size() > 70 ? "..." : "");
}

// The differences between a folder and what it should hold, one line each.
QStringList treeDiff(const QString &root, const Snapshot &expected)
{
    const Snapshot actual = snapshot(root);
    QStringList diff;
    for (const auto &[name, want] : expected) {
        const auto it = actual.find(name);
        if (it == actual.end()) {
            diff << QStringLiteral("missing: ") + name;
            continue;
        }
        if (want.bytes && *want.bytes != *it->second.bytes)
            diff << QStringLiteral("content of %1: %2 instead of %3")
                        .arg(name, QString::fromStdString(shortText(*it->second.bytes)),
                             QString::fromStdString(shortText(*want.bytes)));
        if (want.mtime != -1 && want.mtime != it->second.mtime)
            diff << QStringLiteral("time of %1: %2 instead of %3")
                        .arg(name,
                             QDateTime::fromMSecsSinceEpoch(it->second.mtime, Qt::UTC).toString(Qt::ISODateWithMs),
                             QDateTime::fromMSecsSinceEpoch(want.mtime, Qt::UTC).toString(Qt::ISODateWithMs));
    }
    for (const auto &entry : actual)
        if (!expected.count(entry.first))
            diff << QStringLiteral("unexpected: ") + entry.first;
    return diff;
}

#define EXPECT_TREE(root, expected)                                                                                    \
    do {                                                                                                               \
        const QStringList d_ = treeDiff((root), (expected));                                                           \
        EXPECT_TRUE(d_.isEmpty()) << (root).toStdString() << ":\n  " << d_.join(QStringLiteral("\n  ")).toStdString(); \
    } while (0)

// ------------------------------------------------------------------------------------------------
// Texts and small helpers.

std::vector<std::string> stdLines(const QStringList &lines)
{
    std::vector<std::string> out;
    for (const QString &l : lines)
        out.push_back(l.toStdString());
    return out;
}

QStringList copied(const QString &label, const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out << QStringLiteral("  ") + label + n + QStringLiteral(" has been copied");
    return out;
}

const QString kFoundTail =
    QStringLiteral(".\rIn case of multiple installations another installation path may be chosen.");
const QString kInstalled111 = QStringLiteral("Replacement libs are installed - package version 1.11.");
const QString kInstallQuestion =
    QStringLiteral("Replacement libs are to be installed. Proceed?\r(Head the warning below!)");
const QString kShortcutQuestion = QStringLiteral("Do you wish to create a desktop shortcut\rto Tarvix program?");
const QString kChangedQuestion = QStringLiteral(
    "At least some of mE libs seem to have changed.\rThey should be saved if new compiler version have been "
    "installed.\rDo you agree? (If not, current mE libs will be overwritten.)");
const QString kWarning = QStringLiteral(
    "WARNING: program assumes that original mE libs are located in ..\\Uses\\P18 and P16_Enh directories! "
    "Restore original libs if altered.");
const QString kInstalledStatus =
    QStringLiteral("Replacement libs have been successfully installed.\r"
                   "Choose their configuration remembering that some are interdependent.\r"
                   "(Configuration may always be modified at later time or mE libs restored.)");
const QString kChooseStatus =
    QStringLiteral("Choose configuration of replacement libs remembering that some are interdependent.\r"
                   "(Configuration may be always modified at later time or mE libs restored.)");
const QString kRefresh = QStringLiteral("If compiler is running then click Refresh in Library Manager.");
const QString kRestoring = QStringLiteral("Copying mE libs to compiler \"Uses\" directory...");
const QString kAllCopied = QStringLiteral("All files copied successfully.");
const QString kChosenCopied = QStringLiteral("Chosen files copied successfully.");
const QString kHeadingP18 = QStringLiteral("Copying chosen libs to \"Uses\\P18\" directory...");
const QString kHeadingP16 = QStringLiteral("Copying chosen libs to \"Uses\\P16_Enh\" directory...");
const QString kOriginal = QStringLiteral("__Libs_Original");
const QString kReplaced = QStringLiteral("__Libs_Replaced");
const QString kMarker = QStringLiteral("Active_Libs.pld");
const QString kAddl = QStringLiteral("pic_additional_string_library.mcl");

const QString kPascalKey = QStringLiteral("C:\\Program Files (x86)\\Mikroelektronika\\mikroPascal PRO for PIC");
const QString kBasicKey = QStringLiteral("C:\\Program Files (x86)\\Mikroelektronika\\mikroBasic PRO for PIC");

// Which of the five controls are enabled: InstPath, ReplLibs, mELibs, Help, CompilerCB.
struct Enabled {
    bool instPath, replLibs, meLibs, help, compilerCB;
    bool operator==(const Enabled &) const = default;
};
std::ostream &operator<<(std::ostream &os, const Enabled &e)
{
    return os << "{InstPath " << e.instPath << ", ReplLibs " << e.replLibs << ", mELibs " << e.meLibs << ", Help "
              << e.help << ", CompilerCB " << e.compilerCB << "}";
}
const Enabled kAll{true, true, true, true, true};
const Enabled kNone{false, false, false, false, false};
const Enabled kAllButStockLibs{true, true, false, true, true};

// A page as a short text: the letters of the checked boxes (D Delays, E EEPROM, Y System, L mE-like,
// S String and Conversions, M Math, F Floating Point Math), the enabled state of mE-like (P18) and of
// the radio buttons, and the selected variant.
std::string pageState(const TConfigPage *p)
{
    std::string s;
    const std::pair<QCheckBox *, char> boxes[] = {{p->delays, 'D'}, {p->eeprom, 'E'},  {p->system, 'Y'},
                                                  {p->sysmE, 'L'},  {p->strings, 'S'}, {p->math, 'M'},
                                                  {p->fpmath, 'F'}};
    for (const auto &[cb, c] : boxes)
        if (cb && cb->isChecked())
            s += c;
    if (p->sysmE)
        s += p->sysmE->isEnabled() ? " L:on" : " L:off";
    s += p->exceptions->isEnabled() ? " rb:on" : " rb:off";
    s += p->exceptions->isChecked() ? " exc" : (p->noExceptions->isChecked() ? " no" : " none");
    return s;
}

// A click on a box or radio button where the user clicks: on its indicator.
void click(QAbstractButton *b)
{
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(7, b->height() / 2));
}
void press(QAbstractButton *b)
{
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

struct ExpectedBox {
    QString text;
    MsgKind kind;
    MsgButtons buttons;
    int dx;
};

// ------------------------------------------------------------------------------------------------

class JourneyTest : public ::testing::Test {
protected:
    FormEnv fe;
    WinePrefix prefix{fe.path(QStringLiteral("wine"))};
    std::unique_ptr<TMainForm> form;
    QString prog, instP, instB;                   // program folder; the two compiler trees as the program names them
    Snapshot stock0P, stock0B;                    // the compiler trees as the compiler left them
    Snapshot progFolder;                          // the program folder as the distribution lies there
    Snapshot modelP;                              // what the mikroPascal tree should hold now
    QStringList stock18, stock16, repl18, repl16; // stock entries and replacement file names
    qsizetype logMark = 0, boxMark = 0;

    TMainForm *f() const { return form.get(); }
    ScriptedDialogs &dialogs() const { return *fe.dialogs; }

    void SetUp() override
    {
        fe.registry = std::make_shared<WineRegistry>(prefix.root());
        writeRegistry(true);
        instP = prefix.unixPath(kPascalKey);
        instB = prefix.unixPath(kBasicKey);
        // The trees lie in drive_c, where the registry's paths lead through dosdevices/c:.
        const QString vendor = prefix.driveC() + QStringLiteral("/Program Files (x86)/Mikroelektronika/");
        const struct {
            QString dir;
            uint8_t compiler;
            const char *version;
        } trees[] = {
            {vendor + QStringLiteral("mikroPascal PRO for PIC"), 0, "7.1.0"},
            {vendor + QStringLiteral("mikroBasic PRO for PIC"), 1, "7.0.0"},
        };
        for (const auto &t : trees) {
            Fixtures::makeCompilerTree(t.dir, t.compiler, QString::fromLatin1(t.version));
            TestTree::writeFile(t.dir + QStringLiteral("/Packages/packages.ini"),
                                TestTree::crlf({QStringLiteral("[PackageCount]"), QStringLiteral("Value=0"),
                                                QStringLiteral("[Packages]")}),
                                Fixtures::stockTime(50));
            TestTree::mkdirs(t.dir + QStringLiteral("/Help"));
        }

        // The distribution beside the program, every file with the time the build gives it.
        prog = fe.programFolder;
        Fixtures::copyDistribution(prog);
        // A first start: no settings file yet.
        ASSERT_TRUE(QFile::remove(Layout::join(prog, Layout::kSettingsFile)));

        auto names = [](const QString &cfg) {
            QStringList out;
            bool after = false;
            for (const QString &l : Fixtures::distConfigLines(cfg)) {
                if (after)
                    out << l.mid(l.lastIndexOf(QLatin1Char('\\')) + 1);
                after = after || l.startsWith(QStringLiteral("ReplLibsVer="));
            }
            return out;
        };
        stock18 = Fixtures::distStockEntries(QStringLiteral("Morvane_mP.cfg"));
        stock16 = Fixtures::distStockEntries(QStringLiteral("MorvaneP16e_mP.cfg"));
        repl18 = names(QStringLiteral("Morvane_mP.cfg"));
        repl16 = names(QStringLiteral("MorvaneP16e_mP.cfg"));

        stock0P = snapshot(instP);
        stock0B = snapshot(instB);
        progFolder = snapshot(prog);
        modelP = stock0P;
        ASSERT_TRUE(stock0P.count(QStringLiteral("Uses/P18/__Lib_Delays.mpas")));
        ASSERT_TRUE(stock0B.count(QStringLiteral("Uses/P18/__Lib_Delays.mbas")));
    }

    void TearDown() override
    {
        if (form)
            form->hide();
        EXPECT_TRUE(dialogs().allAnswersUsed());
    }

    // system.reg with the keys of both compilers, or with no compiler key at all.
    void writeRegistry(bool withCompilers)
    {
        WinePrefix reg(prefix.root());
        if (withCompilers) {
            reg.addCompilerKey(QStringLiteral("mikroBasic"), kBasicKey, QStringLiteral("700"));
            reg.addCompilerKey(QStringLiteral("mikroPascal"), kPascalKey, QStringLiteral("710"));
        }
        reg.write();
    }

    void openWindow()
    {
        form = fe.makeForm();
        form->show();
        logMark = 0;
        boxMark = dialogs().boxes.size();
    }

    // The log lines and boxes of the current stage; each call starts the next stage's count.
    QStringList newLog()
    {
        const QStringList all = f()->logLines();
        const QStringList out = all.mid(logMark);
        logMark = all.size();
        return out;
    }
    void expectLog(const QStringList &expected) { EXPECT_EQ(stdLines(newLog()), stdLines(expected)); }
    void expectBoxes(const QList<ExpectedBox> &expected)
    {
        const QList<RecordedBox> shown = dialogs().boxes.mid(boxMark);
        boxMark = dialogs().boxes.size();
        ASSERT_EQ(shown.size(), expected.size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const MessageBoxRequest &r = shown[i].request;
            const ExpectedBox &e = expected[i];
            EXPECT_EQ(r.text.toStdString(), e.text.toStdString());
            EXPECT_EQ(int(r.kind), int(e.kind)) << e.text.toStdString();
            EXPECT_EQ(int(r.buttons), int(e.buttons)) << e.text.toStdString();
            EXPECT_EQ(r.position, QPoint(f()->engine().state().MainLeft + e.dx, f()->engine().state().MainTop + 100))
                << e.text.toStdString();
        }
    }
    Enabled enabled() const
    {
        return {f()->InstPath->isEnabled(), f()->ReplLibs->isEnabled(), f()->mELibs->isEnabled(),
                f()->Help->isEnabled(), f()->CompilerCB->isEnabled()};
    }

    // ---- the model of the mikroPascal tree

    static QString famDir(Family fam)
    {
        return fam == Family::P18 ? QStringLiteral("Uses/P18/") : QStringLiteral("Uses/P16_Enh/");
    }
    static QString backupDir(Family fam)
    {
        return fam == Family::P18 ? QStringLiteral("Packages/Morvane/Uses/mELibs/")
                                  : QStringLiteral("Packages/Morvane/Uses/Enh/mELibs/");
    }
    static QString replDir(Family fam)
    {
        return fam == Family::P18 ? QStringLiteral("Packages/Morvane/Uses/Morvane/")
                                  : QStringLiteral("Packages/Morvane/Uses/Enh/Morvane/");
    }
    const QStringList &stockOf(Family fam) const { return fam == Family::P18 ? stock18 : stock16; }
    const QStringList &replOf(Family fam) const { return fam == Family::P18 ? repl18 : repl16; }
    // A replacement file of the distribution.
    FileState distRepl(Family fam, const QString &name) const
    {
        return fileAt(prog + (fam == Family::P18 ? QStringLiteral("/Libs/mP/P18/") : QStringLiteral("/Libs/mP/P16e/")) +
                      name);
    }
    // A stock file as the compiler shipped it (or as the last backup saved it).
    FileState stockFile(Family fam, const QString &name) const
    {
        const auto it = stock0P.find(famDir(fam) + name);
        EXPECT_TRUE(it != stock0P.end()) << name.toStdString();
        return it == stock0P.end() ? FileState{} : it->second;
    }

    // Sets the model's family library folder to exactly these files and the marker.
    void setFamilyFolder(Family fam, const std::map<QString, FileState> &files, const QString &marker)
    {
        const QString dir = famDir(fam);
        for (auto it = modelP.begin(); it != modelP.end();)
            it = it->first.startsWith(dir) ? modelP.erase(it) : std::next(it);
        for (const auto &[name, state] : files)
            modelP[dir + name] = state;
        modelP[dir + kMarker] = written({marker});
    }
    // The family library folder holding the stock libs.
    void setFamilyStock(Family fam)
    {
        std::map<QString, FileState> files;
        for (const QString &e : stockOf(fam))
            files[e] = stockFile(fam, e);
        setFamilyFolder(fam, files, kOriginal);
    }

    // The log of the package set-up, from its folders to the end of the package copy; failing at the
    // settings file when the program folder lacks it.
    QStringList setUpLog(bool documentCopied, bool settingsThere) const
    {
        QStringList l{QStringLiteral("Needed subdirectories have been created in ...\\Packages directory"),
                      QStringLiteral("Copying mE libs...")};
        l << QStringLiteral("   P18 family") << copied(QStringLiteral("mE lib "), stock18)
          << QStringLiteral("   Enhanced family") << copied(QStringLiteral("mE lib "), stock16) << kAllCopied
          << QStringLiteral("Copying replacement libs files...");
        l << QStringLiteral("   Enhanced family") << copied(QStringLiteral("replacement lib "), repl16)
          << QStringLiteral("  configuration file MorvaneP16e_mP.cfg has been copied")
          << QStringLiteral("   P18 family");
        for (qsizetype i = 0; i < repl18.size(); ++i) {
            l << copied(QStringLiteral("replacement lib "), {repl18[i]});
            // The document beside the first library; the later ones find it in place with its time.
            if (i == 0 && documentCopied)
                l << QStringLiteral("  document Morvane_Libs.pdf has been copied");
        }
        l << QStringLiteral("  example Blink.mpas has been copied")
          << QStringLiteral("  example FloatSine.mpas has been copied")
          << QStringLiteral("  configuration file Morvane_mP.cfg has been copied")
          << QStringLiteral("  program ") + Layout::kProgramFile + QStringLiteral(" has been copied");
        if (!settingsThere)
            return l << QStringLiteral("  initialization file Tarvix.ini not found!")
                     << QStringLiteral("Failed to install replacement libs!");
        return l << QStringLiteral("  initialization file Tarvix.ini has been copied")
                 << QStringLiteral("  help file MorvaneHelp.rtf has been copied")
                 << QStringLiteral("  document Morvane_Libs.chm has been copied") << kAllCopied
                 << QStringLiteral("Replacement libs are now installed in ../Packages/Morvane directory together with "
                                   "Tarvix program.");
    }

    QString foundStatus(const QString &compiler, const QString &ver, const QString &dir) const
    {
        return compiler + QStringLiteral(" PRO for PIC (ver ") + ver + QStringLiteral(") installation path: ") +
               prefix.shown(dir) + kFoundTail;
    }

public:
    void stage1FirstStart();
    void stage2SetUp();
    void stage3ActivateP18();
    void stage4ActivateP16();
    void stage5ChangeP18();
    void stage6Restore();
    void stage7ChangedStockLibs();
    void stage8Restart();
    void stage9SwitchCompiler();
};

// ------------------------------------------------------------------------------------------------

// 1. No settings file: the registry names mikroPascal 7.10 (its version file says 7.1.0 too).
void JourneyTest::stage1FirstStart()
{
    openWindow();
    EXPECT_EQ(f()->engine().state().InstDir, instP);
    EXPECT_EQ(f()->engine().state().Ver, QStringLiteral("7.10"));
    EXPECT_EQ(f()->engine().state().Compiler, 0);
    EXPECT_EQ(f()->CompilerCB->currentIndex(), 0);
    EXPECT_EQ(f()->engine().state().MainLeft, 189);
    EXPECT_EQ(f()->engine().state().MainTop, 107);
    EXPECT_FALSE(f()->engine().state().PackageInstalled);
    // The prefix that held the compiler stays named in the log.
    expectLog({prefix.prefixLine(), kToInstall});
    EXPECT_EQ(f()->statusText(), foundStatus(QStringLiteral("mikroPascal"), QStringLiteral("7.10"), instP));
    EXPECT_EQ(enabled(), kAllButStockLibs);
    EXPECT_EQ(f()->InstPath->toolTip(), QStringLiteral("Find another installation path"));
    expectBoxes({});
    // Nothing is written anywhere yet.
    EXPECT_TREE(instP, stock0P);
    EXPECT_TREE(prog, progFolder);
}

// 2. Replacement Libs sets the package up. Without a settings file beside the program the package
// copy stops at it; with the distribution's settings file back the whole set-up runs again, the
// shortcut is made and the pages open with no replacement lib in force.
void JourneyTest::stage2SetUp()
{
    dialogs().answerNext(MsgResult::Yes);
    f()->ReplLibs->trigger();
    expectBoxes({{kInstallQuestion, MsgKind::Confirmation, MsgButtons::YesNo, 170}});
    expectLog(setUpLog(true, false) + QStringList{QStringLiteral("The set-up has been undone: what it had made in the "
                                                                 "compiler folder is removed again.")});
    EXPECT_EQ(f()->statusText(), kWarning + QStringLiteral("\rThe set-up failed: not every file of the package could "
                                                           "be installed (the log names it).\rIt has been undone: the "
                                                           "compiler folder is as it was before."));
    EXPECT_FALSE(f()->engine().state().PackageInstalled);
    // The failed set-up took away what it had made: the tree is as before it.
    EXPECT_TREE(instP, stock0P);
    EXPECT_FALSE(f()->PageControl1()->isVisible());
    EXPECT_EQ(enabled(), kAllButStockLibs);
    // Nothing is registered and the installed copy has no settings.
    EXPECT_EQ(TestTree::readFile(Layout::packagesIni(instP)),
              *stock0P.at(QStringLiteral("Packages/packages.ini")).bytes);
    EXPECT_FALSE(QFileInfo::exists(Layout::join(Layout::packageRoot(instP), Layout::kSettingsFile)));
    EXPECT_TRUE(TestTree::listFiles(fe.desktopFolder).isEmpty());

    // The distribution's own settings file is put back.
    TestTree::writeFile(Layout::join(prog, Layout::kSettingsFile),
                        TestTree::readFile(Fixtures::distSource() + QStringLiteral("/Tarvix.ini")));
    progFolder[Layout::kSettingsFile] = fileAt(Layout::join(prog, Layout::kSettingsFile));

    dialogs().answerNext(MsgResult::Yes);
    dialogs().answerNext(MsgResult::Yes);
    f()->ReplLibs->trigger();
    expectBoxes({{kInstallQuestion, MsgKind::Confirmation, MsgButtons::YesNo, 170},
                 {kShortcutQuestion, MsgKind::Confirmation, MsgButtons::YesNo, 170}});
    // The first try left nothing behind: the document is copied again.
    expectLog(setUpLog(true, true));
    // The pages show the preview of Accept after the command's status.
    EXPECT_TRUE(f()->statusText().startsWith(kInstalledStatus + QStringLiteral("\rAccept ")))
        << f()->statusText().toStdString();
    EXPECT_TRUE(f()->engine().state().PackageInstalled);
    EXPECT_FALSE(f()->engine().state().UpgradeAvailable);
    EXPECT_EQ(f()->engine().state().RLver, QStringLiteral("1.11"));
    EXPECT_EQ(f()->engine().state().CfgDir, prog);
    EXPECT_TRUE(f()->PageControl1()->isVisible());
    EXPECT_EQ(f()->PageControl1()->currentWidget(), f()->PageControl1()->page(Family::P18));
    EXPECT_EQ(enabled(), kNone);
    EXPECT_TRUE(f()->engine().stockActive(Family::P18));
    EXPECT_TRUE(f()->engine().stockActive(Family::P16enh));
    EXPECT_EQ(pageState(f()->PageControl1()->page(Family::P18)), "L L:off rb:off no");
    EXPECT_EQ(pageState(f()->PageControl1()->page(Family::P16enh)), " rb:off no");

    // The package tree, file by file.
    const QString pkg = QStringLiteral("Packages/Morvane/");
    for (Family fam : {Family::P18, Family::P16enh}) {
        for (const QString &e : stockOf(fam))
            modelP[backupDir(fam) + e] = stockFile(fam, e);
        modelP[backupDir(fam) + kMarker] = written({kOriginal});
        for (const QString &r : replOf(fam))
            modelP[replDir(fam) + r] = distRepl(fam, r);
        modelP[replDir(fam) + kMarker] = written({kReplaced});
        // The compiled delays library goes with the backup of its source, kept in the package's store.
        storeVersion(modelP, modelP.at(famDir(fam) + QStringLiteral("__Lib_Delays.mcl")));
        modelP.erase(famDir(fam) + QStringLiteral("__Lib_Delays.mcl"));
        modelP[famDir(fam) + kMarker] = written({kOriginal});
    }
    modelP[replDir(Family::P18) + Layout::kButtonLib] = fileAt(Layout::join(prog, Layout::kButtonLib));
    for (const char *name : {"Morvane_mP.cfg", "MorvaneP16e_mP.cfg", "MorvaneHelp.rtf"})
        modelP[pkg + QLatin1String(name)] = fileAt(Layout::join(prog, QLatin1String(name)));
    modelP[pkg + Layout::kProgramFile] = fileAt(Layout::join(prog, Layout::kProgramFile));
    modelP[pkg + QStringLiteral("examples/Blink.mpas")] = fileAt(prog + QStringLiteral("/Examples/mP/Blink.mpas"));
    modelP[pkg + QStringLiteral("examples/FloatSine.mpas")] =
        fileAt(prog + QStringLiteral("/Examples/mP/FloatSine.mpas"));
    modelP[pkg + QStringLiteral("help/Morvane_Libs.pdf")] =
        fileAt(prog + QStringLiteral("/Libs/mP/P18/Morvane_Libs.pdf"));
    modelP[pkg + QStringLiteral("help/Morvane_Libs.chm")] = fileAt(prog + QStringLiteral("/Help/Morvane_Libs.chm"));
    // The installed copy's settings name the package tree and this compiler.
    modelP[pkg + Layout::kSettingsFile] = written(
        {QStringLiteral("Tarvix parameters:"), QString(), QStringLiteral("MainLeft=189"), QStringLiteral("MainTop=107"),
         QString(), QStringLiteral("CfgDir=") + Layout::packageRoot(instP), QStringLiteral("InstDir=") + instP,
         QStringLiteral("Compiler=0"), QStringLiteral("Ver=7.10"), QStringLiteral("RLver=1.11")});
    // The picture of the shortcut, beside the installed program.
    modelP[pkg + QStringLiteral("Tarvix.png")] = FileState{};
    // The note of the shortcut the set-up made, for the removal to take away that one alone.
    modelP[pkg + QStringLiteral("Tarvix-shortcut.txt")] =
        written({fe.desktopFolder + QStringLiteral("/Tarvix.desktop")});
    // The package's record: every stock lib saved and every replacement lib installed.
    modelP[pkg + Layout::kRecordFile] = FileState{};
    {
        Record::LibRecord record;
        EXPECT_EQ(record.load(Layout::recordFile(instP)), Record::LibRecord::Load::Read);
        qsizetype stockLibs = 0, replacementLibs = 0;
        for (const char *cfg : {"Morvane_mP.cfg", "MorvaneP16e_mP.cfg"}) {
            const QStringList lines = Fixtures::distConfigLines(QLatin1String(cfg));
            stockLibs += Cfg::stockEntries(lines).size();
            replacementLibs += Cfg::replacementEntries(lines).size();
        }
        EXPECT_EQ(record.stockLibs().size(), stockLibs);
        EXPECT_EQ(record.replacementLibs().size(), replacementLibs);
    }
    modelP[QStringLiteral("Packages/packages.ini")] =
        written({QStringLiteral("[PackageCount]"), QStringLiteral("Value=1"), QStringLiteral("[Packages]"),
                 QStringLiteral("Package1=Morvane")});
    // The set-up's note of the package list as it found it (its hash and time), for a removal to give the
    // list its time back.
    modelP[pkg + QStringLiteral("Tarvix-created.txt")] = FileState{};
    {
        const FileState &list0 = stock0P.at(QStringLiteral("Packages/packages.ini"));
        // (The note also names every file and folder the set-up created.)
        QStringList note = QString::fromUtf8(TestTree::readFile(Layout::createdNote(instP)))
                               .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)
                               .filter(QStringLiteral("Packages/packages.ini was "));
        ASSERT_EQ(note.size(), 1) << note.join(QLatin1Char('|')).toStdString();
        const auto ns =
            Install::listTimeBefore(note, QCryptographicHash::hash(*list0.bytes, QCryptographicHash::Sha256));
        ASSERT_TRUE(ns.has_value()) << note.first().toStdString();
        EXPECT_EQ(*ns / 1000000, list0.mtime);
    }
    EXPECT_TREE(instP, modelP);
    EXPECT_TRUE(TestTree::readFile(Layout::installedIcon(instP)).startsWith("\x89PNG"));

    // The shortcut on the desktop starts the installed copy in the package tree.
    EXPECT_EQ(TestTree::listFiles(fe.desktopFolder), QStringList{QStringLiteral("Tarvix.desktop")});
    const QString entry = QString::fromUtf8(TestTree::readFile(fe.desktopFolder + QStringLiteral("/Tarvix.desktop")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nName=Tarvix\n"))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"") +
                               QFileInfo(Layout::installedProgram(instP)).absoluteFilePath() + QStringLiteral("\"\n")))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nPath=") + QFileInfo(Layout::packageRoot(instP)).absoluteFilePath() +
                               QStringLiteral("\n")))
        << entry.toStdString();
    // The program folder is only read.
    EXPECT_TREE(prog, progFolder);
}

// 3. On the P18 page: Delays with Math, math exceptions, the mE-like System. Accept.
void JourneyTest::stage3ActivateP18()
{
    TConfigPage *p = f()->PageControl1()->page(Family::P18);
    click(p->delays);
    click(p->system);
    click(p->math);
    click(p->exceptions);
    EXPECT_EQ(pageState(p), "DYLM L:on rb:on exc");
    press(f()->PageControl1()->page(Family::P18)->acceptButton);

    expectLog({kHeadingP18, QStringLiteral("  replacement lib __Lib_Delays_math.mpas has been copied"),
               QStringLiteral("  mE lib __Lib_EEPROM_18.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_System_mElike.mcl has been copied"),
               QStringLiteral("  mE lib __Lib_Conversions.mcl has been copied"),
               QStringLiteral("  mE lib __Lib_String.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_Math_exc.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_CStdlib.mcl has been copied"),
               QStringLiteral("  mE lib __Lib_Trigonometry.mcl has been copied"),
               QStringLiteral("  mE lib __Lib_MathDouble.mcl has been copied"), kChosenCopied});
    EXPECT_EQ(f()->statusText(), QStringLiteral("Chosen replacement libs for P18 have been activated.\r") + kRefresh);
    EXPECT_FALSE(f()->PageControl1()->isVisible());
    EXPECT_EQ(enabled(), kAll);
    EXPECT_FALSE(f()->engine().stockActive(Family::P18));
    EXPECT_TRUE(f()->engine().stockActive(Family::P16enh));
    expectBoxes({});

    const Family P18 = Family::P18;
    setFamilyFolder(
        P18,
        {{QStringLiteral("__Lib_Delays.mpas"), distRepl(P18, QStringLiteral("__Lib_Delays_math.mpas"))},
         {QStringLiteral("__Lib_EEPROM_18.mcl"), stockFile(P18, QStringLiteral("__Lib_EEPROM_18.mcl"))},
         {QStringLiteral("__Lib_System.mcl"), distRepl(P18, QStringLiteral("__Lib_System_mElike.mcl"))},
         {QStringLiteral("__Lib_Conversions.mcl"), stockFile(P18, QStringLiteral("__Lib_Conversions.mcl"))},
         {QStringLiteral("__Lib_String.mcl"), stockFile(P18, QStringLiteral("__Lib_String.mcl"))},
         {QStringLiteral("__Lib_Math.mcl"), distRepl(P18, QStringLiteral("__Lib_Math_exc.mcl"))},
         {QStringLiteral("__Lib_CStdlib.mcl"), distRepl(P18, QStringLiteral("__Lib_CStdlib.mcl"))},
         {QStringLiteral("__Lib_Trigonometry.mcl"), stockFile(P18, QStringLiteral("__Lib_Trigonometry.mcl"))},
         {QStringLiteral("__Lib_MathDouble.mcl"), stockFile(P18, QStringLiteral("__Lib_MathDouble.mcl"))}},
        kReplaced);
    modelP[QStringLiteral("Packages/Morvane/Uses/") + Layout::kButtonLib] =
        fileAt(Layout::join(prog, Layout::kButtonLib));
    EXPECT_TREE(instP, modelP);
}

// 4. Replacement Libs again: detection shows the P18 choice; on the P16enh page EEPROM, System and
// Floating Point Math (which brings String and Conversions and Math) without exceptions. Accept.
void JourneyTest::stage4ActivateP16()
{
    f()->ReplLibs->trigger();
    expectLog({});
    expectBoxes({});
    // The pages show the preview of Accept after the command's status.
    EXPECT_TRUE(f()->statusText().startsWith(kChooseStatus + QStringLiteral("\rAccept ")))
        << f()->statusText().toStdString();
    EXPECT_TRUE(f()->PageControl1()->isVisible());
    EXPECT_EQ(f()->PageControl1()->currentWidget(), f()->PageControl1()->page(Family::P18));
    EXPECT_EQ(enabled(), kNone);
    EXPECT_EQ(pageState(f()->PageControl1()->page(Family::P18)), "DYLM L:on rb:on exc");
    EXPECT_EQ(pageState(f()->PageControl1()->page(Family::P16enh)), " rb:off no");

    QTabBar *tabs = f()->PageControl1()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(f()->PageControl1()->currentWidget(), f()->PageControl1()->page(Family::P16enh));
    TConfigPage *p = f()->PageControl1()->page(Family::P16enh);
    click(p->eeprom);
    click(p->system);
    click(p->fpmath);
    EXPECT_EQ(pageState(p), "EYSMF rb:on no");
    press(f()->PageControl1()->page(Family::P16enh)->acceptButton);

    expectLog({kHeadingP16, QStringLiteral("  mE lib __Lib_Delays.mpas has been copied"),
               QStringLiteral("  replacement lib __Lib_EEPROM.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_System.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_Conversions.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_String.mcl has been copied"),
               QStringLiteral("  replacement lib pic_additional_string_library.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_Math_no_exc.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_CStdlib.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_Trigonometry.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_MathDouble_no_exc.mcl has been copied"), kChosenCopied});
    EXPECT_EQ(f()->statusText(),
              QStringLiteral("Chosen replacement libs for P16enh have been activated.\r") + kRefresh);
    EXPECT_EQ(enabled(), kAll);
    EXPECT_FALSE(f()->engine().stockActive(Family::P18));
    EXPECT_FALSE(f()->engine().stockActive(Family::P16enh));

    const Family P16 = Family::P16enh;
    setFamilyFolder(
        P16,
        {{QStringLiteral("__Lib_Delays.mpas"), stockFile(P16, QStringLiteral("__Lib_Delays.mpas"))},
         {QStringLiteral("__Lib_EEPROM.mcl"), distRepl(P16, QStringLiteral("__Lib_EEPROM.mcl"))},
         {QStringLiteral("__Lib_System.mcl"), distRepl(P16, QStringLiteral("__Lib_System.mcl"))},
         {QStringLiteral("__Lib_Conversions.mcl"), distRepl(P16, QStringLiteral("__Lib_Conversions.mcl"))},
         {QStringLiteral("__Lib_String.mcl"), distRepl(P16, QStringLiteral("__Lib_String.mcl"))},
         {kAddl, distRepl(P16, kAddl)},
         {QStringLiteral("__Lib_Math.mcl"), distRepl(P16, QStringLiteral("__Lib_Math_no_exc.mcl"))},
         {QStringLiteral("__Lib_CStdlib.mcl"), distRepl(P16, QStringLiteral("__Lib_CStdlib.mcl"))},
         {QStringLiteral("__Lib_Trigonometry.mcl"), distRepl(P16, QStringLiteral("__Lib_Trigonometry.mcl"))},
         {QStringLiteral("__Lib_MathDouble.mcl"), distRepl(P16, QStringLiteral("__Lib_MathDouble_no_exc.mcl"))}},
        kReplaced);
    EXPECT_TREE(instP, modelP);
}

// 5. A new P18 choice: Delays and System go (their stock files come back), EEPROM and String and
// Conversions come, Math without exceptions.
void JourneyTest::stage5ChangeP18()
{
    f()->ReplLibs->trigger();
    expectLog({});
    expectBoxes({});
    EXPECT_EQ(pageState(f()->PageControl1()->page(Family::P18)), "DYLM L:on rb:on exc");
    EXPECT_EQ(pageState(f()->PageControl1()->page(Family::P16enh)), "EYSMF rb:on no");
    EXPECT_EQ(f()->PageControl1()->currentWidget(), f()->PageControl1()->page(Family::P18));

    TConfigPage *p = f()->PageControl1()->page(Family::P18);
    click(p->delays);
    click(p->system);
    click(p->eeprom);
    click(p->strings);
    click(p->noExceptions);
    EXPECT_EQ(pageState(p), "ELSM L:off rb:on no");
    press(f()->PageControl1()->page(Family::P18)->acceptButton);

    expectLog({kHeadingP18, QStringLiteral("  mE lib __Lib_Delays.mpas has been copied"),
               QStringLiteral("  replacement lib __Lib_EEPROM_18.mcl has been copied"),
               QStringLiteral("  mE lib __Lib_System.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_Conversions.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_String.mcl has been copied"),
               QStringLiteral("  replacement lib pic_additional_string_library.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_Math_no_exc.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_CStdlib.mcl has been copied"),
               QStringLiteral("  mE lib __Lib_Trigonometry.mcl has been copied"),
               QStringLiteral("  mE lib __Lib_MathDouble.mcl has been copied"), kChosenCopied});
    EXPECT_EQ(f()->statusText(), QStringLiteral("Chosen replacement libs for P18 have been activated.\r") + kRefresh);
    EXPECT_EQ(enabled(), kAll);

    const Family P18 = Family::P18;
    setFamilyFolder(
        P18,
        {{QStringLiteral("__Lib_Delays.mpas"), stockFile(P18, QStringLiteral("__Lib_Delays.mpas"))},
         {QStringLiteral("__Lib_EEPROM_18.mcl"), distRepl(P18, QStringLiteral("__Lib_EEPROM_18.mcl"))},
         {QStringLiteral("__Lib_System.mcl"), stockFile(P18, QStringLiteral("__Lib_System.mcl"))},
         {QStringLiteral("__Lib_Conversions.mcl"), distRepl(P18, QStringLiteral("__Lib_Conversions.mcl"))},
         {QStringLiteral("__Lib_String.mcl"), distRepl(P18, QStringLiteral("__Lib_String.mcl"))},
         {kAddl, distRepl(P18, kAddl)},
         {QStringLiteral("__Lib_Math.mcl"), distRepl(P18, QStringLiteral("__Lib_Math_no_exc.mcl"))},
         {QStringLiteral("__Lib_CStdlib.mcl"), distRepl(P18, QStringLiteral("__Lib_CStdlib.mcl"))},
         {QStringLiteral("__Lib_Trigonometry.mcl"), stockFile(P18, QStringLiteral("__Lib_Trigonometry.mcl"))},
         {QStringLiteral("__Lib_MathDouble.mcl"), stockFile(P18, QStringLiteral("__Lib_MathDouble.mcl"))}},
        kReplaced);
    EXPECT_TREE(instP, modelP);
}

// 6. mE Libs with replacement libs in both families asks on the panel: "x" first (nothing happens),
// then P18; after a new P18 activation (Select All), the panel again and All.
void JourneyTest::stage6Restore()
{
    const QString statusBefore = f()->statusText();
    f()->mELibs->trigger();
    expectLog({});
    expectBoxes({});
    EXPECT_TRUE(f()->Panel_mELibs->isVisible());
    EXPECT_EQ(enabled(), kNone);
    QTest::mouseClick(f()->Panel_mELibs->mELibsLab(), Qt::LeftButton);
    EXPECT_FALSE(f()->Panel_mELibs->isVisible());
    EXPECT_EQ(enabled(), kAll);
    EXPECT_EQ(f()->statusText(), statusBefore);
    expectLog({});
    EXPECT_TREE(instP, modelP);

    f()->mELibs->trigger();
    ASSERT_TRUE(f()->Panel_mELibs->isVisible());
    press(f()->Panel_mELibs->familyButton(Family::P18));
    EXPECT_FALSE(f()->Panel_mELibs->isVisible());
    expectLog(QStringList{kRestoring, QStringLiteral("   P18 family")} + copied(QStringLiteral("mE lib "), stock18) +
              QStringList{kAllCopied});
    expectBoxes({});
    EXPECT_EQ(f()->statusText(), QStringLiteral("mE libs for P18 have been restored.\r") + kRefresh);
    EXPECT_EQ(enabled(), kAll);
    EXPECT_TRUE(f()->engine().stockActive(Family::P18));
    EXPECT_FALSE(f()->engine().stockActive(Family::P16enh));
    // The stock files and their marker; the additional string library the stock set lacks is gone,
    // and so is the package's button library.
    setFamilyStock(Family::P18);
    modelP.erase(QStringLiteral("Packages/Morvane/Uses/") + Layout::kButtonLib);
    EXPECT_TREE(instP, modelP);

    // P18 replacement libs once more: every group.
    f()->ReplLibs->trigger();
    expectLog({});
    EXPECT_EQ(pageState(f()->PageControl1()->page(Family::P18)), "L L:off rb:off no");
    EXPECT_EQ(pageState(f()->PageControl1()->page(Family::P16enh)), "EYSMF rb:on no");
    press(f()->PageControl1()->page(Family::P18)->selectAllButton);
    EXPECT_EQ(pageState(f()->PageControl1()->page(Family::P18)), "DEYLSMF L:on rb:on no");
    press(f()->PageControl1()->page(Family::P18)->acceptButton);
    expectLog({kHeadingP18, QStringLiteral("  replacement lib __Lib_Delays_math.mpas has been copied"),
               QStringLiteral("  replacement lib __Lib_EEPROM_18.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_System_mElike.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_Conversions.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_String.mcl has been copied"),
               QStringLiteral("  replacement lib pic_additional_string_library.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_Math_no_exc.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_CStdlib.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_Trigonometry.mcl has been copied"),
               QStringLiteral("  replacement lib __Lib_MathDouble_no_exc.mcl has been copied"), kChosenCopied});
    EXPECT_EQ(enabled(), kAll);
    EXPECT_FALSE(f()->engine().stockActive(Family::P18));

    f()->mELibs->trigger();
    ASSERT_TRUE(f()->Panel_mELibs->isVisible());
    expectLog({});
    press(f()->Panel_mELibs->mElibsButtAll());
    EXPECT_FALSE(f()->Panel_mELibs->isVisible());
    expectLog(QStringList{kRestoring, QStringLiteral("   P18 family")} + copied(QStringLiteral("mE lib "), stock18) +
              QStringList{QStringLiteral("   Enhanced family")} + copied(QStringLiteral("mE lib "), stock16) +
              QStringList{kAllCopied});
    expectBoxes({});
    EXPECT_EQ(f()->statusText(), QStringLiteral("mE libs for P18 and P16enh have been restored.\r") + kRefresh);
    EXPECT_EQ(enabled(), kAllButStockLibs);
    EXPECT_TRUE(f()->engine().stockActive(Family::P18));
    EXPECT_TRUE(f()->engine().stockActive(Family::P16enh));
    // Both library folders hold the stock libs again, as the compiler shipped them; the additional
    // string library of the P16enh choice is gone as well, so nothing counts as in force any more.
    setFamilyStock(Family::P18);
    setFamilyStock(Family::P16enh);
    EXPECT_TREE(instP, modelP);
}

// 7. A new compiler version replaces a stock lib while the stock libs are active: Replacement Libs
// notices it and, answered Yes, saves it into the backup before the pages open.
void JourneyTest::stage7ChangedStockLibs()
{
    const QString changed = Layout::join(Layout::p18Dir(instP), QStringLiteral("__Lib_String.mcl"));
    TestTree::writeFile(changed, "stock P18 __Lib_String.mcl of compiler 7.20\n",
                        QDateTime(QDate(2025, 2, 3), QTime(14, 5, 6, 789), Qt::UTC));
    const FileState newStock = fileAt(changed);
    modelP[QStringLiteral("Uses/P18/__Lib_String.mcl")] = newStock;

    dialogs().answerNext(MsgResult::Yes);
    f()->ReplLibs->trigger();
    expectBoxes({{kChangedQuestion, MsgKind::Confirmation, MsgButtons::YesNoCancel, 80}});
    // Only the stock lib that changed is saved.
    expectLog(QStringList{QStringLiteral("Saving mE libs..."), QStringLiteral("   P18 family")} +
              copied(QStringLiteral("mE lib "), {QStringLiteral("__Lib_String.mcl")}) + QStringList{kAllCopied});
    // The pages show the preview of Accept after the command's status.
    EXPECT_TRUE(f()->statusText().startsWith(kChooseStatus + QStringLiteral("\rAccept ")))
        << f()->statusText().toStdString();
    EXPECT_TRUE(f()->PageControl1()->isVisible());
    EXPECT_EQ(enabled(), kNone);
    EXPECT_EQ(pageState(f()->PageControl1()->page(Family::P18)), "L L:off rb:off no");
    EXPECT_EQ(pageState(f()->PageControl1()->page(Family::P16enh)), " rb:off no");
    // The version saved before goes into the package's store.
    storeVersion(modelP, modelP.at(QStringLiteral("Packages/Morvane/Uses/mELibs/__Lib_String.mcl")));
    modelP[QStringLiteral("Packages/Morvane/Uses/mELibs/__Lib_String.mcl")] = newStock;
    EXPECT_TREE(instP, modelP);

    press(f()->PageControl1()->page(Family::P18)->cancelButton);
    EXPECT_FALSE(f()->PageControl1()->isVisible());
    EXPECT_EQ(
        f()->statusText(),
        QStringLiteral("Replacement libs activation has been cancelled.\rmE libraries for P18 and P16enh are active"));
    EXPECT_EQ(enabled(), kAllButStockLibs);
    expectLog({});
    EXPECT_TREE(instP, modelP);
}

// 8. The window is destroyed (the settings file is written) and the program starts again while the
// registry names no compiler: the stored path and the package are found all the same.
void JourneyTest::stage8Restart()
{
    form.reset();
    EXPECT_EQ(TestTree::readFile(Layout::join(prog, Layout::kSettingsFile)),
              TestTree::crlf({QStringLiteral("Tarvix parameters:"), QString(), QStringLiteral("MainLeft=189"),
                              QStringLiteral("MainTop=107"), QString(), QStringLiteral("CfgDir=") + prog,
                              QStringLiteral("InstDir=") + instP, QStringLiteral("Compiler=0"),
                              QStringLiteral("Ver=7.10"), QStringLiteral("RLver=1.11")}));
    progFolder[Layout::kSettingsFile] = FileState{TestTree::readFile(Layout::join(prog, Layout::kSettingsFile)), -1};
    EXPECT_TREE(prog, progFolder);
    EXPECT_TREE(instP, modelP);

    writeRegistry(false);
    openWindow();
    EXPECT_EQ(f()->engine().state().InstDir, instP);
    EXPECT_EQ(f()->engine().state().Ver, QStringLiteral("7.10"));
    EXPECT_EQ(f()->engine().state().RLver, QStringLiteral("1.11"));
    EXPECT_EQ(f()->engine().state().CfgDir, Layout::packageRoot(instP));
    EXPECT_TRUE(f()->engine().state().PackageInstalled);
    EXPECT_FALSE(f()->engine().state().UpgradeAvailable);
    expectLog({kInstalled111, kToCheck});
    EXPECT_EQ(f()->statusText(), foundStatus(QStringLiteral("mikroPascal"), QStringLiteral("7.10"), instP));
    EXPECT_EQ(enabled(), kAll);
    EXPECT_EQ(f()->InstPath->toolTip(), QStringLiteral("Find another installation path"));
    expectBoxes({});
    EXPECT_TREE(instP, modelP);
    writeRegistry(true);
}

// 9. mikroBasic through the selector (the user's choice): found, nothing installed there and nothing
// written; then back to mikroPascal, whose package is found again and whose pages open.
void JourneyTest::stage9SwitchCompiler()
{
    f()->CompilerCB->setFocus();
    QTest::keyClick(f()->CompilerCB, Qt::Key_Down);
    EXPECT_EQ(f()->CompilerCB->currentIndex(), 1);
    EXPECT_EQ(f()->engine().state().Compiler, 1);
    EXPECT_EQ(f()->engine().state().InstDir, instB);
    EXPECT_EQ(f()->engine().state().Ver, QStringLiteral("7.00"));
    EXPECT_FALSE(f()->engine().state().PackageInstalled);
    expectLog({QStringLiteral("--- Found mikroBasic PRO for PIC (ver 7.00) installation path: ") + prefix.shown(instB),
               prefix.prefixLine(), kToInstall});
    EXPECT_EQ(f()->statusText(), foundStatus(QStringLiteral("mikroBasic"), QStringLiteral("7.00"), instB));
    // As at start-up: no package in this tree, so no stock libs to restore.
    EXPECT_EQ(enabled(), kAllButStockLibs);
    EXPECT_TRUE(f()->engine().list(Family::P18).isEmpty());
    expectBoxes({});
    EXPECT_TREE(instB, stock0B);

    QTest::keyClick(f()->CompilerCB, Qt::Key_Up);
    EXPECT_EQ(f()->CompilerCB->currentIndex(), 0);
    EXPECT_EQ(f()->engine().state().Compiler, 0);
    EXPECT_EQ(f()->engine().state().InstDir, instP);
    EXPECT_EQ(f()->engine().state().Ver, QStringLiteral("7.10"));
    EXPECT_TRUE(f()->engine().state().PackageInstalled);
    expectLog({QStringLiteral("--- Found mikroPascal PRO for PIC (ver 7.10) installation path: ") + prefix.shown(instP),
               prefix.prefixLine(), kInstalled111, kToCheck});
    EXPECT_EQ(f()->statusText(), foundStatus(QStringLiteral("mikroPascal"), QStringLiteral("7.10"), instP));
    EXPECT_EQ(enabled(), kAll);

    // The configuration files come from the package tree now; the stock libs are active and unchanged
    // since their last backup, so the pages open with nothing checked.
    f()->ReplLibs->trigger();
    expectLog({});
    expectBoxes({});
    // The pages show the preview of Accept after the command's status.
    EXPECT_TRUE(f()->statusText().startsWith(kChooseStatus + QStringLiteral("\rAccept ")))
        << f()->statusText().toStdString();
    EXPECT_TRUE(f()->PageControl1()->isVisible());
    EXPECT_EQ(pageState(f()->PageControl1()->page(Family::P18)), "L L:off rb:off no");
    EXPECT_EQ(pageState(f()->PageControl1()->page(Family::P16enh)), " rb:off no");
    press(f()->PageControl1()->page(Family::P18)->cancelButton);
    EXPECT_EQ(
        f()->statusText(),
        QStringLiteral("Replacement libs activation has been cancelled.\rmE libraries for P18 and P16enh are active"));
    EXPECT_EQ(enabled(), kAllButStockLibs);
    EXPECT_TREE(instP, modelP);
    EXPECT_TREE(instB, stock0B);
}

} // namespace

TEST_F(JourneyTest, FreshDemoPrefixFromFirstStartToCompilerSwitch)
{
    const struct {
        const char *name;
        void (JourneyTest::*run)();
    } stages[] = {
        {"1 first start", &JourneyTest::stage1FirstStart},
        {"2 set-up", &JourneyTest::stage2SetUp},
        {"3 P18 activation", &JourneyTest::stage3ActivateP18},
        {"4 P16enh activation", &JourneyTest::stage4ActivateP16},
        {"5 P18 change", &JourneyTest::stage5ChangeP18},
        {"6 restore through the panel", &JourneyTest::stage6Restore},
        {"7 changed stock libs", &JourneyTest::stage7ChangedStockLibs},
        {"8 restart on the settings", &JourneyTest::stage8Restart},
        {"9 compiler switch", &JourneyTest::stage9SwitchCompiler},
    };
    for (const auto &s : stages) {
        SCOPED_TRACE(s.name);
        (this->*s.run)();
        // Later stages build on this one.
        if (HasFatalFailure())
            return;
    }
}
