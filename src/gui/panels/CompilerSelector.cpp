// The compiler selector and the registry lookup of the folder panel: the engine finds the compiler,
// the window's commands follow what it found.
#include "gui/panels/InstDirPanel.h"
#include "gui/widgets/WindowText.h"
#include "gui/widgets/Shell.h"
#include "engine/state/Engine.h"

#include <QAction>
#include <QComboBox>

bool InstDirPanel::FindInstDir(QObject *)
{
    const bool found = engine_.findInstDir();
    shell_.setCommandEnabled(Shell::Command::MeLibs, found);
    shell_.setCommandEnabled(Shell::Command::ReplLibs, found);
    static_cast<QAction *>(shell_.command(Shell::Command::InstPath))
        ->setToolTip(found ? WindowText::tr("Find another installation path")
                           : WindowText::tr("Find installation path"));
    return found;
}

void InstDirPanel::UpdateVer() { engine_.UpdateVer(); }

void InstDirPanel::CompilerCBChange(QObject *Sender)
{
    const int chosen = qobject_cast<QComboBox *>(shell_.command(Shell::Command::CompilerCB))->currentIndex();
    if (chosen < 0 || chosen == engine_.state().Compiler)
        return;
    if (chosen == 2) {
        engine_.messageBox(QStringLiteral("Replacement libs for mC PRO for PIC do not exist yet.\rSorry."),
                           MsgKind::Information, MsgButtons::Ok, 120);
        shell_.selectCompilerItem(engine_.state().Compiler);
        shell_.focusLog();
        return;
    }
    if (shell_.helpShown())
        shell_.closeHelp(Sender);
    engine_.useCompiler(uint8_t(chosen));
    // The discovery drops the previous compiler's path whatever it finds.
    const bool found = FindInstDir(Sender);
    const bool fits = found && engine_.CheckInstall();
    if (fits)
        engine_.clearLists();
    // The commands follow the rules of the start-up: mE Libs only where the package is installed and no
    // upgrade waits. A tree without the package has no stock libs to bring back.
    if (found)
        shell_.setCommandEnabled(Shell::Command::MeLibs,
                                 fits && engine_.state().PackageInstalled && !engine_.state().UpgradeAvailable);
}
