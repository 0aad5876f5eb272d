// Every sequence of steps up to a small depth, beside the random walk of tests/life: a compiler tree with
// two libraries per family and a tiny distribution of our own, driven through the engine with a face that
// answers every question each way. The steps: the set-up (Replacement Libs, the pages cancelled), Accept
// on either page with two choices, the mE Libs restore of P18, P16enh or all, the removal, and the user's
// own: a replacement lib in force edited, a stock lib edited, a compiler update over the libraries in force
// (stock and replacement), the record damaged, a backup folder moved elsewhere with a link in its place,
// files of the user's own in a family folder and in the package folder.
//
// The face records which boxes came and with how many buttons; each step is replayed from its state for
// every answer vector. Each step starts a program of its own (a fresh engine), so a state is the files:
// states whose files and times (and observed byte strings) are equal are merged. After every step:
//  - the invariant of tests/life/Invariant.h (TARVIX_EXPECT_STORE=0 turns it off);
//  - a user's file in a family folder is where it was, with its bytes; one in the package folder still
//    exists below the compiler folder (the latter off with TARVIX_EXPECT_STORE=0);
//  - the saved stock libs never hold a replacement lib's bytes, unless the user said to save them so;
//  - a restore that answered true left each stock lib of its families equal to its saved copy;
//  - a removal that answered Removed left stock libs in force, and no record, marker or backup; and it
//    did not delete through the link where a backup was moved (off with TARVIX_EXPECT_STORE=0).
//
// TARVIX_EXHAUSTIVE_DEPTH (default 3) sets the depth; scripts/exhaustive-check runs the full one.
#include "engine/state/Engine.h"
#include "support/EngineTesting.h"
#include "engine/model/Layout.h"
#include "life/Invariant.h"
#include "platform/FileOps.h"
#include "support/TestTree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>

namespace {

// ---- the tiny distribution and compiler tree

const QStringList kStockP18{QStringLiteral("__Lib_Delays.mpas"), QStringLiteral("__Lib_EEPROM_18.mcl")};
const QStringList kStockP16{QStringLiteral("__Lib_Delays.mpas"), QStringLiteral("__Lib_EEPROM.mcl")};
const QStringList &stockOf(Family f) { return f == Family::P18 ? kStockP18 : kStockP16; }
QString famDir(Family f) { return f == Family::P18 ? QStringLiteral("Uses/P18") : QStringLiteral("Uses/P16_Enh"); }
const QString kCompiled = QStringLiteral("__Lib_Delays.mcl");

QDateTime at(int day, int n) { return QDateTime(QDate(2024, 1, day), QTime(9, 0), Qt::UTC).addSecs(n * 3607); }

// A time of its own for a file the user or a compiler update writes, from its bytes: the same edit along
// two sequences gives the same file.
QDateTime timeFor(const QByteArray &bytes)
{
    const QByteArray h = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    const quint32 n = (quint32(uchar(h[0])) << 24) | (quint32(uchar(h[1])) << 16) | (quint32(uchar(h[2])) << 8) |
                      quint32(uchar(h[3]));
    return QDateTime(QDate(2025, 2, 1), QTime(8, 0), Qt::UTC).addMSecs(qint64(n % 900'000'000u) + 1);
}

QByteArray crlf(const QStringList &lines) { return TestTree::crlf(lines); }

// The distribution beside the program: two configuration files, two replacement libs a family, the
// program, its settings and help.
void makeDistribution(const QString &prog, std::set<QByteArray> &replacements)
{
    const QStringList p18Repl{QStringLiteral("Libs\\mP\\P18\\__Lib_Delays.mpas"),
                              QStringLiteral("Libs\\mP\\P18\\__Lib_EEPROM_18.mcl")};
    const QStringList p16Repl{QStringLiteral("Libs\\mP\\P16e\\__Lib_Delays.mpas"),
                              QStringLiteral("Libs\\mP\\P16e\\__Lib_EEPROM.mcl")};
    const QString version = QStringLiteral("ReplLibsVer=1.11");
    TestTree::writeFile(Layout::join(prog, QStringLiteral("Morvane_mP.cfg")),
                        crlf(kStockP18 + QStringList{version} + p18Repl), at(1, 0));
    TestTree::writeFile(Layout::join(prog, QStringLiteral("MorvaneP16e_mP.cfg")),
                        crlf(kStockP16 + QStringList{version} + p16Repl), at(1, 1));
    int n = 2;
    for (const QString &entry : p18Repl + p16Repl) {
        const QString rel = QString(entry).replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QByteArray bytes = "replacement " + rel.toUtf8() + " 1.11\n";
        TestTree::writeFile(Layout::join(prog, rel), bytes, at(1, n++));
        replacements.insert(bytes);
    }
    TestTree::writeFile(Layout::join(prog, Layout::kProgramFile),
                        "\x7f"
                        "ELF tiny program\n",
                        at(1, n++));
    TestTree::writeFile(
        Layout::join(prog, Layout::kSettingsFile),
        crlf({QStringLiteral("Tarvix parameters:"), QString(), QStringLiteral("CfgDir="), QStringLiteral("InstDir="),
              QStringLiteral("Compiler=0"), QStringLiteral("Ver="), QStringLiteral("RLver=")}),
        at(1, n++));
    TestTree::writeFile(Layout::join(prog, Layout::kHelpFile), "{\\rtf1 Tiny help.}\r\n", at(1, n++));
}

void makeCompilerTree(const QString &inst)
{
    int n = 0;
    for (Family f : families()) {
        for (const QString &name : stockOf(f))
            TestTree::writeFile(Layout::join(inst, famDir(f) + QLatin1Char('/') + name),
                                "stock " + famDir(f).toUtf8() + '/' + name.toUtf8() + '\n', at(2, n++));
        TestTree::writeFile(Layout::join(inst, famDir(f) + QLatin1Char('/') + kCompiled),
                            "compiled delays " + famDir(f).toUtf8() + '\n', at(2, n++));
    }
}

// ---- the files of a state

struct Entry {
    enum Kind { Dir, File, Link } kind = File;
    QByteArray bytes;
    qint64 mtimeNs = 0;
    QString target;
};
using Files = std::map<QString, Entry>; // below the work folder, relative

// The work folder as it stands now. A file whose stamp (device, inode, size, times) is as when it was last
// read is not read again.
class Capture {
public:
    Files operator()(const QString &root)
    {
        Files out;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        const QDir base(root);
        while (it.hasNext()) {
            const QString p = it.next();
            const QFileInfo info(p);
            Entry e;
            if (info.isSymLink()) {
                e.kind = Entry::Link;
                e.target = info.symLinkTarget();
            } else if (info.isDir()) {
                e.kind = Entry::Dir;
            } else {
                const auto stamp = FileOps::fileStamp(p);
                const auto cached = cache_.find(p);
                if (stamp && cached != cache_.end() && cached->second.first == *stamp) {
                    e = cached->second.second;
                } else {
                    e.bytes = TestTree::readFile(p);
                    e.mtimeNs = stamp ? stamp->mtimeNs : 0;
                    if (stamp)
                        cache_[p] = {*stamp, e};
                }
            }
            out[base.relativeFilePath(p)] = e;
        }
        return out;
    }

private:
    std::map<QString, std::pair<FileOps::FileStamp, Entry>> cache_;
};

bool sameEntry(const Entry &a, const Entry &b)
{
    return a.kind == b.kind && a.mtimeNs == b.mtimeNs && a.target == b.target && a.bytes == b.bytes;
}

// Makes the work folder hold the files of a state, from what it holds now (as last captured or laid):
// only what differs is written or removed.
void lay(const QString &root, const Files &now, const Files &want)
{
    for (auto it = now.rbegin(); it != now.rend(); ++it) {
        const auto w = want.find(it->first);
        if (w != want.end() && w->second.kind == it->second.kind)
            continue;
        const QString p = Layout::join(root, it->first);
        if (it->second.kind == Entry::Dir)
            QDir(p).removeRecursively();
        else
            QFile::remove(p);
    }
    for (const auto &[rel, e] : want) {
        const auto n = now.find(rel);
        if (n != now.end() && sameEntry(n->second, e))
            continue;
        const QString p = Layout::join(root, rel);
        switch (e.kind) {
        case Entry::Dir: QDir().mkpath(p); break;
        case Entry::File: {
            QFile f(p);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(e.bytes) != e.bytes.size())
                ADD_FAILURE() << "cannot lay out " << p.toStdString();
            f.close();
            FileOps::setLastWriteNs(p, e.mtimeNs);
            break;
        }
        case Entry::Link:
            QFile::remove(p);
            if (!QFile::link(e.target, p))
                ADD_FAILURE() << "cannot lay out the link " << rel.toStdString();
            break;
        }
    }
}

// Files whose last-write time the program never reads (it writes them with the time of the moment): left
// out of a state's identity, so that states that differ only there are merged.
bool timeCounts(const QString &rel)
{
    static const QStringList names{Layout::kRecordFile,
                                   QStringLiteral("Tarvix-removing.txt"),
                                   QStringLiteral("Tarvix-created.txt"),
                                   Layout::kSettingsFile,
                                   Layout::kMarkerFile,
                                   QStringLiteral("packages.ini")};
    const QString name = rel.section(QLatin1Char('/'), -1);
    return !names.contains(name) && !rel.startsWith(QStringLiteral("desktop/")) &&
           !rel.contains(QStringLiteral("/Packages/Morvane/Uses/Store/")) &&
           !rel.contains(QStringLiteral("/Packages/Morvane-kept/"));
}

// ---- the steps

enum class Kind {
    SetUp,
    AcceptP18D,
    AcceptP18DE,
    AcceptP16D,
    AcceptP16DE,
    RestoreP18,
    RestoreP16,
    RestoreAll,
    Removal,
    EditReplacementInForce,
    EditStock,
    CompilerUpdate,
    DamageRecord,
    BackupBehindLink,
    UserFiles,
};
constexpr Kind kKinds[] = {
    Kind::SetUp,      Kind::AcceptP18D,     Kind::AcceptP18DE,  Kind::AcceptP16D,       Kind::AcceptP16DE,
    Kind::RestoreP18, Kind::RestoreP16,     Kind::RestoreAll,   Kind::Removal,          Kind::EditReplacementInForce,
    Kind::EditStock,  Kind::CompilerUpdate, Kind::DamageRecord, Kind::BackupBehindLink, Kind::UserFiles};

const char *kindName(Kind k)
{
    switch (k) {
    case Kind::SetUp: return "set-up";
    case Kind::AcceptP18D: return "Accept P18 D";
    case Kind::AcceptP18DE: return "Accept P18 DE";
    case Kind::AcceptP16D: return "Accept P16enh D";
    case Kind::AcceptP16DE: return "Accept P16enh DE";
    case Kind::RestoreP18: return "restore P18";
    case Kind::RestoreP16: return "restore P16enh";
    case Kind::RestoreAll: return "restore all";
    case Kind::Removal: return "removal";
    case Kind::EditReplacementInForce: return "edit a replacement lib in force";
    case Kind::EditStock: return "edit a stock lib";
    case Kind::CompilerUpdate: return "compiler update";
    case Kind::DamageRecord: return "record damaged";
    case Kind::BackupBehindLink: return "backup moved behind a link";
    case Kind::UserFiles: return "user's own files";
    }
    return "?";
}

QList<MsgResult> buttonsOf(MsgButtons b)
{
    switch (b) {
    case MsgButtons::Ok: return {MsgResult::Ok};
    case MsgButtons::OkCancel: return {MsgResult::Ok, MsgResult::Cancel};
    case MsgButtons::YesNo: return {MsgResult::Yes, MsgResult::No};
    case MsgButtons::YesNoCancel: return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
    }
    return {MsgResult::Ok};
}
const char *answerName(MsgResult r)
{
    switch (r) {
    case MsgResult::Ok: return "OK";
    case MsgResult::Cancel: return "Cancel";
    case MsgResult::Yes: return "Yes";
    case MsgResult::No: return "No";
    }
    return "?";
}

// The face of one step: it answers the i-th box with the button the answer vector names (the first one
// past its end, which it then extends), and records every box with its buttons.
class AnsweringFace : public Face {
public:
    std::vector<int> pick, count;
    size_t next = 0;
    QStringList asked; // "text -> answer", short
    bool savedAsOwn = false;
    QString statusLine;

    void start()
    {
        next = 0;
        asked.clear();
        savedAsOwn = false;
        stockChecked = false;
        statusLine.clear();
    }
    // The next answer vector after the one just run; false when every one has been run.
    bool advance()
    {
        pick.resize(next);
        count.resize(next);
        while (!pick.empty()) {
            if (pick.back() + 1 < count.back()) {
                ++pick.back();
                return true;
            }
            pick.pop_back();
            count.pop_back();
        }
        return false;
    }

    bool stockChecked = false; // a removal checked the stock libs in force against the record
    void log(const QString &line) override
    {
        if (line == QStringLiteral("mE libs of P18 and P16enh checked against the package's record."))
            stockChecked = true;
    }
    void status(const QString &text) override { statusLine = text; }
    QString currentStatus() const override { return statusLine; }
    MsgResult ask(const Question &q) override
    {
        const QList<MsgResult> buttons = buttonsOf(q.buttons);
        if (next >= 30) {
            ADD_FAILURE() << "more than 30 questions in one step: " << q.text.toStdString();
            return msgEscapeButton(q.buttons);
        }
        if (next == pick.size()) {
            pick.push_back(0);
            count.push_back(int(buttons.size()));
        }
        const MsgResult a = buttons.value(pick[next], buttons.first());
        ++next;
        if (q.text.contains(QStringLiteral("Save it as the compiler's own mE lib?")) && a == MsgResult::Yes)
            savedAsOwn = true;
        asked << QStringLiteral("\"%1\" %2")
                     .arg(q.text.left(36).replace(QLatin1Char('\r'), QLatin1Char(' ')),
                          QString::fromLatin1(answerName(a)));
        return a;
    }
    QString chooseFile(const OpenFileRequest &) override { return QString(); }
};

struct Model {
    bool savedAsOwn = false;                 // a replacement lib's bytes saved as the compiler's own, as answered
    std::map<QString, QByteArray> userFiles; // relative to the compiler folder
};

struct State {
    Files files;
    Life::Invariant inv{QString()};
    Model model;
    QStringList trail;
    double sequences = 1; // the sequences (with their answers) that reach it
};

// What a lost byte string was, by the bytes this test gives each kind of file, and where it stood.
QString whatItWas(const Life::Invariant::Lost &l)
{
    const QByteArray &b = l.start;
    const bool compiled = l.where.endsWith(QLatin1Char('/') + kCompiled);
    QString kind = b.endsWith("{ local fix }\n")
                       ? (b.startsWith("replacement ") ? QStringLiteral("a replacement lib in force edited")
                                                       : QStringLiteral("a stock lib edited"))
                   : b.startsWith("stock ")           ? QStringLiteral("the original stock lib")
                   : b.startsWith("compiled delays ") ? QStringLiteral("the original compiled counterpart")
                   : b.startsWith("compiler update ")
                       ? (compiled ? QStringLiteral("a compiler update's compiled counterpart")
                                   : QStringLiteral("a compiler update's stock lib"))
                   : b.startsWith("replacement ")     ? QStringLiteral("a replacement lib")
                   : b.startsWith("__Libs_")          ? QStringLiteral("a marker")
                   : b.startsWith("unit MyBoard_Lib") ? QStringLiteral("the user's own library")
                                                      : QStringLiteral("other bytes");
    return kind + (l.where.startsWith(QStringLiteral("Uses/")) ? QStringLiteral(" (family folder)")
                                                               : QStringLiteral(" (backup)"));
}

// Each step writes a few dozen files: in memory where the system has a folder there.
QString scratchBase()
{
    const QString shm = QStringLiteral("/dev/shm");
    return QFileInfo(shm).isDir() && QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
}

class Exhaustive {
public:
    QTemporaryDir root{scratchBase() + QStringLiteral("/tarvix-exhaustive-XXXXXX")};
    QString prog = root.filePath(QStringLiteral("program"));
    QString work = root.filePath(QStringLiteral("work"));
    QString inst = work + QStringLiteral("/mikroPascal PRO for PIC");
    QString desktop = work + QStringLiteral("/desktop");
    QString elsewhere = work + QStringLiteral("/elsewhere");
    std::set<QByteArray> replacements;

    // A check that failed, with what it was about: the first (shortest) sequence that did it, and at
    // which steps it happened how often.
    struct Failure {
        QString check, detail;
        QStringList trail;
        std::map<QString, qint64> steps;
    };
    std::map<QString, Failure> failures; // by check and what
    qint64 runs = 0;
    Capture capture;
    Files onDisk; // what the work folder holds, as last captured or laid out
    double sequences = 0;
    size_t states = 0;

    Exhaustive()
    {
        makeDistribution(prog, replacements);
        makeCompilerTree(inst);
        QDir().mkpath(desktop);
    }

    void fail(const QString &check, const QString &what, const QString &step, const QString &detail,
              const QStringList &trail)
    {
        const QString key = what.isEmpty() ? check : check + QStringLiteral(" | ") + what;
        auto it = failures.find(key);
        if (it == failures.end())
            it = failures.emplace(key, Failure{check, detail, trail, {}}).first;
        ++it->second.steps[step];
    }

    bool holdsReplacement(const QString &path) const
    {
        return QFileInfo(path).isFile() && replacements.count(TestTree::readFile(path));
    }
    QString lib(Family f, const QString &name) const { return Layout::join(inst, famDir(f) + QLatin1Char('/') + name); }

    // The user's steps. False when the step has nothing to do in this tree.
    bool userStep(Kind k, Model &m)
    {
        switch (k) {
        case Kind::EditReplacementInForce:
        case Kind::EditStock:
            for (Family f : families())
                for (const QString &name : stockOf(f)) {
                    const QString p = lib(f, name);
                    if (!QFileInfo(p).isFile() || holdsReplacement(p) != (k == Kind::EditReplacementInForce))
                        continue;
                    const QByteArray bytes = TestTree::readFile(p) + "{ local fix }\n";
                    TestTree::writeFile(p, bytes, timeFor(bytes));
                    return true;
                }
            return false;
        case Kind::CompilerUpdate:
            for (Family f : families())
                for (const QString &name : stockOf(f) + QStringList{kCompiled}) {
                    const QString p = lib(f, name);
                    const QByteArray old = QFileInfo(p).isFile() ? TestTree::readFile(p) : QByteArray();
                    const QByteArray bytes =
                        "compiler update of " + famDir(f).toUtf8() + '/' + name.toUtf8() + " over " +
                        QCryptographicHash::hash(old, QCryptographicHash::Sha256).toHex().left(8) + '\n';
                    TestTree::writeFile(p, bytes, timeFor(bytes));
                }
            return true;
        case Kind::DamageRecord: {
            const QString record = Layout::recordFile(inst);
            const QByteArray text = TestTree::readFile(record);
            if (!QFileInfo(record).isFile() || text.startsWith("garbage"))
                return false;
            TestTree::writeFile(record, "garbage\n" + text.left(text.size() / 2));
            return true;
        }
        case Kind::BackupBehindLink:
            for (Family f : families()) {
                const QString backup = Layout::familyBackupDir(inst, f);
                const QFileInfo info(backup);
                if (!info.isDir() || info.isSymLink())
                    continue;
                const QString moved = Layout::join(elsewhere, f == Family::P18 ? QStringLiteral("P18-mELibs")
                                                                               : QStringLiteral("P16enh-mELibs"));
                QDir().mkpath(elsewhere);
                if (!QDir().rename(backup, moved) || !QFile::link(moved, backup))
                    ADD_FAILURE() << "cannot move " << backup.toStdString();
                return true;
            }
            return false;
        case Kind::UserFiles: {
            bool wrote = false;
            auto put = [&](const QString &rel, const QByteArray &bytes) {
                const QString p = Layout::join(inst, rel);
                if (!QFileInfo(QFileInfo(p).absolutePath()).isDir() || m.userFiles.count(rel))
                    return;
                TestTree::writeFile(p, bytes, timeFor(bytes));
                m.userFiles[rel] = bytes;
                wrote = true;
            };
            put(QStringLiteral("Uses/P18/MyBoard_Lib.mpas"), "unit MyBoard_Lib; { the user's own library }\n");
            put(QStringLiteral("Packages/Morvane/my notes.txt"), "notes of the user's own\n");
            return wrote;
        }
        default: return false;
        }
    }

    struct Outcome {
        std::optional<bool> restored; // restoreStockLibs ran and answered
        FamilySet restoredWhich = FamilySet::all();
        std::optional<Engine::Removal> removal;
        bool stockChecked = false; // the removal went past its check of the stock libs in force
    };
    static const char *removalName(Engine::Removal r)
    {
        switch (r) {
        case Engine::Removal::Removed: return "Removed";
        case Engine::Removal::NothingThere: return "NothingThere";
        case Engine::Removal::Canceled: return "Canceled";
        case Engine::Removal::Busy: return "Busy";
        case Engine::Removal::Failed: return "Failed";
        }
        return "?";
    }

    // One step of the program: a program started on the tree, the command, its questions answered.
    Outcome programStep(Kind k, AnsweringFace &face)
    {
        Outcome out;
        Environment env;
        env.programFolder = prog;
        env.desktopFolder = desktop;
        env.configFolder = root.filePath(QStringLiteral("config"));
        Engine e(face, env);
        EngineTesting::state(e).SciezkaExe = prog;
        EngineTesting::state(e).CfgDir = prog;
        EngineTesting::state(e).InstDir = inst;
        EngineTesting::state(e).Compiler = 0;
        e.CheckInstall();
        auto accept = [&](Family f, bool eeprom) {
            Catalogue::PageChoice c;
            c.delays = true;
            c.eeprom = eeprom;
            if (!e.checkLibs(Engine::LibCommand::ReplLibs).goOn)
                return;
            switch (e.beginAccept(f, c)) {
            case Engine::Accept::Go: e.finishAccept(f, c); break;
            case Engine::Accept::RestoreStock:
                if (e.checkLibs(Engine::LibCommand::MeLibs).goOn) {
                    out.restored = e.restoreStockLibs(f);
                    out.restoredWhich = f;
                }
                break;
            case Engine::Accept::KeepPages:
            case Engine::Accept::Stopped: break;
            }
            e.unlockTree();
        };
        auto restore = [&](FamilySet asked) {
            if (!e.checkLibs(Engine::LibCommand::MeLibs).goOn)
                return;
            // As the window's panel: the family that runs replacement libs, or the button pressed when
            // both do (all when neither does and the user agreed to overwrite).
            FamilySet which = asked;
            if (e.stockActive(Family::P18) || e.stockActive(Family::P16enh))
                which = !e.stockActive(Family::P18)      ? Family::P18
                        : !e.stockActive(Family::P16enh) ? Family::P16enh
                                                         : FamilySet::all();
            out.restored = e.restoreStockLibs(which);
            out.restoredWhich = which;
            e.unlockTree();
        };
        switch (k) {
        case Kind::SetUp:
            if (e.checkLibs(Engine::LibCommand::ReplLibs).goOn)
                e.unlockTree(); // the pages cancelled
            break;
        case Kind::AcceptP18D: accept(Family::P18, false); break;
        case Kind::AcceptP18DE: accept(Family::P18, true); break;
        case Kind::AcceptP16D: accept(Family::P16enh, false); break;
        case Kind::AcceptP16DE: accept(Family::P16enh, true); break;
        case Kind::RestoreP18: restore(Family::P18); break;
        case Kind::RestoreP16: restore(Family::P16enh); break;
        case Kind::RestoreAll: restore(FamilySet::all()); break;
        case Kind::Removal:
            out.removal = e.removePackage();
            out.stockChecked = face.stockChecked;
            break;
        default: break;
        }
        return out;
    }

    // The checks after a step; signatures name what failed, independent of the sequence.
    void checkStep(Kind k, const Outcome &o, State &s, const Files &before, const QStringList &trail)
    {
        const bool store = Life::expectStore();
        const QString step = QString::fromLatin1(kindName(k));
        // The invariant, up to a removal that ends with the stock libs in place: one that checked them
        // against the record may empty what the package kept, even where it stops later.
        const QHash<QByteArray, QString> inTree = s.inv.treeHashes();
        const bool stockInPlace = o.removal == Engine::Removal::Removed || o.stockChecked;
        const QList<Life::Invariant::Lost> lost = stockInPlace ? QList<Life::Invariant::Lost>() : s.inv.check(inTree);
        std::map<QString, QList<Life::Invariant::Lost>> byKind;
        for (const auto &l : lost)
            byKind[whatItWas(l)].append(l);
        for (const auto &[what, items] : byKind)
            fail(QStringLiteral("invariant"), what, step, Life::Invariant::describe(items).join(QStringLiteral("\n  ")),
                 trail);
        s.inv.forget(lost);
        if (stockInPlace)
            s.inv.reset();
        // The user's files; one that is gone is reported once (and forgotten whatever is checked, so that
        // the states are the same with the store's checks and without).
        for (auto it = s.model.userFiles.begin(); it != s.model.userFiles.end();) {
            const auto &[rel, bytes] = *it;
            const QString p = Layout::join(inst, rel);
            bool gone = false;
            if (rel.startsWith(QStringLiteral("Uses/"))) {
                gone = !QFileInfo(p).isFile() || TestTree::readFile(p) != bytes;
                if (gone)
                    fail(QStringLiteral("user's file in a family folder"), rel, step, QStringLiteral("changed or gone"),
                         trail);
            } else {
                gone = !inTree.contains(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
                if (gone && store)
                    fail(QStringLiteral("user's file in the package folder"), rel, step,
                         QStringLiteral("its bytes are nowhere below the compiler folder"), trail);
            }
            it = gone ? s.model.userFiles.erase(it) : std::next(it);
        }
        // The saved stock libs.
        if (!s.model.savedAsOwn)
            for (Family f : families()) {
                const QString dir = Layout::familyBackupDir(inst, f);
                for (const QString &name : QDir(dir).entryList(QDir::Files))
                    if (holdsReplacement(Layout::join(dir, name)))
                        fail(QStringLiteral("a replacement lib saved as a stock lib"),
                             famDir(f) + QLatin1Char('/') + name, step, QString(), trail);
            }
        // A restore that answered true.
        if (o.restored && *o.restored)
            for (Family f : families()) {
                if (!o.restoredWhich.has(f))
                    continue;
                for (const QString &name : stockOf(f)) {
                    const QString saved = Layout::join(Layout::familyBackupDir(inst, f), name);
                    if (TestTree::readFile(lib(f, name)) != TestTree::readFile(saved))
                        fail(QStringLiteral("restored, yet not the saved stock lib"),
                             famDir(f) + QLatin1Char('/') + name, step, QString(), trail);
                }
            }
        // A removal that answered Removed.
        if (o.removal == Engine::Removal::Removed) {
            for (Family f : families()) {
                if (QFileInfo::exists(lib(f, Layout::kMarkerFile)))
                    fail(QStringLiteral("removed, yet a marker is left"), famDir(f), step, QString(), trail);
                // (A link the user put in a backup folder's place is the user's to remove.)
                const auto was = before.find(QDir(work).relativeFilePath(Layout::familyBackupDir(inst, f)));
                const bool linked = was != before.end() && was->second.kind == Entry::Link;
                if (!linked && QFileInfo::exists(Layout::familyBackupDir(inst, f)))
                    fail(QStringLiteral("removed, yet a backup folder is left"), famDir(f), step, QString(), trail);
                for (const QString &name : stockOf(f))
                    if (!QFileInfo(lib(f, name)).isFile() || (!s.model.savedAsOwn && holdsReplacement(lib(f, name))))
                        fail(QStringLiteral("removed, yet no stock lib in force"), famDir(f) + QLatin1Char('/') + name,
                             step, QString(), trail);
            }
            if (QFileInfo::exists(Layout::recordFile(inst)))
                fail(QStringLiteral("removed, yet the record is left"), QString(), step, QString(), trail);
        }
        // A removal, however it ended, deletes nothing it reaches only through a link: what lay in the
        // folder a backup was moved to stays. (A saved lib there may hold a newer version after the
        // removal's question about changed libs was answered Yes: the user's folder takes the save, and
        // the version before is kept in the store, which the invariant checks.)
        if (store && o.removal)
            for (const auto &[rel, e] : before)
                if (rel.startsWith(QStringLiteral("elsewhere/")) && e.kind == Entry::File &&
                    !QFileInfo(Layout::join(work, rel)).isFile())
                    fail(QStringLiteral("removal deleted through a link"), rel.section(QLatin1Char('/'), 0, 1), step,
                         rel, trail);
    }

    QByteArray keyOf(const State &s) const
    {
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (const auto &[rel, e] : s.files) {
            h.addData(rel.toUtf8());
            h.addData(QByteArray::number(int(e.kind)));
            if (e.kind == Entry::File) {
                h.addData(QCryptographicHash::hash(e.bytes, QCryptographicHash::Sha256));
                if (timeCounts(rel))
                    h.addData(QByteArray::number(e.mtimeNs));
            }
            h.addData(e.target.toUtf8());
            h.addData("\n");
        }
        h.addData(s.inv.fingerprint());
        h.addData(s.model.savedAsOwn ? "own" : "-");
        for (const auto &[rel, bytes] : s.model.userFiles)
            h.addData(rel.toUtf8() + '\n');
        return h.result();
    }

    void run(int depth)
    {
        State start;
        start.inv = Life::Invariant(inst);
        start.inv.observe(QStringLiteral("at the start"));
        start.files = capture(work);
        onDisk = start.files;
        std::unordered_map<std::string, int> seen; // state key -> level first reached
        seen[keyOf(start).toStdString()] = 0;
        std::vector<State> level{start};
        states = 1;
        for (int d = 1; d <= depth; ++d) {
            std::vector<State> next;
            std::unordered_map<std::string, size_t> nextIndex;
            for (const State &s : level) {
                for (Kind k : kKinds) {
                    const bool program = k <= Kind::Removal;
                    AnsweringFace face;
                    do {
                        lay(work, onDisk, s.files);
                        onDisk = s.files;
                        State t;
                        t.inv = s.inv;
                        t.model = s.model;
                        face.start();
                        QString stepText = QString::fromLatin1(kindName(k));
                        Outcome o;
                        if (program) {
                            o = programStep(k, face);
                            if (!face.asked.isEmpty())
                                stepText +=
                                    QStringLiteral(" [") + face.asked.join(QStringLiteral(", ")) + QLatin1Char(']');
                            if (o.removal)
                                stepText += QStringLiteral(" -> ") + QString::fromLatin1(removalName(*o.removal));
                            if (o.restored)
                                stepText += *o.restored ? QStringLiteral(" -> restored") : QStringLiteral(" -> failed");
                            t.model.savedAsOwn = t.model.savedAsOwn || face.savedAsOwn;
                        } else if (!userStep(k, t.model)) {
                            break; // nothing to do here
                        }
                        ++runs;
                        sequences += s.sequences;
                        t.trail = s.trail;
                        t.trail << stepText;
                        if (!program)
                            t.inv.userStep(QStringLiteral("after step %1 (%2)").arg(d).arg(stepText));
                        checkStep(k, o, t, s.files, t.trail);
                        if (testing::Test::HasFatalFailure())
                            return;
                        t.inv.observe(QStringLiteral("after step %1 (%2)").arg(d).arg(stepText));
                        t.files = capture(work);
                        onDisk = t.files;
                        t.sequences = s.sequences;
                        const std::string key = keyOf(t).toStdString();
                        if (const auto it = seen.find(key); it != seen.end()) {
                            if (it->second == d)
                                next[nextIndex[key]].sequences += s.sequences;
                            continue;
                        }
                        seen[key] = d;
                        nextIndex[key] = next.size();
                        next.push_back(std::move(t));
                    } while (program && face.advance());
                }
            }
            states += next.size();
            std::printf("exhaustive: depth %d: %zu new states, %lld step runs so far\n", d, next.size(),
                        static_cast<long long>(runs));
            std::fflush(stdout);
            if (d == depth)
                break;
            for (State &n : next)
                n.inv.dropCache();
            level = std::move(next);
        }
    }
};

int depthAsked()
{
    bool ok = false;
    const int d = qEnvironmentVariableIntValue("TARVIX_EXHAUSTIVE_DEPTH", &ok);
    return ok && d > 0 ? d : 3;
}

} // namespace

TEST(Exhaustive, EverySequenceOfStepsUpToTheDepth)
{
    const int depth = depthAsked();
    QElapsedTimer timer;
    timer.start();
    Exhaustive x;
    x.run(depth);
    const double seconds = double(timer.elapsed()) / 1000.0;
    std::printf("exhaustive: depth %d, %.0f sequences of 1 to %d steps (answers included) in %lld step runs, %zu "
                "distinct states, %.1f s\n",
                depth, x.sequences, depth, static_cast<long long>(x.runs), x.states, seconds);

    const bool store = Life::expectStore();
    for (const auto &[key, f] : x.failures) {
        QStringList steps;
        for (const auto &[step, n] : f.steps)
            steps << QStringLiteral("%1 (%2)").arg(step).arg(n);
        const std::string text = key.toStdString() + "\n  at: " + steps.join(QStringLiteral(", ")).toStdString() +
                                 "\n  shortest sequence:\n    " + f.trail.join(QStringLiteral("\n    ")).toStdString() +
                                 (f.detail.isEmpty() ? std::string() : "\n  " + f.detail.toStdString());
        // Without the store the program does not keep every byte string yet: said, not failed.
        if (f.check == QStringLiteral("invariant") && !store) {
            std::printf("exhaustive: not held yet (TARVIX_EXPECT_STORE=0): %s\n", text.c_str());
            continue;
        }
        ADD_FAILURE() << text;
    }
    EXPECT_GE(x.states, size_t(depth)) << "the steps changed nothing";
}
