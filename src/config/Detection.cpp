// Which replacement libraries are in force in each family library folder: a library is in force when
// the family library folder holds a file under its stem name with the replacement file's last-write
// time, to the millisecond, or, where the time cannot decide, with the replacement file's bytes; and
// a file whose bytes the package's record knows as a replacement lib's is one in force too. The pages
// are set to match and the two family flags recorded.
#include "config/ConfigPages.h"
#include "core/Shell.h"
#include "config/Catalogue.h"
#include "libfiles/LibFiles.h"
#include "config/ConfigPage.h"
#include "core/CfgFile.h"
#include "platform/FileOps.h"

#include <QCheckBox>
#include <algorithm>
#include <vector>

namespace {

// The version above which the P16enh family has replacement libraries worth detecting.
constexpr qint64 kFirstP16enhDetection = 1010;

// One replacement entry as detection sees it.
struct Candidate {
    qsizetype index;    // in the configuration list's replacement names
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
QList<qsizetype> inForceOfStem(const QString &libPath, QList<Candidate> candidates)
{
    const auto lib = FileOps::fileFacts(libPath);
    if (!lib)
        return {};
    QList<Candidate> present;
    for (Candidate &c : candidates)
        if (const auto facts = FileOps::fileFacts(c.replPath)) {
            c.repl = *facts;
            present.append(c);
        }
    candidates = present;
    QList<const Candidate *> byTime;
    for (const Candidate &c : candidates)
        if (FileOps::sameMillisecond(c.repl.mtime, lib->mtime) && c.repl.size == lib->size &&
            (!FileOps::wholeSecond(lib->mtime) || FileOps::sameBytes(c.replPath, libPath)))
            byTime.append(&c);
    if (byTime.size() == 1)
        return {byTime.front()->index};
    QList<const Candidate *> pool = byTime;
    if (pool.isEmpty())
        for (const Candidate &c : candidates)
            pool.append(&c);
    QList<qsizetype> out;
    for (const Candidate *c : pool)
        if (c->repl.size == lib->size && FileOps::sameBytes(c->replPath, libPath))
            out.append(c->index);
    return out;
}

bool contains(const QString &name, const char *fragment)
{
    return name.contains(QString::fromLatin1(fragment), Qt::CaseSensitive);
}

// Sets a page's marks for one library in force; the page rules run as the marks change.
void showInForce(TConfigPage *page, const QString &name)
{
    if (contains(name, "Delays"))
        page->delays->setChecked(true);
    if (contains(name, "EEPROM"))
        page->eeprom->setChecked(true);
    if (contains(name, "System")) {
        page->system->setChecked(true);
        if (page->sysmE)
            page->sysmE->setChecked(contains(name, "System_mElike"));
    }
    if (contains(name, "Conversions"))
        page->strings->setChecked(true);
    if (contains(name, "Lib_Math")) {
        page->math->setChecked(true);
        page->setExceptions(!contains(name, "_no_exc"));
    }
    if (contains(name, "MathDouble"))
        page->fpmath->setChecked(true);
}

} // namespace

QStringList ConfigPages::replacementsInForce(Family f, bool gated)
{
    if (f == Family::P16enh && gated) {
        const auto version = Cfg::versionNumber(shell_.RLver);
        if (!version || *version <= kFirstP16enhDetection)
            return {};
    }
    const QString replDir = Layout::familyReplDir(shell_.InstDir, f);
    const QString libDir = Layout::familyLibDir(shell_.InstDir, f);
    const QStringList names = Catalogue::replacementNames(*shell_.familyInfo(f).list);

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
    std::vector<bool> inForce(size_t(names.size()), false);
    for (auto run = entries.cbegin(); run != entries.cend();) {
        QList<Candidate> group;
        auto next = run;
        for (; next != entries.cend() && next->first == run->first; ++next)
            if (std::none_of(group.cbegin(), group.cend(), [&](const Candidate &c) { return c.name == next->second.name; }))
                group.append(next->second);
        for (qsizetype i : inForceOfStem(Layout::join(libDir, run->first), group))
            inForce[size_t(i)] = true;
        run = next;
    }

    QStringList out;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (inForce[size_t(i)])
            out.append(names.at(i));
    // What the package's record knows stands in the family folder, also where the replacement folder
    // no longer holds it (deleted by hand, or another version installed over it).
    for (const QString &name : files_.replacementLibsStanding(f))
        if (!out.contains(name))
            out.append(name);
    return out;
}

bool ConfigPages::ReplLibsActive(const QString &, QObject *Sender)
{
    ConfigButtNoneClick(Sender);
    const QStringList p18 = replacementsInForce(Family::P18);
    for (const QString &name : p18)
        showInForce(PageP18, name);
    shell_.MeLibsActiveP18 = p18.isEmpty();

    const auto version = Cfg::versionNumber(shell_.RLver);
    if (version && *version > kFirstP16enhDetection) {
        ConfigButtNoneEnhClick(Sender);
        const QStringList p16 = replacementsInForce(Family::P16enh);
        for (const QString &name : p16)
            showInForce(PageEnh, name);
        shell_.MeLibsActiveP16e = p16.isEmpty();
    } else {
        shell_.MeLibsActiveP16e = true;
    }
    return !(shell_.MeLibsActiveP18 && shell_.MeLibsActiveP16e);
}

void ConfigPages::showCarriedOverSet()
{
    // A family that runs replacement libs again (switched since, in this window or another) shows
    // those instead.
    if (!shell_.MeLibsActiveP18)
        shell_.carriedOverP18.clear();
    if (!shell_.MeLibsActiveP16e)
        shell_.carriedOverP16e.clear();
    for (const QString &name : shell_.carriedOverP18)
        showInForce(PageP18, name);
    // Below the version whose P16enh libraries are detected, the page was not cleared by detection:
    // the set carried over is shown alone.
    const auto version = Cfg::versionNumber(shell_.RLver);
    if (!shell_.carriedOverP16e.isEmpty() && !(version && *version > kFirstP16enhDetection))
        ConfigButtNoneEnhClick(this);
    for (const QString &name : shell_.carriedOverP16e)
        showInForce(PageEnh, name);
}
