// Placeholders until the configuration subsystem lands.
#include "app/TMainForm.h"

// Answers false at once, without looking at its arguments or at any library folder.
bool TMainForm::ReplLibsActive(const QString &, QObject *) { return false; }
// This handler and the empty ones after it accept the signal and change nothing, so state and log
// stay as they were.
void TMainForm::ConfigCBsystemClick(QObject *) {}
void TMainForm::ConfigCBfpmathClick(QObject *) {}
void TMainForm::ConfigCBfpmathEnhClick(QObject *) {}
void TMainForm::ConfigCBmathClick(QObject *) {}
void TMainForm::ConfigCBmathEnhClick(QObject *) {}
void TMainForm::ConfigCBstringsClick(QObject *) {}
void TMainForm::ConfigCBstringsEnhClick(QObject *) {}
void TMainForm::ConfigButtAllClick(QObject *) {}
void TMainForm::ConfigButtAllEnhClick(QObject *) {}
void TMainForm::ConfigButtNoneClick(QObject *) {}
void TMainForm::ConfigButtNoneEnhClick(QObject *) {}
void TMainForm::ConfigButtCancelClick(QObject *) {}
void TMainForm::ConfigButtCancelEnhClick(QObject *) {}
void TMainForm::PageControl1Change(QObject *) {}
void TMainForm::ConfigButtAcceptClick(QObject *) {}
void TMainForm::ConfigButtAcceptEnhClick(QObject *) {}
// Copies nothing and answers false, so a caller that tests the result takes its false branch.
bool TMainForm::MorvaneCopy(QObject *) { return false; }
// Creates no widgets and assigns no members.
void TMainForm::buildConfigPages() {}
