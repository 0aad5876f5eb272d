// The library check of the Replacement Libs and mE Libs commands, row by row of its outcomes, and the
// opening of the configuration pages.
#include "gui/window/ReplLibsCommand.h"
#include "support/EngineTesting.h"
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "PackageFixture.h"
#include "platform/FileOps.h"
#include "support/Fixtures.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include "support/Texts.h"

namespace {

const QString kChoose =
    QStringLiteral("Choose configuration of replacement libs remembering that some are interdependent.\r"
                   "(Configuration may be always modified at later time or mE libs restored.)");

// A compiler tree with an installed package as far as the library check is concerned: the package
// folders, the stock libs backed up, the replacement libs of the distribution in the replacement
// folders, and the configuration lists loaded.
void installedPackage(PackageForm &f)
{
    Fixtures::makeCompilerTree(f.inst, f->engine().state().Compiler);
    Fixtures::copyDistribution(f.prog);
    if (f->engine().state().Compiler == 2) {
        // The distribution has nothing for mikroC; its lists are made from the mikroPascal ones.
        for (int kind : {1, 2}) {
            QStringList lines = Fixtures::distConfigLines(cfgFileNameOf(kind, 0));
            lines.replaceInStrings(QStringLiteral(".mpas"), QStringLiteral(".c"));
            TestTree::writeFile(Layout::join(f.prog, f->engine().CfgFileName(kind)), TestTree::crlf(lines));
        }
    }
    for (const QString &folder : Layout::packageFolders(f.inst))
        QDir().mkpath(folder);
    ASSERT_TRUE(f->engine().readCfg(true));
    ASSERT_TRUE(f->engine().libFiles().mELibscopy(false, FamilySet::all()));
    const QString lang = Layout::examplesLangFolder(f->engine().state().Compiler);
    for (Family fam : {Family::P18, Family::P16enh}) {
        const QString src =
            Layout::join(f.prog, QStringLiteral("Libs/") + lang + (fam == Family::P18 ? "/P18" : "/P16e"));
        QStringList placed;
        for (const QString &name : QDir(src).entryList(QDir::Files)) {
            placed << Layout::join(Layout::familyReplDir(f.inst, fam), name);
            ASSERT_TRUE(FileOps::copyFile(Layout::join(src, name), placed.last()));
        }
        // As the installation does: the package's record knows them.
        ASSERT_TRUE(f->engine().libFiles().recordReplacements(fam, placed, f->engine().state().RLver));
    }
    EngineTesting::state(f->engine()).PackageInstalled = true;
    EngineTesting::state(f->engine()).UpgradeAvailable = false;
    EngineTesting::state(f->engine()).CfgDir = f.prog;
    f->clearLog();
}

// A replacement lib in force in the P18 family: copied under its target name, keeping its time.
void activateP18Delays(PackageForm &f)
{
    const QString name = QStringLiteral("__Lib_Delays") + Layout::sourceExt(f->engine().state().Compiler);
    ASSERT_TRUE(
        FileOps::copyFile(Layout::join(Layout::replP18(f.inst), name), Layout::join(Layout::p18Dir(f.inst), name)));
}

// A stock lib of the family that differs in time and bytes from its backup, as a new compiler version
// leaves it.
void touchStock(PackageForm &f, Family fam, const QString &name)
{
    TestTree::writeFile(Layout::join(Layout::familyLibDir(f.inst, fam), name), "stock lib of a newer compiler",
                        QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC));
}

// The log lines of the check itself, without the per-file lines of the copies it runs.
QStringList ownLines(const QStringList &log)
{
    QStringList out;
    for (const QString &l : log)
        if (!l.startsWith(QLatin1Char(' ')))
            out << l;
    return out;
}

struct Box {
    QString text;
    MsgButtons buttons;
    int dx;
};

} // namespace

TEST(CheckLibs, OutcomeTable)
{
    enum Command { Repl, ME };
    const Enabled none{false, false, false, false, false};
    const Enabled all{true, true, true, true, true};
    const Enabled allButMe{true, true, false, true, true};
    const Enabled allButRepl{true, false, true, true, true};
    const Box changedBox{kChanged, MsgButtons::YesNoCancel, 80};
    const Box sureBox{kSure, MsgButtons::YesNo, 130};
    const Box activeBox{kActive, MsgButtons::YesNo, 130};
    const QString before = QStringLiteral("before");

    // clang-format off
    const struct {
        const char *name;
        Command command;
        bool active;          // a replacement lib in force in the P18 family
        bool changed;         // a P18 stock lib differs from its backup
        bool backupFails;
        std::vector<MsgResult> answers;
        std::vector<Box> boxes;
        QStringList log;
        QString status;
        bool answer;
        Enabled enabled;
    } rows[] = {
        {"Repl: replacement libs active", Repl, true, false, false, {}, {}, {}, kChoose, true, none},
        // A changed stock lib is offered for saving whatever is in force: an activation or a restore
        // would overwrite it.
        {"Repl: replacement libs active, changed; Yes", Repl, true, true, false, {MsgResult::Yes}, {changedBox},
         {QStringLiteral("Saving mE libs..."), QStringLiteral("All files copied successfully.")}, kChoose, true, none},
        {"Repl: replacement libs active, changed; No", Repl, true, true, false, {MsgResult::No}, {changedBox},
         {QStringLiteral("Operation canceled")}, kModified, false, all},
        {"mE: replacement libs active, changed; Yes", ME, true, true, false, {MsgResult::Yes}, {changedBox},
         {QStringLiteral("Saving mE libs..."), QStringLiteral("All files copied successfully.")}, before, true, none},
        {"mE: replacement libs active, changed; Cancel", ME, true, true, false, {MsgResult::Cancel}, {changedBox},
         {QStringLiteral("Operation canceled")}, kModified, false, allButRepl},
        {"Repl: stock libs unchanged", Repl, false, false, false, {}, {}, {}, kChoose, true, none},
        {"Repl: changed; Yes; backup succeeds", Repl, false, true, false, {MsgResult::Yes}, {changedBox},
         {QStringLiteral("Saving mE libs..."), QStringLiteral("All files copied successfully.")}, kChoose, true, none},
        {"Repl: changed; Yes; backup fails", Repl, false, true, true, {MsgResult::Yes}, {changedBox},
         {QStringLiteral("Saving mE libs..."), QStringLiteral("Failed to copy all mE libs!")},
         QStringLiteral("Fatal error!") + kWriteAdvice, false, all},
        {"Repl: changed; No", Repl, false, true, false, {MsgResult::No}, {changedBox},
         {QStringLiteral("Operation canceled")}, kModified, false, all},
        {"Repl: changed; Cancel", Repl, false, true, false, {MsgResult::Cancel}, {changedBox},
         {QStringLiteral("Operation canceled")}, kModified, false, all},
        {"mE: replacement libs active", ME, true, false, false, {}, {}, {}, before, true, none},
        {"mE: unchanged; Yes", ME, false, false, false, {MsgResult::Yes}, {activeBox}, {}, before, true, none},
        {"mE: unchanged; No", ME, false, false, false, {MsgResult::No}, {activeBox},
         {QStringLiteral("Operation canceled")}, before, false, allButMe},
        {"mE: changed; Yes; backup succeeds", ME, false, true, false, {MsgResult::Yes}, {changedBox},
         {QStringLiteral("Saving mE libs..."), QStringLiteral("All files copied successfully."),
          QStringLiteral("Current mE libs are active.")},
         QStringLiteral("If compiler is running then click Refresh in Library Manager."), false, allButMe},
        {"mE: changed; Yes; backup fails", ME, false, true, true, {MsgResult::Yes}, {changedBox},
         {QStringLiteral("Saving mE libs..."), QStringLiteral("Failed to copy all mE libs!")},
         QStringLiteral("Fatal error!") + kWriteAdvice, false, allButRepl},
        {"mE: changed; No; sure: Yes", ME, false, true, false, {MsgResult::No, MsgResult::Yes}, {changedBox, sureBox},
         {}, before, true, none},
        {"mE: changed; No; sure: No", ME, false, true, false, {MsgResult::No, MsgResult::No}, {changedBox, sureBox},
         {}, before, false, allButRepl},
        {"mE: changed; Cancel", ME, false, true, false, {MsgResult::Cancel}, {changedBox},
         {QStringLiteral("Operation canceled")}, kModified, false, allButRepl},
    };
    // clang-format on
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        PackageForm f;
        installedPackage(f);
        if (HasFatalFailure())
            return;
        if (r.active)
            activateP18Delays(f);
        if (r.changed)
            touchStock(f, Family::P18, QStringLiteral("__Lib_Math.mcl"));
        if (r.backupFails) {
            // The backup copy of a changed lib cannot replace its read-only predecessor.
            const QString target = Layout::join(Layout::backupP18(f.inst), QStringLiteral("__Lib_Math.mcl"));
            ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        EngineTesting::state(f->engine()).MainLeft = 40;
        EngineTesting::state(f->engine()).MainTop = 30;
        f->setStatus(before);
        for (MsgResult a : r.answers)
            f.dialogs().answerNext(a);
        f->InstPath->setEnabled(true);
        f->ReplLibs->setEnabled(true);
        f->mELibs->setEnabled(true);
        f->Help->setEnabled(true);
        f->CompilerCB->setEnabled(true);

        QObject *sender = r.command == Repl ? static_cast<QObject *>(f->ReplLibs) : f->mELibs;
        EXPECT_EQ(f->replLibsCommand->CheckLibs(sender), r.answer);

        EXPECT_EQ(stdLines(ownLines(f->logLines())), stdLines(r.log));
        EXPECT_EQ(f->statusText().toStdString(), r.status.toStdString());
        EXPECT_EQ(enabledOf(*f.form), r.enabled);
        EXPECT_EQ(f.dialogs().boxes.size(), qsizetype(r.boxes.size()));
        for (size_t i = 0; i < r.boxes.size() && int(i) < f.dialogs().boxes.size(); ++i)
            expectBox(*f.form, f.dialogs().boxes[int(i)], r.boxes[i].text, MsgKind::Confirmation, r.boxes[i].buttons,
                      r.boxes[i].dx);
        EXPECT_TRUE(f.dialogs().allAnswersUsed());
        EXPECT_EQ(f->engine().stockActive(Family::P18), !r.active);
        // The pages are opened by the command, never by the check.
        EXPECT_FALSE(f->PageControl1()->isVisibleTo(f.form.get()));
    }
}

// With a replacement lib in force in the P18 family, a changed P16enh stock lib is reported all the
// same (an activation or a restore would overwrite it), and Yes saves that stock lib alone.
TEST(CheckLibs, ChangedStockLibIsReportedWhateverIsInForce)
{
    PackageForm f;
    installedPackage(f);
    activateP18Delays(f);
    const QString backup16 = Layout::backupP16(f.inst), backup18 = Layout::backupP18(f.inst);
    const QStringList before18 = TestTree::listFiles(backup18);
    const QByteArray savedSystem = TestTree::readFile(Layout::join(backup16, QStringLiteral("__Lib_System.mcl")));
    touchStock(f, Family::P16enh, QStringLiteral("__Lib_Math.mcl"));
    f.dialogs().answerNext(MsgResult::Yes);
    EXPECT_TRUE(f->replLibsCommand->CheckLibs(f->ReplLibs));
    ASSERT_EQ(f.dialogs().boxes.size(), 1);
    EXPECT_EQ(f.dialogs().boxes[0].request.text, kChanged);
    EXPECT_EQ(stdLines(f->logLines()),
              stdLines({QStringLiteral("Saving mE libs..."), QStringLiteral("   Enhanced family"),
                        QStringLiteral("  mE lib __Lib_Math.mcl has been copied"),
                        QStringLiteral("All files copied successfully.")}));
    EXPECT_EQ(TestTree::readFile(Layout::join(backup16, QStringLiteral("__Lib_Math.mcl"))),
              QByteArray("stock lib of a newer compiler"));
    EXPECT_EQ(TestTree::readFile(Layout::join(backup16, QStringLiteral("__Lib_System.mcl"))), savedSystem);
    // The P18 replacement in force never reaches the backup.
    EXPECT_EQ(TestTree::listFiles(backup18), before18);
    EXPECT_NE(TestTree::readFile(Layout::join(backup18, QStringLiteral("__Lib_Delays.mpas"))),
              TestTree::readFile(Layout::join(Layout::p18Dir(f.inst), QStringLiteral("__Lib_Delays.mpas"))));
}

// A failing set-up check: the library commands stay as it left them, the other three are enabled.
TEST(CheckLibs, SetUpCheckFails)
{
    PackageForm f;
    QDir().mkpath(f.inst); // no "Uses"
    f->InstPath->setEnabled(false);
    f->Help->setEnabled(false);
    f->CompilerCB->setEnabled(false);
    f->ReplLibs->setEnabled(true);
    f->mELibs->setEnabled(true);
    EXPECT_FALSE(f->replLibsCommand->CheckLibs(f->ReplLibs));
    EXPECT_EQ(enabledOf(*f.form), (Enabled{true, false, false, true, true}));
    EXPECT_EQ(f->statusText(), QStringLiteral("It is not possible to proceed!"));
    // Nor does anything else go on with an unknown requester.
    PackageForm g;
    installedPackage(g);
    QObject other;
    EXPECT_FALSE(g->replLibsCommand->CheckLibs(&other));
    EXPECT_TRUE(g.dialogs().boxes.isEmpty());
}

// The command opens the pages on the P18 page; String and Conversions is off limits for mikroC only.
TEST(ReplLibsCommand, OpensThePagesWithStringsByCompiler)
{
    for (uint8_t compiler : {uint8_t(2), uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(compiler));
        PackageForm f(compiler);
        installedPackage(f);
        if (HasFatalFailure())
            return;
        ASSERT_NE(f->PageControl1()->page(Family::P18)->strings, nullptr);
        ASSERT_NE(f->PageControl1()->page(Family::P18), nullptr);
        f->PageControl1()->setCurrentWidget(f->PageControl1()->page(Family::P16enh));
        f->PageControl1()
            ->page(Family::P18)
            ->strings->setEnabled(compiler != 0); // the opposite of what the command sets
        f->show();
        f->ReplLibs->setEnabled(true);
        f->ReplLibs->trigger();
        EXPECT_TRUE(f->PageControl1()->isVisible());
        EXPECT_EQ(f->PageControl1()->currentWidget(), f->PageControl1()->page(Family::P18));
        EXPECT_EQ(f->PageControl1()->page(Family::P18)->strings->isEnabled(), compiler != 2);
        EXPECT_EQ(enabledOf(*f.form), (Enabled{false, false, false, false, false}));
        // The pages show the preview of Accept after the command's status.
        EXPECT_TRUE(f->statusText().startsWith(kChoose + QStringLiteral("\rAccept "))) << f->statusText().toStdString();
        f->hide();
    }
}

// The command leaves the help view before it writes anything.
TEST(ReplLibsCommand, LeavesTheHelpView)
{
    PackageForm f;
    installedPackage(f);
    TestTree::writeFile(Layout::join(f.prog, Layout::kHelpFile), "{\\rtf1 Help}");
    f->typeLine(QStringLiteral("earlier line"));
    f->HelpExecute(f->Help);
    ASSERT_TRUE(f->helpShown());
    QDir(f.inst).rename(QStringLiteral("Uses"), QStringLiteral("Uses.gone"));
    f->replLibsCommand->ReplLibsExecute(f->ReplLibs);
    EXPECT_FALSE(f->helpShown());
    EXPECT_EQ(stdLines(f->logLines()),
              stdLines({QStringLiteral("earlier line"), f.inst + QStringLiteral("/Uses path has not been found!")}));
}
