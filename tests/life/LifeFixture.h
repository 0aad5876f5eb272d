#pragma once
// A compiler tree that lives through the package's whole life, driven through real windows: the
// distribution beside the program (which can be replaced by a newer one), one or two windows on the
// tree, and a model of what must hold: the latest stock libs of both families (bytes and times), the
// stock libs changed and not saved yet, and the set of replacement libs in force per family.
#include "gui/pages/ConfigPages.h"
#include "gui/panels/MeLibsPanel.h"
#include "gui/window/TMainForm.h"
#include "gui/pages/ConfigPage.h"
#include "engine/model/Layout.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "platform/FileOps.h"
#include "support/TestTree.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFileInfo>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

namespace Life {

const QString kInstallQuestion =
    QStringLiteral("Replacement libs are to be installed. Proceed?\r(Head the warning below!)");
const QString kUpgradeQuestion = QStringLiteral("Replacement libs are about to be updated. Proceed?");
const QString kShortcutQuestion = QStringLiteral("Do you wish to create a desktop shortcut\rto Tarvix program?");
const QString kSureQuestion = QStringLiteral("Are you sure you want to overwrite current mE libs?");
const QString kOverwriteQuestion = QStringLiteral("mE libs are active. Do you want to overwrite them?");
const QString kUpgradedStatus = QStringLiteral("New replacement libs have been successfully installed.\rAccept or "
                                               "modify their present configuration to make them active.");

inline QString famDir(Family f)
{
    return f == Family::P18 ? QStringLiteral("Uses/P18") : QStringLiteral("Uses/P16_Enh");
}
inline QString famName(Family f) { return f == Family::P18 ? QStringLiteral("P18") : QStringLiteral("P16enh"); }
inline QString distFolder(Family f)
{
    return f == Family::P18 ? QStringLiteral("Libs/mP/P18") : QStringLiteral("Libs/mP/P16e");
}

struct FileState {
    QByteArray bytes;
    qint64 mtime = 0; // ms since the epoch
    bool operator==(const FileState &) const = default;
};
inline std::optional<FileState> stateOf(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return FileState{TestTree::readFile(path), TestTree::mtime(path).toMSecsSinceEpoch()};
}
inline std::string timeText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// The part of a page's choice that decides what is placed: the math variant counts where a math
// library is chosen, mE-like where System is.
inline std::string choiceText(const Catalogue::PageChoice &c, Family f)
{
    std::string s;
    if (c.delays)
        s += 'D';
    if (c.eeprom)
        s += 'E';
    if (c.system)
        s += 'Y';
    if (f == Family::P18 && c.system && c.mElike)
        s += 'L';
    if (c.strings)
        s += 'S';
    if (c.math)
        s += 'M';
    if (c.fpmath)
        s += 'F';
    if (c.math || c.fpmath)
        s += c.mathExceptions ? "/exc" : "/no";
    return s;
}

class Tree {
public:
    FormEnv fe;
    QString prog, inst;
    int minor = 11; // the distribution beside the program is version 1.<minor>
    int windowsMade = 0;
    std::unique_ptr<TMainForm> windows[2];
    int current = 0;
    QStringList stock[2];                  // stock entries per family
    std::map<QString, FileState> latest;   // "Uses/P18/__Lib_Math.mcl" -> the latest stock lib
    std::map<QString, FileState> pending;  // stock libs changed in the family folder, not saved yet
    std::set<QByteArray> everyReplacement; // the bytes of every replacement lib any distribution had
    std::string inForce[2];                // what the pages must show per family ("" = stock libs)
    bool inForceKnown[2] = {true, true};   // false while what stands in force cannot be told (an
                                           // upgrade stopped half way over it)
    bool heldByPackage[2] = {true, true};  // false while what stands in force is of a replacement folder
                                           // deleted by hand: only the record knows it
    std::set<QString> backupDeleted;       // stock libs whose saved copy the user deleted (their family file
                                           // still held the stock lib)
    QByteArray p16Cfg;                     // the P16enh configuration file of the distribution
    QStringList trail;                     // the steps so far, for a failure report

    static int idx(Family f) { return f == Family::P18 ? 0 : 1; }
    TMainForm *f() const { return windows[current].get(); }
    ScriptedDialogs &dialogs() const { return *fe.dialogs; }

    // shipped: the distribution exactly as the build lays it out (build/dist), its times kept.
    explicit Tree(bool shipped = false)
    {
        prog = fe.programFolder;
        inst = fe.path(QStringLiteral("drive_c/mikroPascal PRO for PIC"));
        Fixtures::makeCompilerTree(inst, 0, QStringLiteral("7.1.0"));
        TestTree::writeFile(Layout::packagesIni(inst),
                            TestTree::crlf({QStringLiteral("[PackageCount]"), QStringLiteral("Value=0"),
                                            QStringLiteral("[Packages]")}));
        if (shipped)
            Fixtures::copyBuiltDistribution(prog);
        else
            Fixtures::copyDistribution(prog);
        p16Cfg = TestTree::readFile(Layout::join(prog, QStringLiteral("MorvaneP16e_mP.cfg")));
        stock[0] = Fixtures::distStockEntries(QStringLiteral("Morvane_mP.cfg"));
        stock[1] = Fixtures::distStockEntries(QStringLiteral("MorvaneP16e_mP.cfg"));
        for (Family fam : {Family::P18, Family::P16enh})
            for (const QString &e : stock[idx(fam)])
                latest[famDir(fam) + QLatin1Char('/') + e] = *stateOf(Layout::join(Layout::familyLibDir(inst, fam), e));
        if (shipped) {
            for (Family fam : {Family::P18, Family::P16enh}) {
                const QString dir = Layout::join(prog, distFolder(fam));
                for (const QString &name : QDir(dir).entryList(QDir::Files, QDir::Name))
                    everyReplacement.insert(TestTree::readFile(Layout::join(dir, name)));
            }
        } else {
            stampDistribution(3000);
        }
        // The program finds the compiler tree through its settings file.
        TestTree::writeFile(Layout::join(prog, Layout::kSettingsFile),
                            TestTree::crlf({QStringLiteral("Tarvix parameters:"), QString(),
                                            QStringLiteral("MainLeft=189"), QStringLiteral("MainTop=107"), QString(),
                                            QStringLiteral("InstDir=") + inst, QStringLiteral("Compiler=0")}));
    }
    ~Tree()
    {
        for (auto &w : windows)
            if (w)
                w->hide();
    }

    // ---- the distribution

    // Every replacement file of the distribution gets its own time, stepMs apart (short steps put
    // variants within one second, as a file system with coarse times sees them).
    void stampDistribution(int stepMs)
    {
        const QDateTime base = QDateTime(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC).addDays(minor - 11);
        int n = 0;
        for (Family fam : {Family::P18, Family::P16enh}) {
            const QString dir = Layout::join(prog, distFolder(fam));
            for (const QString &name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
                TestTree::setMTime(Layout::join(dir, name), base.addMSecs(qint64(n++) * stepMs + 1));
                everyReplacement.insert(TestTree::readFile(Layout::join(dir, name)));
            }
        }
    }

    // A newer distribution beside the program: new version line, new contents and new times.
    void newDistribution(int stepMs = 3000, int step = 1) { setDistribution(minor + step, stepMs); }

    // The distribution of version 1.<m> beside the program, with contents of its own. Below 1.08 the
    // package has no P16enh configuration file.
    void setDistribution(int m, int stepMs = 3000)
    {
        minor = m;
        const QString version = QStringLiteral("1.") + QString::number(minor).rightJustified(2, QLatin1Char('0'));
        const QString p16 = Layout::join(prog, QStringLiteral("MorvaneP16e_mP.cfg"));
        if (minor < 8)
            QFile::remove(p16);
        else if (!QFileInfo::exists(p16))
            TestTree::writeFile(p16, p16Cfg);
        for (const QString &cfg : {QStringLiteral("Morvane_mP.cfg"), QStringLiteral("MorvaneP16e_mP.cfg")}) {
            if (!QFileInfo::exists(Layout::join(prog, cfg)))
                continue;
            QString text = QString::fromUtf8(TestTree::readFile(Layout::join(prog, cfg)));
            text.replace(QRegularExpression(QStringLiteral("ReplLibsVer=[0-9.]+")),
                         QStringLiteral("ReplLibsVer=") + version);
            TestTree::writeFile(Layout::join(prog, cfg), text.toUtf8());
        }
        for (Family fam : {Family::P18, Family::P16enh}) {
            const QString dir = Layout::join(prog, distFolder(fam));
            for (const QString &name : QDir(dir).entryList({QStringLiteral("*.m*")}, QDir::Files))
                if (!name.endsWith(QStringLiteral(".pdf")))
                    TestTree::writeFile(Layout::join(dir, name),
                                        QStringLiteral("Morvane replacement library %1 for %2, package version %3\n")
                                            .arg(name, famName(fam), version)
                                            .toUtf8());
        }
        stampDistribution(stepMs);
    }

    // The package version installed (the minor number), 0 when none.
    int installedMinor() const
    {
        const QString text = QString::fromUtf8(
            TestTree::readFile(Layout::join(Layout::packageRoot(inst), QStringLiteral("Morvane_mP.cfg"))));
        const auto m = QRegularExpression(QStringLiteral("ReplLibsVer=1\\.([0-9]+)")).match(text);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }

    // ---- windows

    void openWindow(int slot)
    {
        windows[slot] = fe.makeForm();
        windows[slot]->show();
        ++windowsMade;
    }
    void restart()
    {
        windows[current].reset();
        openWindow(current);
        installedCopy[current] = false;
    }
    // The copy of the program installed in the package tree, started (as its desktop shortcut does) in
    // the place of the current window.
    void startInstalledCopy()
    {
        windows[current].reset();
        const QString saved = fe.programFolder;
        fe.programFolder = Layout::packageRoot(inst);
        windows[current] = fe.makeForm();
        fe.programFolder = saved;
        windows[current]->show();
        installedCopy[current] = true;
        ++windowsMade;
    }
    bool installedCopy[2] = {false, false};
    // The other window takes over (made now when there is none: then it is not stale).
    void switchWindow()
    {
        current = 1 - current;
        if (!windows[current])
            openWindow(current);
    }

    TConfigPage *page(Family fam) const { return f()->PageControl1()->page(fam); }
    bool pagesShown() const { return f()->PageControl1()->isVisible(); }
    bool panelShown() const { return f()->Panel_mELibs->isVisible(); }

    // Sets a page to a choice as the user would, box by box (the page rules run on every change).
    void setChoice(Family fam, const Catalogue::PageChoice &c)
    {
        TConfigPage *p = page(fam);
        p->clearAll(false);
        if (c.math)
            p->math->setChecked(true);
        if (c.strings)
            p->strings->setChecked(true);
        if (c.fpmath)
            p->fpmath->setChecked(true);
        if (c.delays)
            p->delays->setChecked(true);
        if (c.eeprom)
            p->eeprom->setChecked(true);
        if (c.system) {
            p->system->setChecked(true);
            if (p->sysmE)
                p->sysmE->setChecked(c.mElike);
        }
        if (c.math || c.fpmath)
            p->setExceptions(c.mathExceptions);
    }
    void showTab(Family fam) { f()->PageControl1()->setCurrentWidget(f()->PageControl1()->page(fam)); }
    // Cancel on the page shown.
    void cancelPages() { click(f()->PageControl1()->currentPage()->cancelButton); }
    void click(QPushButton *b)
    {
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // ---- files

    QString path(const QString &rel) const { return Layout::join(inst, rel); }
    QString backupOf(const QString &key) const
    {
        const bool p18 = key.startsWith(QStringLiteral("Uses/P18/"));
        return Layout::join(p18 ? Layout::backupP18(inst) : Layout::backupP16(inst), key.section(QLatin1Char('/'), 2));
    }

    // A stock lib changed as a compiler update changes it: new bytes, new time.
    void changeStockLib(const QString &key, int serial)
    {
        const QString p = path(key);
        TestTree::writeFile(
            p, QStringLiteral("stock %1 of compiler update %2\n").arg(key).arg(serial).toUtf8(),
            QDateTime(QDate(2025, 1, 1), QTime(9, 0), Qt::UTC).addSecs(serial * 61).addMSecs(serial % 997));
        pending[key] = *stateOf(p);
    }

    // Every file of the compiler tree gets a new time, as a copy that does not keep them leaves it.
    void loseTimes()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        int n = 0;
        QDirIterator it(inst, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            TestTree::setMTime(it.next(), now.addMSecs(n++ * 3));
        refreshModelTimes();
    }
    // Every time of the compiler tree cut to a 2-second step, as a FAT file system keeps it.
    void coarseTimes()
    {
        QDirIterator it(inst, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            const qint64 ms = TestTree::mtime(p).toMSecsSinceEpoch();
            TestTree::setMTime(p, QDateTime::fromMSecsSinceEpoch(ms - ms % 2000, Qt::UTC));
        }
        refreshModelTimes();
    }
    // After a change of every time: the latest stock libs are where they were (the backup; the family
    // folder for a family that has no backup yet), with the bytes they had.
    void refreshModelTimes()
    {
        for (auto &[key, st] : latest) {
            const QString saved = backupOf(key);
            const auto now = stateOf(QFileInfo::exists(saved) ? saved : path(key));
            ASSERT_TRUE(now && now->bytes == st.bytes) << key.toStdString();
            st.mtime = now->mtime;
        }
        for (auto &[key, st] : pending) {
            const auto now = stateOf(path(key));
            ASSERT_TRUE(now && now->bytes == st.bytes) << key.toStdString();
            st.mtime = now->mtime;
        }
    }

    bool installed() const
    {
        return QFileInfo::exists(Layout::join(Layout::packageRoot(inst), QStringLiteral("Morvane_mP.cfg")));
    }

    // ---- the invariants

    // A restore now would give exactly the latest stock libs; the backups hold only stock libs; no
    // changed stock lib has been lost; every stock name in a family folder holds a stock lib (latest or
    // changed) or a replacement lib.
    QStringList broken() const
    {
        QStringList out;
        const bool backupMade = QFileInfo::exists(Layout::backupP18(inst));
        const int version = installedMinor();
        for (const auto &[key, want] : latest) {
            const QString saved = backupOf(key);
            const auto have = stateOf(saved);
            // Below 1.08 the package has no P16enh libraries, and saves none of that family.
            const bool kept = key.startsWith(QStringLiteral("Uses/P18/")) || version >= 8;
            if (backupMade && installed() && kept) {
                const auto here = stateOf(path(key));
                if (!have && backupDeleted.count(key) && here && here->bytes == want.bytes)
                    ; // deleted by the user; the family folder still holds it, and it is saved before it goes
                else if (!have)
                    out << QStringLiteral("backup lacks ") + key;
                else if (!(*have == want))
                    out << QStringLiteral("backup of %1: %2 @%3 instead of %4 @%5")
                               .arg(key, QString::fromUtf8(have->bytes.left(60)),
                                    QString::fromStdString(timeText(have->mtime)),
                                    QString::fromUtf8(want.bytes.left(60)),
                                    QString::fromStdString(timeText(want.mtime)));
            }
            const auto lib = stateOf(path(key));
            if (!lib) {
                out << QStringLiteral("family folder lacks ") + key;
                continue;
            }
            const auto p = pending.find(key);
            const bool ok = lib->bytes == want.bytes || (p != pending.end() && lib->bytes == p->second.bytes) ||
                            everyReplacement.count(lib->bytes);
            if (!ok)
                out << QStringLiteral("family folder %1 holds neither a stock lib nor a replacement lib: %2")
                           .arg(key, QString::fromUtf8(lib->bytes.left(60)));
        }
        for (const QString &dir : {Layout::backupP18(inst), Layout::backupP16(inst)}) {
            QDirIterator it(dir, QDir::Files | QDir::Hidden);
            while (it.hasNext()) {
                const QString p = it.next();
                if (everyReplacement.count(TestTree::readFile(p)))
                    out << QStringLiteral("a replacement lib in the backup: ") + p.mid(inst.size() + 1);
            }
        }
        return out;
    }

    // What the pages show, family by family, against what must be in force.
    // "?" leaves a page unchecked (what it shows cannot be told).
    void expectPages(const std::string &p18, const std::string &p16) const
    {
        if (p18 != "?")
            EXPECT_EQ(choiceText(page(Family::P18)->choice(), Family::P18), p18) << "P18 page";
        if (p16 != "?")
            EXPECT_EQ(choiceText(page(Family::P16enh)->choice(), Family::P16enh), p16) << "P16enh page";
    }
};

// ---- steps through the window and checks shared by the tests of the package's life

// Lines of the log that are not per-file lines.
inline QStringList headLines(const QStringList &log)
{
    QStringList out;
    for (const QString &l : log)
        if (!l.startsWith(QStringLiteral("  ")) || l.startsWith(QStringLiteral("   ")))
            out << l;
    return out;
}

inline std::vector<std::string> str(const QStringList &lines)
{
    std::vector<std::string> out;
    for (const QString &l : lines)
        out.push_back(l.toStdString());
    return out;
}

// The log from a mark on.
inline QStringList logSince(Tree &t, qsizetype mark) { return t.f()->logLines().mid(mark); }

inline void setUp(Tree &t)
{
    t.dialogs().answerNext(MsgResult::Yes);
    t.dialogs().answerNext(MsgResult::No);
    t.f()->ReplLibs->trigger();
    ASSERT_TRUE(t.pagesShown());
    t.cancelPages();
    ASSERT_TRUE(t.installed());
}

// Replacement Libs, the choice on one page, Accept.
inline void activate(Tree &t, Family fam, const Catalogue::PageChoice &c)
{
    t.f()->ReplLibs->trigger();
    ASSERT_TRUE(t.pagesShown());
    t.showTab(fam);
    t.setChoice(fam, c);
    // Where the other page, untouched here, shows a set carried over an upgrade that is not in force,
    // Accept asks about it: this page alone. The marks of a page that detection does not set are no
    // choice of the user's and are not asked about.
    const Family other = fam == Family::P18 ? Family::P16enh : Family::P18;
    if (!t.f()->engine().carriedOver(other).isEmpty() &&
        !t.f()->engine().planAccept(other, t.page(other)->choice()).changesNothing())
        t.dialogs().answerNext(MsgResult::No);
    t.click(t.f()->PageControl1()->page(fam)->acceptButton);
    ASSERT_EQ(t.f()->logLines().last(), QStringLiteral("Chosen files copied successfully."));
    t.inForce[Tree::idx(fam)] = choiceText(c, fam);
}

// Replacement Libs with nothing to answer: the pages open and show what is in force; Cancel.
inline void expectPagesInForce(Tree &t)
{
    const qsizetype boxes = t.dialogs().boxes.size();
    t.f()->ReplLibs->trigger();
    EXPECT_EQ(t.dialogs().boxes.size(), boxes);
    ASSERT_TRUE(t.pagesShown());
    t.expectPages(t.inForce[0], t.inForce[1]);
    t.cancelPages();
}

// The family folder holds exactly the latest stock libs.
inline void expectStock(const Tree &t, Family fam)
{
    for (const QString &e : t.stock[Tree::idx(fam)]) {
        const QString key = famDir(fam) + QLatin1Char('/') + e;
        const auto have = stateOf(t.path(key));
        ASSERT_TRUE(have) << key.toStdString();
        EXPECT_EQ(have->bytes, t.latest.at(key).bytes) << key.toStdString();
        EXPECT_EQ(timeText(have->mtime), timeText(t.latest.at(key).mtime)) << key.toStdString();
    }
}

#define EXPECT_SOUND(t)                                                                                                \
    do {                                                                                                               \
        const QStringList b_ = (t).broken();                                                                           \
        EXPECT_TRUE(b_.isEmpty()) << b_.join(QStringLiteral("\n")).toStdString();                                      \
    } while (0)

} // namespace Life
