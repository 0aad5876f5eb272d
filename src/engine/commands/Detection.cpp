// Which replacement libraries are in force in each family library folder: a library is in force when
// the family library folder holds a file under its stem name with the replacement file's last-write
// time, to the millisecond, or, where the time cannot decide, with the replacement file's bytes; and
// a file whose bytes the package's record knows as a replacement lib's is one in force too. The two
// family flags are recorded; the window sets its pages from what is found.
#include "engine/state/Engine.h"
#include "engine/model/Catalogue.h"
#include "engine/model/CfgFile.h"
#include "engine/model/Layout.h"
#include "platform/FileOps.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace {

// One replacement entry as detection sees it.
struct Candidate {
    qsizetype index; // in the configuration list's replacement names
    QString name;
    QString replPath;
    FileOps::FileFacts repl;
};

// The entries of one stem (the variants of one library) that are in force in the file under the stem.
// The time decides first: one entry of the stem's time (and size: a copy that gave many files one
// time must not make a stock lib look like a replacement; and where the time is whole seconds, as a
// coarse file system keeps it, the bytes as well) is in force. Where two or more share it (a file
// system that keeps whole seconds), the bytes decide among them; where none has it (times lost in a
// copy), an entry with the same bytes is in force. Bytes are read only where the sizes agree. The
// replacement files are looked at only when the file under the stem exists; an entry whose file is
// missing from the replacement folder is never in force.
QList<qsizetype> inForceOfStem(Record::HashCache &hashes, const QString &libPath, QList<Candidate> candidates)
{
    const auto libStamp = hashes.stamp(libPath);
    if (!libStamp)
        return {};
    const auto lib = std::optional<FileOps::FileFacts>(Record::HashCache::factsOf(*libStamp));
    QList<Candidate> present;
    for (Candidate &c : candidates)
        if (const auto stamp = hashes.stamp(c.replPath)) {
            c.repl = Record::HashCache::factsOf(*stamp);
            present.append(c);
        }
    candidates = present;
    QList<const Candidate *> byTime;
    for (const Candidate &c : candidates)
        if (FileOps::sameMillisecond(c.repl.mtime, lib->mtime) && c.repl.size == lib->size &&
            (!FileOps::wholeSecond(lib->mtime) || hashes.sameBytes(c.replPath, libPath)))
            byTime.append(&c);
    if (byTime.size() == 1)
        return {byTime.front()->index};
    QList<const Candidate *> pool = byTime;
    if (pool.isEmpty())
        for (const Candidate &c : candidates)
            pool.append(&c);
    QList<qsizetype> out;
    for (const Candidate *c : pool)
        if (c->repl.size == lib->size && hashes.sameBytes(c->replPath, libPath))
            out.append(c->index);
    return out;
}

} // namespace

bool Engine::detected(Family f) const
{
    const qint64 gate = familyRow(f).detectedAbove;
    if (gate == 0)
        return true;
    const auto version = Cfg::versionNumber(RLver);
    return version && *version > gate;
}

Engine::InForce Engine::detect()
{
    // Nothing is written while detection looks: each file is looked at once.
    const Record::HashCache::Look look(libFiles_->hashes());
    InForce found;
    for (Family f : families())
        if (detected(f)) {
            found.detected |= f;
            found.inForce[f] = replacementsInForce(f);
        }
    // A file somebody changed over a replacement lib Tarvix put there is no stock lib in force either:
    // the family does not run its stock libs until they are restored.
    FamilySet changed;
    found.changedOverReplacement = libFiles_->changedOverReplacement();
    for (const LibFiles::StockLibRef &lib : std::as_const(found.changedOverReplacement))
        changed |= lib.family;
    for (Family f : families())
        MeLibsActive[f] = found.inForce[f].isEmpty() && !(found.detected.has(f) && changed.has(f));
    return found;
}

namespace {

// The replacement entries of a family's list as detection groups them, made once per list and
// folders: a command asks which libraries are in force several times (the pages, the check before
// the command, the command itself), and the names, their stems, their grouping and their paths stay
// the same while the list does.
struct StemGroup {
    QString libPath;             // the file under the stem in the family library folder
    QList<Candidate> candidates; // the entries of the stem, in list order, each name once
};
struct DetectionPlan {
    QStringList list; // the list it was made from (held, so that a list made since is another)
    QString replDir, libDir;
    QStringList names; // the replacement names, in list order
    std::vector<StemGroup> groups;
};

const DetectionPlan &detectionPlan(Family f, const QStringList &list, const QString &replDir, const QString &libDir)
{
    thread_local std::array<DetectionPlan, kMaxFamilies> plans;
    DetectionPlan &plan = plans[size_t(f)];
    if (plan.list.isSharedWith(list) && !list.isEmpty() && plan.replDir == replDir && plan.libDir == libDir)
        return plan;
    plan = DetectionPlan{list, replDir, libDir, Catalogue::replacementNames(list), {}};
    const QStringList &names = plan.names;

    // The entries grouped by stem, each group in list order and each name once in it (a name listed
    // twice has one stem, so its twin is in its own group). Names that are no plain file names never
    // form a path.
    std::vector<std::pair<QString, Candidate>> entries;
    entries.reserve(size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        if (!Cfg::isPlainFileName(name))
            continue;
        QString stem = Catalogue::detectionStem(name, f);
        if (!Cfg::isPlainFileName(stem))
            continue;
        entries.push_back({std::move(stem), Candidate{i, name, Layout::join(replDir, name), {}}});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto run = entries.cbegin(); run != entries.cend();) {
        StemGroup group{Layout::join(libDir, run->first), {}};
        auto next = run;
        for (; next != entries.cend() && next->first == run->first; ++next)
            if (std::none_of(group.candidates.cbegin(), group.candidates.cend(),
                             [&](const Candidate &c) { return c.name == next->second.name; }))
                group.candidates.append(next->second);
        plan.groups.push_back(std::move(group));
        run = next;
    }
    return plan;
}

} // namespace

QStringList Engine::replacementsInForce(Family f, bool gated)
{
    if (gated && !detected(f))
        return {};
    const Record::HashCache::Look look(libFiles_->hashes());
    const DetectionPlan &plan =
        detectionPlan(f, list(f), Layout::familyReplDir(InstDir, f), Layout::familyLibDir(InstDir, f));
    const QStringList &names = plan.names;
    std::vector<bool> inForce(size_t(names.size()), false);
    for (const StemGroup &group : plan.groups)
        for (qsizetype i : inForceOfStem(libFiles_->hashes(), group.libPath, group.candidates))
            inForce[size_t(i)] = true;

    QStringList out;
    QSet<QString> named;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (inForce[size_t(i)]) {
            out.append(names.at(i));
            named.insert(names.at(i));
        }
    // What the package's record knows stands in the family folder, also where the replacement folder
    // no longer holds it (deleted by hand, or another version installed over it).
    for (const QString &name : libFiles_->replacementLibsStanding(f))
        if (!named.contains(name)) {
            out.append(name);
            named.insert(name);
        }
    return out;
}
