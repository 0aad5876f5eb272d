// The Replacement Libs command, and the library check it shares with the mE Libs command.
#include "package/ReplLibsCommand.h"
#include "config/ConfigPages.h"
#include "core/Layout.h"
#include "core/Shell.h"
#include "libfiles/LibFiles.h"
#include "libfiles/MeLibsPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QTabWidget>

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
        pages_.ConfigCBstrings->setEnabled(shell_.Compiler != 2);
    // The keyboard starts on the page's first box.
    if (pages_.ConfigCBdelays)
        pages_.ConfigCBdelays->setFocus();
}

// The Cancel of the pages, run when the command stops before they open: the set in force before an
// upgrade stays offered, since the user has not seen it yet.
void ReplLibsCommand::closePagesKeepingCarriedSet(QObject *Sender)
{
    const QStringList p18 = shell_.carriedOverP18, p16 = shell_.carriedOverP16e;
    pages_.ConfigButtCancelClick(Sender);
    shell_.carriedOverP18 = p18;
    shell_.carriedOverP16e = p16;
}

bool ReplLibsCommand::CheckLibs(QObject *Sender)
{
    bool answer = false;
    const bool replLibsCommand = Sender && Sender == shell_.command(Shell::Command::ReplLibs);
    const bool meLibsCommand = Sender && Sender == shell_.command(Shell::Command::MeLibs);
    const QString lext = Layout::sourceExt(shell_.Compiler);

    auto enableMeLibs = [this] { shell_.setCommandEnabled(Shell::Command::MeLibs, true); };
    auto enableReplLibs = [this] { shell_.setCommandEnabled(Shell::Command::ReplLibs, true); };

    // One command at a time on a tree: another window's command may be writing it or showing its pages.
    // Once this window holds the tree, it reads the installation state again: another window may have
    // set the package up, upgraded or switched it since.
    const bool locked = shell_.lockTree();
    if (locked)
        refreshInstallState();
    if (locked && CheckDirs(Sender)) {
        shell_.setCommandsEnabled(false, false, false, false, false);
        const bool replacementsActive = pages_.ReplLibsActive(lext, Sender);
        // After an upgrade the pages show the set that was in force before it, until the family's page
        // is accepted, the pages are cancelled or the family's stock libs are restored.
        if (replLibsCommand)
            pages_.showCarriedOverSet();
        // Changed stock libs are looked for whatever is in force: a restore or an activation would
        // overwrite them.
        const QList<LibFiles::StockLibRef> changed = files_.changedStockLibs();
        if (!changed.isEmpty()) {
            const MsgResult reply = shell_.messageBox(LibFiles::kChangedQuestion, MsgKind::Confirmation, MsgButtons::YesNoCancel, 80);
            if (reply == MsgResult::Yes) {
                shell_.typeLine(QStringLiteral("Saving mE libs..."));
                if (files_.saveStockLibs(changed)) {
                    shell_.typeLine(QStringLiteral("All files copied successfully."));
                    if (replLibsCommand || (meLibsCommand && replacementsActive)) {
                        answer = true;
                    } else if (meLibsCommand) {
                        shell_.typeLine(QStringLiteral("Current mE libs are active."));
                        shell_.setStatus(QStringLiteral("If compiler is running then click Refresh in Library Manager."));
                        enableReplLibs();
                    }
                } else {
                    shell_.typeLine(QStringLiteral("Failed to copy all mE libs!"));
                    if (replLibsCommand)
                        closePagesKeepingCarriedSet(Sender);
                    shell_.setStatus(shell_.withWriteAdvice(QStringLiteral("Fatal error!")));
                    enableMeLibs();
                }
            } else {
                if (replLibsCommand)
                    closePagesKeepingCarriedSet(Sender);
                if (meLibsCommand && reply == MsgResult::No) {
                    if (shell_.messageBox(QStringLiteral("Are you sure you want to overwrite current mE libs?"),
                                   MsgKind::Confirmation, MsgButtons::YesNo, 130) == MsgResult::Yes)
                        answer = true;
                    else
                        enableMeLibs();
                } else {
                    shell_.typeLine(QStringLiteral("Operation canceled"));
                    shell_.setStatus(LibFiles::kChangedCanceledStatus);
                    enableMeLibs();
                }
            }
        } else if (replacementsActive || replLibsCommand) {
            answer = true;
        } else if (meLibsCommand) {
            if (shell_.messageBox(QStringLiteral("mE libs are active. Do you want to overwrite them?"), MsgKind::Confirmation,
                           MsgButtons::YesNo, 130) == MsgResult::Yes) {
                answer = true;
            } else {
                shell_.typeLine(QStringLiteral("Operation canceled"));
                enableReplLibs();
            }
        }
    }

    if (!answer) {
        shell_.unlockTree();
        shell_.setCommandEnabled(Shell::Command::InstPath, true);
        shell_.setCommandEnabled(Shell::Command::Help, true);
        shell_.setCommandEnabled(Shell::Command::CompilerCB, true);
        shell_.focusLog();
    }
    return answer;
}
