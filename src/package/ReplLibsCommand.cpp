// The Replacement Libs command, and the library check it shares with the mE Libs command.
#include "app/TMainForm.h"
#include "config/ConfigPages.h"

#include <QAction>
#include <QCheckBox>
#include <QTabWidget>

void TMainForm::ReplLibsExecute(QObject *Sender)
{
    RichEditDblClick(Sender);
    if (!CheckLibs(ReplLibs))
        return;
    if (PageControl1->TabSheetP18)
        PageControl1->setCurrentWidget(PageControl1->TabSheetP18);
    PageControl1->show();
    // mikroC has no String and Conversions replacements.
    if (PageControl1->ConfigCBstrings)
        PageControl1->ConfigCBstrings->setEnabled(Compiler != 2);
    // The keyboard starts on the page's first box.
    if (PageControl1->ConfigCBdelays)
        PageControl1->ConfigCBdelays->setFocus();
}

// The Cancel of the pages, run when the command stops before they open: the set in force before an
// upgrade stays offered, since the user has not seen it yet.
void TMainForm::closePagesKeepingCarriedSet(QObject *Sender)
{
    const QStringList p18 = carriedOverP18, p16 = carriedOverP16e;
    PageControl1->ConfigButtCancelClick(Sender);
    carriedOverP18 = p18;
    carriedOverP16e = p16;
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
    // Once this window holds the tree, it reads the installation state again: another window may have
    // set the package up, upgraded or switched it since.
    const bool locked = lockTree();
    if (locked)
        refreshInstallState();
    if (locked && CheckDirs(Sender)) {
        setCommandsEnabled(false, false, false, false, false);
        const bool replacementsActive = PageControl1->ReplLibsActive(lext, Sender);
        // After an upgrade the pages show the set that was in force before it, until the family's page
        // is accepted, the pages are cancelled or the family's stock libs are restored.
        if (replLibsCommand)
            PageControl1->showCarriedOverSet();
        // Changed stock libs are looked for whatever is in force: a restore or an activation would
        // overwrite them.
        const StockLibs::ReplacementIndex replacements = libFiles->replacementIndex();
        const QList<LibFiles::StockLibRef> changed = libFiles->changedStockLibs(replacements);
        if (!changed.isEmpty()) {
            const MsgResult reply = messageBox(LibFiles::kChangedQuestion, MsgKind::Confirmation, MsgButtons::YesNoCancel, 80);
            if (reply == MsgResult::Yes) {
                typeLine(QStringLiteral("Saving mE libs..."));
                if (libFiles->saveStockLibs(changed, replacements)) {
                    typeLine(QStringLiteral("All files copied successfully."));
                    if (replLibsCommand || (meLibsCommand && replacementsActive)) {
                        answer = true;
                    } else if (meLibsCommand) {
                        typeLine(QStringLiteral("Current mE libs are active."));
                        setStatus(QStringLiteral("If compiler is running then click Refresh in Library Manager."));
                        enableReplLibs();
                    }
                } else {
                    typeLine(QStringLiteral("Failed to copy all mE libs!"));
                    if (replLibsCommand)
                        closePagesKeepingCarriedSet(Sender);
                    setStatus(withWriteAdvice(QStringLiteral("Fatal error!")));
                    enableMeLibs();
                }
            } else {
                if (replLibsCommand)
                    closePagesKeepingCarriedSet(Sender);
                if (meLibsCommand && reply == MsgResult::No) {
                    if (messageBox(QStringLiteral("Are you sure you want to overwrite current mE libs?"),
                                   MsgKind::Confirmation, MsgButtons::YesNo, 130) == MsgResult::Yes)
                        answer = true;
                    else
                        enableMeLibs();
                } else {
                    typeLine(QStringLiteral("Operation canceled"));
                    setStatus(LibFiles::kChangedCanceledStatus);
                    enableMeLibs();
                }
            }
        } else if (replacementsActive || replLibsCommand) {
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
