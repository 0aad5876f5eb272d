// The set-up check at the start of the Replacement Libs and mE Libs commands: the compiler tree must
// have its library root, the configuration files must be loaded, and for Replacement Libs the package
// is set up (first installation or upgrade) when needed.
#include "app/TMainForm.h"
#include "config/ConfigPages.h"
#include "libfiles/MeLibsPanel.h"
#include "platform/FileOps.h"
#include "platform/Shortcut.h"

#include <QAction>
#include <QBuffer>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QStyle>

namespace {
const QString kChooseStatus = QStringLiteral(
    "Choose configuration of replacement libs remembering that some are interdependent.\r"
    "(Configuration may be always modified at later time or mE libs restored.)");
const QString kWarningStatus = QStringLiteral(
    "WARNING: program assumes that original mE libs are located in ..\\Uses\\P18 and P16_Enh directories! "
    "Restore original libs if altered.");
const QString kAbandoned = QStringLiteral("Action abandoned.");
} // namespace

bool TMainForm::CheckDirs(QObject *Sender)
{
    // 1. Nothing can be done in a compiler tree without its library root.
    const QString uses = Layout::usesDir(InstDir);
    if (InstDir.isEmpty() || !FileOps::dirExists(uses)) {
        typeLine(uses + QStringLiteral(" path has not been found!"));
        setStatus(QStringLiteral("It is not possible to proceed!"));
        PackageInstalled = false;
        mELibs->setEnabled(false);
        ReplLibs->setEnabled(false);
        return false;
    }

    // 2. mE Libs: the lists must be loaded, and there must be something to restore.
    if (Sender && Sender == mELibs) {
        if (!readCfg(false, Sender))
            return false;
        if (PackageInstalled)
            return true;
        messageBox(QStringLiteral("Replacement libs are not installed yet.\rThere is no need to restore mE libs."),
                   MsgKind::Information, MsgButtons::Ok, 170);
        return false;
    }

    if (!Sender || Sender != ReplLibs)
        return false;

    // 3. Replacement Libs on an installed, current package.
    if (PackageInstalled && !UpgradeAvailable) {
        if (!LibList->isEmpty() || readCfg(false, Sender)) {
            setStatus(kChooseStatus);
            return true;
        }
        return false;
    }

    // 4. Set the package up: first installation or upgrade. Whatever it leaves, this window knows of.
    struct NoteState {
        TMainForm *form;
        ~NoteState() { form->noteOwnInstallState(); }
    } noteState{this};
    setStatus(kWarningStatus);
    if (!PackageInstalled &&
        messageBox(QStringLiteral("Replacement libs are to be installed. Proceed?\r(Head the warning below!)"),
                   MsgKind::Confirmation, MsgButtons::YesNo, 170) != MsgResult::Yes) {
        setStatus(kAbandoned);
        return false;
    }
    if (UpgradeAvailable &&
        messageBox(QStringLiteral("Replacement libs are about to be updated. Proceed?"), MsgKind::Confirmation,
                   MsgButtons::YesNo, 150) != MsgResult::Yes) {
        setStatus(kAbandoned);
        return false;
    }
    // The backup below must find the stock libs in the family library folders, never replacement libs.
    if (UpgradeAvailable && !restoreStockForUpgrade(Sender))
        return false;
    if (!readCfg(true, Sender))
        return false;

    // The package folders, one level each, in order; an existing one is kept.
    for (const QString &folder : Layout::packageFolders(InstDir)) {
        if (!FileOps::dirExists(folder) && !FileOps::makeDir(folder)) {
            logWriteReason();
            setStatus(withWriteAdvice(kWarningStatus));
            return false;
        }
    }
    typeLine(QStringLiteral("Needed subdirectories have been created in ...\\Packages directory"));
    typeLine(QStringLiteral("Copying mE libs..."));
    if (!libFiles->mELibscopy(false, Sender)) {
        typeLine(QStringLiteral("Failed to copy all of specified files!"));
        setStatus(withWriteAdvice(kWarningStatus));
        return false;
    }
    typeLine(QStringLiteral("All files copied successfully."));

    typeLine(QStringLiteral("Copying replacement libs files..."));
    CfgDir = SciezkaExe;
    if (!libFiles->MorvaneInstall(Sender)) {
        typeLine(QStringLiteral("Failed to install replacement libs!"));
        setStatus(withWriteAdvice(kWarningStatus));
        return false;
    }
    typeLine(QStringLiteral("All files copied successfully."));

    if (UpgradeAvailable) {
        setStatus(QStringLiteral("New replacement libs have been successfully installed.\r"
                                 "Accept or modify their present configuration to make them active."));
    } else {
        typeLine(QStringLiteral(
            "Replacement libs are now installed in ../Packages/Morvane directory together with Tarvix program."));
        if (messageBox(QStringLiteral("Do you wish to create a desktop shortcut\rto Tarvix program?"),
                       MsgKind::Confirmation, MsgButtons::YesNo, 170) == MsgResult::Yes &&
            !createShortcut()) {
            typeLine(QStringLiteral("The desktop shortcut could not be created."));
            // The set-up itself is done; its status stays.
            logWriteReason(false);
        }
        setStatus(QStringLiteral("Replacement libs have been successfully installed.\r"
                                 "Choose their configuration remembering that some are interdependent.\r"
                                 "(Configuration may always be modified at later time or mE libs restored.)"));
    }
    UpgradeAvailable = false;
    PackageInstalled = true;
    return true;
}

bool TMainForm::restoreStockForUpgrade(QObject *Sender)
{
    // The lists and the version of the installed package tell what is in force.
    if (!readCfg(false, Sender))
        return false;
    const QStringList inForceP18 = PageControl1->replacementsInForce(Family::P18);
    const QStringList inForceP16e = PageControl1->replacementsInForce(Family::P16enh);
    const bool p18 = !inForceP18.isEmpty(), p16 = !inForceP16e.isEmpty();
    // What an upgrade that stops before its restore would offer stays as it was.
    if (!p18 && !p16) {
        carriedOverP18.clear();
        carriedOverP16e.clear();
        return true;
    }

    // A changed stock lib of a family about to be restored is offered for saving first.
    const StockLibs::ReplacementIndex replacements = libFiles->replacementIndex();
    QList<LibFiles::StockLibRef> changed;
    for (const LibFiles::StockLibRef &lib : libFiles->changedStockLibs(replacements))
        if ((lib.family == Family::P18 && p18) || (lib.family == Family::P16enh && p16))
            changed.append(lib);
    if (!changed.isEmpty()) {
        const MsgResult reply = messageBox(LibFiles::kChangedQuestion, MsgKind::Confirmation, MsgButtons::YesNoCancel, 80);
        if (reply == MsgResult::Cancel) {
            typeLine(QStringLiteral("Operation canceled"));
            setStatus(kAbandoned);
            return false;
        }
        if (reply == MsgResult::Yes) {
            typeLine(QStringLiteral("Saving mE libs..."));
            if (!libFiles->saveStockLibs(changed, replacements)) {
                typeLine(QStringLiteral("Failed to copy all mE libs!"));
                setStatus(withWriteAdvice(QStringLiteral("Fatal error!")));
                return false;
            }
            typeLine(QStringLiteral("All files copied successfully."));
        }
    }

    typeLine(QStringLiteral("Copying mE libs to compiler \"Uses\" directory..."));
    QObject *selector = p18 && p16 ? static_cast<QObject *>(Panel_mELibs->mElibsButtAll)
                                   : (p18 ? static_cast<QObject *>(PageControl1->ConfigButtAccept) : PageControl1->ConfigButtAcceptEnh);
    if (!libFiles->mELibscopy(true, selector)) {
        typeLine(QStringLiteral("Failure!"));
        setStatus(withWriteAdvice(QStringLiteral("Fatal error - could not restore all mE libs!")));
        return false;
    }
    typeLine(QStringLiteral("All files copied successfully."));
    carriedOverP18 = inForceP18;
    carriedOverP16e = inForceP16e;
    return true;
}

bool TMainForm::createShortcut()
{
    ShortcutSpec spec;
    spec.folder = Env.desktopFolder;
    spec.name = Layout::kShortcutName;
#ifdef Q_OS_WIN
    spec.description = Layout::kShortcutName;
#else
    // A desktop entry's comment tells what the program does; one that repeats the name says nothing
    // and desktop-file-validate warns about it.
    spec.description = Layout::kShortcutComment;
#endif
    spec.target = QFileInfo(Layout::installedProgram(InstDir)).absoluteFilePath();
    spec.startIn = QFileInfo(Layout::packageRoot(InstDir)).absoluteFilePath();
#ifndef Q_OS_WIN
    // The shortcut shows the window's icon, written beside the installed program.
    QImage picture(QStringLiteral(":/icons/tarvix.png"));
    if (picture.isNull() && !windowIcon().isNull())
        picture = windowIcon().pixmap(64, 64).toImage();
    if (picture.isNull())
        picture = style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64).toImage();
    if (!picture.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        const QString iconPath = QFileInfo(Layout::installedIcon(InstDir)).absoluteFilePath();
        if (picture.save(&buffer, "PNG") && FileOps::writeFileAtomically(iconPath, png))
            spec.icon = iconPath;
    }
#endif
    return Shortcut::create(spec);
}
