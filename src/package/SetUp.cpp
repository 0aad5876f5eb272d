// The set-up check at the start of the Replacement Libs and mE Libs commands: the compiler tree must
// have its library root, the configuration files must be loaded, and for Replacement Libs the package
// is set up (first installation or upgrade) when needed.
#include "package/ReplLibsCommand.h"
#include "config/ConfigPages.h"
#include "core/Layout.h"
#include "core/Shell.h"
#include "libfiles/LibFiles.h"
#include "libfiles/MeLibsPanel.h"
#include "platform/FileOps.h"
#include "platform/Shortcut.h"

#include <QAction>
#include <QBuffer>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QStyle>
#include <QWidget>

namespace {
const QString kChooseStatus = QStringLiteral(
    "Choose configuration of replacement libs remembering that some are interdependent.\r"
    "(Configuration may be always modified at later time or mE libs restored.)");
const QString kWarningStatus = QStringLiteral(
    "WARNING: program assumes that original mE libs are located in ..\\Uses\\P18 and P16_Enh directories! "
    "Restore original libs if altered.");
const QString kAbandoned = QStringLiteral("Action abandoned.");
} // namespace

bool ReplLibsCommand::CheckDirs(QObject *Sender)
{
    // 1. Nothing can be done in a compiler tree without its library root.
    const QString uses = Layout::usesDir(shell_.InstDir);
    if (shell_.InstDir.isEmpty() || !FileOps::dirExists(uses)) {
        shell_.typeLine(uses + QStringLiteral(" path has not been found!"));
        shell_.setStatus(QStringLiteral("It is not possible to proceed!"));
        shell_.PackageInstalled = false;
        shell_.setCommandEnabled(Shell::Command::MeLibs, false);
        shell_.setCommandEnabled(Shell::Command::ReplLibs, false);
        return false;
    }

    // The command holds the tree: the record is read (an installation made before the record existed
    // gets one now, before anything changes) and temporary files a killed program left are removed.
    files_.beginCommand();

    // 2. mE Libs: the lists must be loaded, and there must be something to restore.
    if (Sender && Sender == shell_.command(Shell::Command::MeLibs)) {
        if (!readCfg(false, Sender))
            return false;
        if (shell_.PackageInstalled)
            return true;
        shell_.messageBox(QStringLiteral("Replacement libs are not installed yet.\rThere is no need to restore mE libs."),
                   MsgKind::Information, MsgButtons::Ok, 170);
        return false;
    }

    if (!Sender || Sender != shell_.command(Shell::Command::ReplLibs))
        return false;

    // 3. Replacement Libs on an installed, current package.
    if (shell_.PackageInstalled && !shell_.UpgradeAvailable) {
        if (!shell_.LibList->isEmpty() || readCfg(false, Sender)) {
            shell_.setStatus(kChooseStatus);
            return true;
        }
        return false;
    }

    // 4. Set the package up: first installation or upgrade. Whatever it leaves, this window knows of.
    struct NoteState {
        ReplLibsCommand *form;
        ~NoteState() { form->noteOwnInstallState(); }
    } noteState{this};
    shell_.setStatus(kWarningStatus);
    if (!shell_.PackageInstalled &&
        shell_.messageBox(QStringLiteral("Replacement libs are to be installed. Proceed?\r(Head the warning below!)"),
                   MsgKind::Confirmation, MsgButtons::YesNo, 170) != MsgResult::Yes) {
        shell_.setStatus(kAbandoned);
        return false;
    }
    if (shell_.UpgradeAvailable &&
        shell_.messageBox(QStringLiteral("Replacement libs are about to be updated. Proceed?"), MsgKind::Confirmation,
                   MsgButtons::YesNo, 150) != MsgResult::Yes) {
        shell_.setStatus(kAbandoned);
        return false;
    }
    // The backup below must find the stock libs in the family library folders, never replacement libs.
    if (shell_.UpgradeAvailable && !restoreStockForUpgrade(Sender))
        return false;
    if (!readCfg(true, Sender))
        return false;

    // The package folders, one level each, in order; an existing one is kept.
    for (const QString &folder : Layout::packageFolders(shell_.InstDir)) {
        if (!FileOps::dirExists(folder) && !FileOps::makeDir(folder)) {
            shell_.logWriteReason();
            shell_.setStatus(shell_.withWriteAdvice(kWarningStatus));
            return false;
        }
    }
    shell_.typeLine(QStringLiteral("Needed subdirectories have been created in ...\\Packages directory"));
    shell_.typeLine(QStringLiteral("Copying mE libs..."));
    if (!files_.mELibscopy(false, Sender)) {
        shell_.typeLine(QStringLiteral("Failed to copy all of specified files!"));
        QString status = kWarningStatus;
        // A replacement lib with no mE lib of its name saved: the file, and the way out.
        if (!files_.unsavedFiles().isEmpty())
            status += QStringLiteral("\rNot saved, as replacement libs: ") + files_.unsavedFiles().join(QStringLiteral(", ")) +
                      QStringLiteral(". Put the compiler's own files there (reinstall the compiler), then try again.");
        shell_.setStatus(shell_.withWriteAdvice(status));
        return false;
    }
    shell_.typeLine(QStringLiteral("All files copied successfully."));

    shell_.typeLine(QStringLiteral("Copying replacement libs files..."));
    shell_.CfgDir = shell_.SciezkaExe;
    if (!files_.MorvaneInstall(Sender)) {
        shell_.typeLine(QStringLiteral("Failed to install replacement libs!"));
        // The installed copy has no distribution beside it to set the package up from.
        if (FileOps::canonicalPath(shell_.SciezkaExe) == FileOps::canonicalPath(Layout::packageRoot(shell_.InstDir)))
            shell_.typeLine(QStringLiteral("This is the copy of Tarvix installed in the package: it has no package to "
                                           "install. Start Tarvix from the folder of its distribution."));
        shell_.setStatus(shell_.withWriteAdvice(kWarningStatus));
        return false;
    }
    shell_.typeLine(QStringLiteral("All files copied successfully."));

    if (shell_.UpgradeAvailable) {
        shell_.setStatus(QStringLiteral("New replacement libs have been successfully installed.\r"
                                 "Accept or modify their present configuration to make them active."));
    } else {
        shell_.typeLine(QStringLiteral(
            "Replacement libs are now installed in ../Packages/Morvane directory together with Tarvix program."));
        QString problem, shortcutNote;
        if (shell_.messageBox(QStringLiteral("Do you wish to create a desktop shortcut\rto Tarvix program?"),
                       MsgKind::Confirmation, MsgButtons::YesNo, 170) == MsgResult::Yes &&
            !createShortcut(&problem)) {
            shell_.typeLine(QStringLiteral("The desktop shortcut could not be created."));
            // The set-up itself is done. The log names the file and the system's reason; the status line,
            // which stays in sight while the pages cover the log, says that the log does.
            shell_.typeLine(QStringLiteral("  ") + problem);
            shortcutNote = QStringLiteral("\rThe desktop shortcut could not be created (the log says why).");
        }
        shell_.setStatus(QStringLiteral("Replacement libs have been successfully installed.\r"
                                 "Choose their configuration remembering that some are interdependent.\r"
                                 "(Configuration may always be modified at later time or mE libs restored.)") +
                         shortcutNote);
    }
    shell_.UpgradeAvailable = false;
    shell_.PackageInstalled = true;
    return true;
}

bool ReplLibsCommand::restoreStockForUpgrade(QObject *Sender)
{
    // The lists and the version of the installed package tell what is in force.
    if (!readCfg(false, Sender))
        return false;
    // A family whose folder holds a replacement lib of the package, by detection or by the record,
    // gets its stock libs back, whatever the version of the package and its P16enh detection say.
    const QStringList inForceP18 = pages_.replacementsInForce(Family::P18, false);
    const QStringList inForceP16e = pages_.replacementsInForce(Family::P16enh, false);
    const bool p18 = !inForceP18.isEmpty(), p16 = !inForceP16e.isEmpty();
    // What an upgrade that stops before its restore would offer stays as it was.
    if (!p18 && !p16) {
        shell_.carriedOverP18.clear();
        shell_.carriedOverP16e.clear();
        return true;
    }

    // A changed stock lib of a family about to be restored is offered for saving first.
    QList<LibFiles::StockLibRef> changed;
    for (const LibFiles::StockLibRef &lib : files_.changedStockLibs())
        if ((lib.family == Family::P18 && p18) || (lib.family == Family::P16enh && p16))
            changed.append(lib);
    if (!changed.isEmpty()) {
        const MsgResult reply = shell_.messageBox(LibFiles::kChangedQuestion, MsgKind::Confirmation, MsgButtons::YesNoCancel, 80);
        if (reply == MsgResult::Cancel) {
            shell_.typeLine(QStringLiteral("Operation canceled"));
            shell_.setStatus(kAbandoned);
            return false;
        }
        if (reply == MsgResult::Yes) {
            shell_.typeLine(QStringLiteral("Saving mE libs..."));
            if (!files_.saveStockLibs(changed)) {
                shell_.typeLine(QStringLiteral("Failed to copy all mE libs!"));
                shell_.setStatus(shell_.withWriteAdvice(QStringLiteral("Fatal error!")));
                return false;
            }
            shell_.typeLine(QStringLiteral("All files copied successfully."));
        }
    }

    shell_.typeLine(QStringLiteral("Copying mE libs to compiler \"Uses\" directory..."));
    QObject *selector = p18 && p16 ? static_cast<QObject *>(stockPanel_.mElibsButtAll)
                                   : (p18 ? static_cast<QObject *>(pages_.ConfigButtAccept) : pages_.ConfigButtAcceptEnh);
    if (!files_.mELibscopy(true, selector)) {
        shell_.typeLine(QStringLiteral("Failure!"));
        shell_.setStatus(shell_.withWriteAdvice(shell_.withShortfall(QStringLiteral("Fatal error - could not restore all mE libs!"))));
        return false;
    }
    shell_.typeLine(QStringLiteral("All files copied successfully."));
    shell_.carriedOverP18 = inForceP18;
    shell_.carriedOverP16e = inForceP16e;
    return true;
}

bool ReplLibsCommand::createShortcut(QString *problem)
{
    ShortcutSpec spec;
    spec.folder = shell_.env().desktopFolder;
    spec.name = Layout::kShortcutName;
#ifdef Q_OS_WIN
    spec.description = Layout::kShortcutName;
#else
    // A desktop entry's comment tells what the program does; one that repeats the name says nothing
    // and desktop-file-validate warns about it.
    spec.description = Layout::kShortcutComment;
#endif
    spec.target = QFileInfo(Layout::installedProgram(shell_.InstDir)).absoluteFilePath();
    spec.startIn = QFileInfo(Layout::packageRoot(shell_.InstDir)).absoluteFilePath();
    // A program that runs from an installation starts itself through that installation's launcher; the
    // copy in the package folder is there all the same.
    if (shell_.env().installed) {
        const Environment &env = shell_.env();
        spec.target = env.launcher.isEmpty() ? Layout::join(env.programFolder, Layout::kProgramFile) : env.launcher;
        spec.startIn.clear();
    }
#ifndef Q_OS_WIN
    // The shortcut shows the window's icon, written beside the installed program.
    QImage picture(QStringLiteral(":/icons/tarvix.png"));
    if (picture.isNull() && !shell_.dialogParent()->windowIcon().isNull())
        picture = shell_.dialogParent()->windowIcon().pixmap(64, 64).toImage();
    if (picture.isNull())
        picture = shell_.dialogParent()->style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64).toImage();
    if (!picture.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        const QString iconPath = QFileInfo(Layout::installedIcon(shell_.InstDir)).absoluteFilePath();
        if (picture.save(&buffer, "PNG") && FileOps::writeFileAtomically(iconPath, png))
            spec.icon = iconPath;
    }
#endif
    return Shortcut::create(spec, problem);
}
