// The Replacement Libs command, and the library check it shares with the mE Libs command.
#include "package/ReplLibsCommand.h"
#include "config/ConfigPages.h"
#include "core/Shell.h"
#include "engine/Engine.h"

#include <QAction>
#include <QCheckBox>
#include <QTabWidget>

ReplLibsCommand::ReplLibsCommand(Shell &shell, ConfigPages &pages)
    : shell_(shell), engine_(shell.engine()), pages_(pages)
{}

void ReplLibsCommand::ReplLibsExecute(QObject *Sender)
{
    shell_.closeHelp(Sender);
    if (!CheckLibs(shell_.command(Shell::Command::ReplLibs)))
        return;
    if (pages_.TabSheetP18)
        pages_.setCurrentWidget(pages_.TabSheetP18);
    pages_.show();
    // mikroC has no String and Conversions replacements.
    if (pages_.ConfigCBstrings)
        pages_.ConfigCBstrings->setEnabled(engine_.Compiler != 2);
    // The keyboard starts on the page's first box.
    if (pages_.ConfigCBdelays)
        pages_.ConfigCBdelays->setFocus();
}

// The Cancel of the pages, run when the command stops before they open: the set in force before an
// upgrade stays offered, since the user has not seen it yet.
void ReplLibsCommand::closePagesKeepingCarriedSet(QObject *Sender)
{
    const QStringList p18 = engine_.carriedOverP18, p16 = engine_.carriedOverP16e;
    pages_.ConfigButtCancelClick(Sender);
    engine_.carriedOverP18 = p18;
    engine_.carriedOverP16e = p16;
}

bool ReplLibsCommand::CheckLibs(QObject *Sender)
{
    bool answer = false;
    const bool replLibsCommand = Sender && Sender == shell_.command(Shell::Command::ReplLibs);
    const bool meLibsCommand = Sender && Sender == shell_.command(Shell::Command::MeLibs);
    const QString lext = Catalogue::sourceExt(engine_.Compiler);

    auto enableMeLibs = [this] { shell_.setCommandEnabled(Shell::Command::MeLibs, true); };
    auto enableReplLibs = [this] { shell_.setCommandEnabled(Shell::Command::ReplLibs, true); };

    // One command at a time on a tree: another window's command may be writing it or showing its pages.
    // Once this window holds the tree, it reads the installation state again: another window may have
    // set the package up, upgraded or switched it since.
    const bool locked = engine_.lockTree();
    if (locked)
        engine_.refreshInstallState();
    if (locked && CheckDirs(Sender)) {
        shell_.setCommandsEnabled(false, false, false, false, false);
        const bool replacementsActive = pages_.ReplLibsActive(lext, Sender);
        // After an upgrade the pages show the set that was in force before it, until the family's page
        // is accepted, the pages are cancelled or the family's stock libs are restored.
        if (replLibsCommand)
            pages_.showCarriedOverSet();
        // Changed stock libs are looked for whatever is in force: a restore or an activation would
        // overwrite them.
        const Engine::Changed changed = engine_.offerChangedStockLibs(Family::Both);
        if (changed == Engine::Changed::Saved) {
            if (replLibsCommand || (meLibsCommand && replacementsActive)) {
                answer = true;
            } else if (meLibsCommand) {
                engine_.typeLine(QStringLiteral("Current mE libs are active."));
                engine_.setStatus(QStringLiteral("If compiler is running then click Refresh in Library Manager."));
                enableReplLibs();
            }
        } else if (changed == Engine::Changed::SaveFailed) {
            if (replLibsCommand)
                closePagesKeepingCarriedSet(Sender);
            engine_.setStatus(engine_.withWriteAdvice(QStringLiteral("Fatal error!")));
            enableMeLibs();
        } else if (changed != Engine::Changed::None) {
            if (replLibsCommand)
                closePagesKeepingCarriedSet(Sender);
            if (meLibsCommand && changed == Engine::Changed::No) {
                if (engine_.messageBox(QStringLiteral("Are you sure you want to overwrite current mE libs?"),
                                       MsgKind::Confirmation, MsgButtons::YesNo, 130) == MsgResult::Yes)
                    answer = true;
                else
                    enableMeLibs();
            } else {
                engine_.typeLine(QStringLiteral("Operation canceled"));
                engine_.setStatus(LibFiles::kChangedCanceledStatus);
                enableMeLibs();
            }
        } else if (replacementsActive || replLibsCommand) {
            answer = true;
        } else if (meLibsCommand) {
            if (engine_.messageBox(QStringLiteral("mE libs are active. Do you want to overwrite them?"),
                                   MsgKind::Confirmation, MsgButtons::YesNo, 130) == MsgResult::Yes) {
                answer = true;
            } else {
                engine_.typeLine(QStringLiteral("Operation canceled"));
                enableReplLibs();
            }
        }
    }

    if (!answer) {
        engine_.unlockTree();
        shell_.setCommandEnabled(Shell::Command::InstPath, true);
        shell_.setCommandEnabled(Shell::Command::Help, true);
        shell_.setCommandEnabled(Shell::Command::CompilerCB, true);
        shell_.focusLog();
    }
    return answer;
}
