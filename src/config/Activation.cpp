// Accept on a configuration page: the chosen replacement libraries are copied into the family library
// folder under their stock names, the stock libraries of the groups not chosen are restored, and the
// compiled counterparts of library sources are removed so that the compiler rebuilds them.
#include "app/TMainForm.h"
#include "libfiles/MeLibsPanel.h"
#include "config/Catalogue.h"
#include "config/ConfigPage.h"
#include "package/CfgFile.h"
#include "platform/FileOps.h"

#include <QPushButton>
#include <QTabWidget>

namespace {

const QString kReplacementLabel = QStringLiteral("replacement lib ");
const QString kStockLabel = QStringLiteral("mE lib ");

void acceptPage(TMainForm &form, Family family, QObject *Sender)
{
    const Shell::FamilyInfo fam = form.familyInfo(family);
    const bool choice = Catalogue::hasChoice((family == Family::P18 ? form.PageP18 : form.PageEnh)->choice());
    (family == Family::P18 ? form.carriedOverP18 : form.carriedOverP16e).clear();

    // The pages were filled from the state of the package when they opened; another window may have
    // switched it since.
    *fam.stockActive = form.replacementsInForce(family).isEmpty();

    if (!choice && !*fam.stockActive) {
        const MsgResult answer = form.messageBox(QStringLiteral("No replacement lib for ") + fam.name +
                                                     QStringLiteral(" was chosen. Do you wish to activate mE libs?"),
                                                 MsgKind::Confirmation, MsgButtons::OkCancel, 116);
        if (answer != MsgResult::Ok) {
            // The pages stay shown and the commands disabled: the user may choose again.
            form.typeLine(QStringLiteral("Operation canceled."));
            form.setStatus(QString());
            return;
        }
        form.PageControl1->hide();
        form.Panel_mELibs->mELibsExecute(Sender);
        return;
    }

    // A stock lib that changed since it was saved is offered for saving before the activation
    // overwrites it.
    if (choice) {
        const StockLibs::ReplacementIndex replacements = form.libFiles->replacementIndex();
        QList<LibFiles::StockLibRef> changed;
        for (const LibFiles::StockLibRef &lib : form.libFiles->changedStockLibs(replacements))
            if (lib.family == family)
                changed.append(lib);
        if (!changed.isEmpty()) {
            const MsgResult reply = form.messageBox(LibFiles::kChangedQuestion, MsgKind::Confirmation,
                                                    MsgButtons::YesNoCancel, 80);
            bool saved = false;
            if (reply == MsgResult::Yes) {
                form.typeLine(QStringLiteral("Saving mE libs..."));
                saved = form.libFiles->saveStockLibs(changed, replacements);
                form.typeLine(saved ? QStringLiteral("All files copied successfully.")
                                    : QStringLiteral("Failed to copy all mE libs!"));
            }
            if (!saved) {
                form.PageControl1->hide();
                if (reply == MsgResult::Yes) {
                    form.setStatus(form.withWriteAdvice(QStringLiteral("Fatal error!")));
                } else {
                    form.typeLine(QStringLiteral("Operation canceled"));
                    form.setStatus(LibFiles::kChangedCanceledStatus);
                }
                form.enableCommandsAfterPage();
                return;
            }
        }
    }

    form.PageControl1->hide();
    if (!choice) {
        form.typeLine(QStringLiteral("No replacement lib for ") + fam.name + QStringLiteral(" is active."));
        form.setStatus(QStringLiteral("No replacement lib was chosen. mE libs remain active for ") + fam.name +
                       QStringLiteral("."));
    } else if (form.MorvaneCopy(Sender)) {
        form.typeLine(QStringLiteral("Chosen files copied successfully."));
        form.setStatus(QStringLiteral("Chosen replacement libs for ") + fam.name +
                       QStringLiteral(" have been activated.\rIf compiler is running then click Refresh in "
                                      "Library Manager."));
    } else {
        form.typeLine(QStringLiteral("Failure!"));
        form.setStatus(form.withWriteAdvice(QStringLiteral("Fatal error - could not copy all chosen libs for ") +
                                            fam.name + QStringLiteral("!")));
    }
    form.enableCommandsAfterPage();
}

} // namespace

void TMainForm::ConfigButtAcceptClick(QObject *Sender) { acceptPage(*this, Family::P18, Sender); }
void TMainForm::ConfigButtAcceptEnhClick(QObject *Sender) { acceptPage(*this, Family::P16enh, Sender); }

bool TMainForm::MorvaneCopy(QObject *Sender)
{
    const std::optional<Family> family = familyOfSelector(Sender);
    if (!family)
        return true;
    const FamilyInfo fam = familyInfo(*family);
    const QString lext = Catalogue::sourceExt(Compiler);
    const QString libDir = Layout::familyLibDir(InstDir, *family);
    const QString replDir = Layout::familyReplDir(InstDir, *family);
    const QString backupDir = Layout::familyBackupDir(InstDir, *family);
    const Catalogue::PageChoice choice = (*family == Family::P18 ? PageP18 : PageEnh)->choice();

    typeLine(QStringLiteral("Copying chosen libs to \"") +
             (*family == Family::P18 ? QStringLiteral("Uses\\P18") : QStringLiteral("Uses\\P16_Enh")) +
             QStringLiteral("\" directory..."));

    for (const QString &name : Catalogue::replacementNames(*fam.list)) {
        const Catalogue::Decision d = Catalogue::decide(name, *family, choice, lext);
        // A name from the configuration list that is no plain file name never forms a path: fileCopy
        // reports it like a missing file, and nothing is deleted under it.
        const bool plain = Cfg::isPlainFileName(name) && Cfg::isPlainFileName(d.target);
        if (d.remove && plain)
            FileOps::removeFile(Layout::join(libDir, name));

        bool placed = true;
        if (d.copy)
            placed = libFiles->fileCopy(replDir, libDir, name, d.target, kReplacementLabel);
        else if (d.restore)
            placed = libFiles->fileCopy(backupDir, libDir, d.target, d.target, kStockLabel);
        if (!placed)
            return false;

        // The compiler rebuilds a library source only when its compiled counterpart is gone.
        if (plain && d.target.contains(lext, Qt::CaseSensitive)) {
            const QString counterpart = Catalogue::compiledCounterpart(d.target);
            if (counterpart != d.target)
                FileOps::removeFile(Layout::join(libDir, counterpart));
        }
    }

    if (*family == Family::P18) {
        libFiles->fileCopy(replDir, Layout::packageUses(InstDir), Layout::kButtonLib, Layout::kButtonLib, QString());
        libFiles->fileCopy(replDir, libDir, Layout::kMarkerFile, Layout::kMarkerFile, QString());
    } else {
        libFiles->fileCopy(replDir, libDir, Layout::kMarkerFile, Layout::kMarkerFile, QString());
    }
    *fam.stockActive = false;
    return true;
}
