// The Installation Path command with its folder panel, and the compiler selector: the two ways the user
// changes the compiler tree the program works on.
#include "app/TMainForm.h"
#include "discovery/ShellTreeView.h"
#include "package/Layout.h"
#include "platform/FileOps.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QShortcut>

// Creates the folder tree and the buttons inside the panel and wires them. The tree starts hidden
// and disabled; InstPathExecute turns it on and InstDirButtonCancelClick turns it off again.
void TMainForm::buildInstDirPanel()
{
    StShellTreeView1 = new TShellTreeView(InstDirPanel);
    StShellTreeView1->setObjectName(QStringLiteral("StShellTreeView1"));
    StShellTreeView1->setAccessibleName(QStringLiteral("Folders"));
    StShellTreeView1->setGeometry(8, 9, 361, 222);
    // Without a registry there are no drive folders to offer, and the tree keeps its own top
    // items.
    if (Env.registry)
        StShellTreeView1->setExtraTops(Env.registry->driveFolders());
    StShellTreeView1->hide();
    StShellTreeView1->setEnabled(false);

    InstDirButtonOK = new QPushButton(QStringLiteral("OK"), InstDirPanel);
    InstDirButtonOK->setObjectName(QStringLiteral("InstDirButtonOK"));
    InstDirButtonOK->setGeometry(383, 39, 75, 25);

    InstDirButtonCancel = new QPushButton(QStringLiteral("Cancel"), InstDirPanel);
    InstDirButtonCancel->setObjectName(QStringLiteral("InstDirButtonCancel"));
    InstDirButtonCancel->setGeometry(383, 85, 75, 25);
    // Cancel is the panel's default button: Enter closes the panel without taking a folder, unless a
    // button of the panel has the focus, which Enter then presses.
    InstDirButtonCancel->setDefault(true);
    // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so each needs its
    // own shortcut.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto *enter = new QShortcut(QKeySequence(key), InstDirPanel);
        // The shortcut acts only while the focus is in the panel or one of its children, so Enter
        // elsewhere in the window is left alone.
        enter->setContext(Qt::WidgetWithChildrenShortcut);
        connect(enter, &QShortcut::activated, this, [this] {
            auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
            // The parent check keeps the shortcut to this panel's buttons; with the focus in the
            // tree, Enter therefore means Cancel.
            if (focused && focused->parentWidget() == InstDirPanel && focused->isEnabled())
                focused->click();
            else
                InstDirButtonCancel->click();
        });
    }

    // Escape closes the panel as Cancel does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), InstDirPanel);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, InstDirButtonCancel, &QPushButton::click);

    connect(InstDirButtonOK, &QPushButton::clicked, this, [this] { InstDirButtonOKClick(InstDirButtonOK); });
    connect(InstDirButtonCancel, &QPushButton::clicked, this,
            [this] { InstDirButtonCancelClick(InstDirButtonCancel); });
}

// Opens the panel and returns at once; the choice arrives later through the button handlers. The
// commands stay disabled meanwhile, until InstDirButtonCancelClick enables them again.
void TMainForm::InstPathExecute(QObject *Sender)
{
    if (helpShown())
        RichEditDblClick(Sender);
    setCommandsEnabled(false, false, false, false, false);
    // Remembers where the tree starts, the program folder when no installation is known.
    // InstDirButtonOKClick compares the choice with it.
    TempPath = InstDir.isEmpty() ? SciezkaExe : InstDir;
    InstDirPanel->show();
    InstDirPanel->raise();
    InstDirPanel->repaint();
    StShellTreeView1->setEnabled(true);
    StShellTreeView1->show();
    StShellTreeView1->selectPath(TempPath);
    StShellTreeView1->setFocus();
}

// Takes the selected folder as the new installation if it holds the P18 folder and a known
// compiler marker. Compiler and InstDir change only once both checks have passed, so a refused
// folder leaves the previous path in force.
void TMainForm::InstDirButtonOKClick(QObject *Sender)
{
    const QString chosen = Env.dialogs->chosenFolder(StShellTreeView1);
    // OK on an empty selection or on the starting folder changes nothing and just closes the
    // panel.
    if (!chosen.isEmpty() && chosen != TempPath) {
        TempPath = chosen;
        const QString p18 = Layout::p18Dir(chosen);
        bool accepted = false;
        if (!FileOps::dirExists(p18)) {
            typeLine(p18 + QStringLiteral(" path has not been found!"));
            setStatus(QStringLiteral("This does not seem to be mE compiler for PIC installation path.\r"
                                     "It is not possible to proceed with chosen path!"));
        } else {
            // The library folder tells the compiler: the first marker file found decides.
            int found = -1;
            // Markers are tried in the order 0, 1, 2 and the loop stops at the first hit: with
            // markers 1 and 2 both present, found becomes 1 and 2 is never tested.
            for (uint8_t c = 0; c <= 2 && found < 0; ++c) {
                if (FileOps::fileExists(Layout::join(p18, Layout::compilerMarker(c))))
                    found = c;
            }
            if (found < 0) {
                // No marker matched, so found is still -1.
                setStatus(QStringLiteral("Cannot identify the compiler!\rIt is not possible to proceed with chosen path!"));
            } else if (found == 2) {
                // Compiler 2 is recognised but has no replacement libs, so accepted stays false
                // and the folder is not taken.
                typeLine(QStringLiteral("---mC PRO for PIC installation path: ") + chosen);
                typeLine(QStringLiteral("   Unfortunately, replacement libs for mC PRO for PIC do not exist yet :("));
            } else {
                accepted = true;
                // Set before the lines below, because selectCompilerItem and CompilerName work
                // from it, and InstDir must name the new tree before CheckInstall runs.
                Compiler = uint8_t(found);
                InstDir = chosen;
                selectCompilerItem(Compiler);
                typeLine(QStringLiteral("---") + CompilerName() + QStringLiteral(" PRO for PIC installation path: ") +
                         InstDir);
                setStatus(CompilerName() + QStringLiteral(" PRO for PIC installation path: ") + InstDir);
                // The next command loads the configuration files of the new tree.
                if (CheckInstall(Sender))
                    LibList->clear();
            }
        }
        // Added to the refusal's text rather than replacing it, so the user still reads the
        // reason.
        if (!accepted && PackageInstalled)
            setStatus(statusText() + QStringLiteral(" Previous path remains in effect."));
    }
    // Accepted or refused, the choice ends by closing the panel here, which also gives the
    // commands back.
    InstDirButtonCancelClick(Sender);
}

// The common way out for OK, Cancel and Escape. It does not touch InstDir or Compiler, so reached
// without OK it leaves the installation as it was.
void TMainForm::InstDirButtonCancelClick(QObject *)
{
    StShellTreeView1->hide();
    StShellTreeView1->setEnabled(false);
    InstDirPanel->hide();
    InstPath->setEnabled(true);
    Help->setEnabled(true);
    CompilerCB->setEnabled(true);
    // After an accepted folder CheckInstall has already run, so the flag is read here only after
    // that check.
    if (PackageInstalled)
        mELibs->setEnabled(true);
    ReplLibs->setEnabled(true);
    focusLog();
}

void TMainForm::CompilerCBChange(QObject *Sender)
{
    const int chosen = CompilerCB->currentIndex();
    // An index of -1 means no item is selected; choosing the current compiler again must not start
    // another discovery.
    if (chosen < 0 || chosen == Compiler)
        return;
    if (chosen == 2) {
        messageBox(QStringLiteral("Replacement libs for mC PRO for PIC do not exist yet.\rSorry."), MsgKind::Information,
                   MsgButtons::Ok, 120);
        // Compiler has not been changed yet, so this puts the selector back on the item that was
        // in force.
        selectCompilerItem(Compiler);
        focusLog();
        return;
    }
    if (helpShown())
        RichEditDblClick(Sender);
    // Must precede the discovery, which looks for the compiler named here. CheckInstall runs only
    // when a path was found, and the list is emptied only when both succeed.
    Compiler = uint8_t(chosen);
    // The discovery drops the previous compiler's path whatever it finds.
    if (FindInstDir(Sender) && CheckInstall(Sender))
        LibList->clear();
}

// Without a tree the answer is an empty string, which InstDirButtonOKClick treats as no choice.
QString QtDialogs::chosenFolder(TShellTreeView *tree)
{
    return tree ? tree->selectedPath() : QString();
}
