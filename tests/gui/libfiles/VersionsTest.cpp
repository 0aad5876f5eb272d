// The versions the package keeps, in the window: a replacement lib in force edited by hand, the question
// about it answered Yes by mistake, and the stock lib put back as the saved mE lib through the versions
// dialog, opened from the stock-libs panel or by the window's command, with the tree's guard held while
// the dialog is open.
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "gui/panels/MeLibsPanel.h"
#include "gui/panels/VersionsDialog.h"
#include "gui/window/TMainForm.h"
#include "engine/model/Layout.h"
#include "engine/state/LibFiles.h"
#include "engine/state/TreeLock.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"
#include "support/Texts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

QByteArray sha(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }
QString hex12(const QByteArray &bytes) { return QString::fromLatin1(sha(bytes).toHex().left(12)); }

const QString kDelays = QStringLiteral("__Lib_Delays.mpas");
const QString kDelaysText = QStringLiteral("Uses\\P18\\__Lib_Delays.mpas");

// Which of the five controls are enabled: InstPath, ReplLibs, mELibs, Help, CompilerCB.
std::string enabled(const TMainForm &f)
{
    std::string s;
    for (bool e : {f.InstPath->isEnabled(), f.ReplLibs->isEnabled(), f.mELibs->isEnabled(), f.Help->isEnabled(),
                   f.CompilerCB->isEnabled()})
        s += e ? '1' : '0';
    return s;
}

// The rows of a list as shown, one text a row, the columns joined by " | ".
QStringList rows(const QTreeWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->topLevelItem(i)->text(c);
        out << cells.join(QStringLiteral(" | "));
    }
    return out;
}

// A version's row as the dialog shows it.
QString row(const QByteArray &bytes, const QDateTime &time, const QString &what)
{
    return VersionsDialog::timeText(time) + QStringLiteral(" | ") + QString::number(bytes.size()) +
           QStringLiteral(" | ") + hex12(bytes) + QStringLiteral(" | ") + what;
}

// Whether another window could take the tree now (and lets it go again at once).
bool treeFree(const QString &inst)
{
    std::unique_ptr<TreeLock::Guard> guard;
    return TreeLock::Guard::take(inst, guard) == TreeLock::Guard::Outcome::Held;
}

// The dialog takes the keyboard, as it does when it opens over the window.
bool takeKeyboard(QDialog &d)
{
    d.activateWindow();
    return QTest::qWaitFor([&d] { return QApplication::activeWindow() == &d; });
}

template <class W> W *child(QDialog &d, const char *name)
{
    W *w = d.findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The package set up by the window in a mikroPascal tree, started again on it, as a user would.
struct Versions : ::testing::Test {
    FormEnv fe;
    std::unique_ptr<TMainForm> f;
    QString inst;
    QByteArray stock, edited;
    QDateTime stockTime, editedTime;

    void start()
    {
        f.reset();
        f = fe.makeForm();
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    }

    void install()
    {
        inst = fe.path(QStringLiteral("mE/mikroPascal PRO for PIC"));
        Fixtures::makeCompilerTree(inst, 0);
        Fixtures::copyDistribution(fe.programFolder);
        TestTree::writeFile(
            Layout::join(fe.programFolder, Layout::kSettingsFile),
            TestTree::crlf({QStringLiteral("Tarvix parameters:"), QString(), QStringLiteral("MainLeft=60"),
                            QStringLiteral("MainTop=40"), QString(), QStringLiteral("CfgDir=") + fe.programFolder,
                            QStringLiteral("InstDir=") + inst, QStringLiteral("Compiler=0"), QStringLiteral("Ver=7.10"),
                            QStringLiteral("RLver=")}));
        start();
        fe.dialogs->answerNext(MsgResult::Yes); // install
        fe.dialogs->answerNext(MsgResult::No);  // no desktop shortcut
        f->ReplLibs->trigger();
        ASSERT_TRUE(f->engine().state().PackageInstalled);
        QTest::mouseClick(f->PageControl1()->page(Family::P18)->cancelButton, Qt::LeftButton);
        start();
        ASSERT_TRUE(f->mELibs->isEnabled());
        fe.dialogs->boxes.clear();
    }

    // Delays and EEPROM of a family through its page.
    void activate(Family fam)
    {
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
    }

    QString lib() const { return Layout::join(Layout::p18Dir(inst), kDelays); }
    QString saved() const { return Layout::join(Layout::familyBackupDir(inst, Family::P18), kDelays); }

    // The delays replacement lib in force edited by hand, then mE Libs, whose question about it is
    // answered Yes: the edit becomes the saved mE lib and the stock lib is kept.
    void editAndAnswerYes()
    {
        stock = TestTree::readFile(saved());
        stockTime = TestTree::mtime(saved());
        ASSERT_FALSE(stock.isEmpty());
        edited = TestTree::readFile(lib()) + "// a local fix\n";
        TestTree::writeFile(lib(), edited);
        editedTime = TestTree::mtime(lib());
        fe.dialogs->answerNext(MsgResult::Yes);
        f->clearLog();
        f->mELibs->trigger();
        ASSERT_EQ(fe.dialogs->boxes.size(), 1);
        EXPECT_EQ(fe.dialogs->boxes.at(0).request.text, LibFiles::changedOverReplacementQuestion({kDelaysText}));
        EXPECT_EQ(TestTree::readFile(saved()), edited) << "Yes made the edit the saved mE lib";
        fe.dialogs->boxes.clear();
    }

    // Chooses the row of these bytes in the versions list.
    static void choose(QTreeWidget *list, const QByteArray &bytes)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(2) == hex12(bytes))
                list->setCurrentItem(list->topLevelItem(i));
    }

    // What the dialog shows before the put back, and the put back of the stock lib with what it says.
    void putBackStock(QDialog &d)
    {
        EXPECT_EQ(d.objectName(), QStringLiteral("VersionsDialog"));
        EXPECT_FALSE(treeFree(inst)) << "the dialog holds the tree";
        auto *family = child<QComboBox>(d, "VersionsFamilyCB");
        auto *libs = child<QTreeWidget>(d, "VersionsLibList");
        auto *list = child<QTreeWidget>(d, "VersionsList");
        auto *note = child<QLabel>(d, "VersionsNote");
        auto *putBack = child<QPushButton>(d, "VersionsButtPutBack");
        if (!family || !libs || !list || !note || !putBack)
            return;
        EXPECT_EQ(family->currentText(), QStringLiteral("P18"));
        EXPECT_EQ(v(rows(libs)), v({kDelays + QStringLiteral(" | 2")}));
        ASSERT_EQ(v(rows(list)), v({row(edited, editedTime, QStringLiteral("saved mE lib")),
                                    row(stock, stockTime, QStringLiteral("kept (saved)"))}));
        // The saved one is chosen first, and Put back waits for another.
        EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
        EXPECT_FALSE(putBack->isEnabled());
        choose(list, stock);
        EXPECT_TRUE(putBack->isEnabled());
        EXPECT_EQ(note->text(), QStringLiteral("Put back makes this version the saved mE lib of ") + kDelaysText +
                                    QStringLiteral(" (the one saved now is kept); a restore of P18 then puts it "
                                                   "in force."));
        f->clearLog();
        QTest::mouseClick(putBack, Qt::LeftButton);

        const QString which = hex12(stock) + QStringLiteral(" of ") + stockTime.toUTC().toString(Qt::ISODate);
        EXPECT_EQ(v(f->logLines()), v({QStringLiteral("  ") + kDelaysText + QStringLiteral(": version ") + which +
                                       QStringLiteral(" is the saved mE lib now; the one saved before is kept "
                                                      "in the package.")}));
        const QString status = QStringLiteral("Version ") + which + QStringLiteral(" of ") + kDelaysText +
                               QStringLiteral(" is the saved mE lib now.\rRestore the mE libs of P18 to put it in "
                                              "force.");
        EXPECT_EQ(s(f->statusText()), s(status));
        EXPECT_EQ(s(note->text()), s(QString(status).replace(QLatin1Char('\r'), QLatin1Char(' '))));
        // The stock bytes are the saved mE lib again, with their time; the edit is kept in turn.
        EXPECT_EQ(TestTree::readFile(saved()), stock);
        EXPECT_EQ(TestTree::mtime(saved()), stockTime);
        EXPECT_EQ(TestTree::readFile(Layout::join(Layout::storeDir(inst), QString::fromLatin1(sha(edited).toHex()))),
                  edited);
        // The lists as the put back left them; the same version chosen, nothing more to put back there.
        // The edit was kept, as changed, when the question named it.
        EXPECT_EQ(v(rows(list)), v({row(stock, stockTime, QStringLiteral("saved mE lib")),
                                    row(edited, editedTime, QStringLiteral("kept (changed)"))}));
        EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
        EXPECT_FALSE(putBack->isEnabled());
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(treeFree(inst)) << "the dialog holds the tree again after the put back";
    }

    void TearDown() override { EXPECT_TRUE(fe.dialogs->allAnswersUsed()) << "answers or dialog scripts left"; }
};

} // namespace

// Replacement libs in both families: after the question the panel asks which to restore, and its
// Versions... opens the dialog under the guard the command holds. Close and Escape end it alike: the
// commands back, the tree free; the restore of P18 then brings the stock lib in force.
TEST_F(Versions, PutBackFromTheStockLibsPanel)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Close");
        f.reset();
        QDir(fe.root.path()).removeRecursively();
        QDir().mkpath(fe.programFolder);
        QDir().mkpath(fe.desktopFolder);
        install();
        activate(Family::P18);
        activate(Family::P16enh);
        editAndAnswerYes();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(f->Panel_mELibs->isVisible());
        ASSERT_TRUE(f->Panel_mELibs->mElibsButtVersions()->isVisible());
        EXPECT_FALSE(treeFree(inst)) << "the panel's command holds the tree";

        fe.dialogs->driveNextDialog([&](QDialog &d) {
            EXPECT_TRUE(f->Panel_mELibs->isHidden());
            EXPECT_EQ(enabled(*f), "00000");
            putBackStock(d);
            if (escape) {
                ASSERT_TRUE(takeKeyboard(d));
                ASSERT_NE(QApplication::focusWidget(), nullptr);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            } else {
                QTest::mouseClick(child<QPushButton>(d, "VersionsButtClose"), Qt::LeftButton);
            }
            EXPECT_FALSE(d.isVisible());
        });
        QTest::mouseClick(f->Panel_mELibs->mElibsButtVersions(), Qt::LeftButton);
        EXPECT_EQ(v(fe.dialogs->dialogsRun), v({QStringLiteral("VersionsDialog")}));
        fe.dialogs->dialogsRun.clear();

        EXPECT_TRUE(f->Panel_mELibs->isHidden());
        EXPECT_EQ(enabled(*f), "11111");
        // The log has the keyboard once the window is active again.
        EXPECT_EQ(f->focusWidget(), f->RichEdit);
        EXPECT_FALSE(f->engine().holdsTreeLock());
        EXPECT_TRUE(treeFree(inst));
        EXPECT_TRUE(f->statusText().startsWith(QStringLiteral("Version ") + hex12(stock)));

        // The edit still stands in force over the replacement lib: its question again, now answered
        // No, which keeps the stock lib put back (asked by the command and again by the panel's
        // button), and the restore puts it in force.
        fe.dialogs->respond = [](const MessageBoxRequest &) { return MsgResult::No; };
        f->mELibs->trigger();
        ASSERT_TRUE(f->Panel_mELibs->isVisible());
        QTest::mouseClick(f->Panel_mELibs->familyButton(Family::P18), Qt::LeftButton);
        fe.dialogs->respond = nullptr;
        QStringList asked;
        for (const RecordedBox &b : fe.dialogs->boxes)
            asked << b.request.text;
        const QString again = LibFiles::changedOverReplacementQuestion({kDelaysText});
        EXPECT_EQ(v(asked), v({again, again}));
        fe.dialogs->boxes.clear();
        EXPECT_EQ(TestTree::readFile(lib()), stock);
    }
}

// Replacement libs in P18 alone: the mE Libs command restores P18 at once after the question, with no
// panel; the window's command Ctrl+Shift+V opens the versions, and after the put back mE Libs is
// offered to put the stock lib in force.
TEST_F(Versions, PutBackByTheWindowsCommandAfterTheRestore)
{
    install();
    activate(Family::P18);
    editAndAnswerYes();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(f->Panel_mELibs->isHidden());
    ASSERT_EQ(TestTree::readFile(lib()), edited) << "the restore brought the saved edit";
    ASSERT_EQ(enabled(*f), "11011");
    ASSERT_TRUE(f->Panel_mELibs->LibVersions);
    EXPECT_EQ(f->Panel_mELibs->LibVersions->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+V")));

    fe.dialogs->driveNextDialog([&](QDialog &d) {
        EXPECT_EQ(enabled(*f), "00000");
        putBackStock(d);
        QTest::mouseClick(child<QPushButton>(d, "VersionsButtClose"), Qt::LeftButton);
    });
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    // Pressed where the keyboard is after the restore: the log.
    ASSERT_EQ(QApplication::focusWidget(), f->RichEdit);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(v(fe.dialogs->dialogsRun), v({QStringLiteral("VersionsDialog")}));
    EXPECT_EQ(enabled(*f), "11111") << "mE Libs puts the version in force";
    EXPECT_TRUE(treeFree(inst));

    fe.dialogs->answerNext(MsgResult::No);  // the changed mE libs
    fe.dialogs->answerNext(MsgResult::Yes); // overwrite them
    f->mELibs->trigger();
    QStringList asked;
    for (const RecordedBox &b : fe.dialogs->boxes)
        asked << b.request.text;
    EXPECT_EQ(v(asked), v({kChanged, kSure}));
    fe.dialogs->boxes.clear();
    EXPECT_EQ(TestTree::readFile(lib()), stock);
    EXPECT_EQ(TestTree::readFile(saved()), stock);
}

// The window's command waits while another command of the window runs, and another window's command on
// the tree refuses it as it refuses every library command: no dialog, the commands back as they were.
TEST_F(Versions, TheWindowsCommandTakesTheGuardAsEveryCommandDoes)
{
    install();
    activate(Family::P18);
    if (HasFatalFailure())
        return;
    // The pages open: the command waits.
    f->ReplLibs->trigger();
    ASSERT_TRUE(f->PageControl1()->isVisible());
    f->Panel_mELibs->LibVersions->trigger();
    EXPECT_TRUE(fe.dialogs->dialogsRun.isEmpty());
    EXPECT_TRUE(f->PageControl1()->isVisible());
    QTest::mouseClick(f->PageControl1()->page(Family::P18)->cancelButton, Qt::LeftButton);

    // Another window holds the tree.
    const std::string before = enabled(*f);
    std::unique_ptr<TreeLock::Guard> other;
    ASSERT_EQ(TreeLock::Guard::take(inst, other), TreeLock::Guard::Outcome::Held);
    fe.dialogs->answerNext(MsgResult::Ok);
    f->Panel_mELibs->LibVersions->trigger();
    EXPECT_TRUE(fe.dialogs->dialogsRun.isEmpty());
    ASSERT_EQ(fe.dialogs->boxes.size(), 1);
    EXPECT_EQ(fe.dialogs->boxes.at(0).request.text,
              QStringLiteral("Another Tarvix window is working on the libraries of this compiler.\r"
                             "Finish or cancel its command first, then try again."));
    EXPECT_EQ(enabled(*f), before);
    other.reset();

    // Free again: the dialog opens, with nothing to put back yet.
    fe.dialogs->driveNextDialog([&](QDialog &d) {
        auto *libs = child<QTreeWidget>(d, "VersionsLibList");
        auto *note = child<QLabel>(d, "VersionsNote");
        auto *putBack = child<QPushButton>(d, "VersionsButtPutBack");
        if (libs && note && putBack) {
            EXPECT_EQ(libs->topLevelItemCount(), 0);
            EXPECT_FALSE(putBack->isEnabled());
            EXPECT_EQ(note->text(), QStringLiteral("The package keeps no other version of a P18 library."));
        }
        d.reject();
    });
    f->Panel_mELibs->LibVersions->trigger();
    EXPECT_EQ(fe.dialogs->dialogsRun.size(), 1);
    EXPECT_EQ(enabled(*f), before);
}

// Every control of the dialog has its name, an accessible name and its place in the Tab order; the
// family selector lists the families and shows each one's libraries.
TEST_F(Versions, TheDialogsControls)
{
    install();
    activate(Family::P18);
    activate(Family::P16enh);
    editAndAnswerYes();
    if (HasFatalFailure())
        return;
    fe.dialogs->driveNextDialog([&](QDialog &d) {
        // Tab walks the controls in this order (Put back, disabled while the saved one is chosen, is
        // passed over until another version is chosen), and comes round to the first again.
        child<QTreeWidget>(d, "VersionsList")->setCurrentItem(child<QTreeWidget>(d, "VersionsList")->topLevelItem(1));
        const char *chain[] = {"VersionsFamilyCB",    "VersionsLibList",   "VersionsList",
                               "VersionsButtPutBack", "VersionsButtClose", "VersionsFamilyCB"};
        ASSERT_TRUE(takeKeyboard(d));
        child<QWidget>(d, chain[0])->setFocus();
        for (const char *name : chain) {
            SCOPED_TRACE(name);
            auto *w = child<QWidget>(d, name);
            if (!w)
                return;
            EXPECT_FALSE(w->accessibleName().isEmpty());
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(d.rect().contains(QRect(w->mapTo(&d, QPoint(0, 0)), w->size())));
            EXPECT_EQ(QApplication::focusWidget(), w);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        EXPECT_FALSE(child<QLabel>(d, "VersionsNote")->accessibleName().isEmpty());
        // The buttons' captions fit them.
        for (const char *name : {"VersionsButtPutBack", "VersionsButtClose"}) {
            auto *b = child<QPushButton>(d, name);
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 8, b->width()) << name;
        }
        auto *family = child<QComboBox>(d, "VersionsFamilyCB");
        ASSERT_EQ(family->count(), 2);
        EXPECT_EQ(family->itemText(0), QStringLiteral("P18"));
        EXPECT_EQ(family->itemText(1), QStringLiteral("P16enh"));
        // P16enh holds nothing to put back (its compiled delays file, kept once, offers no choice); back
        // on P18 its library is there again.
        family->setCurrentIndex(1);
        EXPECT_EQ(child<QTreeWidget>(d, "VersionsLibList")->topLevelItemCount(), 0);
        EXPECT_EQ(child<QTreeWidget>(d, "VersionsList")->topLevelItemCount(), 0);
        EXPECT_EQ(child<QLabel>(d, "VersionsNote")->text(),
                  QStringLiteral("The package keeps no other version of a P16enh library."));
        family->setCurrentIndex(0);
        EXPECT_EQ(v(rows(child<QTreeWidget>(d, "VersionsLibList"))), v({kDelays + QStringLiteral(" | 2")}));
        EXPECT_EQ(child<QTreeWidget>(d, "VersionsList")->topLevelItemCount(), 2);
        d.reject();
    });
    QTest::mouseClick(f->Panel_mELibs->mElibsButtVersions(), Qt::LeftButton);
    EXPECT_EQ(fe.dialogs->dialogsRun.size(), 1);
    // Nothing was put back: the edit stays the saved mE lib.
    EXPECT_EQ(TestTree::readFile(saved()), edited);
}
