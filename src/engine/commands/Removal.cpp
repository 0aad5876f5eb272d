// Removing the package from a compiler tree: the stock libs of both families back and checked against
// the record first, then everything the package put into the tree, the backups last.
//
// A removal killed at any point can be run again and finishes. Until the stock libs are back and
// checked nothing is deleted; from then on the removal mark in the package folder says so, and a
// removal started again goes on with the deletions (after checking the stock libs once more). The
// record and the mark go after the backups, so the stock libs always have a copy: their saved one, or
// the checked one in force.
#include "engine/model/CfgFile.h"
#include "engine/state/Engine.h"
#include "engine/model/Install.h"
#include "engine/model/Layout.h"
#include "engine/state/PackageFiles.h"
#include "platform/FileOps.h"
#include "platform/Links.h"
#include "platform/Shortcut.h"
#include "platform/TextFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kRemovalHeading = QStringLiteral("Removing replacement libs package...");

int countFiles(const QString &folder)
{
    int n = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

} // namespace

QString Engine::ownShortcut() const
{
    // The shortcuts the set-up of this tree made: the ones its note names, and the one under the
    // shortcut's own name (a set-up made before there was a note), each only while it is still one this
    // program made for this tree (a desktop entry that names the tree, or one without that mark that
    // starts the program copy in the package folder). The user's own file and another tree's shortcut
    // of the same name stay.
    if (InstDir.isEmpty())
        return QString();
    const QStringList noted = readTextFile(Layout::shortcutNote(InstDir)).value_or(TextContent{}).lines;
    QStringList candidates = noted;
    if (!Env.desktopFolder.isEmpty()) {
        ShortcutSpec spec;
        spec.folder = Env.desktopFolder;
        spec.name = Layout::kShortcutName;
        candidates << Shortcut::shortcutPath(spec);
    }
    const QString tree = FileOps::canonicalPath(InstDir);
    const QString markless = QFileInfo(Layout::installedProgram(InstDir)).absoluteFilePath();
    for (const QString &path : std::as_const(candidates))
        if (Shortcut::madeFor(path, tree, markless, noted))
            return path;
    return QString();
}

Engine::RemovalState Engine::removalState()
{
    RemovalState s;
    if (InstDir.isEmpty())
        return s;
    // The package folder counts when it is the package's: reached without a link, holding its record,
    // its note, the mark or its own folders (a folder left with only a user's files in it is not).
    s.packageFolder = PackageFiles::packageThere(InstDir);
    // A removal went past its check of the stock libs: its mark says so, and once it has deleted the
    // saved copies (the mark goes after them) there is nothing left to restore from.
    s.resuming = FileOps::fileExists(Layout::removalMark(InstDir)) ||
                 (s.packageFolder && !FileOps::fileExists(Layout::recordFile(InstDir)) &&
                  std::none_of(families().begin(), families().end(),
                               [this](Family f) { return FileOps::dirExists(Layout::familyBackupDir(InstDir, f)); }));
    if (const auto content = readTextFile(Layout::packagesIni(InstDir)))
        s.listed = Install::removePackage(content->lines, Layout::kPackageName).has_value();
    for (Family f : families()) {
        const QString marker = Layout::join(Layout::familyLibDir(InstDir, f), Layout::kMarkerFile);
        if (FileOps::fileExists(marker))
            s.markers << marker;
    }
    s.shortcut = ownShortcut();
    s.packagesAside = FileOps::dirExists(Layout::removedPackagesDir(InstDir));
    return s;
}

bool Engine::RemovalState::anything() const
{
    return packageFolder || listed || !markers.isEmpty() || !shortcut.isEmpty() || packagesAside;
}

QStringList Engine::removalPlan()
{
    QStringList out;
    const RemovalState s = removalState();
    if (!s.anything())
        return out;
    if (!s.resuming && s.packageFolder) {
        for (Family f : families()) {
            const int saved =
                countFiles(Layout::familyBackupDir(InstDir, f)) -
                (FileOps::fileExists(Layout::join(Layout::familyBackupDir(InstDir, f), Layout::kMarkerFile)) ? 1 : 0);
            out << QStringLiteral("restore the mE libs of ") + familyRow(f).name + QStringLiteral(" (") +
                       QString::number(qMax(0, saved)) + QStringLiteral(" saved) into ") +
                       QDir::toNativeSeparators(Layout::familyLibDir(InstDir, f));
        }
        out << QStringLiteral("check every restored mE lib against the package's record");
    }
    if (s.listed)
        out << QStringLiteral("remove the entry ") + Layout::kPackageName + QStringLiteral(" from ") +
                   QDir::toNativeSeparators(Layout::packagesIni(InstDir));
    for (const QString &marker : s.markers)
        out << QStringLiteral("remove the marker ") + QDir::toNativeSeparators(marker);
    if (!s.shortcut.isEmpty())
        out << QStringLiteral("remove the desktop shortcut ") + QDir::toNativeSeparators(s.shortcut);
    if (s.packageFolder)
        out << QStringLiteral("remove the package folder ") + QDir::toNativeSeparators(Layout::packageRoot(InstDir)) +
                   QStringLiteral(" (") + QString::number(countFiles(Layout::packageRoot(InstDir))) +
                   QStringLiteral(" files, the backups of the mE libs last)");
    if (s.packagesAside)
        out << QStringLiteral("remove the folder ") + QDir::toNativeSeparators(Layout::removedPackagesDir(InstDir));
    return out;
}

bool Engine::stockLibsWhole()
{
    bool whole = true;
    // Each file looked at once, each family folder found once.
    Record::HashCache &hashes = libFiles_->hashes();
    const Record::HashCache::Look look(hashes);
    const Record::OwnRule r = libFiles_->rule();
    FamilyMap<QString> libDirs;
    for (Family f : families())
        libDirs[f] = Layout::familyLibDir(InstDir, f);
    for (const Record::StockLib &s : libFiles_->record().stockLibs()) {
        const QString path = Layout::join(libDirs[s.family], s.name);
        if (!hashes.stamp(path) || !r.equalsSavedStock(path, s.family, s.name)) {
            typeLine(QStringLiteral("  mE lib ") + LibFiles::familyFolderText(s.family) + QLatin1Char('\\') + s.name +
                     QStringLiteral(" does not hold the bytes that were saved!"));
            whole = false;
        }
    }
    return whole;
}

Engine::Removal Engine::removePackage()
{
    struct Unlock {
        Engine *engine;
        ~Unlock() { engine->unlockTree(); }
    } unlock{this};
    if (!lockTree())
        return Removal::Busy;
    if (!startCommand())
        return Removal::Failed;

    const RemovalState state = removalState();
    const QString folder = compilerFolderText(InstDir);
    if (!state.anything()) {
        typeLine(QStringLiteral("Replacement libs are not installed in ") + folder + QStringLiteral("."));
        setStatus(QStringLiteral("There is no replacement libs package to remove in this compiler folder."));
        return Removal::NothingThere;
    }

    if (askWithDefault(QStringLiteral("Remove the replacement libs package from\r") + folder +
                           QStringLiteral(" ?\rThe mE libs of both families are restored first."),
                       MsgKind::Confirmation, MsgButtons::YesNo, 130, MsgResult::No, MsgResult::Yes,
                       kRemovalTopic) != MsgResult::Yes) {
        typeLine(QStringLiteral("Operation canceled"));
        setStatus(QStringLiteral("Action abandoned."));
        return Removal::Canceled;
    }
    typeLine(kRemovalHeading);
    // The check of changed mE libs, their copies back and the check against the record look at each
    // file once (what they write is looked at again).
    std::optional<Record::HashCache::Look> look(std::in_place, libFiles_->hashes());

    // 1. The stock libs of both families back, and each checked against the record. Nothing of the
    // package is deleted before.
    if (!state.resuming && state.packageFolder) {
        if (!readCfg(false)) {
            setStatus(QStringLiteral("The package was not removed: its configuration files cannot be read.\r"
                                     "Nothing has been changed."));
            return Removal::Failed;
        }
        switch (offerChangedStockLibs(FamilySet::all())) {
        case Changed::Cancel:
            typeLine(QStringLiteral("Operation canceled"));
            setStatus(QStringLiteral("Action abandoned."));
            return Removal::Canceled;
        case Changed::SaveFailed: setStatus(withWriteAdvice(QStringLiteral("Fatal error!"))); return Removal::Failed;
        case Changed::None:
        case Changed::Saved:
        case Changed::No: break;
        }
        if (!copyStockBack(FamilySet::all())) {
            setStatus(statusText() + QStringLiteral("\rThe package was not removed."));
            return Removal::Failed;
        }
        for (Family f : families())
            MeLibsActive[f] = true;
    }
    if (!stockLibsWhole()) {
        setStatus(QStringLiteral("The package was not removed: some mE libs are not whole (see the log).\r"
                                 "Their saved copies are kept in the package folder."));
        return Removal::Failed;
    }
    look.reset();
    if (state.packageFolder) {
        // A check against a record that names no saved mE lib checked nothing: it is not claimed.
        if (libFiles_->record().stockLibs().isEmpty())
            typeLine(QStringLiteral("The package's record names no saved mE lib: the mE libs in force could not be "
                                    "checked against it."));
        else
            typeLine(QStringLiteral("mE libs of P18 and P16enh checked against the package's record."));
        if (!state.resuming && !writeTextFile(Layout::removalMark(InstDir), {QStringLiteral("Tarvix removal")})) {
            typeLine(QStringLiteral("  Could not write ") + QDir::toNativeSeparators(Layout::removalMark(InstDir)) +
                     QStringLiteral(" !"));
            logWriteReason();
            setStatus(withWriteAdvice(QStringLiteral("The package was not removed.")));
            return Removal::Failed;
        }
        if (!putBackKeptVersions()) {
            setStatus(withWriteAdvice(QStringLiteral("The package was not removed.")));
            return Removal::Failed;
        }
    }

    // 2. What the package put outside its folder: its entry in the package list, the markers, the
    // shortcut.
    auto failed = [this](const QString &path) {
        typeLine(QStringLiteral("  Could not remove ") + QDir::toNativeSeparators(path) + QStringLiteral(" !"));
        logWriteReason();
        setStatus(withWriteAdvice(QStringLiteral("The package has been removed only in part (see the log).\r"
                                                 "The mE libs are in force. Remove the package again to finish.")));
        return Removal::Failed;
    };
    const QStringList created =
        readTextFile(Layout::createdNote(InstDir)).value_or(TextContent{}).lines; // read before it goes
    const QString list = Layout::packagesIni(InstDir);
    if (const auto original = readTextBytes(list)) {
        const TextContent content = decodeText(*original);
        if (const auto edited = Install::removePackageEdit(content.lines, Layout::kPackageName)) {
            // A list the set-up made, that now enters no package, goes with the package. Any other keeps
            // its encoding, its line ends and every byte the entry's removal does not change.
            const bool ours =
                created.contains(QStringLiteral("Packages/packages.ini")) && Install::listsNoPackage(edited->lines);
            const QByteArray bytes =
                ours ? QByteArray() : encodeTextLike(edited->lines, edited->from, *original, content.encoding);
            if (ours ? !FileOps::removeFile(list) : !FileOps::writeFileAtomically(list, bytes))
                return failed(list);
            // The list as the set-up found it, byte for byte, gets back the time it had then.
            if (!ours)
                if (const auto ns =
                        Install::listTimeBefore(created, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)))
                    FileOps::setLastWriteNs(list, *ns);
            typeLine(
                QStringLiteral("  ") +
                (ours ? QStringLiteral("package list ") + QDir::toNativeSeparators(list) + QStringLiteral(" removed")
                      : QStringLiteral("entry ") + Layout::kPackageName + QStringLiteral(" removed from ") +
                            QDir::toNativeSeparators(list)));
        }
    }
    for (const QString &marker : state.markers) {
        if (!FileOps::removeFile(marker))
            return failed(marker);
        typeLine(QStringLiteral("  marker ") + QDir::toNativeSeparators(marker) + QStringLiteral(" removed"));
    }
    // Each shortcut the set-up made for this tree, one after the other (the next is found once the one
    // before is gone).
    for (QString shortcut = state.shortcut; !shortcut.isEmpty(); shortcut = ownShortcut()) {
        if (!FileOps::removeFile(shortcut))
            return failed(shortcut);
        typeLine(QStringLiteral("  desktop shortcut ") + QDir::toNativeSeparators(shortcut) +
                 QStringLiteral(" removed"));
    }

    // 3. The package folder, as far as it is the package's (PackageFiles): everything but the backups,
    // the record, the mark and the note first; then the backups; then the record; then the package's
    // folders that are empty; then the mark, and the note just before the package folder itself.
    // Anything that is not the package's (a link and what it leads to, a user's own file) stays where it
    // is and is named, and the removal finishes all the same.
    using Kind = FileOps::FolderBelow::Kind;
    const QString root = Layout::packageRoot(InstDir);
    const QString packages = Layout::packagesDir(InstDir), aside = Layout::removedPackagesDir(InstDir);
    auto rel = [this](const QString &path) { return PackageFiles::relativePath(InstDir, path); };
    auto nameOf = [](const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); };
    const QString rootRel = rel(root), packagesRel = rel(packages);
    const QString recordRel = rel(Layout::recordFile(InstDir)), markRel = rel(Layout::removalMark(InstDir)),
                  noteRel = rel(Layout::createdNote(InstDir));
    QList<PackageFiles::Left> left;
    auto all = [](const QString &, bool) { return true; };
    // The Packages folder the set-up made, renamed aside with the package folder and its note in it:
    // it goes as far as it is the package's. Answers what could not be deleted.
    auto removeAside = [&]() -> std::optional<QString> {
        PackageFiles::Rule rule = PackageFiles::ruleFor(
            *this, PackageFiles::createdLines(Layout::join(Layout::join(aside, nameOf(root)), nameOf(noteRel))));
        // A removal renames aside only the set-up's Packages folder holding the package folder alone.
        rule.addFolder(packagesRel);
        rule.addFolder(rootRel);
        PackageFiles::Sweep sweep(InstDir, aside, packagesRel, rule);
        sweep.onStep = [this] { face().working(); };
        if (const auto stuck = sweep.remove(all))
            return stuck;
        left << sweep.left();
        if (!sweep.removeStart() && sweep.holdsOnly({}))
            return aside;
        return std::nullopt;
    };
    // Left by a removal stopped after it renamed the Packages folder aside, before a set-up made one
    // again: it goes first, so that the name is free.
    bool packagesGo = false;
    if (PackageFiles::kindBelow(InstDir, aside) == Kind::Folder) {
        if (const auto stuck = removeAside())
            return failed(*stuck);
        packagesGo = PackageFiles::kindBelow(InstDir, aside) == Kind::Missing;
    }
    const PackageFiles::Rule rule =
        PackageFiles::ruleFor(*this, PackageFiles::createdLines(Layout::createdNote(InstDir)));
    const bool rootThere = PackageFiles::kindBelow(InstDir, root) != Kind::Missing;
    bool rootReached = false;
    if (rootThere) {
        // The thousands of files deleted are freed away from the deletions, several at once.
        struct Releases {
            Releases() { FileOps::beginReleases(); }
            ~Releases() { FileOps::settleReleases(); }
        } releases;
        PackageFiles::Sweep sweep(InstDir, root, rootRel, rule);
        sweep.onStep = [this] { face().working(); };
        rootReached = sweep.reached();
        if (sweep.reached()) {
            QStringList backups;
            for (Family f : families())
                backups << rel(Layout::familyBackupDir(InstDir, f));
            auto inBackup = [&backups](const QString &path) {
                for (const QString &b : std::as_const(backups))
                    if (path == b || path.startsWith(b + QLatin1Char('/')))
                        return true;
                return false;
            };
            if (const auto stuck = sweep.remove([&](const QString &path, bool folder) {
                    return !folder && !inBackup(path) && path != recordRel && path != markRel && path != noteRel;
                }))
                return failed(*stuck);
            typeLine(QStringLiteral("  package files removed from ") + QDir::toNativeSeparators(root));
            if (const auto stuck = sweep.remove([&](const QString &path, bool) { return inBackup(path); }))
                return failed(*stuck);
            typeLine(QStringLiteral("  saved mE libs removed"));
            // The record goes last of the package's files; then its folders; then the mark, which tells a
            // removal started again what it is finishing; the note of what the set-up created just before
            // the package folder itself.
            if (const auto stuck = sweep.remove([&](const QString &path, bool) { return path == recordRel; }))
                return failed(*stuck);
            if (const auto stuck = sweep.remove([&](const QString &, bool folder) { return folder; }))
                return failed(*stuck);
            if (const auto stuck = sweep.remove([&](const QString &path, bool) { return path == markRel; }))
                return failed(*stuck);
            const FileOps::FolderBelow packagesFolder = PackageFiles::reachFolder(InstDir, packages);
            const auto inPackages = packagesFolder.entries();
            if (rule.folderIsOurs(packagesRel) && rule.folderIsOurs(rootRel) && sweep.holdsOnly({nameOf(noteRel)}) &&
                inPackages.size() == 1 && inPackages.first().name == nameOf(root)) {
                // The Packages folder the set-up made holds nothing but the package folder with the note:
                // it is renamed aside in one step, so that a removal stopped from here on finds what is
                // left and takes it away, rather than an empty Packages folder nobody knows to be the
                // set-up's.
                if (!PackageFiles::reachFolder(InstDir, InstDir).rename(nameOf(packages), nameOf(aside)))
                    return failed(packages);
            } else {
                if (const auto stuck = sweep.remove([&](const QString &path, bool) { return path == noteRel; }))
                    return failed(*stuck);
                if (!sweep.removeStart() && rule.folderIsOurs(rootRel) && sweep.holdsOnly({}))
                    return failed(root);
            }
        }
        left << sweep.left();
    }
    // The Packages folder the set-up made, when nothing else is in it: renamed aside above (or by a
    // removal stopped after that), or found empty.
    if (PackageFiles::kindBelow(InstDir, aside) == Kind::Folder) {
        if (const auto stuck = removeAside())
            return failed(*stuck);
        packagesGo = PackageFiles::kindBelow(InstDir, aside) == Kind::Missing;
    } else if (rule.folderIsOurs(packagesRel) && PackageFiles::kindBelow(InstDir, packages) == Kind::Folder &&
               PackageFiles::reachFolder(InstDir, packages).entries().isEmpty()) {
        bool notEmpty = false;
        if (!PackageFiles::reachFolder(InstDir, InstDir).removeFolder(nameOf(packages), &notEmpty) && !notEmpty)
            return failed(packages);
        packagesGo = !notEmpty;
    }
    // What is not the package's, one line each.
    QStringList leftPaths;
    for (const PackageFiles::Left &l : std::as_const(left))
        if (!leftPaths.contains(l.path)) {
            leftPaths << l.path;
            typeLine(l.line());
        }
    if (rootThere && PackageFiles::kindBelow(InstDir, root) == Kind::Missing)
        typeLine(QStringLiteral("  package folder ") + QDir::toNativeSeparators(root) + QStringLiteral(" removed"));
    else if (rootReached)
        typeLine(QStringLiteral("  package folder ") + QDir::toNativeSeparators(root) +
                 QStringLiteral(" left in place: ") +
                 (rule.folderIsOurs(rootRel) ? QStringLiteral("it holds what the package did not make")
                                             : QStringLiteral("the package did not make it")));
    if (packagesGo)
        typeLine(QStringLiteral("  folder ") + QDir::toNativeSeparators(packages) + QStringLiteral(" removed"));
    libFiles_->forgetRecord();

    typeLine(QStringLiteral("Replacement libs package has been removed."));
    clearLists();
    clearCarriedOver();
    PackageInstalled = false;
    UpgradeAvailable = false;
    RLver.clear();
    CfgDir = SciezkaExe;
    for (Family f : families())
        MeLibsActive[f] = true;
    noteOwnInstallState();
    setStatus(QStringLiteral("Replacement libs package has been removed from ") + folder +
              QStringLiteral(".\rmE libs are in force in P18 and P16enh. To install the package again click on "
                             "'Replacement Libs'.") +
              QStringLiteral("\r") + QStringLiteral("If compiler is running then click Refresh in Library Manager.") +
              (leftPaths.isEmpty()
                   ? QString()
                   : QStringLiteral("\rLeft in place, not made by the package: ") + QString::number(leftPaths.size()) +
                         (leftPaths.size() == 1 ? QStringLiteral(" thing") : QStringLiteral(" things")) +
                         QStringLiteral(" (the log names each one).")));
    return Removal::Removed;
}
