// Plans taken by running Accept or a restore with the writes switched off.
#include "engine/model/Plan.h"
#include "engine/state/Engine.h"
#include "engine/model/Layout.h"
#include "platform/FileOps.h"

#include <QFileInfo>

namespace {

bool inFolder(const QString &path, const QString &folder)
{
    return QFileInfo(path).absolutePath() == QFileInfo(folder).absoluteFilePath();
}

} // namespace

Plan Engine::planAccept(Family f, const Catalogue::PageChoice &choice)
{
    return takePlan(Plan::Kind::Accept, f, [&] {
        if (Catalogue::hasChoice(choice))
            return activate(f, choice);
        // Nothing chosen: while the family runs replacement libs, Accept restores its stock libs (once
        // the user agrees); otherwise it changes nothing.
        if (!replacementsInForce(f).isEmpty())
            return libFiles_->mELibscopy(true, f);
        return true;
    });
}

Plan Engine::planRestore(FamilySet which)
{
    return takePlan(Plan::Kind::Restore, which, [&] { return libFiles_->mELibscopy(true, which); });
}

Plan Engine::takePlan(Plan::Kind kind, FamilySet which, const std::function<bool()> &command)
{
    Plan plan;
    plan.kind = kind;
    if (libFiles_->dryRun())
        return plan;
    // What the command keeps of its own run; the real command's lists stay as they were.
    const QStringList left = leftAsTheyWere, still = stillReplaced;
    libFiles_->lookAtRecord();
    libFiles_->beginDryRun();
    plan.completes = command();
    const LibFiles::DryWrites writes = libFiles_->endDryRun();
    const QStringList planLeft = leftAsTheyWere, planStill = stillReplaced;
    leftAsTheyWere = left;
    stillReplaced = still;

    // Whether a file of the tree changes when it takes the bytes and time of source.
    // Each file is looked at once (a look of the caller's, or this one).
    Record::HashCache &hashes = libFiles_->hashes();
    const Record::HashCache::Look look(hashes);
    auto changes = [&hashes](const QString &path, const QString &source) {
        const auto nowStamp = hashes.stamp(path);
        const auto thenStamp = hashes.stamp(source);
        if (!nowStamp || !thenStamp)
            return true;
        const FileOps::FileFacts now = Record::HashCache::factsOf(*nowStamp);
        const FileOps::FileFacts then = Record::HashCache::factsOf(*thenStamp);
        if (now.size != then.size || !FileOps::sameMillisecond(now.mtime, then.mtime))
            return true;
        // The same size and time to the millisecond: the same file, as a look takes it; a time of whole
        // seconds (a coarse file system) leaves it to the bytes.
        if (!FileOps::wholeSecond(now.mtime))
            return false;
        return hashes.sha256(path) != hashes.sha256(source);
    };
    for (Family f : families()) {
        if (!which.has(f))
            continue;
        Plan::FamilyChanges c;
        c.family = f;
        const QString libDir = Layout::familyLibDir(InstDir, f);
        const QString replDir = Layout::familyReplDir(InstDir, f);
        const QString backupDir = Layout::familyBackupDir(InstDir, f);
        for (const auto &[path, source] : writes.writes) {
            const QString name = QFileInfo(path).fileName();
            if (name == Layout::kMarkerFile)
                continue;
            if (inFolder(path, backupDir) && !source.isEmpty() && changes(path, source)) {
                c.savedFirst << name;
                continue;
            }
            if (!inFolder(path, libDir))
                continue;
            if (source.isEmpty()) {
                if (hashes.stamp(path))
                    c.removed << name;
            } else if (changes(path, source)) {
                if (inFolder(source, replDir))
                    c.inForce << name;
                else if (inFolder(source, backupDir))
                    c.stockBack << name;
            }
        }
        const QString prefix = LibFiles::familyFolderText(f) + QLatin1Char('\\');
        for (const QString &l : planLeft)
            if (l.startsWith(prefix))
                c.left << l;
        for (const QString &s : planStill)
            if (s.startsWith(prefix))
                c.stillReplaced << s;
        for (const QString &m : writes.missing)
            if (inFolder(m, replDir) || inFolder(m, backupDir) || inFolder(m, libDir))
                c.missing << m;
        plan.families << c;
    }
    return plan;
}
