// Placeholders until the discovery subsystem lands.
#include "app/TMainForm.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"

bool TMainForm::readIni() { SciezkaExe = Env.programFolder; CfgDir = SciezkaExe; return false; }
void TMainForm::saveIni() {}
bool TMainForm::jest(const QString &, QString &) const { return false; }
bool TMainForm::liczba(const QString &, int32_t &) const { return false; }
bool TMainForm::FindInstDir(QObject *) { InstDir.clear(); return false; }
void TMainForm::UpdateVer() {}
void TMainForm::InstPathExecute(QObject *) {}
void TMainForm::InstDirButtonOKClick(QObject *) {}
void TMainForm::InstDirButtonCancelClick(QObject *) {}
void TMainForm::CompilerCBChange(QObject *) {}
void TMainForm::buildInstDirPanel() {}
std::shared_ptr<Registry> makeSystemRegistry() { return nullptr; }
QString QtDialogs::chosenFolder(TShellTreeView *) { return QString(); }
std::optional<QString> RegistryKey::value(const QString &) const { return std::nullopt; }
