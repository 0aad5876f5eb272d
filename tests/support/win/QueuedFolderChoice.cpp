// The folder the scripted dialogs report as chosen in the folder tree, for the test programs without the
// folder panel's own definition (tests/discovery/ScriptedFolderChoice.cpp): the next queued answer
// alone. On Linux the same answer is a weak definition of support/ScriptedDialogs.cpp.
#include "support/ScriptedDialogs.h"

QString ScriptedDialogs::chosenFolder(TShellTreeView *) { return nextFolderAnswer(); }
