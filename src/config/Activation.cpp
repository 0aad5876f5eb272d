// Accept on a configuration page: the chosen replacement libraries are copied into the family library
// folder under their stock names, the stock libraries of the groups not chosen are restored, and the
// compiled counterparts of library sources are removed so that the compiler rebuilds them.
#include "config/ConfigPages.h"
#include "core/Shell.h"
#include "libfiles/LibFiles.h"
#include "libfiles/MeLibsPanel.h"
#include "config/Catalogue.h"
#include "config/ConfigPage.h"
#include "core/CfgFile.h"
#include "platform/FileOps.h"

#include <QPushButton>
#include <QTabWidget>

namespace {

const QString kReplacementLabel = QStringLiteral("replacement lib ");
const QString kStockLabel = QStringLiteral("mE lib ");

void acceptPage(ConfigPages &form, Family family, QObject *Sender)
{
    const Shell::FamilyInfo fam = form.shell().familyInfo(family);
    const bool choice = Catalogue::hasChoice(form.page(family)->choice());
    (family == Family::P18 ? form.shell().carriedOverP18 : form.shell().carriedOverP16e).clear();

    // The pages were filled from the state of the package when they opened; another window may have
    // switched it since.
    *fam.stockActive = form.replacementsInForce(family).isEmpty();

    if (!choice && !*fam.stockActive) {
        const MsgResult answer = form.shell().messageBox(QStringLiteral("No replacement lib for ") + fam.name +
                                                     QStringLiteral(" was chosen. Do you wish to activate mE libs?"),
                                                 MsgKind::Confirmation, MsgButtons::OkCancel, 116);
        if (answer != MsgResult::Ok) {
            // The pages stay shown and the commands disabled: the user may choose again.
            form.shell().typeLine(QStringLiteral("Operation canceled."));
            form.shell().setStatus(QString());
            return;
        }
        form.hide();
        form.stockPanel->mELibsExecute(Sender);
        return;
    }

    // A stock lib that changed since it was saved is offered for saving before the activation
    // overwrites it.
    if (choice) {
        const StockLibs::ReplacementIndex replacements = form.files().replacementIndex();
        QList<LibFiles::StockLibRef> changed;
        for (const LibFiles::StockLibRef &lib : form.files().changedStockLibs(replacements))
            if (lib.family == family)
                changed.append(lib);
        if (!changed.isEmpty()) {
            const MsgResult reply = form.shell().messageBox(LibFiles::kChangedQuestion, MsgKind::Confirmation,
                                                    MsgButtons::YesNoCancel, 80);
            bool saved = false;
            if (reply == MsgResult::Yes) {
                form.shell().typeLine(QStringLiteral("Saving mE libs..."));
                saved = form.files().saveStockLibs(changed, replacements);
                form.shell().typeLine(saved ? QStringLiteral("All files copied successfully.")
                                    : QStringLiteral("Failed to copy all mE libs!"));
            }
            if (!saved) {
                form.hide();
                if (reply == MsgResult::Yes) {
                    form.shell().setStatus(form.shell().withWriteAdvice(QStringLiteral("Fatal error!")));
                } else {
                    form.shell().typeLine(QStringLiteral("Operation canceled"));
                    form.shell().setStatus(LibFiles::kChangedCanceledStatus);
                }
                form.shell().enableCommandsAfterPage();
                return;
            }
        }
    }

    form.hide();
    if (!choice) {
        form.shell().typeLine(QStringLiteral("No replacement lib for ") + fam.name + QStringLiteral(" is active."));
        form.shell().setStatus(QStringLiteral("No replacement lib was chosen. mE libs remain active for ") + fam.name +
                       QStringLiteral("."));
    } else if (form.MorvaneCopy(Sender)) {
        form.shell().typeLine(QStringLiteral("Chosen files copied successfully."));
        form.shell().setStatus(QStringLiteral("Chosen replacement libs for ") + fam.name +
                       QStringLiteral(" have been activated.\rIf compiler is running then click Refresh in "
                                      "Library Manager."));
    } else {
        form.shell().typeLine(QStringLiteral("Failure!"));
        form.shell().setStatus(form.shell().withWriteAdvice(QStringLiteral("Fatal error - could not copy all chosen libs for ") +
                                            fam.name + QStringLiteral("!")));
    }
    form.shell().enableCommandsAfterPage();
}

} // namespace

void ConfigPages::ConfigButtAcceptClick(QObject *Sender) { acceptPage(*this, Family::P18, Sender); }
void ConfigPages::ConfigButtAcceptEnhClick(QObject *Sender) { acceptPage(*this, Family::P16enh, Sender); }

bool ConfigPages::MorvaneCopy(QObject *Sender)
{
    const std::optional<Family> family = familyOfSelector(Sender);
    if (!family)
        return true;
    const Shell::FamilyInfo fam = shell_.familyInfo(*family);
    const QString lext = Catalogue::sourceExt(shell_.Compiler);
    const QString libDir = Layout::familyLibDir(shell_.InstDir, *family);
    const QString replDir = Layout::familyReplDir(shell_.InstDir, *family);
    const QString backupDir = Layout::familyBackupDir(shell_.InstDir, *family);
    const Catalogue::PageChoice choice = page(*family)->choice();

    shell_.typeLine(QStringLiteral("Copying chosen libs to \"") +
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
            placed = files_.fileCopy(replDir, libDir, name, d.target, kReplacementLabel);
        else if (d.restore)
            placed = files_.fileCopy(backupDir, libDir, d.target, d.target, kStockLabel);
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
        files_.fileCopy(replDir, Layout::packageUses(shell_.InstDir), Layout::kButtonLib, Layout::kButtonLib, QString());
        files_.fileCopy(replDir, libDir, Layout::kMarkerFile, Layout::kMarkerFile, QString());
    } else {
        files_.fileCopy(replDir, libDir, Layout::kMarkerFile, Layout::kMarkerFile, QString());
    }
    *fam.stockActive = false;
    return true;
}
