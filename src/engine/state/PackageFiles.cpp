// The rule of what the package provably made, the walker that deletes it and nothing else, and the
// undoing of a first set-up that did not finish.
#include "engine/state/PackageFiles.h"
#include "engine/model/CfgFile.h"
#include "engine/state/Engine.h"
#include "engine/model/Install.h"
#include "engine/model/Layout.h"
#include "platform/TextFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <algorithm>

namespace PackageFiles {

namespace {

using Kind = FileOps::FolderBelow::Kind;

const QString kLinkLeft = QStringLiteral("a symbolic link: it and what it leads to are left as they are");
const QString kFileLeft = QStringLiteral("not made by the package");
const QString kFolderLeft = QStringLiteral("a folder the package did not make");
const QString kOtherLeft = QStringLiteral("not a regular file");

// With no slash in the path, lastIndexOf gives -1 and mid(0) hands back the whole string, so a
// bare name passes through unchanged.
QString nameIn(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }
// "a/b/c" gives "a/b". A name with no slash gives the empty string, which callers take to mean
// that the parent is the compiler folder itself.
QString folderOfRel(const QString &rel)
{
    const qsizetype slash = rel.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : rel.left(slash);
}

// A line of the created-list that can name a path below the compiler folder: plain names joined by '/'.
bool plainRelativePath(const QString &line)
{
    if (line.isEmpty() || line.contains(QLatin1Char('\\')) || line.contains(QChar(0)))
        return false;
    // An empty part catches a leading, trailing or doubled slash, so an absolute path such as
    // "/etc/x" is refused here too. "." and ".." are refused because the callers turn accepted
    // lines into paths to delete, and those must stay below the compiler folder.
    for (const QString &part : line.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

// The shape of a SHA-256 written as hex: 64 digits, lower case only, as toHex() writes them. It is
// a cheap test of the name; fileIsOurs still hashes the content before it believes it.
bool storeName(const QString &name)
{
    if (name.size() != 64)
        return false;
    for (QChar c : name)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

// The program folder lies in the compiler tree (the copy installed in the package): what it holds
// names nothing of the package's.
bool insideTree(const QString &instDir, const QString &folder)
{
    // Both sides are made canonical so that a link or another spelling of the same folder still
    // compares equal. The added '/' keeps "/opt/tree2" from passing as being inside "/opt/tree".
    const QString tree = FileOps::canonicalPath(instDir), path = FileOps::canonicalPath(folder);
    return !tree.isEmpty() && (path == tree || path.startsWith(tree + QLatin1Char('/')));
}

QStringList regularFilesIn(const QString &folder)
{
    QStringList out;
    const FileOps::FolderBelow f(folder);
    for (const auto &e : f.entries())
        if (e.kind == Kind::File)
            out << e.name;
    return out;
}

} // namespace

// Compares text only and does not touch the disk: with "/opt/c", the path "/opt/c/x/y" gives
// "x/y". The empty string means "not below it" and is also the answer for the compiler folder
// itself, so callers must handle that folder apart.
QString relativePath(const QString &instDir, const QString &path)
{
    if (instDir.isEmpty() || !path.startsWith(instDir + QLatin1Char('/')))
        return QString();
    return path.mid(instDir.size() + 1);
}

// Opens the way down one part at a time, each from the folder before it, and stops at the first
// part that does not open. Test the result with isOpen(); it does not tell why the way ended,
// which is what linkOnTheWay is for.
FileOps::FolderBelow reachFolder(const QString &instDir, const QString &path)
{
    if (!instDir.isEmpty() && path == instDir)
        return FileOps::FolderBelow(instDir);
    const QString rel = relativePath(instDir, path);
    if (rel.isEmpty())
        return FileOps::FolderBelow();
    FileOps::FolderBelow f(instDir);
    for (const QString &part : rel.split(QLatin1Char('/'))) {
        f = f.sub(part);
        if (!f.isOpen())
            break;
    }
    return f;
}

// Gives the path of the first link met going down, the last part included: for "a/b" with "a" a
// link, the answer is the path of "a". The empty string means no link was met before the way ended
// or hit something that is no folder.
QString linkOnTheWay(const QString &instDir, const QString &path)
{
    const QString rel = relativePath(instDir, path);
    if (rel.isEmpty())
        return QString();
    FileOps::FolderBelow f(instDir);
    for (const QString &part : rel.split(QLatin1Char('/'))) {
        const Kind kind = f.kindOf(part);
        if (kind == Kind::Link)
            return f.pathOf(part);
        if (kind != Kind::Folder)
            return QString();
        f = f.sub(part);
    }
    return QString();
}

// Tells what stands at the path without following links. The compiler folder itself and paths
// outside it come back as Missing.
Kind kindBelow(const QString &instDir, const QString &path)
{
    const QString rel = relativePath(instDir, path);
    if (rel.isEmpty())
        return Kind::Missing;
    const QString parentRel = folderOfRel(rel);
    const FileOps::FolderBelow parent = parentRel.isEmpty()
                                            ? FileOps::FolderBelow(instDir)
                                            : reachFolder(instDir, instDir + QLatin1Char('/') + parentRel);
    // The parent could not be reached. If a link is the cause the answer is Link, so that callers
    // report the path as left instead of taking it for absent.
    if (!parent.isOpen())
        return linkOnTheWay(instDir, path).isEmpty() ? Kind::Missing : Kind::Link;
    return parent.kindOf(nameIn(rel));
}

// An existing package folder is not enough: it must hold the record, the created-list or the
// removal mark as a regular file, or a family must have its backup or replacement folder. Links
// under these names do not count.
bool packageThere(const QString &instDir)
{
    const FileOps::FolderBelow root = reachFolder(instDir, Layout::packageRoot(instDir));
    if (!root.isOpen())
        return false;
    for (const QString &file :
         {Layout::recordFile(instDir), Layout::createdNote(instDir), Layout::removalMark(instDir)})
        if (root.kindOf(nameIn(file)) == Kind::File)
            return true;
    for (Family f : families())
        for (const QString &folder : {Layout::familyBackupDir(instDir, f), Layout::familyReplDir(instDir, f)})
            if (kindBelow(instDir, folder) == Kind::Folder)
                return true;
    return false;
}

void removeTempFiles(const QString &instDir)
{
    if (instDir.isEmpty())
        return;
    QStringList folders = Layout::packageFolders(instDir);
    // The store and the families' library folders are added to the package's own folders, so
    // leftovers of interrupted writes are cleared there as well.
    folders << Layout::storeDir(instDir);
    for (Family f : families())
        folders << Layout::familyLibDir(instDir, f);
    for (const QString &folder : std::as_const(folders)) {
        const FileOps::FolderBelow f = reachFolder(instDir, folder);
        if (f.isOpen())
            f.removeTempFiles();
    }
}

// ---- the rule

void Rule::addWay(const QString &rel)
{
    // Enters every folder on the way, and then the path itself: "a/b/c" puts in "a", "a/b" and
    // "a/b/c". The empty path, the compiler folder, is not entered.
    for (qsizetype slash = rel.indexOf(QLatin1Char('/')); slash >= 0; slash = rel.indexOf(QLatin1Char('/'), slash + 1))
        holders_.insert(rel.left(slash));
    if (!rel.isEmpty())
        holders_.insert(rel);
}

// Only the folders above the file go into holders_; the file's own path does not.
void Rule::addFile(const QString &rel)
{
    files_.insert(rel);
    addWay(folderOfRel(rel));
}

void Rule::addFolder(const QString &rel)
{
    folders_.insert(rel);
    addWay(rel);
}

// The name counts in this one folder only. The folder becomes a holder but does not enter
// folders_, so knowing a file in it does not by itself claim the folder.
void Rule::addName(const QString &folderRel, const QString &name)
{
    names_[folderRel].insert(name);
    addWay(folderRel);
}

void Rule::setStore(const QString &rel)
{
    store_ = rel;
    addFolder(rel);
}

// Asks the cheap questions first, exact path and then known name, so that a file is read and
// hashed only when it lies in the store under a name shaped like a hash.
bool Rule::fileIsOurs(const QString &rel, const FileOps::FolderBelow &folder, const QString &name) const
{
    if (files_.contains(rel))
        return true;
    const QString parent = folderOfRel(rel);
    const auto named = names_.constFind(parent);
    if (named != names_.constEnd() && named->contains(name))
        return true;
    // The store's files are named by their bytes: only the store makes such a file that hashes to its name.
    if (!store_.isEmpty() && parent == store_ && storeName(name)) {
        // A file that cannot be hashed, or whose bytes no longer match its name, is not the
        // package's and so stays.
        const auto sha = folder.sha256(name);
        return sha && QString::fromLatin1(sha->toHex()) == name;
    }
    // A write of ours that a killed program left in a folder of the package's.
    return name.startsWith(FileOps::kTempPrefix) && (folders_.contains(parent) || named != names_.constEnd());
}

// A note that cannot be read gives the same empty list as an empty note.
QStringList createdLines(const QString &notePath)
{
    const auto content = readTextFile(notePath);
    return content ? content->lines : QStringList();
}

// Builds the rule in layers: the lines of the created-list, then the names known from the record
// and the layout, and last, for a list without heading, what the layout and the program folder
// suggest. It only gathers names; nothing is deleted here.
Rule ruleFor(Engine &engine, const QStringList &created)
{
    Rule r;
    const QString inst = engine.state().InstDir;
    auto rel = [&inst](const QString &path) { return relativePath(inst, path); };

    // What the set-up noted as it created it.
    const bool headed = created.contains(kCreatedHeading);
    for (const QString &line : created) {
        if (line == kCreatedHeading || !plainRelativePath(line))
            continue;
        // A line does not say whether it named a file or a folder, so it is entered as both. The
        // walker asks the question that fits the kind it finds on disk.
        r.addFile(line);
        r.addFolder(line);
    }

    // What the record and the package's own names tell.
    const QString root = rel(Layout::packageRoot(inst));
    for (const QString &file :
         {Layout::recordFile(inst), Layout::createdNote(inst), Layout::removalMark(inst), Layout::shortcutNote(inst)})
        r.addName(root, nameIn(file));
    for (Family f : families()) {
        const QString repl = rel(Layout::familyReplDir(inst, f)), backup = rel(Layout::familyBackupDir(inst, f));
        r.addName(repl, Layout::kMarkerFile);
        if (familyRow(f).buttonLib)
            r.addName(repl, Layout::kButtonLib);
        r.addName(backup, Layout::kMarkerFile);
    }
    // Each family's folders are formed once: a record of thousands of libraries names them thousands
    // of times.
    QHash<int, QString> replOf, backupOf;
    for (Family f : families()) {
        replOf.insert(int(f), rel(Layout::familyReplDir(inst, f)));
        backupOf.insert(int(f), rel(Layout::familyBackupDir(inst, f)));
    }
    // Replacement libs count in their family's replacement folder and stock libs in its backup
    // folder. The same library name in any other folder gains nothing from this.
    const Record::LibRecord &record = engine.libFiles().record();
    for (const Record::ReplacementLib &lib : record.replacementLibs())
        r.addName(replOf.value(int(lib.family)), lib.name);
    for (const Record::StockLib &lib : record.stockLibs())
        r.addName(backupOf.value(int(lib.family)), lib.name);
    // The activation puts the P18 button library there.
    r.addName(rel(Layout::packageUses(inst)), Layout::kButtonLib);
    // Set before the early return below, so the store's files are recognised for every kind of
    // created-list.
    r.setStore(rel(Layout::storeDir(inst)));

    // A package of an older set-up, whose created-list names only the Packages folder and the package
    // list: what that set-up wrote is known by the package's layout. Only where the package is there
    // by its record, created-list or removal mark.
    const bool evidence = kindBelow(inst, Layout::recordFile(inst)) == Kind::File ||
                          kindBelow(inst, Layout::createdNote(inst)) == Kind::File ||
                          kindBelow(inst, Layout::removalMark(inst)) == Kind::File;
    // A list with the heading is taken at its word and nothing is guessed from the layout.
    // undoSetUp relies on this: it puts the heading in front of its own paths to end the rule
    // here.
    if (headed || !evidence)
        return r;
    r.setByLayout(true);
    // The Packages folder is kept out of the layout's guess: it becomes the package's only when a
    // line of the created-list names it.
    const QString packages = Layout::packagesDir(inst);
    for (const QString &folder : Layout::packageFolders(inst))
        if (folder != packages)
            r.addFolder(rel(folder));
    const QString help = rel(Layout::packageHelp(inst)), examples = rel(Layout::packageExamples(inst));
    for (const QString &name : {Layout::kProgramFile, Layout::kSettingsFile, Layout::kHelpFile, Layout::kIconFile})
        r.addName(root, name);
    QStringList cfgFiles;
    // All three compiler numbers are gone through, not just the one now chosen in the engine, so
    // configuration files written for another choice are known too. The paths are kept in cfgFiles
    // to be read for library folders further down.
    for (uint8_t compiler : {uint8_t(0), uint8_t(1), uint8_t(2)})
        for (Family f : families()) {
            const QString name = cfgFileNameOf(f, compiler);
            r.addName(root, name);
            cfgFiles << Layout::join(Layout::packageRoot(inst), name);
        }
    const QString dist = engine.state().SciezkaExe;
    // Names are taken from the program folder to recognise copies of them in the package. Were
    // that folder inside the compiler tree, a user's file lying in it could vouch for itself.
    if (dist.isEmpty() || insideTree(inst, dist))
        return r;
    // Matches by name alone: a regular file directly in the program folder makes that name the
    // package's in the package root. Subfolders are not entered.
    for (const QString &name : regularFilesIn(dist))
        r.addName(root, name);
    for (const QString &name : regularFilesIn(Layout::helpSourceDir(dist)))
        r.addName(help, name);
    for (const QString &name : regularFilesIn(Layout::examplesDir(dist, engine.state().Compiler)))
        r.addName(examples, name);
    // The documents of the libraries' folders, which the set-up copies into the help folder.
    for (Family f : families())
        cfgFiles << Layout::join(dist, cfgFileNameOf(f, engine.state().Compiler));
    // A set, because many entries can point to the same source folder and each folder needs
    // reading only once.
    QSet<QString> libFolders;
    for (const QString &cfg : std::as_const(cfgFiles))
        if (const auto lines = Cfg::readCfgFile(cfg))
            for (const QString &entry : Cfg::replacementEntries(*lines))
                if (const auto folder = Cfg::entrySourceFolder(dist, entry))
                    libFolders.insert(*folder);
    for (const QString &folder : std::as_const(libFolders))
        for (const QString &name : regularFilesIn(folder))
            if (name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
                r.addName(help, name);
    return r;
}

// ---- the walker

Sweep::Sweep(const QString &instDir, const QString &path, const QString &rulePath, Rule rule)
    : inst_(instDir), path_(path), rulePath_(rulePath), rule_(std::move(rule))
{
    // The start is always folders_[0], open or not; holdsOnly and the check below look at front(),
    // so nothing may be put before it.
    folders_.push_back(reachFolder(instDir, path));
    if (!folders_.front().isOpen()) {
        if (const QString link = linkOnTheWay(instDir, path); !link.isEmpty())
            found_.append({link, kLinkLeft});
        return;
    }
    // The rule's path is passed apart from the path on disk: the rule is asked about rulePath and
    // what lies below it, while the deleting goes through the opened folders.
    look(0, rulePath, 0);
}

// Only looks and sorts: what may be deleted goes into items_, what stays goes into found_ with its
// reason. Folders are addressed by index because the recursion appends to folders_, and a
// reference held across that could be left dangling.
void Sweep::look(int folder, const QString &rulePath, int depth)
{
    const QList<FileOps::FolderBelow::Entry> entries = folders_[size_t(folder)].entries();
    for (const auto &e : entries) {
        const QString path = folders_[size_t(folder)].pathOf(e.name);
        const QString rel = rulePath + QLatin1Char('/') + e.name;
        switch (e.kind) {
        case Kind::Missing: break;
        case Kind::Link: found_.append({path, kLinkLeft}); break;
        case Kind::Other: found_.append({path, kOtherLeft}); break;
        case Kind::File:
            // A file takes -1 where a folder has its own index in folders_. Only files that are
            // the package's become items; the others go straight to found_.
            if (rule_.fileIsOurs(rel, folders_[size_t(folder)], e.name))
                items_.append({folder, -1, e.name, path, rel, false, true, false, depth});
            else
                found_.append({path, kFileLeft});
            break;
        case Kind::Folder: {
            // A folder that can hold nothing of the package's is not looked into.
            if (!rule_.mayHoldOurs(rel)) {
                found_.append({path, kFolderLeft});
                break;
            }
            FileOps::FolderBelow sub = folders_[size_t(folder)].sub(e.name);
            if (!sub.isOpen()) {
                // Turned into something else since the folder was read.
                found_.append({path, folders_[size_t(folder)].kindOf(e.name) == Kind::Link ? kLinkLeft : kOtherLeft});
                break;
            }
            // The size before the push is the index the new folder will have: with only the start
            // held, the first subfolder gets 1.
            const int self = int(folders_.size());
            folders_.push_back(std::move(sub));
            // A folder is entered as an item even when it is not the package's, provided it may
            // hold something that is. Such an item has ours false: remove() passes over it and
            // left() reports it.
            items_.append({folder, self, e.name, path, rel, true, rule_.folderIsOurs(rel), false, depth});
            look(self, rel, depth + 1);
            break;
        }
        }
    }
}

// Deletes the chosen files first, then the chosen folders. It stops at the first thing that will
// not go and returns its path; nullopt means no failure. What went is marked gone, so a later
// call, perhaps with another choice, carries on from there.
std::optional<QString> Sweep::remove(const Select &select)
{
    for (Item &item : items_) {
        if (item.folder || !item.ours || item.gone || !select(item.rule, false))
            continue;
        if (!folders_[size_t(item.parent)].removeFile(item.name))
            return item.path;
        // onStep is called for files only, so a progress count must not include folders.
        item.gone = true;
        if (onStep)
            onStep();
    }
    // Pointers into items_ hold here because nothing is appended to it while they are in use.
    QList<Item *> folders;
    for (Item &item : items_)
        if (item.folder && item.ours && !item.gone && select(item.rule, true))
            folders << &item;
    // Deepest first, so that a folder's subfolders have had their turn before it is tried itself:
    // depth 2 goes before depth 1.
    std::stable_sort(folders.begin(), folders.end(), [](const Item *a, const Item *b) { return a->depth > b->depth; });
    for (Item *item : std::as_const(folders)) {
        bool notEmpty = false;
        // A folder that is not empty is no failure: it holds something that was not chosen or is
        // not the package's, so it stays and the loop goes on. Any other refusal ends the call.
        if (folders_[size_t(item->parent)].removeFolder(item->name, &notEmpty))
            item->gone = true;
        else if (!notEmpty)
            return item->path;
    }
    return std::nullopt;
}

// The start is not among the items, so remove() never takes it away; this does, and only after
// remove() has had the chance to empty it. False covers a start that was not reached, is not the
// package's, still holds something or would not go.
bool Sweep::removeStart()
{
    if (!reached() || !rule_.folderIsOurs(rulePath_))
        return false;
    const qsizetype slash = path_.lastIndexOf(QLatin1Char('/'));
    const FileOps::FolderBelow parent = reachFolder(inst_, path_.left(slash));
    bool notEmpty = false;
    return parent.isOpen() && parent.removeFolder(path_.mid(slash + 1), &notEmpty);
}

// Given an empty list, asks whether the start is empty. The lists are compared in order, so this
// relies on entries() giving names in the order sort() puts them. A start that was not reached
// gives false.
bool Sweep::holdsOnly(const QStringList &names) const
{
    if (!reached())
        return false;
    QStringList there;
    for (const auto &e : folders_.front().entries())
        there << e.name;
    QStringList wanted = names;
    wanted.sort();
    return there == wanted;
}

// Counts files and folders alike, but not the start; whoever calls removeStart() adds that one.
int Sweep::removedCount() const
{
    int n = 0;
    for (const Item &item : items_)
        n += item.gone ? 1 : 0;
    return n;
}

// Anything at the path counts as there, even a link or a file in place of the folder.
bool Sweep::stillThere() const { return kindBelow(inst_, path_) != Kind::Missing; }

// Joins what the walk set aside with the folders it entered without their being the package's.
// Those are listed even if everything in them was removed.
QList<Left> Sweep::left() const
{
    QList<Left> out = found_;
    for (const Item &item : items_)
        if (item.folder && !item.ours)
            out.append({item.path, kFolderLeft});
    std::sort(out.begin(), out.end(), [](const Left &a, const Left &b) { return a.path < b.path; });
    return out;
}

// ---- the undoing of a first set-up

SetUpStart setUpStart(const QString &instDir)
{
    // Must be taken before the set-up writes anything, since undoSetUp removes only what is marked
    // here as absent.
    SetUpStart s;
    // A link or a folder under this name counts as there too, so the undoing will not take it for
    // the set-up's work.
    s.recordThere = kindBelow(instDir, Layout::recordFile(instDir)) != Kind::Missing;
    s.noteThere = kindBelow(instDir, Layout::createdNote(instDir)) != Kind::Missing;
    // removePackage serves only as a question here: a value means the list had an entry for the
    // package. The edited lines are dropped and nothing is written.
    if (const auto content = readTextFile(Layout::packagesIni(instDir)))
        s.listedBefore = Install::removePackage(content->lines, Layout::kPackageName).has_value();
    return s;
}

// Takes back what one set-up made, given the lines it noted and the state before it. A failure is
// told and counted, and the work goes on with the rest, so the caller must look at the counts in
// the result.
SetUpUndone undoSetUp(Engine &engine, const QStringList &noted, const SetUpStart &start)
{
    SetUpUndone out;
    const QString inst = engine.state().InstDir;
    auto couldNot = [&engine, &out](const QString &path, const QString &what) {
        engine.typeLine(QStringLiteral("  Could not ") + what + QLatin1Char(' ') + QDir::toNativeSeparators(path) +
                        QStringLiteral(" !"));
        engine.logWriteReason(false);
        ++out.failed;
    };
    // These lines decide what gets deleted, so the heading, repeats and anything that is not a
    // plain path below the compiler folder are dropped first.
    QStringList paths;
    for (const QString &line : noted)
        if (line != kCreatedHeading && plainRelativePath(line) && !paths.contains(line))
            paths << line;

    // 1. The package list: the entry the set-up made comes out again. A list the set-up made goes with
    // the package unless it enters another package now.
    const QString list = Layout::packagesIni(inst);
    const QString listRel = relativePath(inst, list);
    bool listGoes = paths.contains(listRel);
    if (const auto content = readTextFile(list)) {
        // An entry that was there before this set-up is not its to remove, so nothing is edited
        // then.
        const auto edited =
            start.listedBefore ? std::nullopt : Install::removePackage(content->lines, Layout::kPackageName);
        // Judged on the list without our entry: if another package is still entered, the file
        // stays and is rewritten below, even though this set-up created it.
        if (listGoes && !Install::listsNoPackage(edited.value_or(content->lines)))
            listGoes = false;
        if (edited && !listGoes) {
            QFile file(list);
            const QByteArray original = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            file.close();
            const QByteArray bytes = encodeTextLike(*edited, original, content->encoding);
            if (!FileOps::writeFileAtomically(list, bytes)) {
                couldNot(list, QStringLiteral("write"));
            } else {
                // The list as the set-up found it, byte for byte, gets back the time it had then.
                if (const auto ns =
                        Install::listTimeBefore(noted, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)))
                    FileOps::setLastWriteNs(list, *ns);
                engine.typeLine(QStringLiteral("  entry ") + Layout::kPackageName + QStringLiteral(" removed from ") +
                                QDir::toNativeSeparators(list));
                ++out.removed;
            }
        }
    }
    // A list that stays must leave the paths before the rule is built and the deleting starts, or
    // step 2 would remove it as something the set-up made.
    if (!listGoes)
        paths.removeAll(listRel);

    // 2. What the set-up noted as it created it, deepest first; a folder with what the rule finds of the
    // package's in it (the replacement libs, the saved stock libs, the record).
    // (The paths are all this set-up's own: no older set-up's layout counts.)
    const Rule rule = ruleFor(engine, QStringList{kCreatedHeading} + paths);
    // The number of slashes stands for the depth: "a/b/c" has 2 and goes before "a/b" with 1 and
    // "a" with 0. A folder's noted contents are thus handled before the folder.
    std::stable_sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        return a.count(QLatin1Char('/')) > b.count(QLatin1Char('/'));
    });
    auto removeFile = [&](const QString &path) {
        const FileOps::FolderBelow parent = reachFolder(inst, path.left(path.lastIndexOf(QLatin1Char('/'))));
        if (!parent.isOpen())
            return;
        if (parent.removeFile(nameIn(path)))
            ++out.removed;
        else
            couldNot(path, QStringLiteral("remove"));
    };
    QList<Left> left;
    for (const QString &rel : std::as_const(paths)) {
        const QString path = inst + QLatin1Char('/') + rel;
        // Goes by what stands there now, not by what was noted. Missing is no failure: the path
        // may have gone with an earlier sweep.
        switch (kindBelow(inst, path)) {
        case Kind::Missing: break;
        case Kind::File: removeFile(path); break;
        case Kind::Folder: {
            Sweep sweep(inst, path, rel, rule);
            const auto stuck = sweep.remove([](const QString &, bool) { return true; });
            out.removed += sweep.removedCount();
            // What was removed before the hitch is already counted. The folder itself is not
            // tried, as it still holds the thing that would not go.
            if (stuck) {
                couldNot(*stuck, QStringLiteral("remove"));
                break;
            }
            // When the start cannot be removed there are two cases: something is still in it,
            // which is no failure, or it is empty and yet would not go, which is. holdsOnly({})
            // tells them apart.
            left << sweep.left();
            if (sweep.removeStart())
                ++out.removed;
            else if (sweep.holdsOnly({}))
                couldNot(path, QStringLiteral("remove"));
            break;
        }
        // Reports the link itself, which may lie higher up than the noted path; several paths can
        // therefore give the same entry.
        case Kind::Link: left.append({linkOnTheWay(inst, path), kLinkLeft}); break;
        case Kind::Other: left.append({path, kOtherLeft}); break;
        }
    }

    // 3. The record and the created-list, when the set-up made them (in a package folder that was there).
    for (const auto &[path, there] : {std::pair{Layout::recordFile(inst), start.recordThere},
                                      std::pair{Layout::createdNote(inst), start.noteThere}})
        if (!there && kindBelow(inst, path) == Kind::File)
            removeFile(path);
    // Comes after the rule was built, because ruleFor takes the library names from this record.
    engine.libFiles().forgetRecord();

    // The same path can be reported more than once: a user's file in "a/b" is met by the sweep of
    // "a/b" and again by that of "a". Each is told once, with the first reason, and the count is
    // of distinct paths.
    QStringList named;
    for (const Left &l : std::as_const(left))
        if (!named.contains(l.path)) {
            named << l.path;
            engine.typeLine(l.line());
        }
    out.left = int(named.size());
    return out;
}

} // namespace PackageFiles
