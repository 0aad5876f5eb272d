// Which replacement libraries are in force in each family library folder: a library is in force when
// the family library folder holds a file under its stem name with the replacement file's last-write
// time, to the millisecond, or, where the time cannot decide, with the replacement file's bytes. The
// pages are set to match and the two family flags recorded.
#include "app/TMainForm.h"
#include "config/Catalogue.h"
#include "config/ConfigPage.h"
#include "package/CfgFile.h"
#include "platform/FileOps.h"

#include <QCheckBox>
#include <QHash>
#include <QSet>

namespace {

// The version above which the P16enh family has replacement libraries worth detecting.
constexpr qint64 kFirstP16enhDetection = 1010;

// One replacement entry as detection sees it.
struct Candidate {
    QString name;
    QString replPath;
    FileOps::FileFacts repl;
};

// The entries of one stem (the variants of one library) that are in force in the file under the stem.
// The time decides first: one entry of the stem's time (and size: a copy that gave many files one
// time must not make a stock lib look like a replacement; and where the time is whole seconds, as a
// coarse file system keeps it, the bytes as well) is in force. Where two or more share it (a file
// system that keeps whole seconds), the bytes decide among them; where none has it (times lost in a
// copy), an entry with the same bytes is in force. Bytes are read only where the sizes agree.
QStringList inForceOfStem(const QString &libPath, const QList<Candidate> &candidates)
{
    const auto lib = FileOps::fileFacts(libPath);
    if (!lib)
        return {};
    QList<const Candidate *> byTime;
    for (const Candidate &c : candidates)
        if (FileOps::sameMillisecond(c.repl.mtime, lib->mtime) && c.repl.size == lib->size &&
            (!FileOps::wholeSecond(lib->mtime) || FileOps::sameBytes(c.replPath, libPath)))
            byTime.append(&c);
    if (byTime.size() == 1)
        return {byTime.front()->name};
    QList<const Candidate *> pool = byTime;
    if (pool.isEmpty())
        for (const Candidate &c : candidates)
            pool.append(&c);
    QStringList out;
    for (const Candidate *c : pool)
        if (c->repl.size == lib->size && FileOps::sameBytes(c->replPath, libPath))
            out.append(c->name);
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

QStringList TMainForm::replacementsInForce(Family f)
{
    if (f == Family::P16enh) {
        const auto version = Cfg::versionNumber(RLver);
        if (!version || *version <= kFirstP16enhDetection)
            return {};
    }
    const QString replDir = Layout::familyReplDir(InstDir, f);
    const QString libDir = Layout::familyLibDir(InstDir, f);
    const QStringList names = Catalogue::replacementNames(*familyInfo(f).list);

    // The entries grouped by stem, in list order. Names that are no plain file names never form a path.
    QStringList stems;
    QHash<QString, QList<Candidate>> byStem;
    byStem.reserve(names.size());
    for (const QString &name : names) {
        if (!Cfg::isPlainFileName(name))
            continue;
        const QString stem = Catalogue::detectionStem(name, f);
        if (!Cfg::isPlainFileName(stem))
            continue;
        const QString replPath = Layout::join(replDir, name);
        const auto repl = FileOps::fileFacts(replPath);
        if (!repl)
            continue;
        auto it = byStem.find(stem);
        if (it == byStem.end()) {
            stems.append(stem);
            it = byStem.insert(stem, {});
        }
        it->append({name, replPath, *repl});
    }
    QSet<QString> inForce;
    inForce.reserve(names.size());
    for (const QString &stem : stems)
        for (const QString &name : inForceOfStem(Layout::join(libDir, stem), byStem.value(stem)))
            inForce.insert(name);

    // In list order, each name once (inForce forgets what it has handed out).
    QStringList out;
    for (const QString &name : names)
        if (inForce.remove(name))
            out.append(name);
    return out;
}

bool TMainForm::ReplLibsActive(const QString &, QObject *Sender)
{
    ConfigButtNoneClick(Sender);
    const QStringList p18 = replacementsInForce(Family::P18);
    for (const QString &name : p18)
        showInForce(PageP18, name);
    MeLibsActiveP18 = p18.isEmpty();

    const auto version = Cfg::versionNumber(RLver);
    if (version && *version > kFirstP16enhDetection) {
        ConfigButtNoneEnhClick(Sender);
        const QStringList p16 = replacementsInForce(Family::P16enh);
        for (const QString &name : p16)
            showInForce(PageEnh, name);
        MeLibsActiveP16e = p16.isEmpty();
    } else {
        MeLibsActiveP16e = true;
    }
    return !(MeLibsActiveP18 && MeLibsActiveP16e);
}

void TMainForm::showCarriedOverSet()
{
    // A family that runs replacement libs again (switched since, in this window or another) shows
    // those instead.
    if (!MeLibsActiveP18)
        carriedOverP18.clear();
    if (!MeLibsActiveP16e)
        carriedOverP16e.clear();
    for (const QString &name : carriedOverP18)
        showInForce(PageP18, name);
    for (const QString &name : carriedOverP16e)
        showInForce(PageEnh, name);
}
