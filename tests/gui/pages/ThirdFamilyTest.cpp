// The window on a family table of three rows, the program's two and a family of the test's own (P16,
// in Uses\P16), given for the test: the pages and the stock-libs panel are made from the table (a
// third tab, a fourth button), and set-up, Accept on the P16 page, the panel's P16 button and the
// removal run through the real window on real files.
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "gui/panels/MeLibsPanel.h"
#include "engine/model/CfgFile.h"
#include "engine/model/Family.h"
#include "engine/model/Layout.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"
#include "ConfigFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr Family kP16 = Family(2);

const QString kRefresh = QStringLiteral("If compiler is running then click Refresh in Library Manager.");

QString otherPageQuestion(const QString &other, const QString &accepted)
{
    return QStringLiteral("The ") + other +
           QStringLiteral(" page holds a choice that differs from what is in force in ") + other +
           QStringLiteral(".\rApply the ") + other +
           QStringLiteral(" page too? Yes applies both pages, No applies the ") + accepted +
           QStringLiteral(" page alone, Cancel goes back to the pages.");
}

// The window on a compiler tree and a distribution with the third family beside the program's two.
struct ThreeFamilyWindow {
    ScopedFamilyTable table{Fixtures::threeFamilyRows()};
    FormEnv fe;
    QString prog = fe.programFolder;
    QString inst = fe.path(QStringLiteral("drive_c/mikroPascal PRO for PIC"));
    std::unique_ptr<TMainForm> form;
    QMap<QString, QString> before; // the compiler tree before the set-up

    ThreeFamilyWindow()
    {
        Fixtures::copyBuiltDistribution(prog);
        Fixtures::makeCompilerTree(inst, 0, QStringLiteral("7.1.0"));
        TestTree::writeFile(Layout::packagesIni(inst),
                            TestTree::crlf({QStringLiteral("[PackageCount]"), QStringLiteral("Value=0"),
                                            QStringLiteral("[Packages]")}));
        Fixtures::addFamily(prog, inst, kP16, Family::P16enh);
        // The program finds the compiler tree through its settings file.
        TestTree::writeFile(Layout::join(prog, Layout::kSettingsFile),
                            TestTree::crlf({QStringLiteral("Tarvix parameters:"), QString(),
                                            QStringLiteral("MainLeft=189"), QStringLiteral("MainTop=107"), QString(),
                                            QStringLiteral("InstDir=") + inst, QStringLiteral("Compiler=0")}));
        before = TestTree::snapshot(inst);
        form = fe.makeForm();
        form->show();
    }
    ~ThreeFamilyWindow() { form->hide(); }

    ConfigPages &pages() const { return *form->PageControl1(); }
    TConfigPage *page(Family f) const { return pages().page(f); }
    MeLibsPanel &panel() const { return *form->Panel_mELibs; }
    ScriptedDialogs &dialogs() const { return *fe.dialogs; }
    QString lib(Family f, const QString &name) const { return Layout::join(Layout::familyLibDir(inst, f), name); }
    QByteArray stockBytes(Family f, const QString &name) const
    {
        return QStringLiteral("stock %1 %2\n").arg(familyRow(f).name, name).toUtf8();
    }

    void click(QPushButton *b)
    {
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Replacement Libs: the set-up the first time (no shortcut), then the pages.
    void openPages()
    {
        if (!form->engine().state().PackageInstalled) {
            dialogs().answerNext(MsgResult::Yes);
            dialogs().answerNext(MsgResult::No);
        }
        form->ReplLibs->trigger();
        ASSERT_TRUE(pages().isVisible()) << form->statusText().toStdString() << "\n" << form->logText().toStdString();
    }
    // A page's choice as the user makes it: Clear All, then the boxes of a page operation text.
    void choose(Family f, const std::string &ops)
    {
        pages().setCurrentWidget(page(f));
        click(page(f)->clearAllButton);
        ConfigTest::run(page(f), ops);
    }
    // Every stock lib of a family's list stands in its folder.
    void expectStock(Family f)
    {
        for (const QString &name : Fixtures::stockEntriesIn(prog, cfgFileNameOf(f, 0)))
            if (f == kP16)
                EXPECT_EQ(TestTree::readFile(lib(f, name)), stockBytes(f, name)) << name.toStdString();
            else
                EXPECT_TRUE(TestTree::readFile(lib(f, name)).startsWith("stock ")) << name.toStdString();
    }
};

} // namespace

// Three tabs and four buttons, every control named as before for the program's two families and after
// its family's name for the third; the third page is laid out as the P16enh page, and the panel widens by
// one button's step.
TEST(ThirdFamilyWindow, PagesAndPanelMadeFromTheTable)
{
    ThreeFamilyWindow w;
    ConfigPages &pages = w.pages();
    ASSERT_EQ(pages.count(), 3);
    EXPECT_EQ(pages.tabText(0), QStringLiteral("P18"));
    EXPECT_EQ(pages.tabText(1), QStringLiteral("P16enh"));
    EXPECT_EQ(pages.tabText(2), QStringLiteral("P16"));
    for (Family f : families()) {
        EXPECT_EQ(pages.widget(int(f)), w.page(f));
        EXPECT_EQ(w.page(f)->family(), f);
    }

    // clang-format off
    const struct {
        Family family;
        const char *sheet, *panel, *title, *suffix;
    } names[] = {
        {Family::P18,    "TabSheetP18", "ConfigPanel",    "ConfigTxt",    ""},
        {Family::P16enh, "TabSheetEnh", "Panel1",         "Label3",       "Enh"},
        {kP16,           "TabSheetP16", "ConfigPanelP16", "ConfigTxtP16", "P16"},
    };
    // clang-format on
    for (const auto &n : names) {
        SCOPED_TRACE(n.sheet);
        TConfigPage *p = w.page(n.family);
        const QString suffix = QString::fromLatin1(n.suffix);
        EXPECT_EQ(p->objectName(), QString::fromLatin1(n.sheet));
        EXPECT_EQ(pages.findChild<QWidget *>(QString::fromLatin1(n.panel)), p->panel);
        EXPECT_EQ(pages.findChild<QLabel *>(QString::fromLatin1(n.title)), p->title);
        const std::pair<const char *, QWidget *> controls[] = {{"ConfigCBdelays", p->delays},
                                                               {"ConfigCBEEPROM", p->eeprom},
                                                               {"ConfigCBsystem", p->system},
                                                               {"ConfigCBstrings", p->strings},
                                                               {"ConfigCBmath", p->math},
                                                               {"ConfigCBfpmath", p->fpmath},
                                                               {"ConfigRG", p->options},
                                                               {"ConfigRB1", p->exceptions},
                                                               {"ConfigRB2", p->noExceptions},
                                                               {"ConfigButtAll", p->selectAllButton},
                                                               {"ConfigButtNone", p->clearAllButton},
                                                               {"ConfigButtAccept", p->acceptButton},
                                                               {"ConfigButtCancel", p->cancelButton}};
        for (const auto &[base, control] : controls) {
            const QString name = QString::fromLatin1(base) + suffix;
            EXPECT_EQ(pages.findChild<QWidget *>(name), control) << name.toStdString();
            // Each control stands where its namesake stands on the P16enh page.
            const auto *model = pages.findChild<QWidget *>(QString::fromLatin1(base) + QStringLiteral("Enh"));
            ASSERT_NE(model, nullptr) << base;
            EXPECT_EQ(control->geometry(), model->geometry()) << name.toStdString();
        }
        // Only a family with the mE-like System variant has its box.
        EXPECT_EQ(p->sysmE != nullptr, familyRow(n.family).mElikeSystem);
    }

    // The panel: a button for each family, then All, each one step to the right of the one before.
    MeLibsPanel &panel = w.panel();
    // clang-format off
    const struct {
        QPushButton *button;
        const char *name, *caption;
        QRect place;
    } buttons[] = {
        {panel.familyButton(Family::P18),    "mElibsButtP18",  "P18",    {19, 48, 58, 30}},
        {panel.familyButton(Family::P16enh), "mElibsButtP16e", "P16enh", {93, 48, 58, 30}},
        {panel.familyButton(kP16),           "mElibsButtP16",  "P16",    {167, 48, 58, 30}},
        {panel.mElibsButtAll(),              "mElibsButtAll",  "All",    {241, 48, 58, 30}},
    };
    // clang-format on
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.name);
        ASSERT_NE(b.button, nullptr);
        EXPECT_EQ(b.button->objectName(), QString::fromLatin1(b.name));
        EXPECT_EQ(b.button->text(), QString::fromLatin1(b.caption));
        EXPECT_EQ(b.button->geometry(), b.place);
        EXPECT_TRUE(panel.rect().contains(b.button->geometry()));
    }
    EXPECT_EQ(panel.size(), QSize(245 + 74, 98));
    EXPECT_EQ(panel.Label1()->geometry(), QRect(12, 14, 221 + 74, 19));
    EXPECT_EQ(panel.mELibsLab()->geometry(), QRect(232 + 74, 2, 7, 16));
    EXPECT_EQ(panel.mElibsButtRemove()->geometry(), QRect(104 + 74, 79, 121, 16));
    for (QWidget *small :
         {static_cast<QWidget *>(panel.mElibsButtRemove()), static_cast<QWidget *>(panel.mElibsButtVersions())}) {
        EXPECT_TRUE(panel.rect().contains(small->geometry())) << small->objectName().toStdString();
        for (const auto &b : buttons)
            EXPECT_FALSE(small->geometry().intersects(b.button->geometry())) << b.name;
    }

    // The keyboard walks the row, then the small buttons from the left, then the close mark.
    w.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
    panel.show();
    panel.familyButton(Family::P18)->setFocus();
    QStringList walked;
    for (int i = 0; i < 8; ++i) {
        walked << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(walked, (QStringList{"mElibsButtP18", "mElibsButtP16e", "mElibsButtP16", "mElibsButtAll",
                                   "mElibsButtVersions", "mElibsButtRemove", "mELibsLab", "mElibsButtP18"}));
    panel.hide();
}

// Set-up, Accept on the P16 page, the panel's P16 button and the removal through the window: the files
// of Uses\P16 follow, the other families' folders stay as they were, and the removal leaves the tree as
// the set-up found it.
TEST(ThirdFamilyWindow, SetUpAcceptRestoreAndRemoval)
{
    ThreeFamilyWindow w;
    w.openPages();
    EXPECT_TRUE(w.form->engine().state().PackageInstalled);
    for (const QString &name : Fixtures::stockEntriesIn(w.prog, cfgFileNameOf(kP16, 0)))
        EXPECT_EQ(TestTree::readFile(Layout::join(Layout::familyBackupDir(w.inst, kP16), name)),
                  w.stockBytes(kP16, name))
            << name.toStdString();

    // Accept on the P16 page with Delays and Math.
    w.choose(kP16, "+D +M n");
    EXPECT_TRUE(w.form->statusText().endsWith(w.form->engine().planAccept(kP16, w.page(kP16)->choice()).summary()));
    w.click(w.page(kP16)->acceptButton);
    EXPECT_FALSE(w.pages().isVisible());
    EXPECT_TRUE(w.dialogs().allAnswersUsed());
    EXPECT_EQ(w.form->statusText().toStdString(),
              (QStringLiteral("Chosen replacement libs for P16 have been activated.\r") + kRefresh).toStdString());
    EXPECT_EQ(TestTree::readFile(w.lib(kP16, QStringLiteral("__Lib_Delays.mpas"))),
              QByteArray("Morvane P16 __Lib_Delays_math.mpas\n"));
    EXPECT_EQ(TestTree::readFile(w.lib(kP16, QStringLiteral("__Lib_Math.mcl"))),
              QByteArray("Morvane P16 __Lib_Math_no_exc.mcl\n"));
    EXPECT_EQ(TestTree::readFile(w.lib(kP16, QStringLiteral("__Lib_EEPROM.mcl"))),
              w.stockBytes(kP16, QStringLiteral("__Lib_EEPROM.mcl")));
    w.expectStock(Family::P18);
    w.expectStock(Family::P16enh);

    // The pages open on what is in force: the P16 page shows Delays and Math.
    w.openPages();
    EXPECT_EQ(ConfigTest::stateOf(w.page(kP16)), "DM rb:on no");
    w.pages().setCurrentWidget(w.page(kP16));
    w.click(w.page(kP16)->cancelButton);

    // mE Libs with one family in force restores it at once.
    w.form->mELibs->trigger();
    EXPECT_FALSE(w.panel().isVisible());
    EXPECT_EQ(w.form->statusText().toStdString(),
              (QStringLiteral("mE libs for P16 have been restored.\r") + kRefresh).toStdString());
    w.expectStock(kP16);

    // P18 and P16 in force: mE Libs asks which, each button saying what its restore would change; the P16
    // button restores P16 alone.
    w.openPages();
    w.choose(Family::P18, "+D +M n");
    w.click(w.page(Family::P18)->acceptButton);
    w.openPages();
    w.choose(kP16, "+E +M x");
    w.click(w.page(kP16)->acceptButton);
    ASSERT_EQ(TestTree::readFile(w.lib(kP16, QStringLiteral("__Lib_Math.mcl"))),
              QByteArray("Morvane P16 __Lib_Math_exc.mcl\n"));
    w.form->mELibs->trigger();
    ASSERT_TRUE(w.panel().isVisible());
    EXPECT_EQ(w.panel().familyButton(kP16)->toolTip(), w.form->engine().planRestore(kP16).summary());
    EXPECT_EQ(w.panel().mElibsButtAll()->toolTip(), w.form->engine().planRestore(FamilySet::all()).summary());
    w.click(w.panel().familyButton(kP16));
    EXPECT_FALSE(w.panel().isVisible());
    EXPECT_EQ(w.form->statusText().toStdString(),
              (QStringLiteral("mE libs for P16 have been restored.\r") + kRefresh).toStdString());
    w.expectStock(kP16);
    EXPECT_EQ(TestTree::readFile(w.lib(Family::P18, QStringLiteral("__Lib_Delays.mpas"))),
              TestTree::readFile(Layout::join(w.prog, QStringLiteral("Libs/mP/P18/__Lib_Delays_math.mpas"))));

    // The removal, with P18 and P16 in force, through the window's command.
    w.openPages();
    w.choose(kP16, "+D +M n");
    w.click(w.page(kP16)->acceptButton);
    w.dialogs().answerNext(MsgResult::Yes);
    w.panel().RemovePackage->trigger();
    EXPECT_TRUE(w.dialogs().allAnswersUsed());
    EXPECT_EQ(w.form->logLines().last(), QStringLiteral("Replacement libs package has been removed."));
    EXPECT_EQ(TestTree::snapshotDiff(w.before, TestTree::snapshot(w.inst)), QStringList());
}

// Accept on the P16 page asks about each other page that holds a changed choice, one question per
// page in the table's order, and applies what the answers say; Cancel goes back to the pages.
TEST(ThirdFamilyWindow, AcceptAsksAboutEachOtherPage)
{
    // clang-format off
    const struct {
        const char *name;
        std::vector<MsgResult> answers; // to the questions about the P18 page, then the P16enh page
        bool p18Applied, p16enhApplied, p16Applied;
    } rows[] = {
        {"Yes, Yes: all three pages",       {MsgResult::Yes, MsgResult::Yes},    true,  true,  true},
        {"No, Yes: P16enh and P16",         {MsgResult::No, MsgResult::Yes},     false, true,  true},
        {"Yes, No: P18 and P16",            {MsgResult::Yes, MsgResult::No},     true,  false, true},
        {"No, No: the P16 page alone",      {MsgResult::No, MsgResult::No},      false, false, true},
        {"Cancel at the second: nothing",   {MsgResult::Yes, MsgResult::Cancel}, false, false, false},
        {"Cancel at the first: nothing",    {MsgResult::Cancel},                 false, false, false},
    };
    // clang-format on
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ThreeFamilyWindow w;
        w.openPages();
        w.choose(Family::P18, "+D +M n");
        w.choose(Family::P16enh, "+E +M n");
        w.choose(kP16, "+D +M n");
        const qsizetype boxes = w.dialogs().boxes.size();
        for (MsgResult a : r.answers)
            w.dialogs().answerNext(a);
        w.click(w.page(kP16)->acceptButton);
        QStringList asked;
        for (qsizetype i = boxes; i < w.dialogs().boxes.size(); ++i)
            asked << w.dialogs().boxes.at(i).request.text;
        const QStringList questions{otherPageQuestion(QStringLiteral("P18"), QStringLiteral("P16")),
                                    otherPageQuestion(QStringLiteral("P16enh"), QStringLiteral("P16"))};
        EXPECT_EQ(asked, questions.mid(0, qsizetype(r.answers.size())));
        EXPECT_TRUE(w.dialogs().allAnswersUsed());
        const bool cancelled = r.answers.back() == MsgResult::Cancel;
        EXPECT_EQ(w.pages().isVisible(), cancelled);
        const std::pair<Family, bool> applied[] = {
            {Family::P18, r.p18Applied}, {Family::P16enh, r.p16enhApplied}, {kP16, r.p16Applied}};
        for (const auto &[f, on] : applied) {
            const QByteArray math = TestTree::readFile(w.lib(f, QStringLiteral("__Lib_Math.mcl")));
            EXPECT_EQ(math.startsWith("stock "), !on) << familyRow(f).name.toStdString() << ": " << math.toStdString();
        }
        if (cancelled)
            w.click(w.page(kP16)->cancelButton);
    }
}
