// The folder the scripted dialogs report as chosen in the folder tree: the next queued answer, else
// nothing until the folder tree exists.
#include "support/ScriptedDialogs.h"

QString ScriptedDialogs::chosenFolder(TShellTreeView *)
{
    if (folderAnswers.empty())
        return QString();
    const QString answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
}
