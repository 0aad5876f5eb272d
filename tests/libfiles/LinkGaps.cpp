// The scripted dialogs' folder answer is defined with the folder panel; until that lands this weak
// stand-in lets the library tests link. A strong definition elsewhere takes precedence.
#include "support/ScriptedDialogs.h"

__attribute__((weak)) QString ScriptedDialogs::chosenFolder(TShellTreeView *)
{
    if (folderAnswers.empty())
        return QString();
    const QString answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
}
