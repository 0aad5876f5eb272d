// Placeholders until the package subsystem lands.
#include "app/TMainForm.h"

// Each bool member ignores its arguments and answers false, so a caller testing the result takes
// the step as not done.
bool TMainForm::readCfg(bool, QObject *) { return false; }
bool TMainForm::CheckInstall(QObject *) { return false; }
void TMainForm::ReplLibsExecute(QObject *) {}
bool TMainForm::CheckLibs(QObject *) { return false; }
bool TMainForm::CheckDirs(QObject *) { return false; }
bool TMainForm::createShortcut() { return false; }
