// The package installation: the copy phase from the distribution into the package tree, and the
// registration (the installed copy's settings, the active-set markers, the compiler's package list).
#include "engine/state/LibFiles.h"
#include "engine/state/Engine.h"
#include "engine/model/Layout.h"
#include "engine/model/Install.h"
#include "engine/model/CfgFile.h"
#include "engine/state/PackageFiles.h"
#include "platform/FileOps.h"
#include "platform/SystemLimits.h"
#include "platform/TextFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>

namespace {

// The failure line of a file the registration could not write (or read back).
QString notWrittenLine(const QString &path)
{
    return QStringLiteral("  Could not write ") + QDir::toNativeSeparators(path) + QStringLiteral(" !");
}

} // namespace

bool LibFiles::MorvaneInstall()
{
    const QString source = engine_.CfgDir;
    const QString root = Layout::packageRoot(engine_.InstDir);
    const QString suffix = Layout::docSuffix(engine_.Compiler);
    const QString cfgLabel = QStringLiteral("configuration file ");
    const QString docLabel = QStringLiteral("document ");

    // The distribution does not change while it is installed: each folder is listed once per pattern,
    // not once per library (a folder of a few thousand libraries listed for each of them made the
    // installation many times slower than a plain copy).
    QHash<QString, QString> matches;
    auto firstMatch = [&matches](const QString &folder, const QString &pattern) -> QString {
        const QString key = folder + QLatin1Char('\n') + pattern;
        if (const auto it = matches.constFind(key); it != matches.constEnd())
            return *it;
        const QStringList found = FileOps::listEntries(folder, pattern, false);
        const QString first = found.isEmpty() ? QString() : found.first();
        matches.insert(key, first);
        return first;
    };

    // The package's help folder, looked up in the tree once (as each family's replacement folder below):
    // finding a folder's letter case asks the file system about every step of its path, which a call
    // per library paid thousands of times.
    const QString packageHelp = Layout::packageHelp(engine_.InstDir);

    const QString examples = Layout::examplesDir(source, engine_.Compiler);
    const QString helpSource = Layout::helpSourceDir(source);
    // The compiled help document of the language, looked up once.
    const QString chm = firstMatch(helpSource, QStringLiteral("*") + suffix + QStringLiteral(".chm"));

    // Every file below the compiler folder that the installation may create is noted before the first
    // of them is written, in one write of the note (the replacement libs are in the record already).
    {
        const QString inst = engine_.InstDir;
        QStringList planned;
        auto plan = [&](const QString &folder, const QString &name) {
            const QString path = Layout::join(folder, name);
            if (Cfg::isPlainFileName(name) &&
                PackageFiles::kindBelow(inst, path) == FileOps::FolderBelow::Kind::Missing)
                planned << PackageFiles::relativePath(inst, path);
        };
        for (Family f : families()) {
            const FamilyRow &row = familyRow(f);
            if (row.libDocs) {
                QStringList folders;
                for (const QString &entry : Cfg::replacementEntries(engine_.list(f)))
                    if (const auto folder = Cfg::entrySourceFolder(source, entry); folder && !folders.contains(*folder))
                        folders << *folder;
                for (const QString &folder : std::as_const(folders)) {
                    QString doc = firstMatch(folder, QStringLiteral("*") + suffix + QStringLiteral(".pdf"));
                    if (doc.isEmpty())
                        doc = firstMatch(folder, QStringLiteral("*.pdf"));
                    if (!doc.isEmpty())
                        plan(packageHelp, doc);
                }
            }
            if (row.firstVersion != 0)
                plan(root, engine_.cfgFileName(row.family));
        }
        if (FileOps::dirExists(examples))
            for (const QString &name : FileOps::listEntries(examples, QStringLiteral("*"), true))
                if (FileOps::fileExists(Layout::join(examples, name)))
                    plan(Layout::packageExamples(inst), name);
        plan(Layout::replP18(inst), Layout::kButtonLib);
        for (const QString &name :
             {engine_.CfgFileName(2), Layout::kProgramFile, Layout::kSettingsFile, Layout::kHelpFile})
            plan(root, name);
        if (!chm.isEmpty())
            plan(packageHelp, chm);
        for (Family f : families())
            for (const QString &folder :
                 {Layout::familyBackupDir(inst, f), Layout::familyLibDir(inst, f), Layout::familyReplDir(inst, f)})
                plan(folder, Layout::kMarkerFile);
        const QString list = Layout::packagesIni(inst);
        plan(list.left(list.lastIndexOf(QLatin1Char('/'))), list.mid(list.lastIndexOf(QLatin1Char('/')) + 1));
        planned.removeAll(QString());
        planned.removeDuplicates();
        if (!planned.isEmpty() && !noteCreated(planned))
            return false;
    }

    // The replacement libs of each family, P16enh first as the log has always listed them, each with the
    // document of its folder where the family's row says so. A family's own configuration file (not the
    // main one, which comes with the package's files below) may be missing from older packages.
    const auto version = Cfg::versionNumber(engine_.RLver);
    QSet<QString> currentDocs;
    for (auto family = families().rbegin(); family != families().rend(); ++family) {
        const Family f = *family;
        const FamilyRow &row = familyRow(f);
        const bool copied = installReplacementLibs(f, [&](const QString &entry) {
            if (!row.libDocs)
                return;
            const auto folder = Cfg::entrySourceFolder(source, entry);
            if (!folder)
                return;
            QString doc = firstMatch(*folder, QStringLiteral("*") + suffix + QStringLiteral(".pdf"));
            if (doc.isEmpty())
                doc = firstMatch(*folder, QStringLiteral("*.pdf"));
            if (doc.isEmpty())
                return;
            // A folder's document found current or copied once is current for its other libraries too
            // (thousands of libraries share one folder and its document).
            const QString docKey = *folder + QLatin1Char('/') + doc;
            if (currentDocs.contains(docKey))
                return;
            // Documents are compared as packed two-second stamps: a copy with the same stamp is current.
            const auto installed = FileOps::fileExists(Layout::join(packageHelp, doc))
                                       ? FileOps::packedLastWriteTime(Layout::join(packageHelp, doc))
                                       : std::nullopt;
            const auto offered = FileOps::packedLastWriteTime(Layout::join(*folder, doc));
            if ((installed && offered && *installed == *offered) || fileCopy(*folder, packageHelp, doc, doc, docLabel))
                currentDocs.insert(docKey);
        });
        if (!copied)
            return false;
        if (row.firstVersion == 0)
            continue;
        const bool cfgRequired = version && *version >= row.firstVersion;
        const QString cfg = engine_.cfgFileName(row.family);
        if ((cfgRequired || FileOps::fileExists(Layout::join(source, cfg))) &&
            !fileCopy(source, root, cfg, cfg, cfgLabel) && cfgRequired)
            return false;
    }

    // Examples of the selected language: the ordinary files of the folder, no subfolders.
    if (FileOps::dirExists(examples)) {
        for (const QString &name : FileOps::listEntries(examples, QStringLiteral("*"), true))
            if (FileOps::fileExists(Layout::join(examples, name)))
                fileCopy(examples, Layout::packageExamples(engine_.InstDir), name, name, QStringLiteral("example "));
    }

    fileCopy(source, Layout::replP18(engine_.InstDir), Layout::kButtonLib, Layout::kButtonLib, QString());

    if (!fileCopy(source, root, engine_.CfgFileName(2), engine_.CfgFileName(2), cfgLabel))
        return false;

    // The program file: another running instance may hold it; the user closes it and we try once more.
    const QString &program = Layout::kProgramFile;
    if (!fileCopy(source, root, program, program, QStringLiteral("program "))) {
        engine_.messageBox(QStringLiteral("Close any other instances of Tarvix and press OK"), MsgKind::Error,
                           MsgButtons::Ok, 160);
        if (!fileCopy(source, root, program, program, QStringLiteral("program ")))
            return false;
    }
    if (!fileCopy(source, root, Layout::kSettingsFile, Layout::kSettingsFile, QStringLiteral("initialization file ")))
        return false;
    if (!fileCopy(source, root, Layout::kHelpFile, Layout::kHelpFile, QStringLiteral("help file ")))
        return false;

    // The compiled help document, replaced only by a newer one.
    if (!chm.isEmpty()) {
        const QString installedChm = Layout::join(Layout::packageHelp(engine_.InstDir), chm);
        const auto installed =
            FileOps::fileExists(installedChm) ? FileOps::packedLastWriteTime(installedChm) : std::nullopt;
        const auto offered = FileOps::packedLastWriteTime(Layout::join(helpSource, chm));
        if (!(installed && offered && *installed >= *offered))
            fileCopy(helpSource, Layout::packageHelp(engine_.InstDir), chm, chm, docLabel);
    }

    // Registration. Each file is written whole or not at all; a file that cannot be written is
    // reported, the remaining ones are still written, and the installation answers false.
    bool registered = true;

    const QString settings = Layout::join(root, Layout::kSettingsFile);
    if (FileOps::fileExists(settings)) {
        const auto content = readTextFile(settings);
        bool ok = content.has_value();
        if (ok) {
            QStringList lines = content->lines;
            lines = Install::setIniValue(lines, QStringLiteral("CfgDir"), root);
            lines = Install::setIniValue(lines, QStringLiteral("InstDir"), engine_.InstDir);
            lines = Install::setIniValue(lines, QStringLiteral("Compiler"), QString::number(engine_.Compiler));
            lines = Install::setIniValue(lines, QStringLiteral("Ver"), engine_.Ver);
            lines = Install::setIniValue(lines, QStringLiteral("RLver"), engine_.RLver);
            ok = writeTextFile(settings, lines, content->encoding);
        }
        if (!ok) {
            engine_.typeLine(notWrittenLine(settings));
            engine_.logWriteReason();
            registered = false;
        }
    } else {
        engine_.saveIni();
    }

    // The stock set's marker in each family's backup and library folders, then the replacement set's in
    // each family's replacement folder.
    struct Marker {
        QString path;
        QString line;
    };
    QList<Marker> markers;
    for (Family f : families()) {
        markers.append(
            {Layout::join(Layout::familyBackupDir(engine_.InstDir, f), Layout::kMarkerFile), Layout::kMarkerOriginal});
        markers.append(
            {Layout::join(Layout::familyLibDir(engine_.InstDir, f), Layout::kMarkerFile), Layout::kMarkerOriginal});
    }
    for (Family f : families())
        markers.append(
            {Layout::join(Layout::familyReplDir(engine_.InstDir, f), Layout::kMarkerFile), Layout::kMarkerReplaced});
    for (const auto &m : markers) {
        if (!writeTextFile(m.path, {m.line})) {
            engine_.typeLine(notWrittenLine(m.path));
            engine_.logWriteReason();
            registered = false;
        }
    }

    const QString list = Layout::packagesIni(engine_.InstDir);
    if (!FileOps::exists(list)) {
        const QStringList fresh{QStringLiteral("[PackageCount]"), QStringLiteral("Value=1"),
                                QStringLiteral("[Packages]"), QStringLiteral("Package1=") + Layout::kPackageName};
        if (!writeTextFile(list, fresh)) {
            engine_.typeLine(notWrittenLine(list));
            engine_.logWriteReason();
            registered = false;
        } else if (!noteCreated(QStringLiteral("Packages/packages.ini"))) {
            registered = false;
        }
    } else {
        // The list is the compiler's and other programs': it is given back with its encoding, its line
        // ends and every byte the entry does not change.
        const auto stamp = FileOps::fileStamp(list);
        const auto original = readTextBytes(list);
        bool ok = original.has_value();
        if (ok) {
            const TextContent content = decodeText(*original);
            if (const auto reason = Install::unusableCount(content.lines)) {
                // A damaged count, or one that cannot be raised: the package cannot be entered as the
                // compiler reads the list, and the list is left to its owner.
                engine_.typeLine(QStringLiteral("  Could not enter ") + Layout::kPackageName + QStringLiteral(" in ") +
                                 QDir::toNativeSeparators(list) + QStringLiteral(": ") + *reason +
                                 QStringLiteral("; the list was left as it is."));
                registered = false;
            } else if (const auto edited = Install::addPackageEdit(content.lines, Layout::kPackageName)) {
                ok = FileOps::writeFileAtomically(
                    list, encodeTextLike(edited->lines, edited->from, *original, content.encoding));
                // The list as it was, so that a removal that leaves it with these bytes again also
                // gives it back its time.
                const QByteArray hash = QCryptographicHash::hash(*original, QCryptographicHash::Sha256);
                if (ok && stamp && !noteCreated(Install::listBeforeLine(hash, stamp->mtimeNs)))
                    registered = false;
            }
        }
        if (!ok) {
            engine_.typeLine(notWrittenLine(list));
            engine_.logWriteReason();
            registered = false;
        }
    }
    return registered;
}

namespace {

// A batch of libraries is copied into temporary files, recorded, and then put in place. It ends after
// this long, so that the log's lines keep coming while a large package is copied (each batch's lines
// come in one update of the pane), or at this many bytes waiting in temporary files, so that a package
// upgrade needs little more room than the package. Each batch writes the record once: a set-up of
// 10,000 libraries in 25 ms batches spent 0.1-0.2 s writing it.
constexpr qint64 kBatchMs = 40;
constexpr qint64 kBatchBytes = 64 * 1024 * 1024;
// A copy waiting in a batch may hold a file descriptor (a file without a name until it enters the
// folder): a batch holds at most half the descriptors the process may open. Where that is many, the
// batch ends by time as before (shorter batches paint the log more often, which a screen reader
// hears).
qsizetype batchFiles()
{
    static const qsizetype most = [] {
        const auto limit = SystemLimits::openFiles();
        if (!limit)
            return qsizetype(4096);
        return std::clamp(qsizetype(*limit / 2), qsizetype(16), qsizetype(4096));
    }();
    return most;
}
// The distribution's folders held open at once while a family is copied.
constexpr size_t kHeldSourceFolders = 32;

} // namespace

bool LibFiles::installReplacementLibs(Family f, const std::function<void(const QString &entry)> &afterLib)
{
    const QString source = engine_.CfgDir;
    const QString repl = Layout::familyReplDir(engine_.InstDir, f);
    const QString label = QStringLiteral("replacement lib ");
    const QStringList entries = Cfg::replacementEntries(engine_.list(f));
    // The heading comes before the first line of the family's libraries, as it always has; a record
    // that cannot be written before any of them is copied stops the installation before it.
    bool headed = false;
    auto heading = [&] {
        if (!headed)
            engine_.typeLine(familyRow(f).heading);
        headed = true;
    };
    struct Staged {
        qsizetype entry;
        QString name;
        FileOps::StagedCopy copy;
    };
    // The replacement folder and the distribution's folders are held open while the family is copied:
    // each copy names its files relative to them, where a path a dozen folders deep was walked by the
    // system several times for every library. The replacement folder is looked at before and after
    // each batch enters it: one renamed, removed or replaced meanwhile stops the installation as a
    // failed copy does.
    FileOps::HeldFolder target(repl);
    target.readNames();
    std::map<QString, FileOps::HeldFolder> sourceFolders;
    auto heldSource = [&sourceFolders](const QString &folder) -> const FileOps::HeldFolder & {
        auto it = sourceFolders.find(folder);
        if (it == sourceFolders.end()) {
            if (sourceFolders.size() >= kHeldSourceFolders)
                sourceFolders.clear();
            it = sourceFolders.emplace(folder, FileOps::HeldFolder(folder)).first;
        }
        return it->second;
    };
    auto folderGone = [&](const QString &name) {
        if (target.stillAtItsPath())
            return false;
        engine_.typeLine(notCopiedLine(label, name));
        FileOps::setWriteFailure(FileOps::WriteFailure{Layout::join(repl, name), false, FileOps::systemReason(ENOENT)});
        engine_.logWriteReason();
        return true;
    };
    Record::LibRecord &rec = record();
    for (qsizetype next = 0;;) {
        // Copy a batch into temporary files, hashing each library's bytes on the way: one read of the
        // source serves the copy and the record. The first library that cannot be copied ends it.
        QList<Staged> batch;
        QString failedLine;
        std::optional<FileOps::WriteFailure> failure;
        QElapsedTimer clock;
        clock.start();
        for (qint64 bytes = 0;
             next < entries.size() && failedLine.isEmpty() &&
             (batch.isEmpty() || (clock.elapsed() < kBatchMs && bytes < kBatchBytes && batch.size() < batchFiles()));) {
            const QString &entry = entries.at(next);
            const QString name = Cfg::entryFileName(entry);
            // A folder part that would leave the distribution reads like a missing file.
            const auto folder = Cfg::entrySourceFolder(source, entry);
            FileOps::StagedCopy copy;
            const FileOps::StageResult result =
                folder && Cfg::isPlainFileName(name)
                    ? FileOps::stageCopy(heldSource(*folder), name, target, name, true, copy)
                    : FileOps::StageResult::NoSource;
            if (result == FileOps::StageResult::Staged) {
                bytes += copy.size;
                batch.append({next++, name, copy});
            } else {
                failedLine =
                    result == FileOps::StageResult::NoSource ? notFoundLine(label, name) : notCopiedLine(label, name);
                if (result == FileOps::StageResult::Failed)
                    failure = FileOps::lastWriteFailure();
            }
        }
        auto discardFrom = [&batch](qsizetype i) {
            for (; i < batch.size(); ++i)
                FileOps::discardStaged(batch.at(i).copy);
        };
        // The record knows the batch's libraries before any of them enters the folder.
        int added = 0;
        for (const Staged &s : std::as_const(batch))
            added += rec.addReplacement(Record::ReplacementLib{f, s.name, engine_.RLver, s.copy.size, s.copy.sha256});
        if ((added > 0 || rec.dirty()) && !saveRecord()) {
            discardFrom(0);
            return false;
        }
        heading();
        if (!batch.isEmpty() && folderGone(batch.first().name)) {
            discardFrom(0);
            return false;
        }
        for (qsizetype i = 0; i < batch.size(); ++i) {
            const Staged &s = batch.at(i);
            // An upgrade that replaces a replacement lib keeps the old bytes: they may have stood in force,
            // and a family folder may hold nothing else of them (the record that would tell may be one
            // rebuilt without its placements).
            if (!target.wasFree(s.name)) {
                const QString old = Layout::join(repl, s.name);
                const auto oldSha = FileOps::fileExists(old) ? hashes_.sha256(old) : std::nullopt;
                if (oldSha && *oldSha != s.copy.sha256 && !keepVersion(old, f, s.name, Record::Kept::Why::InForce)) {
                    discardFrom(i);
                    return false;
                }
            }
            if (!FileOps::commitStaged(s.copy)) {
                engine_.typeLine(notCopiedLine(label, s.name));
                engine_.logWriteReason();
                discardFrom(i + 1);
                return false;
            }
            engine_.typeLine(copiedLine(label, s.name));
            afterLib(entries.at(s.entry));
        }
        if (!batch.isEmpty() && folderGone(batch.last().name))
            return false;
        if (!failedLine.isEmpty()) {
            engine_.typeLine(failedLine);
            FileOps::setWriteFailure(failure);
            engine_.logWriteReason();
            return false;
        }
        if (next >= entries.size())
            return true;
    }
}

bool LibFiles::noteCreated(const QString &relativePath) { return noteCreated(QStringList{relativePath}); }

bool LibFiles::noteCreated(const QStringList &relativePaths)
{
    if (dry_)
        return true;
    rememberCreated(relativePaths);
    const QString inst = engine_.InstDir;
    const QString note = Layout::createdNote(inst);
    QStringList lines;
    if (const auto content = readTextFile(note))
        lines = content->lines;
    // A note begun before anything of the package is recorded names all the set-up makes from then on;
    // one begun later (an older set-up's package) keeps naming only what it named, so that what that
    // set-up wrote stays known by the package's layout.
    else if (PackageFiles::kindBelow(inst, Layout::recordFile(inst)) == FileOps::FolderBelow::Kind::Missing)
        lines.append(PackageFiles::kCreatedHeading);
    const qsizetype before = lines.size();
    QSet<QString> there(lines.cbegin(), lines.cend());
    for (const QString &path : relativePaths)
        if (!there.contains(path)) {
            there.insert(path);
            lines.append(path);
        }
    if (lines.size() == before)
        return true;
    if (writeTextFile(note, lines))
        return true;
    engine_.typeLine(notWrittenLine(note));
    engine_.logWriteReason();
    return false;
}

void LibFiles::rememberCreated(const QStringList &relativePaths)
{
    if (setUpRun_)
        for (const QString &path : relativePaths)
            if (!setUpRun_->noted.contains(path))
                setUpRun_->noted.append(path);
}

void LibFiles::endSetUpRun(bool done)
{
    if (!setUpRun_)
        return;
    const QStringList counterparts = setUpRun_->counterparts;
    setUpRun_.reset();
    if (done)
        for (const QString &path : counterparts)
            removeFile(path, Record::Kept::Why::Compiled);
}

void LibFiles::removeCompiledCounterpart(const QString &path)
{
    if (setUpRun_)
        setUpRun_->counterparts.append(path);
    else
        removeFile(path, Record::Kept::Why::Compiled);
}
