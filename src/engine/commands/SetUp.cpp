// The set-up check at the start of the Replacement Libs and mE Libs commands: the compiler tree must
// have its library root, the configuration files must be loaded, and for Replacement Libs the package
// is set up (first installation or upgrade) when needed.
#include "engine/model/CfgFile.h"
#include "engine/state/Engine.h"
#include "engine/model/Layout.h"
#include "engine/state/PackageFiles.h"
#include "platform/FileOps.h"
#include "platform/Shortcut.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace {
const QString kChooseStatus =
    QStringLiteral("Choose configuration of replacement libs remembering that some are interdependent.\r"
                   "(Configuration may be always modified at later time or mE libs restored.)");
const QString kWarningStatus = QStringLiteral(
    "WARNING: program assumes that original mE libs are located in ..\\Uses\\P18 and P16_Enh directories! "
    "Restore original libs if altered.");
const QString kAbandoned = QStringLiteral("Action abandoned.");
} // namespace

bool Engine::startCommand()
{
    // 1. Nothing can be done in a compiler tree without its library root.
    libraryRootMissing_ = false;
    const QString uses = Layout::usesDir(InstDir);
    if (InstDir.isEmpty() || !FileOps::dirExists(uses)) {
        typeLine(QDir::toNativeSeparators(uses) + QStringLiteral(" path has not been found!"));
        setStatus(QStringLiteral("It is not possible to proceed!"));
        PackageInstalled = false;
        libraryRootMissing_ = true;
        return false;
    }

    // The command holds the tree: the record is read (an installation made before the record existed
    // gets one now, before anything changes) and temporary files a killed program left are removed.
    libFiles_->beginCommand();
    return true;
}

bool Engine::checkDirs(LibCommand command)
{
    if (!startCommand())
        return false;

    // 2. mE Libs: the lists must be loaded, and there must be something to restore.
    if (command == LibCommand::MeLibs) {
        if (!readCfg(false))
            return false;
        if (PackageInstalled)
            return true;
        messageBox(QStringLiteral("Replacement libs are not installed yet.\rThere is no need to restore mE libs."),
                   MsgKind::Information, MsgButtons::Ok, 170);
        return false;
    }

    // 3. Replacement Libs on an installed, current package.
    if (PackageInstalled && !UpgradeAvailable) {
        if (listsLoaded() || readCfg(false)) {
            setStatus(kChooseStatus);
            return true;
        }
        return false;
    }

    // 4. Set the package up: first installation or upgrade. Whatever it leaves, this window knows of.
    struct NoteState {
        Engine *form;
        ~NoteState() { form->noteOwnInstallState(); }
    } noteState{this};
    setStatus(kWarningStatus);
    // Nothing of the package is written through a symbolic link: a package folder that is one (or lies
    // behind one) refuses the set-up before anything is asked or written.
    for (const QString &folder : Layout::packageFolders(InstDir)) {
        const QString link = PackageFiles::linkOnTheWay(InstDir, folder);
        if (link.isEmpty())
            continue;
        typeLine(QDir::toNativeSeparators(link) +
                 QStringLiteral(" is a symbolic link: the package is not set up through it."));
        setStatus(kWarningStatus + QStringLiteral("\rThe package was not set up: ") + QDir::toNativeSeparators(link) +
                  QStringLiteral(" is a symbolic link. Put a folder of the compiler folder's own there, or "
                                 "remove the link, and try again."));
        return false;
    }
    if (!PackageInstalled &&
        messageBox(QStringLiteral("Replacement libs are to be installed. Proceed?\r(Head the warning below!)"),
                   MsgKind::Confirmation, MsgButtons::YesNo, 170, kSetUpTopic) != MsgResult::Yes) {
        setStatus(kAbandoned);
        return false;
    }
    if (UpgradeAvailable &&
        messageBox(QStringLiteral("Replacement libs are about to be updated. Proceed?"), MsgKind::Confirmation,
                   MsgButtons::YesNo, 150, kUpgradeTopic) != MsgResult::Yes) {
        setStatus(kAbandoned);
        return false;
    }
    // The backup below must find the stock libs in the family library folders, never replacement libs.
    if (UpgradeAvailable && !restoreStockForUpgrade())
        return false;
    if (!readCfg(true))
        return false;

    // A first set-up that does not finish takes away what it wrote: every path it creates is noted
    // before it is made, the compiled counterparts the backup deletes wait for its end, and a failure
    // from here on undoes it (PackageFiles::undoSetUp) and says so after the status of the failure.
    // A set-up over a package that has a record already (one damaged by hand, say) is no first set-up:
    // what it makes again stays.
    const QString inst = InstDir;
    const QString root = Layout::packageRoot(inst);
    std::optional<PackageFiles::SetUpStart> start;
    if (!PackageInstalled) {
        start = PackageFiles::setUpStart(inst);
        if (start->recordThere)
            start.reset();
        else
            libFiles_->beginSetUpRun();
    }
    const bool first = start.has_value();
    struct EndRun {
        LibFiles &files;
        ~EndRun() { files.endSetUpRun(false); }
    } endRun{*libFiles_};
    auto failed = [&](const QString &status, const QString &why) {
        const QString said = withWriteAdvice(status);
        if (!start) {
            setStatus(said);
            return false;
        }
        const PackageFiles::SetUpUndone undone = PackageFiles::undoSetUp(*this, libFiles_->setUpRunNoted(), *start);
        // Nothing made yet: nothing to undo, and nothing more to say.
        if (undone.removed == 0 && undone.failed == 0) {
            setStatus(said);
            return false;
        }
        typeLine(undone.failed == 0 ? QStringLiteral("The set-up has been undone: what it had made in the compiler "
                                                     "folder is removed again.")
                                    : QStringLiteral("The set-up could not be undone whole: the log names what "
                                                     "it could not remove."));
        setStatus(said + QStringLiteral("\rThe set-up failed: ") + why +
                  (undone.failed == 0 ? QStringLiteral("\rIt has been undone: the compiler folder is as it was before.")
                                      : QStringLiteral("\rIt has been undone only in part (the log names what is "
                                                       "left).")));
        return false;
    };
    auto rel = [&inst](const QString &path) { return PackageFiles::relativePath(inst, path); };
    // A package folder the set-up did not make: its files stay theirs (they are not noted, so a removal
    // leaves them).
    if (first && !start->noteThere && PackageFiles::reachFolder(inst, root).isOpen())
        typeLine(QStringLiteral("The folder ") + QDir::toNativeSeparators(root) +
                 QStringLiteral(" was there before the set-up: what it holds is left as it is, also when the "
                                "package is removed."));

    // The package folders, one level each, in order; an existing one is kept. The note of what the
    // set-up creates lies in the package folder: the Packages folder and the package folder are made
    // first, then the note names every folder the set-up makes, then the others are made. Only what
    // nothing stands at yet is noted: the set-up makes it.
    auto nothingAt = [&inst](const QString &path) {
        return PackageFiles::kindBelow(inst, path) == FileOps::FolderBelow::Kind::Missing;
    };
    const QString packagesFolder = Layout::packagesDir(inst);
    QStringList missing, missingRel;
    for (const QString &folder : Layout::packageFolders(inst))
        if (!FileOps::dirExists(folder)) {
            missing << folder;
            if (nothingAt(folder))
                missingRel << rel(folder);
        }
    libFiles_->rememberCreated(missingRel);
    const QString folderFailed = QStringLiteral("a folder of the package could not be created.");
    for (const QString &folder : std::as_const(missing)) {
        if ((folder == packagesFolder || folder == root) && !FileOps::makeDir(folder)) {
            logWriteReason();
            return failed(kWarningStatus, folderFailed);
        }
    }
    const QString noteFailed = QStringLiteral("its note of what it creates could not be written.");
    if (!missingRel.isEmpty() && !libFiles_->noteCreated(missingRel))
        return failed(kWarningStatus, noteFailed);
    for (const QString &folder : std::as_const(missing)) {
        if (folder != packagesFolder && folder != root && !FileOps::makeDir(folder)) {
            logWriteReason();
            return failed(kWarningStatus, folderFailed);
        }
    }
    typeLine(QStringLiteral("Needed subdirectories have been created in ...\\Packages directory"));

    // The stock libs' saved copies and the markers the backup may write, noted first.
    QStringList backups;
    for (Family f : families()) {
        const QString libDir = Layout::familyLibDir(inst, f), backupDir = Layout::familyBackupDir(inst, f);
        QStringList names = Cfg::stockEntries(list(f));
        if (FileOps::fileExists(Layout::join(libDir, Layout::kAdditionalStringLib)))
            names << Layout::kAdditionalStringLib;
        for (const QString &name : std::as_const(names))
            if (Cfg::isPlainFileName(name) && nothingAt(Layout::join(backupDir, name)))
                backups << rel(Layout::join(backupDir, name));
        if (nothingAt(Layout::join(libDir, Layout::kMarkerFile)))
            backups << rel(Layout::join(libDir, Layout::kMarkerFile));
    }
    backups.removeDuplicates();
    if (!backups.isEmpty() && !libFiles_->noteCreated(backups))
        return failed(kWarningStatus, noteFailed);
    typeLine(QStringLiteral("Copying mE libs..."));
    if (!libFiles_->mELibscopy(false, FamilySet::all())) {
        typeLine(QStringLiteral("Failed to copy all of specified files!"));
        QString status = kWarningStatus;
        // A replacement lib with no mE lib of its name saved: the file, and the way out.
        if (!libFiles_->unsavedFiles().isEmpty())
            status += QStringLiteral("\rNot saved, as replacement libs: ") +
                      libFiles_->unsavedFiles().join(QStringLiteral(", ")) +
                      QStringLiteral(". Put the compiler's own files there (reinstall the compiler), then try again.");
        QString why = QStringLiteral("not every mE lib could be saved (the log names each one).");
        // The lists of another compiler name files this tree does not have.
        if (!FileOps::fileExists(Layout::compilerMarkerPath(inst, Compiler)))
            why += QStringLiteral(" Uses\\P18 holds no ") + Layout::compilerMarker(Compiler) +
                   QStringLiteral(": is this a ") + CompilerName() + QStringLiteral(" PRO for PIC folder?");
        return failed(status, why);
    }
    typeLine(QStringLiteral("All files copied successfully."));

    typeLine(QStringLiteral("Copying replacement libs files..."));
    CfgDir = SciezkaExe;
    if (!libFiles_->MorvaneInstall()) {
        typeLine(QStringLiteral("Failed to install replacement libs!"));
        // The installed copy has no distribution beside it to set the package up from.
        if (FileOps::canonicalPath(SciezkaExe) == FileOps::canonicalPath(root))
            typeLine(QStringLiteral("This is the copy of Tarvix installed in the package: it has no package to "
                                    "install. Start Tarvix from the folder of its distribution."));
        return failed(kWarningStatus, QStringLiteral("not every file of the package could be installed (the log "
                                                     "names it)."));
    }
    typeLine(QStringLiteral("All files copied successfully."));
    libFiles_->endSetUpRun(true);

    if (UpgradeAvailable) {
        setStatus(QStringLiteral("New replacement libs have been successfully installed.\r"
                                 "Accept or modify their present configuration to make them active."));
    } else {
        typeLine(QStringLiteral(
            "Replacement libs are now installed in ../Packages/Morvane directory together with Tarvix program."));
        QString problem, shortcutNote;
        // The shortcut's picture, written beside the installed program, is noted before it is made.
        auto notePicture = [&] {
            const QString picture = Layout::installedIcon(inst);
            if (nothingAt(picture))
                libFiles_->noteCreated(rel(picture));
            return true;
        };
        if (askWithDefault(QStringLiteral("Do you wish to create a desktop shortcut\rto Tarvix program?"),
                           MsgKind::Confirmation, MsgButtons::YesNo, 170, MsgResult::Yes, std::nullopt,
                           kShortcutTopic) == MsgResult::Yes &&
            notePicture() && !createShortcut(&problem)) {
            typeLine(QStringLiteral("The desktop shortcut could not be created."));
            // The set-up itself is done. The log names the file and the system's reason; the status line,
            // which stays in sight while the pages cover the log, says that the log does.
            typeLine(QStringLiteral("  ") + problem);
            shortcutNote = QStringLiteral("\rThe desktop shortcut could not be created (the log says why).");
        }
        setStatus(QStringLiteral("Replacement libs have been successfully installed.\r"
                                 "Choose their configuration remembering that some are interdependent.\r"
                                 "(Configuration may always be modified at later time or mE libs restored.)") +
                  shortcutNote);
    }
    UpgradeAvailable = false;
    PackageInstalled = true;
    return true;
}

bool Engine::restoreStockForUpgrade()
{
    // The lists and the version of the installed package tell what is in force.
    if (!readCfg(false))
        return false;
    // A family whose folder holds a replacement lib of the package, by detection or by the record,
    // gets its stock libs back, whatever the version of the package and its P16enh detection say.
    FamilyMap<QStringList> inForce;
    FamilySet restored;
    for (Family f : families()) {
        inForce[f] = replacementsInForce(f, false);
        if (!inForce[f].isEmpty())
            restored |= f;
    }
    // What an upgrade that stops before its restore would offer stays as it was.
    if (restored.isEmpty()) {
        clearCarriedOver();
        return true;
    }

    // A changed stock lib of a family about to be restored is offered for saving first.
    switch (offerChangedStockLibs(restored)) {
    case Changed::Cancel:
        typeLine(QStringLiteral("Operation canceled"));
        setStatus(kAbandoned);
        return false;
    case Changed::SaveFailed: setStatus(withWriteAdvice(QStringLiteral("Fatal error!"))); return false;
    case Changed::None:
    case Changed::Saved:
    case Changed::No: break;
    }

    if (!copyStockBack(restored))
        return false;
    carriedOver_ = inForce;
    return true;
}

bool Engine::createShortcut(QString *problem)
{
    ShortcutSpec spec;
    spec.folder = env().desktopFolder;
#ifdef Q_OS_WIN
    spec.description = Layout::kShortcutName;
#else
    // A desktop entry's comment tells what the program does; one that repeats the name says nothing
    // and desktop-file-validate warns about it.
    spec.description = Layout::kShortcutComment;
#endif
    spec.target = QFileInfo(Layout::installedProgram(InstDir)).absoluteFilePath();
    spec.startIn = QFileInfo(Layout::packageRoot(InstDir)).absoluteFilePath();
    // The tree the shortcut is for, written in it: the removal of this tree takes away this shortcut and
    // no other.
    spec.tree = FileOps::canonicalPath(InstDir);
    // A shortcut made before shortcuts named their tree starts the program copy of the package folder.
    const QString markless = spec.target;
    // A program that runs from an installation starts itself through that installation's launcher; the
    // copy in the package folder is there all the same.
    if (env().installed) {
        const Environment &env = Env;
        spec.target = env.launcher.isEmpty() ? Layout::join(env.programFolder, Layout::kProgramFile) : env.launcher;
        spec.startIn.clear();
    }
#ifndef Q_OS_WIN
    spec.windowClass = Layout::kWindowClass;
    // The shortcut shows the picture the face gives, written beside the installed program.
    const QByteArray png = face_.shortcutPicture();
    if (!png.isEmpty()) {
        const QString iconPath = QFileInfo(Layout::installedIcon(InstDir)).absoluteFilePath();
        if (FileOps::writeFileAtomically(iconPath, png))
            spec.icon = iconPath;
    }
#endif

    // Without a desktop folder there is nothing to look at: the failure says why.
    if (spec.folder.isEmpty()) {
        spec.name = Layout::kShortcutName;
        return Shortcut::createNew(spec, problem) == Shortcut::Made::Made;
    }
    // The note of the shortcuts made for this tree names a shortcut before it is made, so that a
    // removal finds it whatever stops the set-up.
    const QString note = Layout::shortcutNote(InstDir);
    const QStringList noted = readTextFile(note).value_or(TextContent{}).lines;
    auto writeNote = [&](const QStringList &lines) {
        if (writeTextFile(note, lines))
            return true;
        const auto failure = FileOps::lastWriteFailure();
        FileOps::clearWriteFailure();
        if (problem)
            *problem = QStringLiteral("Cannot write ") + QDir::toNativeSeparators(note) + QStringLiteral(": ") +
                       (failure ? failure->reason : QStringLiteral("writing failed"));
        return false;
    };
    // Its own name, then one that names the compiler, then that with a number: a name another file has
    // (the user's own, or the shortcut of another tree) is left to that file.
    constexpr int kNames = 100;
    QStringList taken;
    QString made;
    for (int n = 1; n <= kNames && made.isEmpty(); ++n) {
        spec.name = n == 1 ? Layout::kShortcutName
                           : Layout::kShortcutName + QStringLiteral(" (") + CompilerName() + QLatin1Char(')') +
                                 (n > 2 ? QLatin1Char(' ') + QString::number(n - 1) : QString());
        const QString path = Shortcut::shortcutPath(spec);
        const bool own = Shortcut::madeFor(path, spec.tree, markless, noted);
        if (!own && Shortcut::nameTaken(path)) {
            taken << path;
            continue;
        }
        const QStringList lines = noted.contains(path) ? noted : noted + QStringList{path};
        if (lines != noted && !writeNote(lines))
            return false;
        // This tree's shortcut of an earlier set-up is replaced; any other name must be free as it is
        // taken.
        const Shortcut::Made result =
            own ? (Shortcut::create(spec, problem) ? Shortcut::Made::Made : Shortcut::Made::Failed)
                : Shortcut::createNew(spec, problem);
        if (result == Shortcut::Made::Made) {
            made = path;
            break;
        }
        // The name came to another file meanwhile, or nothing was made: the note goes back to what it
        // named before (where it cannot, the removal still deletes only what is this tree's shortcut).
        if (lines != noted && !(noted.isEmpty() ? FileOps::removeFile(note) : writeTextFile(note, noted)))
            FileOps::clearWriteFailure();
        if (result == Shortcut::Made::Failed)
            return false;
        taken << path;
    }
    if (made.isEmpty()) {
        if (problem)
            *problem = QStringLiteral("Every name the desktop shortcut may take in ") +
                       QDir::toNativeSeparators(spec.folder) + QStringLiteral(" is another file's");
        return false;
    }
    if (!taken.isEmpty()) {
        QStringList shown;
        for (const QString &path : std::as_const(taken))
            shown << QDir::toNativeSeparators(path);
        typeLine(QStringLiteral("  ") + shown.join(QStringLiteral(", ")) +
                 (taken.size() == 1
                      ? QStringLiteral(" is not a shortcut Tarvix made for this compiler and stays as it is")
                      : QStringLiteral(" are not shortcuts Tarvix made for this compiler and stay as they are")) +
                 QStringLiteral("; the desktop shortcut is ") + QDir::toNativeSeparators(made));
    }
    return true;
}
