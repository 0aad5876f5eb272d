// A walk over the package's whole life: seeded random sequences of set-ups (answered either way) of
// packages from 1.07 on, activations of random choices in either family, restores, upgrades to newer
// distributions (across 1.10/1.11, where P16enh detection begins, and by more than one version), stock
// libs changed as a compiler update changes them (the question answered either way), restarts, the
// installed copy started, a second window acting on stale state, a tree copied without its times, times
// cut to 2-second steps, a replacement folder, a saved stock lib or the package's record deleted or
// damaged by hand, a replacement lib in force or a stock lib edited by hand, a compiler update over the
// libraries in force (stock and replacement libs), a backup folder moved elsewhere with a link in its
// place, and files of the user's own in the family folders and the package folder. After every step: a
// restore now would give exactly the latest stock libs (bytes and times) of both families, the backups
// hold only stock libs, no changed stock lib (nor a library in force changed by hand or by a compiler
// update) was overwritten unasked, the user's own files are there, and the pages, whenever they open,
// show what is in force. The walk also holds the program to the invariant of (TARVIX_EXPECT_STORE=0: not)
// the package's life (Invariant.h): no byte string that stood in a family or backup folder is ever
// lost. A failure prints the seed and the steps.
//
// TARVIX_WALK_STEPS (steps per seed, default 40), TARVIX_WALK_SEED (first seed, default 1) and
// TARVIX_WALK_SEEDS (number of seeds, default 3) make a longer walk; scripts/life-walk runs one.
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "gui/panels/MeLibsPanel.h"
#include "Invariant.h"
#include "LifeFixture.h"

#include "gui/widgets/Widgets.h"

#include <QLabel>

#include <map>
#include <random>
#include <set>

using namespace Life;

namespace {

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

class Walk {
public:
    explicit Walk(unsigned seed) : seed_(seed), rng_(seed)
    {
        // Two walks in three start below 1.11, from 1.07 on.
        if (seed % 3)
            t.setDistribution(7 + pick(4), 3000);
        t.openWindow(0);
        // Every other walk has a second window from the start, before the package is set up.
        if (seed % 2)
            t.openWindow(1);
        t.dialogs().respond = [this](const MessageBoxRequest &r) { return respond(r); };
    }

    // Runs the walk; false after the first step that broke something.
    bool run(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            if (store_)
                inv_.observe(QStringLiteral("before step %1").arg(i + 1));
            const qsizetype mark = t.trail.size();
            step();
            check();
            checkInvariant(i + 1, t.trail.value(mark));
            if (testing::Test::HasFailure()) {
                ADD_FAILURE() << "seed " << seed_ << ", steps:\n  "
                              << t.trail.join(QStringLiteral("\n  ")).toStdString() << "\nfiles now:\n"
                              << filesNow().toStdString();
                return false;
            }
        }
        return true;
    }

    Tree t;

    // The library folders of the compiler tree as they are: name, size, time, first bytes.
    QString filesNow() const
    {
        QString out;
        for (const QString &dir :
             {Layout::p18Dir(t.inst), Layout::p16Dir(t.inst), Layout::replP18(t.inst), Layout::replP16(t.inst)}) {
            out += QStringLiteral("  ") + dir.mid(t.inst.size() + 1) + QLatin1Char('\n');
            for (const QString &name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
                const QString p = Layout::join(dir, name);
                out += QStringLiteral("    %1 %2 %3 %4\n")
                           .arg(name, -32)
                           .arg(QFileInfo(p).size())
                           .arg(QString::fromStdString(timeText(TestTree::mtime(p).toMSecsSinceEpoch())))
                           .arg(QString::fromUtf8(TestTree::readFile(p).left(50)).trimmed());
            }
        }
        return out;
    }

private:
    unsigned seed_;
    std::mt19937 rng_;
    int serial_ = 0;
    const bool store_ = expectStore();
    Invariant inv_{t.inst};
    // The user's own files below the compiler folder (relative) and their bytes.
    std::map<QString, QByteArray> userFiles_;
    int moved_ = 0; // backup folders moved behind a link so far
    // Per window: the set in force before its last upgrade, still offered on the pages.
    std::string carried_[2][2];
    // What happened inside the step that runs now.
    bool overwriteAgreed_ = false;
    bool upgradeAgreed_ = false;
    bool inUpgrade_ = false;
    MsgResult noChoiceAnswer_ = MsgResult::Ok;
    QStringList boxesSeen_; // the texts of the boxes shown, oldest first

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(int percent) { return pick(100) < percent; }
    void note(const QString &s) { t.trail << s; }

    MsgResult respond(const MessageBoxRequest &r)
    {
        boxesSeen_ << r.text;
        MsgResult a;
        if (r.text == kInstallQuestion) {
            a = chance(80) ? MsgResult::Yes : MsgResult::No;
        } else if (r.text == kShortcutQuestion) {
            a = chance(50) ? MsgResult::Yes : MsgResult::No;
        } else if (r.text == kUpgradeQuestion) {
            a = chance(85) ? MsgResult::Yes : MsgResult::No;
            upgradeAgreed_ = a == MsgResult::Yes;
            inUpgrade_ = upgradeAgreed_;
        } else if (r.text == LibFiles::kChangedQuestion) {
            const MsgResult answers[] = {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
            a = answers[pick(3)];
            // In an upgrade No lets the restore overwrite the changed stock libs.
            if (inUpgrade_ && a == MsgResult::No)
                overwriteAgreed_ = true;
        } else if (r.text.startsWith(QStringLiteral(
                       "These libs in force are neither the saved mE lib nor the replacement lib put there:"))) {
            // Files in force that someone else changed: Yes saves them as the new stock libs; No keeps the
            // saved ones, and they may be overwritten (the package keeps them either way).
            a = chance(50) ? MsgResult::Yes : MsgResult::No;
            overwriteAgreed_ = overwriteAgreed_ || a == MsgResult::No;
        } else if (r.text == kSureQuestion) {
            a = chance(50) ? MsgResult::Yes : MsgResult::No;
            overwriteAgreed_ = overwriteAgreed_ || a == MsgResult::Yes;
        } else if (r.text == kOverwriteQuestion) {
            a = chance(50) ? MsgResult::Yes : MsgResult::No;
        } else if (r.text.startsWith(QStringLiteral("No replacement lib for "))) {
            a = noChoiceAnswer_ = chance(70) ? MsgResult::Ok : MsgResult::Cancel;
        } else if (r.text.contains(QStringLiteral(" page holds a choice that differs from what is in force in "))) {
            // The walk applies one page at a time; now and then it goes back to the pages.
            a = chance(85) ? MsgResult::No : MsgResult::Cancel;
        } else if (r.text.startsWith(QStringLiteral("Replacement libs are not installed yet.")) ||
                   r.text.startsWith(QStringLiteral("Close any other instances of Tarvix"))) {
            a = MsgResult::Ok;
        } else {
            ADD_FAILURE() << "unexpected message box: " << r.text.toStdString();
            a = msgEscapeButton(r.buttons);
        }
        note(QStringLiteral("    box \"%1\": %2")
                 .arg(r.text.left(40).replace(QLatin1Char('\r'), QLatin1Char(' ')))
                 .arg(a == MsgResult::Yes  ? "Yes"
                      : a == MsgResult::No ? "No"
                      : a == MsgResult::Ok ? "OK"
                                           : "Cancel"));
        return a;
    }

    // ---- steps

    void step()
    {
        overwriteAgreed_ = upgradeAgreed_ = inUpgrade_ = false;
        const int r = pick(120);
        if (r >= 100) {
            if (r < 105)
                editReplacementInForce();
            else if (r < 109)
                editStockInForce();
            else if (r < 113)
                compilerUpdate();
            else if (r < 116)
                backupBehindLink();
            else
                addUserFiles();
        } else if (r < 31)
            replLibs();
        else if (r < 45)
            restore();
        else if (r < 53)
            upgrade();
        else if (r < 61)
            changeStock();
        else if (r < 67) {
            note(QStringLiteral("restart window %1").arg(t.current));
            t.restart();
            carried_[t.current][0].clear();
            carried_[t.current][1].clear();
        } else if (r < 76) {
            const bool fresh = !t.windows[1 - t.current];
            t.switchWindow();
            note(QStringLiteral("switch to window %1%2").arg(t.current).arg(fresh ? " (new)" : ""));
        } else if (r < 82) {
            note(QStringLiteral("tree copied without times"));
            t.loseTimes();
        } else if (r < 87) {
            note(QStringLiteral("times cut to 2-second steps"));
            t.coarseTimes();
        } else if (r < 90) {
            deleteReplacementFolder();
        } else if (r < 93) {
            deleteSavedStockLib();
        } else if (r < 96) {
            damageRecord();
        } else if (t.installed()) {
            note(QStringLiteral("the installed copy started in window %1").arg(t.current));
            t.startInstalledCopy();
            carried_[t.current][0].clear();
            carried_[t.current][1].clear();
        }
        settle();
    }

    Catalogue::PageChoice randomChoice(Family fam)
    {
        Catalogue::PageChoice c;
        c.delays = chance(40);
        c.eeprom = chance(40);
        c.system = chance(40);
        c.mElike = fam == Family::P18 && chance(50);
        c.math = chance(40);
        c.strings = chance(30);
        c.fpmath = chance(25);
        c.mathExceptions = chance(50);
        // The page rules: Floating Point Math needs String and Conversions, which needs Math.
        c.strings = c.strings || c.fpmath;
        c.math = c.math || c.strings;
        return c;
    }

    std::string expectedPage(Family fam) const
    {
        const int i = Tree::idx(fam);
        const std::string &c = carried_[t.current][i];
        if (!c.empty())
            return c;
        if (!t.inForceKnown[i])
            return "?";
        // Below 1.11 the P16enh page is not set by detection: it keeps what it showed.
        if (fam == Family::P16enh && t.installedMinor() <= 10)
            return "?";
        return t.inForce[i];
    }
    // The family is back on its stock libs, as the program has just said.
    void stockInForce(int i)
    {
        t.inForce[i].clear();
        t.inForceKnown[i] = true;
        t.heldByPackage[i] = true;
    }

    void replLibs()
    {
        if (!t.f()->ReplLibs->isEnabled()) {
            note(QStringLiteral("Replacement Libs not available in window %1").arg(t.current));
            return;
        }
        const bool wasInstalled = t.installed();
        note(QStringLiteral("Replacement Libs in window %1").arg(t.current));
        const qsizetype mark = t.f()->logLines().size();
        t.f()->ReplLibs->trigger();
        const QStringList log = t.f()->logLines().mid(mark);
        const bool copied = log.contains(QStringLiteral("Copying replacement libs files...")) &&
                            !log.contains(QStringLiteral("Failed to install replacement libs!"));
        if (copied && upgradeAgreed_ && wasInstalled) {
            // The families are back on their stock libs; the pages offer the set in force before.
            for (int i : {0, 1}) {
                carried_[t.current][i] = t.inForceKnown[i] ? t.inForce[i] : "?";
                stockInForce(i);
            }
        }
        if (!t.pagesShown())
            return;
        // A family switched since the upgrade shows what is in force.
        for (int i : {0, 1})
            if (!t.inForce[i].empty())
                carried_[t.current][i].clear();
        {
            SCOPED_TRACE("pages opened, package version " + t.f()->engine().state().RLver.toStdString() +
                         " as the window knows it; log:\n" + log.join(QLatin1Char('\n')).toStdString());
            t.expectPages(expectedPage(Family::P18), expectedPage(Family::P16enh));
        }
        if (chance(15)) {
            note(QStringLiteral("  Cancel"));
            t.cancelPages();
            carried_[t.current][0].clear();
            carried_[t.current][1].clear();
            return;
        }
        const Family fam = chance(50) ? Family::P18 : Family::P16enh;
        t.showTab(fam);
        // Keep what the page shows now and then (Accept on the carried set after an upgrade).
        if (!chance(25))
            t.setChoice(fam, chance(10) ? Catalogue::PageChoice{} : randomChoice(fam));
        const std::string chosen = choiceText(t.page(fam)->choice(), fam);
        note(QStringLiteral("  Accept %1: %2").arg(famName(fam), QString::fromStdString(chosen)));
        const qsizetype acceptMark = t.f()->logLines().size();
        noChoiceAnswer_ = MsgResult::Ok;
        // The preview: what Accept will change, as the status line shows it.
        const Plan plan = t.f()->engine().planAccept(fam, t.page(fam)->choice());
        EXPECT_TRUE(t.f()->statusText().endsWith(plan.summary())) << t.f()->statusText().toStdString();
        const std::map<Family, std::map<QString, QByteArray>> before{
            {Family::P18, libState(Layout::p18Dir(t.inst))}, {Family::P16enh, libState(Layout::p16Dir(t.inst))}};
        const qsizetype boxMark = boxesSeen_.size();
        t.click(t.f()->PageControl1()->page(fam)->acceptButton);
        const QStringList after = t.f()->logLines().mid(acceptMark);
        expectPreviewDone(fam, plan, before, boxesSeen_.mid(boxMark));
        carried_[t.current][Tree::idx(fam)].clear();
        if (after.contains(QStringLiteral("Chosen files copied successfully."))) {
            t.inForce[Tree::idx(fam)] = chosen;
            t.inForceKnown[Tree::idx(fam)] = true;
            t.heldByPackage[Tree::idx(fam)] = true;
            // Below 1.08 the package has no P16enh libraries: nothing was placed.
            if (fam == Family::P16enh && t.installedMinor() < 8)
                t.inForce[1].clear();
        } else if (after.contains(QStringLiteral("All files copied successfully.")) &&
                   t.f()->statusText().startsWith(QStringLiteral("mE libs for "))) {
            stockInForce(Tree::idx(fam));
        } else if (t.pagesShown()) {
            // The restore question cancelled: the pages stay; the user closes them.
            t.cancelPages();
            carried_[t.current][0].clear();
            carried_[t.current][1].clear();
        } else if (after.contains(QStringLiteral("Failure!"))) {
            // A walk that stopped (a replacement file gone with its folder) leaves what it placed before:
            // what stands in force is no set the pages can be held to until the family is set again.
            t.inForceKnown[Tree::idx(fam)] = false;
        }
        note(QStringLiteral("    -> ") + (after.isEmpty() ? QString() : after.last()));
    }

    void restore()
    {
        if (!t.f()->mELibs->isEnabled()) {
            note(QStringLiteral("mE Libs not available in window %1").arg(t.current));
            return;
        }
        note(QStringLiteral("mE Libs in window %1").arg(t.current));
        const qsizetype mark = t.f()->logLines().size();
        t.f()->mELibs->trigger();
        if (t.panelShown()) {
            const int b = pick(4);
            note(QStringLiteral("  panel: %1").arg(QStringList{"P18", "P16enh", "All", "x"}[b]));
            if (b == 3)
                QTest::mouseClick(t.f()->Panel_mELibs->mELibsLab(), Qt::LeftButton);
            else
                t.click(b == 0   ? t.f()->Panel_mELibs->familyButton(Family::P18)
                        : b == 1 ? t.f()->Panel_mELibs->familyButton(Family::P16enh)
                                 : t.f()->Panel_mELibs->mElibsButtAll());
        }
        const QString status = t.f()->statusText();
        // A restore ran in this step (the status may be left from an earlier one).
        const QStringList log = t.f()->logLines().mid(mark);
        const bool restored = log.contains(QStringLiteral("Copying mE libs to compiler \"Uses\" directory...")) &&
                              !log.isEmpty() && log.last() == QStringLiteral("All files copied successfully.");
        if (restored && status.startsWith(QStringLiteral("mE libs for "))) {
            const bool both = status.startsWith(QStringLiteral("mE libs for P18 and P16enh "));
            const bool p18 = both || status.startsWith(QStringLiteral("mE libs for P18 "));
            const bool p16 = both || status.startsWith(QStringLiteral("mE libs for P16enh "));
            for (int i : {0, 1}) {
                if (i == 0 ? !p18 : !p16)
                    continue;
                stockInForce(i);
                carried_[t.current][i].clear();
            }
        }
        note(QStringLiteral("    -> ") + status.left(60).replace(QLatin1Char('\r'), QLatin1Char(' ')));
    }

    void upgrade()
    {
        const int stepMs = chance(30) ? 400 : 3000;
        t.newDistribution(stepMs, chance(25) ? 2 : 1);
        note(QStringLiteral("distribution 1.%1 beside the program (files %2 ms apart)").arg(t.minor).arg(stepMs));
        if (chance(70))
            replLibs();
    }

    void changeStock()
    {
        // A stock lib that is in the family folder now (not a replacement lib in force, not changed yet).
        QStringList keys;
        for (const auto &[key, st] : t.latest)
            if (!t.pending.count(key) && TestTree::readFile(t.path(key)) == st.bytes)
                keys << key;
        if (keys.isEmpty())
            return;
        const QString key = keys[pick(int(keys.size()))];
        note(QStringLiteral("compiler update changes ") + key);
        const bool saved = QFileInfo::exists(t.backupOf(key)) && t.installed();
        t.changeStockLib(key, ++serial_);
        // Before the package keeps a backup the new file simply is the stock lib.
        if (!saved) {
            t.latest[key] = t.pending.at(key);
            t.pending.erase(key);
        }
        userDid();
    }

    // The user deletes a replacement folder of the package by hand. The record still knows what stands
    // in force, and the pages still show it (for P18 the package is then set up again, perhaps with
    // another version).
    void deleteReplacementFolder()
    {
        // Not while the record is lost and not rebuilt yet: then the folder is all that still knows the
        // replacement libs in force (the limit of a record rebuilt from what is left).
        if (!t.installed() || !TestTree::readFile(Layout::recordFile(t.inst)).startsWith("Tarvix record 1\r\n"))
            return;
        const Family fam = chance(50) ? Family::P18 : Family::P16enh;
        note(QStringLiteral("replacement folder of %1 deleted by hand").arg(famName(fam)));
        QDir(Layout::familyReplDir(t.inst, fam)).removeRecursively();
        // A file of the user's in that folder went with it, by the user's own hand.
        const QString gone = QDir(t.inst).relativeFilePath(Layout::familyReplDir(t.inst, fam)) + QLatin1Char('/');
        std::erase_if(userFiles_, [&gone](const auto &entry) { return entry.first.startsWith(gone); });
        for (int i : {0, 1})
            if ((i == Tree::idx(fam) || fam == Family::P18) && !t.inForce[i].empty())
                t.heldByPackage[i] = false;
        userDid();
    }

    // The user deletes a saved stock lib whose family file still holds the stock lib.
    void deleteSavedStockLib()
    {
        QStringList keys;
        for (const auto &[key, st] : t.latest)
            if (!t.pending.count(key) && QFileInfo::exists(t.backupOf(key)) &&
                TestTree::readFile(t.path(key)) == st.bytes)
                keys << key;
        if (keys.isEmpty() || !t.installed())
            return;
        const QString key = keys[pick(int(keys.size()))];
        note(QStringLiteral("saved stock lib of ") + key + QStringLiteral(" deleted by hand"));
        QFile::remove(t.backupOf(key));
        t.backupDeleted.insert(key);
        // The family file is its one copy now: saved again, it brings its own time.
        t.latest[key].mtime = stateOf(t.path(key))->mtime;
        userDid();
    }

    // The package's record deleted, or damaged, by hand. What it knew can be rebuilt only from what the
    // package tree and the distribution hold: only while they hold everything that stands in force.
    void damageRecord()
    {
        const QString record = Layout::recordFile(t.inst);
        if (!QFileInfo::exists(record) || !t.heldByPackage[0] || !t.heldByPackage[1] ||
            !QFileInfo::exists(Layout::replP18(t.inst)) || !QFileInfo::exists(Layout::replP16(t.inst)))
            return;
        if (chance(50)) {
            note(QStringLiteral("the package's record deleted by hand"));
            QFile::remove(record);
        } else {
            note(QStringLiteral("the package's record damaged"));
            QByteArray text = TestTree::readFile(record);
            text.truncate(text.size() / 2);
            TestTree::writeFile(record, "garbage\n" + text);
        }
        userDid();
    }

    // What the user did by hand is done: what it destroyed is forgotten, what it made is observed.
    void userDid()
    {
        if (store_)
            inv_.userStep(
                QStringLiteral("after the user's step \"%1\"").arg(t.trail.isEmpty() ? QString() : t.trail.last()));
    }

    // A stock name of a family folder whose file holds what the model says stands there: a replacement
    // lib (replacement true), or a stock lib, saved or changed (false).
    QStringList keysHolding(bool replacement) const
    {
        QStringList keys;
        for (const auto &[key, st] : t.latest) {
            const auto here = stateOf(t.path(key));
            if (!here)
                continue;
            const auto p = t.pending.find(key);
            const bool stock = here->bytes == st.bytes || (p != t.pending.end() && here->bytes == p->second.bytes);
            if (replacement ? (!stock && t.everyReplacement.count(here->bytes)) : stock)
                keys << key;
        }
        return keys;
    }
    static Family familyOfKey(const QString &key)
    {
        return key.startsWith(QStringLiteral("Uses/P18/")) ? Family::P18 : Family::P16enh;
    }
    // A library in force changed by someone other than the program: the program must offer it for
    // saving, or keep it, before it overwrites it. Before the package saved the stock libs, the new
    // file simply is the stock lib.
    void changedInForce(const QString &key, const QByteArray &bytes, const QDateTime &time)
    {
        TestTree::writeFile(t.path(key), bytes, time);
        t.pending[key] = *stateOf(t.path(key));
        if (!(QFileInfo::exists(t.backupOf(key)) && t.installed())) {
            t.latest[key] = t.pending.at(key);
            t.pending.erase(key);
        }
    }

    // The user fixes a replacement lib in force by hand (a local fix of the delays source, a patched
    // compiled library): new bytes, the time of the edit. What the pages show of that family cannot be
    // told any more until it is set again.
    void editReplacementInForce()
    {
        const QStringList keys = keysHolding(true);
        if (keys.isEmpty())
            return;
        const QString key = keys[pick(int(keys.size()))];
        note(QStringLiteral("replacement lib in force edited by hand: ") + key);
        const QByteArray fix = key.endsWith(QStringLiteral(".mcl")) ? QByteArray(1, '\0') + "patched by the user\n"
                                                                    : QByteArray("{ local fix by the user }\n");
        changedInForce(key, TestTree::readFile(t.path(key)) + fix, QDateTime::currentDateTimeUtc().addSecs(-pick(50)));
        t.inForceKnown[Tree::idx(familyOfKey(key))] = false;
        userDid();
    }

    // The user edits a stock lib in force (saved or changed already).
    void editStockInForce()
    {
        const QStringList keys = keysHolding(false);
        if (keys.isEmpty())
            return;
        const QString key = keys[pick(int(keys.size()))];
        note(QStringLiteral("stock lib in force edited by hand: ") + key);
        changedInForce(key, TestTree::readFile(t.path(key)) + "{ edited by the user }\n",
                       QDateTime::currentDateTimeUtc().addSecs(-pick(50)));
        userDid();
    }

    // A compiler update writes new libraries over whatever stands under their names: stock libs,
    // changed ones and replacement libs in force alike, and the compiled delays library the set-up took
    // away.
    void compilerUpdate()
    {
        QStringList keys;
        for (const auto &entry : t.latest)
            keys << entry.first;
        const int n = 1 + pick(3);
        QStringList changed;
        for (int i = 0; i < n && !keys.isEmpty(); ++i)
            changed << keys.takeAt(pick(int(keys.size())));
        changed.sort();
        note(QStringLiteral("compiler update over ") + changed.join(QStringLiteral(", ")));
        ++serial_;
        for (const QString &key : std::as_const(changed)) {
            const bool wasReplacement = t.everyReplacement.count(TestTree::readFile(t.path(key))) > 0;
            changedInForce(
                key, QStringLiteral("stock %1 of compiler update %2\n").arg(key).arg(serial_).toUtf8(),
                QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC).addSecs(serial_ * 67).addMSecs(serial_ % 991));
            if (wasReplacement)
                t.inForceKnown[Tree::idx(familyOfKey(key))] = false;
        }
        if (chance(50))
            TestTree::writeFile(t.path(QStringLiteral("Uses/P18/__Lib_Delays.mcl")),
                                QStringLiteral("compiled delays of compiler update %1\n").arg(serial_).toUtf8(),
                                QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC).addSecs(serial_ * 67 + 1));
        userDid();
    }

    // The user moves a backup folder elsewhere (outside the compiler folder, or to another folder in
    // it) and puts a symbolic link in its place: the program reaches the saved stock libs through it.
    void backupBehindLink()
    {
        const Family fam = chance(50) ? Family::P18 : Family::P16enh;
        const QString backup = Layout::familyBackupDir(t.inst, fam);
        const QFileInfo info(backup);
        if (!info.isDir() || info.isSymLink())
            return;
        const bool inside = chance(50);
        const QString moved = inside ? Layout::join(t.inst, QStringLiteral("Moved by the user/mELibs-%1").arg(++moved_))
                                     : t.fe.path(QStringLiteral("elsewhere/mELibs-%1").arg(++moved_));
        note(QStringLiteral("backup of %1 moved to %2, a link in its place")
                 .arg(famName(fam),
                      inside ? moved.mid(t.inst.size() + 1) : QStringLiteral("outside the compiler folder")));
        TestTree::mkdirs(QFileInfo(moved).absolutePath());
        ASSERT_TRUE(QDir().rename(backup, moved)) << backup.toStdString();
        ASSERT_TRUE(QFile::link(moved, backup)) << backup.toStdString();
        userDid();
    }

    // Files of the user's own beside the libraries and in the package folder.
    void addUserFiles()
    {
        const QStringList candidates{QStringLiteral("Uses/P18/MyBoard_Lib.mpas"),
                                     QStringLiteral("Uses/P16_Enh/MyOwn.mcl"),
                                     QStringLiteral("Packages/Morvane/my notes.txt"),
                                     QStringLiteral("Packages/Morvane/Uses/Morvane/my fix.mpas")};
        const QString rel = candidates[pick(int(candidates.size()))];
        if (userFiles_.count(rel) || !QFileInfo(QFileInfo(t.path(rel)).absolutePath()).isDir())
            return;
        const QByteArray bytes =
            QStringLiteral("the user's own file %1, step %2\n").arg(rel).arg(t.trail.size()).toUtf8();
        note(QStringLiteral("the user's own file ") + rel);
        TestTree::writeFile(t.path(rel), bytes);
        userFiles_[rel] = bytes;
        userDid();
    }

    // No byte string that stood in a family or backup folder has gone, but by the user's own hand.
    void checkInvariant(int step, const QString &what)
    {
        if (!store_)
            return;
        const QList<Invariant::Lost> lost = inv_.check();
        EXPECT_TRUE(lost.isEmpty()) << "after step " << step << " (" << what.toStdString() << "):\n  "
                                    << Invariant::describe(lost).join(QStringLiteral("\n  ")).toStdString();
        inv_.forget(lost);
        inv_.observe(QStringLiteral("after step %1 (%2)").arg(step).arg(what));
    }

    // Leaves the window idle: no pages, no panel.
    void settle()
    {
        if (t.pagesShown()) {
            t.cancelPages();
            carried_[t.current][0].clear();
            carried_[t.current][1].clear();
        }
        if (t.panelShown())
            QTest::mouseClick(t.f()->Panel_mELibs->mELibsLab(), Qt::LeftButton);
    }

    // ---- the preview

    // A family library folder as a change shows it: each file's time, size and bytes.
    static std::map<QString, QByteArray> libState(const QString &dir)
    {
        std::map<QString, QByteArray> out;
        for (const QString &name : QDir(dir).entryList(QDir::Files)) {
            if (name == Layout::kMarkerFile)
                continue;
            const QString p = Layout::join(dir, name);
            out[name] = QByteArray::number(TestTree::mtime(p).toMSecsSinceEpoch()) + ' ' + TestTree::readFile(p);
        }
        return out;
    }

    // The Accept that just ran changed the family library folders as its preview said, unless a box
    // changed the tree beneath it (the changed stock libs saved first) or stopped it.
    void expectPreviewDone(Family fam, const Plan &plan, const std::map<Family, std::map<QString, QByteArray>> &before,
                           const QStringList &boxes)
    {
        // Back to the pages: nothing was applied yet.
        bool applied = !t.pagesShown();
        for (const QString &b : boxes) {
            if (b.startsWith(QStringLiteral("No replacement lib for ")) && noChoiceAnswer_ == MsgResult::Ok)
                continue;
            if (b.contains(QStringLiteral(" page holds a choice that differs")))
                continue;
            applied = false; // another question: what it did is not the preview's
        }
        if (!applied)
            return;
        for (Family f : families()) {
            SCOPED_TRACE("preview of Accept " + famName(fam).toStdString() + ", family " + famName(f).toStdString() +
                         ":\n" + plan.details().join(QLatin1Char('\n')).toStdString());
            const auto now = libState(Layout::familyLibDir(t.inst, f));
            std::set<QString> written, removed;
            for (const auto &[name, state] : now) {
                const auto it = before.at(f).find(name);
                if (it == before.at(f).end() || it->second != state)
                    written.insert(name);
            }
            for (const auto &[name, state] : before.at(f))
                if (!now.count(name))
                    removed.insert(name);
            std::set<QString> planned, plannedGone;
            if (const Plan::FamilyChanges *c = plan.of(f)) {
                planned.insert(c->inForce.begin(), c->inForce.end());
                planned.insert(c->stockBack.begin(), c->stockBack.end());
                plannedGone.insert(c->removed.begin(), c->removed.end());
            }
            EXPECT_TRUE(written == planned)
                << "written: " << QStringList(written.begin(), written.end()).join(' ').toStdString();
            EXPECT_TRUE(removed == plannedGone)
                << "removed: " << QStringList(removed.begin(), removed.end()).join(' ').toStdString();
        }
    }

    // ---- the invariants

    void check()
    {
        // The changed stock libs: saved (the backup holds them now), overwritten (only where the user
        // agreed), or still there.
        for (auto it = t.pending.begin(); it != t.pending.end();) {
            const auto saved = stateOf(t.backupOf(it->first));
            const auto here = stateOf(t.path(it->first));
            if (saved && saved->bytes == it->second.bytes) {
                t.latest[it->first] = *saved;
                it = t.pending.erase(it);
            } else if (!here || here->bytes != it->second.bytes) {
                EXPECT_TRUE(overwriteAgreed_) << "changed stock lib overwritten unasked: " << it->first.toStdString()
                                              << "\n  changed: " << it->second.bytes.toStdString()
                                              << "  now:     " << (here ? here->bytes.toStdString() : "(none)\n")
                                              << "  saved:   " << (saved ? saved->bytes.toStdString() : "(none)\n");
                it = t.pending.erase(it);
            } else {
                ++it;
            }
        }
        // The user's own files: those beside the libraries are where the user put them; those in the
        // package folder are left, or kept elsewhere below the compiler folder (needs the package's store:
        // an upgrade of today empties the replacement folders).
        QSet<QByteArray> inTree;
        if (store_)
            for (const QString &file : TestTree::listFiles(t.inst))
                inTree.insert(TestTree::readFile(Layout::join(t.inst, file)));
        for (const auto &[rel, bytes] : userFiles_) {
            if (rel.startsWith(QStringLiteral("Uses/")))
                EXPECT_EQ(TestTree::readFile(t.path(rel)), bytes) << "the user's file " << rel.toStdString();
            else if (store_)
                EXPECT_TRUE(inTree.contains(bytes)) << "the user's file " << rel.toStdString() << " is gone";
        }
        for (auto it = t.backupDeleted.begin(); it != t.backupDeleted.end();)
            it = QFileInfo::exists(t.backupOf(*it)) ? t.backupDeleted.erase(it) : std::next(it);
        const QStringList b = t.broken();
        EXPECT_TRUE(b.isEmpty()) << b.join(QStringLiteral("\n")).toStdString();
    }
};

} // namespace

TEST(LifeWalk, SeededRandomWalks)
{
    const int steps = envInt("TARVIX_WALK_STEPS", 40);
    const int first = envInt("TARVIX_WALK_SEED", 1);
    const int seeds = envInt("TARVIX_WALK_SEEDS", 3);
    for (int s = first; s < first + seeds; ++s) {
        SCOPED_TRACE("seed " + std::to_string(s));
        Walk walk{unsigned(s)};
        if (!walk.run(steps))
            return;
    }
}
