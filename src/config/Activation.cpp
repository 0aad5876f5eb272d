// Accept on a configuration page: the chosen replacement libraries are copied into the family library
// folder under their stock names, the stock libraries of the groups not chosen are restored, and the
// compiled counterparts of library sources are removed so that the compiler rebuilds them.
#include "config/ConfigPages.h"
#include "core/Shell.h"
#include "libfiles/LibFiles.h"
#include "libfiles/MeLibsPanel.h"
#include "config/Catalogue.h"
#include "core/Layout.h"
#include "libfiles/StockLibs.h"
#include "config/ConfigPage.h"
#include "core/CfgFile.h"
#include "platform/FileOps.h"

#include <QPushButton>
#include <QSet>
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
        QList<LibFiles::StockLibRef> changed;
        for (const LibFiles::StockLibRef &lib : form.files().changedStockLibs())
            if (lib.family == family)
                changed.append(lib);
        if (!changed.isEmpty()) {
            const MsgResult reply = form.shell().messageBox(LibFiles::kChangedQuestion, MsgKind::Confirmation,
                                                    MsgButtons::YesNoCancel, 80);
            bool saved = false;
            if (reply == MsgResult::Yes) {
                form.shell().typeLine(QStringLiteral("Saving mE libs..."));
                saved = form.files().saveStockLibs(changed);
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
        form.shell().setStatus(form.shell().withWriteAdvice(form.shell().withShortfall(
            QStringLiteral("Fatal error - could not copy all chosen libs for ") + fam.name + QStringLiteral("!"))));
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

    shell_.leftAsTheyWere.clear();
    // The plan first. Before a file of the family folder is overwritten (or deleted), the compiler's
    // own version of it must have a whole saved copy; where it has none, the file there is saved first
    // if it is the compiler's own, and otherwise it is left as it is with its whole group.
    struct Step {
        QString name;
        Catalogue::Decision d;
        bool plain = false;
        QString group;
        QString touched;   // the file of the family folder the step overwrites or deletes
        LibFiles::Overwrite verdict = LibFiles::Overwrite::Go;
    };
    QList<Step> steps;
    QSet<QString> refusedGroups;
    QStringList toRecord;
    for (const QString &name : Catalogue::replacementNames(*fam.list)) {
        Step s{name, Catalogue::decide(name, *family, choice, lext)};
        // A name from the configuration list that is no plain file name never forms a path: fileCopy
        // reports it like a missing file, and nothing is deleted under it.
        s.plain = Cfg::isPlainFileName(name) && Cfg::isPlainFileName(s.d.target);
        s.group = StockLibs::libraryGroup(name, lext);
        s.touched = s.d.copy || s.d.restore ? s.d.target : name;
        if (s.plain && (s.d.copy || s.d.restore || s.d.remove)) {
            s.verdict = files_.overwriteVerdict(*family, s.touched);
            if (s.verdict == LibFiles::Overwrite::Refuse)
                refusedGroups.insert(s.group);
        }
        steps.append(s);
    }
    // What is copied in is known before it enters the family folder.
    for (const Step &s : std::as_const(steps))
        if (s.plain && s.d.copy && !refusedGroups.contains(s.group))
            toRecord << Layout::join(replDir, s.name);
    if (!files_.recordReplacements(*family, toRecord, shell_.RLver))
        return false;

    bool refused = false;
    for (const Step &s : std::as_const(steps)) {
        if (s.plain && refusedGroups.contains(s.group)) {
            if (s.verdict == LibFiles::Overwrite::Refuse) {
                shell_.typeLine(LibFiles::refusedOverwriteLine(*family, s.touched));
                shell_.leftAsTheyWere << LibFiles::familyFolderText(*family) + QLatin1Char('\\') + s.touched;
            }
            refused = true;
            continue;
        }
        if (s.verdict == LibFiles::Overwrite::SaveFirst &&
            !files_.saveFirst(*family, s.touched))
            return false;
        if (s.d.remove && s.plain)
            FileOps::removeFile(Layout::join(libDir, s.name));

        bool placed = true;
        if (s.d.copy)
            placed = files_.fileCopy(replDir, libDir, s.name, s.d.target, kReplacementLabel);
        else if (s.d.restore)
            placed = files_.fileCopy(backupDir, libDir, s.d.target, s.d.target, kStockLabel);
        if (!placed)
            return false;

        // The compiler rebuilds a library source only when its compiled counterpart is gone.
        if (s.plain && s.d.target.contains(lext, Qt::CaseSensitive)) {
            const QString counterpart = Catalogue::compiledCounterpart(s.d.target);
            if (counterpart != s.d.target)
                FileOps::removeFile(Layout::join(libDir, counterpart));
        }
    }
    // A group left as it is leaves the family between two sets: no marker, the flag as it was.
    if (refused)
        return false;

    if (*family == Family::P18) {
        files_.fileCopy(replDir, Layout::packageUses(shell_.InstDir), Layout::kButtonLib, Layout::kButtonLib, QString());
        files_.fileCopy(replDir, libDir, Layout::kMarkerFile, Layout::kMarkerFile, QString());
    } else {
        files_.fileCopy(replDir, libDir, Layout::kMarkerFile, Layout::kMarkerFile, QString());
    }
    *fam.stockActive = false;
    return true;
}
