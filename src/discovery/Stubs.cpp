// Placeholders until the folder panel and the compiler switch land.
#include "app/TMainForm.h"
#include "platform/Dialogs.h"

void TMainForm::InstPathExecute(QObject *) {}
void TMainForm::InstDirButtonOKClick(QObject *) {}
void TMainForm::InstDirButtonCancelClick(QObject *) {}
void TMainForm::CompilerCBChange(QObject *) {}
void TMainForm::buildInstDirPanel() {}
QString QtDialogs::chosenFolder(TShellTreeView *) { return QString(); }
