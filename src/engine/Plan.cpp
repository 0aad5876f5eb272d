// Plans: what Accept or a restore would change, taken by running the command with its writes switched
// off, and how a plan is said.
#include "engine/Plan.h"
#include "engine/Engine.h"
#include "engine/Layout.h"
#include "platform/FileOps.h"

#include <QFileInfo>

namespace {

QString count(qsizetype n, const char *one, const char *many)
{
    return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(n == 1 ? one : many);
}

// "a", "a and b", "a, b and c"
QString joined(const QStringList &parts)
{
    // An empty list gives an empty string and a single part comes back as it is; the line below
    // needs a last part to exist.
    if (parts.size() <= 1)
        return parts.join(QString());
    return parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + parts.last();
}

// True only for a file directly in the folder, not for one in a subfolder. Both sides are made
// absolute first, so a relative path compares equal to its absolute form.
bool inFolder(const QString &path, const QString &folder)
{
    return QFileInfo(path).absolutePath() == QFileInfo(folder).absoluteFilePath();
}

} // namespace

bool Plan::changesNothing() const
{
    for (const FamilyChanges &c : families)
        if (!c.changesNothing())
            return false;
    return true;
}

// The pointer leads into families, so it holds only while this plan lives and its list is left
// alone. It is null for a family the plan does not cover.
const Plan::FamilyChanges *Plan::of(Family f) const
{
    for (const FamilyChanges &c : families)
        if (c.family == f)
            return &c;
    return nullptr;
}

// Gives one sentence per family, then up to two totals over all families. With 7 libs in inForce
// and 1 file in removed for P18, Accept reads: Accept puts 7 replacement libs in force in P18 and
// removes 1 file.
QString Plan::summary() const
{
    const QString subject = kind == Kind::Accept ? QStringLiteral("Accept") : QStringLiteral("mE Libs");
    QStringList lines;
    qsizetype left = 0, still = 0;
    for (const FamilyChanges &c : families) {
        const QString &name = familyRow(c.family).name;
        // Counted before the early exits below, so that families that stop or change nothing still
        // add to the totals.
        left += c.left.size();
        still += c.stillReplaced.size();
        // A missing file comes before everything else: the changes gathered for this family are
        // not announced, and only the first missing file is named. details() lists them all.
        if (!c.missing.isEmpty()) {
            lines << subject + QStringLiteral(" stops in ") + name + QStringLiteral(": ") +
                         QFileInfo(c.missing.first()).fileName() + QStringLiteral(" is missing.");
            continue;
        }
        if (c.changesNothing()) {
            lines << subject + QStringLiteral(" changes nothing in ") + name + QLatin1Char('.');
            continue;
        }
        QStringList parts;
        if (!c.inForce.isEmpty())
            parts << QStringLiteral("puts ") + count(c.inForce.size(), "replacement lib", "replacement libs") +
                         QStringLiteral(" in force");
        if (!c.stockBack.isEmpty())
            parts << QStringLiteral("brings back ") + count(c.stockBack.size(), "stock lib", "stock libs");
        if (!c.removed.isEmpty())
            parts << QStringLiteral("removes ") + count(c.removed.size(), "file", "files");
        // The family goes with the first part: "puts 7 replacement libs in force in P18".
        parts.first() +=
            (parts.first().startsWith(QStringLiteral("removes")) ? QStringLiteral(" from ") : QStringLiteral(" in ")) +
            name;
        lines << subject + QLatin1Char(' ') + joined(parts) + QLatin1Char('.');
    }
    if (left > 0)
        lines << count(left, "file stays", "files stay") +
                     QStringLiteral(" as they are, with no saved copy of the compiler's own (see the log).");
    if (still > 0)
        lines << count(still, "file would still hold a replacement lib", "files would still hold replacement libs") +
                     QLatin1Char('.');
    return lines.join(QLatin1Char('\r'));
}

QStringList Plan::details() const
{
    QStringList out;
    for (const FamilyChanges &c : families) {
        const QString head = familyRow(c.family).name + QStringLiteral(": ");
        for (const QString &n : c.savedFirst)
            out << head + QStringLiteral("mE lib ") + n + QStringLiteral(" saved first");
        for (const QString &n : c.inForce)
            out << head + QStringLiteral("replacement lib ") + n + QStringLiteral(" put in force");
        for (const QString &n : c.stockBack)
            out << head + QStringLiteral("stock lib ") + n + QStringLiteral(" brought back");
        for (const QString &n : c.removed)
            out << head + n + QStringLiteral(" removed");
        for (const QString &n : c.left)
            out << head + n +
                       QStringLiteral(" and its group left as they are: the compiler's own file has no saved copy");
        for (const QString &n : c.stillReplaced)
            out << head + n + QStringLiteral(" would still hold a replacement lib");
        for (const QString &n : c.missing)
            out << head + n + QStringLiteral(" is missing: the command stops there");
        // The other three lists are tested too, because a family without changes can still have
        // lines above that would contradict this one.
        if (c.changesNothing() && c.left.isEmpty() && c.stillReplaced.isEmpty() && c.missing.isEmpty())
            out << head + QStringLiteral("nothing changes");
    }
    return out;
}

// Runs the same activate() or mELibscopy() call that the choice leads to, inside takePlan(), so
// the plan follows the command's own decisions instead of a second set of rules.
Plan Engine::planAccept(Family f, const Catalogue::PageChoice &choice)
{
    return takePlan(Plan::Kind::Accept, f, [&] {
        if (Catalogue::hasChoice(choice))
            return activate(f, choice);
        // Nothing chosen: while the family runs replacement libs, Accept restores its stock libs (once
        // the user agrees); otherwise it changes nothing.
        if (!replacementsInForce(f).isEmpty())
            return libFiles->mELibscopy(true, f);
        return true;
    });
}

Plan Engine::planRestore(Family which)
{
    return takePlan(Plan::Kind::Restore, which, [&] { return libFiles->mELibscopy(true, which); });
}

// Runs the command between beginDryRun() and endDryRun(), then sorts the writes it asked for into
// lists per family. Each write is a path and its source, an empty source meaning a removal, and is
// compared with the files now on disk.
Plan Engine::takePlan(Plan::Kind kind, Family which, const std::function<bool()> &command)
{
    Plan plan;
    plan.kind = kind;
    // A dry run already under way is not nested: the caller gets a plan with its kind set and no
    // families.
    if (libFiles->dryRun())
        return plan;
    // What the command keeps of its own run; the real command's lists stay as they were.
    const QStringList left = leftAsTheyWere, still = stillReplaced;
    libFiles->lookAtRecord();
    libFiles->beginDryRun();
    plan.completes = command();
    const LibFiles::DryWrites writes = libFiles->endDryRun();
    // The command has left its results in the engine's two lists. They must be copied out before
    // the saved lists are put back, or the plan would report an earlier run.
    const QStringList planLeft = leftAsTheyWere, planStill = stillReplaced;
    leftAsTheyWere = left;
    stillReplaced = still;

    // Whether a file of the tree changes when it takes the bytes and time of source.
    auto changes = [this](const QString &path, const QString &source) {
        const auto now = FileOps::fileFacts(path);
        const auto then = FileOps::fileFacts(source);
        // A target that does not exist yet counts as changed, and so does a write whose source
        // cannot be looked up.
        if (!now || !then)
            return true;
        if (now->size != then->size || !FileOps::sameMillisecond(now->mtime, then->mtime))
            return true;
        // The same size and time to the millisecond: the same file, as a look takes it; a time of whole
        // seconds (a coarse file system) leaves it to the bytes.
        if (!FileOps::wholeSecond(now->mtime))
            return false;
        return libFiles->hashes().sha256(path) != libFiles->hashes().sha256(source);
    };
    for (Family f : kFamilies) {
        if (!covers(which, f))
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
            // A save into the backup folder is listed only if it alters the copy there. One that
            // would not falls through to the libDir test.
            if (inFolder(path, backupDir) && !source.isEmpty() && changes(path, source)) {
                c.savedFirst << name;
                continue;
            }
            if (!inFolder(path, libDir))
                continue;
            if (source.isEmpty()) {
                // Nothing was really deleted during the dry run, so this still sees the tree as it
                // is; removing a file that is not there is no change.
                if (FileOps::fileExists(path))
                    c.removed << name;
            } else if (changes(path, source)) {
                // The folder the source lies in tells the kind of change: the replacement folder
                // means a replacement lib, the backup folder a stock lib coming back.
                if (inFolder(source, replDir))
                    c.inForce << name;
                else if (inFolder(source, backupDir))
                    c.stockBack << name;
            }
        }
        // The run's lists mix the families, and the folder text at the start of each entry tells
        // them apart. The backslash keeps a folder whose name merely begins the same way from
        // matching.
        const QString prefix = LibFiles::familyFolderText(f) + QLatin1Char('\\');
        for (const QString &l : planLeft)
            if (l.startsWith(prefix))
                c.left << l;
        for (const QString &s : planStill)
            if (s.startsWith(prefix))
                c.stillReplaced << s;
        // Missing files carry their paths, so they are assigned by folder; one outside this
        // family's three folders is not listed under it.
        for (const QString &m : writes.missing)
            if (inFolder(m, replDir) || inFolder(m, backupDir) || inFolder(m, libDir))
                c.missing << m;
        plan.families << c;
    }
    return plan;
}
