// Placeholders until the library file operations land.
#include "app/TMainForm.h"

// MorvaneInstall always returns false, and the other members have empty bodies, so calling them
// changes nothing in the window.
bool TMainForm::MorvaneInstall(QObject *) { return false; }
void TMainForm::mELibsExecute(QObject *) {}
void TMainForm::mElibsButtP18Click(QObject *) {}
void TMainForm::mElibsButtP16eClick(QObject *) {}
void TMainForm::mElibsButtAllClick(QObject *) {}
void TMainForm::mELibsLabClick(QObject *) {}
void TMainForm::buildStockLibsPanel() {}
