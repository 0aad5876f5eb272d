// The Replacement Libs command, and the library check it shares with the mE Libs command.
#include "app/TMainForm.h"

#include <QAction>
#include <QCheckBox>
#include <QTabWidget>

void TMainForm::ReplLibsExecute(QObject *Sender)
{
    RichEditDblClick(Sender);
    if (!CheckLibs(ReplLibs))
        return;
    if (TabSheetP18)
        PageControl1->setCurrentWidget(TabSheetP18);
    PageControl1->show();
    // mikroC has no String and Conversions replacements.
    if (ConfigCBstrings)
        ConfigCBstrings->setEnabled(Compiler != 2);
    // The keyboard starts on the page's first box.
    if (ConfigCBdelays)
        ConfigCBdelays->setFocus();
}

bool TMainForm::CheckLibs(QObject *Sender)
{
    bool answer = false;
    const bool replLibsCommand = Sender && Sender == ReplLibs;
    const bool meLibsCommand = Sender && Sender == mELibs;
    const QString lext = Layout::sourceExt(Compiler);

    auto enableMeLibs = [this] { mELibs->setEnabled(true); };
    auto enableReplLibs = [this] { ReplLibs->setEnabled(true); };

    // One command at a time on a tree: another window's command may be writing it or showing its pages.
    if (lockTree() && CheckDirs(Sender)) {
        setCommandsEnabled(false, false, false, false, false);
        if (ReplLibsActive(lext, Sender)) {
            answer = true;
        } else if (mELibsChanged(lext, Sender)) {
            const MsgResult reply = messageBox(
                QStringLiteral("At least some of mE libs seem to have changed.\r"
                               "They should be saved if new compiler version have been installed.\r"
                               "Do you agree? (If not, current mE libs will be overwritten.)"),
                MsgKind::Confirmation, MsgButtons::YesNoCancel, 80);
            if (reply == MsgResult::Yes) {
                typeLine(QStringLiteral("Saving mE libs..."));
                if (mELibscopy(false, Sender)) {
                    typeLine(QStringLiteral("All files copied successfully."));
                    if (replLibsCommand) {
                        answer = true;
                    } else if (meLibsCommand) {
                        typeLine(QStringLiteral("Current mE libs are active."));
                        setStatus(QStringLiteral("If compiler is running then click Refresh in Library Manager."));
                        enableReplLibs();
                    }
                } else {
                    typeLine(QStringLiteral("Failed to copy all mE libs!"));
                    if (replLibsCommand)
                        ConfigButtCancelClick(Sender);
                    setStatus(withWriteAdvice(QStringLiteral("Fatal error!")));
                    enableMeLibs();
                }
            } else {
                if (replLibsCommand)
                    ConfigButtCancelClick(Sender);
                if (meLibsCommand && reply == MsgResult::No) {
                    if (messageBox(QStringLiteral("Are you sure you want to overwrite current mE libs?"),
                                   MsgKind::Confirmation, MsgButtons::YesNo, 130) == MsgResult::Yes)
                        answer = true;
                    else
                        enableMeLibs();
                } else {
                    typeLine(QStringLiteral("Operation canceled"));
                    setStatus(QStringLiteral("If you modified pertinent mE libs (for example Delays) or installed new "
                                             "compiler version then let the program save new libs. To do that or to "
                                             "overwrite changed libs click on \"mE Libs\" button"));
                    enableMeLibs();
                }
            }
        } else if (replLibsCommand) {
            answer = true;
        } else if (meLibsCommand) {
            if (messageBox(QStringLiteral("mE libs are active. Do you want to overwrite them?"), MsgKind::Confirmation,
                           MsgButtons::YesNo, 130) == MsgResult::Yes) {
                answer = true;
            } else {
                typeLine(QStringLiteral("Operation canceled"));
                enableReplLibs();
            }
        }
    }

    if (!answer) {
        unlockTree();
        InstPath->setEnabled(true);
        Help->setEnabled(true);
        CompilerCB->setEnabled(true);
        focusLog();
    }
    return answer;
}
