// The check at the start of the Replacement Libs and mE Libs commands, as the window runs it: the
// engine checks the tree and sets the package up; the window's commands follow.
#include "gui/window/ReplLibsCommand.h"
#include "gui/widgets/Shell.h"
#include "engine/state/Engine.h"

bool ReplLibsCommand::CheckDirs(QObject *Sender)
{
    bool ok = false;
    if (Sender && Sender == shell_.command(Shell::Command::MeLibs))
        ok = engine_.checkDirs(Engine::LibCommand::MeLibs);
    else if (Sender && Sender == shell_.command(Shell::Command::ReplLibs))
        ok = engine_.checkDirs(Engine::LibCommand::ReplLibs);
    else
        engine_.startCommand();
    if (engine_.libraryRootMissing()) {
        shell_.setCommandEnabled(Shell::Command::MeLibs, false);
        shell_.setCommandEnabled(Shell::Command::ReplLibs, false);
    }
    return ok;
}
