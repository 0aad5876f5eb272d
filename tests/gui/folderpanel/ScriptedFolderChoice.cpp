// The folder the scripted dialogs report as chosen in the folder tree: the next queued answer, else the
// tree's own selection, so that the panel tests can drive the real tree as well.
#include "gui/panels/ShellTreeView.h"
#include "support/ScriptedDialogs.h"

QString ScriptedDialogs::chosenFolder(TShellTreeView *tree)
{
    if (folderAnswers.empty())
        return tree ? tree->selectedPath() : QString();
    return nextFolderAnswer();
}
