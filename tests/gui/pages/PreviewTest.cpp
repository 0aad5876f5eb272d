// The preview of Accept and of the restores, on the distribution exactly as the build lays it out: the
// plan the engine takes before a command is what the command then changes in the family library
// folders, the status line shows it while the pages are open, and Accept asks about another page whose
// choice is not in force.
#include "gui/window/ReplLibsCommand.h"
#include "support/EngineTesting.h"
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "gui/panels/MeLibsPanel.h"
#include "ConfigFixture.h"

#include <QCryptographicHash>
#include <QTabWidget>

#include <map>
#include <set>

using namespace ConfigTest;

namespace {

const QString kChoose =
    QStringLiteral("Choose configuration of replacement libs remembering that some are interdependent.\r"
                   "(Configuration may be always modified at later time or mE libs restored.)");

// A file of a family library folder as a change would show it: size, time and bytes.
struct FileState {
    qint64 size;
    qint64 msecs;
    QByteArray sha;
    bool operator==(const FileState &) const = default;
};
using Folder = std::map<QString, FileState>;

Folder snapshot(const QString &dir)
{
    Folder out;
    for (const QString &name : QDir(dir).entryList(QDir::Files)) {
        if (name == Layout::kMarkerFile)
            continue;
        const QString path = Layout::join(dir, name);
        out[name] = {QFileInfo(path).size(), TestTree::mtime(path).toMSecsSinceEpoch(),
                     QCryptographicHash::hash(TestTree::readFile(path), QCryptographicHash::Sha256)};
    }
    return out;
}

std::set<std::string> names(const QStringList &list)
{
    std::set<std::string> out;
    for (const QString &n : list)
        out.insert(n.toStdString());
    return out;
}

// What changed in a folder: the files written (new or other bytes or time) and the files gone.
struct Diff {
    std::set<std::string> written, removed;
};
Diff diff(const Folder &before, const Folder &after)
{
    Diff d;
    for (const auto &[name, state] : after) {
        const auto it = before.find(name);
        if (it == before.end() || !(it->second == state))
            d.written.insert(name.toStdString());
    }
    for (const auto &[name, state] : before)
        if (!after.count(name))
            d.removed.insert(name.toStdString());
    return d;
}

// The plan of each family against what happened in its library folder.
void expectPlanDone(const Plan &plan, const QString &inst, const std::map<Family, Folder> &before)
{
    for (Family f : families()) {
        SCOPED_TRACE(familyRow(f).name.toStdString());
        const Diff d = diff(before.at(f), snapshot(Layout::familyLibDir(inst, f)));
        const Plan::FamilyChanges *c = plan.of(f);
        if (!c) {
            EXPECT_TRUE(d.written.empty() && d.removed.empty()) << "a family outside the plan changed";
            continue;
        }
        std::set<std::string> written = names(c->inForce);
        for (const std::string &n : names(c->stockBack))
            written.insert(n);
        EXPECT_EQ(written, d.written) << plan.details().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(names(c->removed), d.removed) << plan.details().join(QLatin1Char('\n')).toStdString();
        // Each lib the plan puts in force now holds a replacement lib's bytes, each one brought back the
        // saved stock lib's.
        for (const QString &n : c->stockBack)
            EXPECT_EQ(TestTree::readFile(Layout::join(Layout::familyLibDir(inst, f), n)),
                      TestTree::readFile(Layout::join(Layout::familyBackupDir(inst, f), n)))
                << n.toStdString();
    }
}

std::map<Family, Folder> snapshots(const QString &inst)
{
    std::map<Family, Folder> out;
    for (Family f : families())
        out[f] = snapshot(Layout::familyLibDir(inst, f));
    return out;
}

// A window on a compiler tree set up from the built distribution, the pages open with nothing in force.
class ShippedPreview : public ::testing::Test {
protected:
    FormEnv fe;
    QString inst;
    std::unique_ptr<TMainForm> form;

    void SetUp() override
    {
        Fixtures::copyBuiltDistribution(fe.programFolder);
        inst = fe.path(QStringLiteral("compiler"));
        Fixtures::makeCompilerTree(inst, 0, QStringLiteral("7.1.0"));
        TestTree::writeFile(Layout::packagesIni(inst),
                            TestTree::crlf({QStringLiteral("[PackageCount]"), QStringLiteral("Value=0"),
                                            QStringLiteral("[Packages]")}));
        form = fe.makeForm();
        EngineTesting::state(form->engine()).InstDir = inst;
        ASSERT_TRUE(form->engine().CheckInstall());
        form->ReplLibs->setEnabled(true);
        form->show();
        fe.dialogs->answerNext(MsgResult::Yes); // the set-up
        fe.dialogs->answerNext(MsgResult::No);  // no desktop shortcut
        openPages();
    }
    void TearDown() override
    {
        EXPECT_TRUE(fe.dialogs->allAnswersUsed());
        form->PageControl1()->hide();
        form->hide();
    }

    ConfigPages &pages() const { return *form->PageControl1(); }
    TConfigPage *page(Family f) const { return pages().page(f); }
    void openPages()
    {
        if (!pages().isVisible())
            form->ReplLibs->trigger();
        ASSERT_TRUE(pages().isVisible()) << form->logText().toStdString();
    }
    void showPage(Family f) { pages().setCurrentWidget(page(f)); }
    // The preview: the status line's last line while the pages are open.
    QString previewShown() const { return form->statusText().section(QLatin1Char('\r'), -1); }
};

} // namespace

// A table of choices and states: before each Accept the plan is taken (and shown in the status line),
// after it the family library folders changed exactly as the plan said. The restores of the stock-libs
// panel's buttons likewise.
TEST_F(ShippedPreview, PlanIsWhatAcceptAndRestoreDo)
{
    const struct {
        const char *name;
        Family family;
        const char *ops;              // on the page, after which Accept
        std::vector<MsgResult> boxes; // the answers Accept needs
        bool restores;                // Accept with nothing chosen: the family's stock libs come back
    } rows[] = {
        {"P18 from stock: Delays, System mE-like, Math exc", Family::P18, "C cD cY +L cM x", {}, false},
        {"P18 other variants, String and Conversions", Family::P18, "C cD cM n cS", {}, false},
        {"P18 the same again: nothing changes", Family::P18, "C cD cM n cS", {}, false},
        {"P16enh everything", Family::P16enh, "A", {}, false},
        {"P16enh EEPROM alone: the rest comes back", Family::P16enh, "C cE", {}, false},
        {"P18 Floating Point Math, exceptions", Family::P18, "C cF x", {}, false},
        {"P18 nothing: its stock libs come back", Family::P18, "C", {MsgResult::Ok}, true},
        {"P18 nothing on stock libs: nothing changes", Family::P18, "C", {}, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        openPages();
        if (HasFatalFailure())
            return;
        showPage(r.family);
        run(page(r.family), r.ops);
        const Plan plan = form->engine().planAccept(r.family, page(r.family)->choice());
        ASSERT_EQ(plan.families.size(), 1);
        EXPECT_EQ(previewShown(), plan.summary().section(QLatin1Char('\r'), -1));
        const auto before = snapshots(inst);
        for (MsgResult a : r.boxes)
            fe.dialogs->answerNext(a);
        QTest::mouseClick(page(r.family)->acceptButton, Qt::LeftButton);
        ASSERT_FALSE(pages().isVisible()) << form->statusText().toStdString();
        expectPlanDone(plan, inst, before);
        if (r.restores)
            EXPECT_TRUE(form->engine().stockActive(r.family));
        if (std::string(r.name).find("nothing changes") != std::string::npos)
            EXPECT_TRUE(plan.changesNothing()) << plan.details().join(QLatin1Char('\n')).toStdString();
    }

    // Both families on replacement libs: the stock-libs panel's buttons say what each restore changes,
    // and the restore changes exactly that.
    for (FamilySet button : {FamilySet(Family::P16enh), FamilySet::all()}) {
        SCOPED_TRACE(familiesText(button).toStdString());
        for (Family f : {Family::P18, Family::P16enh}) {
            if (!form->engine().stockActive(f))
                continue;
            openPages();
            showPage(f);
            run(page(f), "C cD cE cM x");
            QTest::mouseClick(page(f)->acceptButton, Qt::LeftButton);
        }
        ASSERT_FALSE(form->engine().stockActive(Family::P18) || form->engine().stockActive(Family::P16enh));
        form->mELibs->trigger();
        MeLibsPanel &panel = *form->Panel_mELibs;
        ASSERT_TRUE(panel.isVisible());
        QPushButton *b = button == Family::P16enh ? panel.familyButton(Family::P16enh) : panel.mElibsButtAll();
        const Plan plan = form->engine().planRestore(button);
        EXPECT_EQ(b->toolTip(), plan.summary());
        EXPECT_FALSE(plan.changesNothing());
        EXPECT_TRUE(b->toolTip().startsWith(QStringLiteral("mE Libs brings back "))) << b->toolTip().toStdString();
        const auto before = snapshots(inst);
        QTest::mouseClick(b, Qt::LeftButton);
        expectPlanDone(plan, inst, before);
    }
    // On stock libs a restore changes nothing, and says so.
    const Plan none = form->engine().planRestore(FamilySet::all());
    EXPECT_TRUE(none.changesNothing()) << none.details().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(none.summary(), QStringLiteral("mE Libs changes nothing in P18.\rmE Libs changes nothing in P16enh."));
}

// Taking a plan changes no byte, no time and no file of the tree, and says nothing.
TEST_F(ShippedPreview, TakingAPlanWritesNothing)
{
    showPage(Family::P18);
    run(page(Family::P18), "A +L x");
    QTest::mouseClick(page(Family::P18)->acceptButton, Qt::LeftButton);
    openPages();
    const QStringList tree = TestTree::listFiles(inst);
    std::map<QString, Folder> folders;
    for (const QString &dir : {Layout::p18Dir(inst), Layout::p16Dir(inst), Layout::backupP18(inst),
                               Layout::backupP16(inst), Layout::packageUses(inst)})
        folders[dir] = snapshot(dir);
    const QByteArray record = TestTree::readFile(Layout::recordFile(inst));
    const qsizetype logSize = form->logLines().size();
    const QString status = form->statusText();
    for (const Catalogue::PageChoice &c : {Catalogue::PageChoice{}, page(Family::P18)->choice()})
        for (Family f : {Family::P18, Family::P16enh})
            form->engine().planAccept(f, c);
    for (FamilySet f : {FamilySet(Family::P18), FamilySet(Family::P16enh), FamilySet::all()})
        form->engine().planRestore(f);
    EXPECT_EQ(TestTree::listFiles(inst), tree);
    for (const auto &[dir, state] : folders)
        EXPECT_TRUE(snapshot(dir) == state) << dir.toStdString();
    EXPECT_EQ(TestTree::readFile(Layout::recordFile(inst)), record);
    EXPECT_EQ(form->logLines().size(), logSize);
    EXPECT_EQ(form->statusText(), status);
    EXPECT_FALSE(form->engine().stockActive(Family::P18));
}

// The status line: the text the pages opened on stays first, the preview follows it and changes with
// each box and with the page shown.
TEST_F(ShippedPreview, StatusLineShowsThePreviewAsTheBoxesChange)
{
    // Opened once more, the pages open on the command's own status.
    QTest::mouseClick(page(Family::P18)->cancelButton, Qt::LeftButton);
    openPages();
    EXPECT_EQ(pages().previewBase(), kChoose);
    showPage(Family::P18);
    run(page(Family::P18), "C");
    EXPECT_EQ(form->statusText(), kChoose + QStringLiteral("\rAccept changes nothing in P18."));
    run(page(Family::P18), "cD");
    EXPECT_EQ(form->statusText(), kChoose + QStringLiteral("\rAccept puts 1 replacement lib in force in P18."));
    run(page(Family::P18), "cE");
    EXPECT_EQ(form->statusText(), kChoose + QStringLiteral("\rAccept puts 2 replacement libs in force in P18."));
    // The other page shows its own.
    showPage(Family::P16enh);
    run(page(Family::P16enh), "C cY");
    EXPECT_EQ(form->statusText(), kChoose + QStringLiteral("\rAccept puts 1 replacement lib in force in P16enh."));
    // Cancel leaves its own status, not a preview.
    QTest::mouseClick(page(Family::P16enh)->cancelButton, Qt::LeftButton);
    EXPECT_EQ(form->statusText().toStdString(), ("Replacement libs activation has been cancelled.\rmE libraries for " +
                                                 familiesText(FamilySet::all()) + " are active")
                                                    .toStdString());

    // With replacement libs in force, unchecking a group brings its stock lib back.
    openPages();
    showPage(Family::P18);
    run(page(Family::P18), "C cD cE");
    QTest::mouseClick(page(Family::P18)->acceptButton, Qt::LeftButton);
    openPages();
    showPage(Family::P18);
    EXPECT_EQ(previewShown(), QStringLiteral("Accept changes nothing in P18."));
    run(page(Family::P18), "cE");
    EXPECT_EQ(previewShown(), QStringLiteral("Accept brings back 1 stock lib in P18."));
    run(page(Family::P18), "cY");
    EXPECT_EQ(previewShown(),
              QStringLiteral("Accept puts 1 replacement lib in force in P18 and brings back 1 stock lib."));
    QTest::mouseClick(page(Family::P18)->cancelButton, Qt::LeftButton);
}

// Accept on one page while the other holds a choice that differs from what is in force there: Yes
// applies both, No this page alone, Cancel goes back to the pages with nothing changed.
TEST_F(ShippedPreview, AcceptAsksAboutTheOtherPage)
{
    const QString question =
        QStringLiteral("The P18 page holds a choice that differs from what is in force in P18.\rApply the P18 page "
                       "too? Yes applies both pages, No applies the P16enh page alone, Cancel goes back to the pages.");
    for (MsgResult answer : {MsgResult::Cancel, MsgResult::No, MsgResult::Yes}) {
        SCOPED_TRACE(int(answer));
        openPages();
        showPage(Family::P18);
        run(page(Family::P18), "C cD cY");
        showPage(Family::P16enh);
        run(page(Family::P16enh), answer == MsgResult::Yes ? "C cE cM x" : "C cE");
        const auto before = snapshots(inst);
        const Plan p18 = form->engine().planAccept(Family::P18, page(Family::P18)->choice());
        const Plan p16 = form->engine().planAccept(Family::P16enh, page(Family::P16enh)->choice());
        ASSERT_FALSE(p18.changesNothing() || p16.changesNothing());
        const qsizetype boxes = fe.dialogs->boxes.size();
        fe.dialogs->answerNext(answer);
        QTest::mouseClick(page(Family::P16enh)->acceptButton, Qt::LeftButton);
        ASSERT_EQ(fe.dialogs->boxes.size(), boxes + 1);
        const RecordedBox &box = fe.dialogs->boxes.last();
        EXPECT_EQ(box.request.text, question);
        EXPECT_EQ(box.request.buttons, MsgButtons::YesNoCancel);
        const Diff p18Diff = diff(before.at(Family::P18), snapshot(Layout::p18Dir(inst)));
        const Diff p16Diff = diff(before.at(Family::P16enh), snapshot(Layout::p16Dir(inst)));
        if (answer == MsgResult::Cancel) {
            EXPECT_TRUE(pages().isVisible());
            EXPECT_TRUE(p18Diff.written.empty() && p16Diff.written.empty());
            EXPECT_FALSE(form->ReplLibs->isEnabled());
            QTest::mouseClick(page(Family::P16enh)->cancelButton, Qt::LeftButton);
            continue;
        }
        EXPECT_FALSE(pages().isVisible());
        std::set<std::string> p16Written = names(p16.of(Family::P16enh)->inForce);
        for (const std::string &n : names(p16.of(Family::P16enh)->stockBack))
            p16Written.insert(n);
        EXPECT_EQ(p16Diff.written, p16Written);
        if (answer == MsgResult::No) {
            EXPECT_TRUE(p18Diff.written.empty());
            EXPECT_TRUE(form->engine().stockActive(Family::P18));
        } else {
            EXPECT_EQ(p18Diff.written, names(p18.of(Family::P18)->inForce));
            EXPECT_FALSE(p18Diff.written.empty());
            EXPECT_FALSE(form->engine().stockActive(Family::P18));
            // The page accepted first, then the other one, whose status is the last.
            EXPECT_EQ(form->statusText(),
                      QStringLiteral("Chosen replacement libs for P18 have been activated.\r"
                                     "If compiler is running then click Refresh in Library Manager."));
        }
        EXPECT_TRUE(form->ReplLibs->isEnabled());
        EXPECT_FALSE(form->engine().holdsTreeLock());
    }
}
