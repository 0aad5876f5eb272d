#pragma once
// The library files of the compiler tree: the reported copy of one file, the backup and restore of the
// stock libs, the detection of changed stock libs, the installation of the package, and the package's
// record of what it put where with the one rule that decides from it what is the compiler's own.
// Everything it says goes to the log through the engine and its face.

#include "engine/model/Family.h"
#include "engine/model/Record.h"
#include "engine/model/StockLibs.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <utility>

class Engine;

class LibFiles {
public:
    explicit LibFiles(Engine &engine) : engine_(engine) {}

    // sha256, when given, receives the hash of the bytes copied.
    bool fileCopy(QString source, QString dest, const QString &sfilename, const QString &dfilename,
                  const QString &libname, QByteArray *sha256 = nullptr);
    // The lines of the copy: "  <libname><name> not found!", "... has been copied", "Could not copy ...".
    static QString notFoundLine(const QString &libname, const QString &name);
    static QString copiedLine(const QString &libname, const QString &name);
    static QString notCopiedLine(const QString &libname, const QString &name);
    // Backs the stock libs up (restore false: both families, whatever is asked) or restores them (the
    // family asked for, or Both).
    bool mELibscopy(bool restore, FamilySet which);
    // Whether a stock lib changed since it was saved (changedStockLibs).
    bool mELibsChanged();
    bool MorvaneInstall();
    // The stock libs of a family library folder that differ from their saved copy in bytes and are the
    // compiler's own (a new compiler version, or a stock lib edited by the user).
    struct StockLibRef {
        Family family;
        QString entry;
    };
    QList<StockLibRef> changedStockLibs();
    // Saves these stock libs, with the family headings; true when all were.
    bool saveStockLibs(const QList<StockLibRef> &libs);
    // The question about changed stock libs, and the status after it was not answered Yes.
    static const QString kChangedQuestion;
    static const QString kChangedCanceledStatus;
    // The question about files in force that are neither the saved mE lib nor the replacement lib
    // Tarvix put there (a hand edit of a replacement lib, or a compiler update over it), naming the
    // first few of them ("Uses\P18\__Lib_Delays.mpas") and how many more. Yes saves them as the
    // compiler's new mE libs; No, the default, keeps the saved ones. Either way each file is kept.
    static QString changedOverReplacementQuestion(const QStringList &files);

    // ---- the record and the one rule
    // The start of a library command on the tree, which the command now holds: the record is read, or
    // rebuilt from what can be known today when it is missing or damaged (said in one log line), and
    // the temporary files a killed program left in the folders the commands work on are removed.
    void beginCommand();
    // The record of the tree, as the last command start left it (read when first needed).
    Record::LibRecord &record();
    // For a look that changes nothing (status, verify, a plan without a command's start): the record,
    // one missing or damaged rebuilt in memory as the next command would rebuild it, the file and the
    // log left alone.
    void lookAtRecord();
    // How the record's file was found when it was last read: missing, read whole, damaged, unreadable.
    std::optional<Record::LibRecord::Load> recordLoad() const { return recordLoad_; }
    // The rule as a look applies it (a file of the size and time recorded is taken as the bytes
    // recorded), and as verify applies it (every file read).
    Record::OwnRule rule() { return Record::OwnRule(record(), hashes_); }
    Record::OwnRule strictRule() { return Record::OwnRule(record(), hashes_, Record::OwnRule::By::Bytes); }
    Record::HashCache &hashes() { return hashes_; }
    // Forgets the record read (the package is gone): the next command reads it afresh.
    void forgetRecord()
    {
        record_.clear();
        recordTree_.clear();
        hashes_.clear();
    }
    // Writes the record; a failure is logged with its reason and answers false.
    bool saveRecord();
    // Records the replacement libs at these paths (of the family, with the installed version) before
    // they enter a folder. False, logged, when the record cannot be written.
    bool recordReplacements(Family f, const QStringList &paths, const QString &version);
    // The replacement libs the record knows that stand in a family library folder under the names the
    // record and the family's list know, by their names in the package ("__Lib_Math_exc.mcl").
    QStringList replacementLibsStanding(Family f);
    // The names of a family library folder that the family's list and the record know: the stock
    // entries, the additional string library and every stock lib saved, each once.
    QStringList knownNames(Family f);

    // Before a file of a family library folder is overwritten (or deleted): Go when the compiler's own
    // version of it has a whole saved copy (or nothing would be lost); SaveFirst when it has none and
    // the file there is the compiler's own; Refuse when neither.
    enum class Overwrite { Go, SaveFirst, Refuse };
    Overwrite overwriteVerdict(Family f, const QString &name);
    // Saves the compiler's own file of a family library folder into the stock backup before it is
    // overwritten, logged, and records it. True when saved.
    bool saveFirst(Family f, const QString &name);
    // The line of a file left as it is, with its group, for want of a saved copy.
    static QString refusedOverwriteLine(Family f, const QString &name);
    // The files the last backup did not save (replacement libs with no stock lib of their name saved),
    // as the status names them ("Uses\P18\__Lib_Math.mcl").
    const QStringList &unsavedFiles() const { return unsaved_; }
    // The message box of a file with a replacement lib's bytes and no mE lib of that name saved.
    static QString saveAsOwnQuestion(Family f, const QString &name, const Record::ReplacementLib &lib);
    // Notes in the package that the set-up created this path below the compiler folder ("Packages",
    // "Packages/packages.ini"), for a removal to take away (Layout::createdNote). False when the note
    // cannot be written (logged).
    bool noteCreated(const QString &relativePath);
    // The same for many paths, in one write of the note. A note made while the tree has no record yet
    // (a first set-up) begins with PackageFiles::kCreatedHeading: it names everything the set-up makes.
    bool noteCreated(const QStringList &relativePaths);

    // ---- a first set-up's own writes, for it to take them away when it does not finish
    // From beginSetUpRun on, every path noted as created (or given to rememberCreated, for what is made
    // before the note can be written) is also kept here, and the compiled counterparts the backup
    // deletes wait for the set-up's end: endSetUpRun(true) deletes them, endSetUpRun(false) leaves
    // them where they are.
    void beginSetUpRun() { setUpRun_.emplace(); }
    void rememberCreated(const QStringList &relativePaths);
    QStringList setUpRunNoted() const { return setUpRun_ ? setUpRun_->noted : QStringList(); }
    void endSetUpRun(bool done);
    // Deletes the compiled counterpart of a library source from a family library folder; while a
    // first set-up runs, at its end.
    void removeCompiledCounterpart(const QString &path);
    // A family library folder as the texts name it: "Uses\P18", "Uses\P16_Enh".
    static QString familyFolderText(Family f);

    // ---- the store: every version kept
    // Before Tarvix overwrites or deletes a file of a family library folder or a stock backup folder,
    // its bytes go into the store (Layout::storeDir, named by their SHA-256) unless the tree holds them
    // already: the store, a backup folder, a family folder or a replacement folder, each place checked
    // by its bytes (a record line alone never vouches for bytes). fileCopy and removeFile do it for every
    // write into those folders; why says what the version is where the caller knows (the compiled
    // counterpart of a library source); otherwise a backup folder's file is a saved version and a
    // family folder's one is what Tarvix put there or a file changed by someone else. False, logged,
    // when the bytes could not be kept: the file must then stay as it is.
    bool keep(const QString &path, std::optional<Record::Kept::Why> why = std::nullopt);
    // The same for a file of any folder of the tree, kept as a version of a family's library (a
    // replacement lib of a replacement folder that an upgrade overwrites, once it stood in force).
    bool keepVersion(const QString &path, Family f, const QString &name, std::optional<Record::Kept::Why> why,
                     bool backup = false);
    // The store's file of these bytes, when it holds them whole; empty otherwise.
    QString storedVersion(const QByteArray &sha256);
    // The versions of a family's library that the package holds: the saved one (in the backup folder)
    // first, then the kept ones (in the store) from the newest, each once.
    struct Version {
        QByteArray sha256;
        qint64 size = 0;
        QDateTime time;
        QString where;        // the file that holds it
        QString what;         // "saved", or the reason it was kept ("changed", "in-force", ...)
        bool current = false; // the saved mE lib, the one a restore brings back
    };
    QList<Version> versions(Family f, const QString &name);
    // The family and whether it is the backup folder, for a family library folder or a backup folder.
    struct Guarded {
        Family family;
        bool backup = false;
    };
    std::optional<Guarded> guardedFolder(const QString &folder) const;
    // The files of the family folders that somebody else changed over a replacement lib Tarvix had put
    // there (Record::OwnRule::Kind::ChangedOther), as the texts name them ("Uses\P18\__Lib_Delays.mpas").
    QList<StockLibRef> changedOverReplacement();
    // Saves these files of the family folders as the compiler's new mE libs (the answer Yes to
    // changedOverReplacementQuestion); true when all were.
    bool saveAsStock(const QList<StockLibRef> &libs);

    // ---- a run of copies
    // The activation and the restore copy thousands of libraries in one go. While a run is open the
    // folders of the tree are found once and held open for the copies (each file named in its folder,
    // not by its whole path), and the placements the copies make are written to the record once, when
    // the outermost run ends. A saved stock lib, a kept version and the replacement libs about to enter
    // a folder are written at once, as outside a run: a placement only tells a look which bytes stand
    // under a name, and one lost with a killed run is told by the bytes again.
    class Run {
    public:
        explicit Run(LibFiles &files);
        ~Run();
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;

    private:
        LibFiles &files_;
    };

    // ---- writes switched off
    // While a plan is taken (Engine::planAccept, planRestore) the restore and the activation run as
    // they would, but the copies, removals, saves and record writes are only noted: each path the
    // command would write remembers the file whose bytes it would then hold (empty: removed).
    void beginDryRun();
    // The paths noted, in the order first written, each with what it would hold, and the files the
    // command looked for in vain; the dry run ends.
    struct DryWrites {
        QList<std::pair<QString, QString>> writes;
        QStringList missing;
    };
    DryWrites endDryRun();
    bool dryRun() const { return dry_.has_value(); }
    // The file a path holds at this point of the command: itself, or in a dry run the file whose bytes
    // it would hold by now (empty: it would be gone).
    QString holding(const QString &path);
    // Removes a file of the tree (nothing when there is none), or in a dry run notes its removal. A
    // file of a family library folder or a backup folder is kept first (keep); false when it was not
    // and so stays.
    bool removeFile(const QString &path, std::optional<Record::Kept::Why> why = std::nullopt);

private:
    Engine &engine_;
    // The open run: how deep, the tree's folders as it found them, the folders it holds open.
    struct RunState {
        int depth = 0;
        QString inst;
        FamilyMap<QString> lib, backup, repl;
        std::map<QString, FileOps::HeldFolder> held;
    };
    RunState run_;
    bool inRun() const;
    // A folder held open by the run (opened when first asked for).
    const FileOps::HeldFolder &heldFolder(const QString &path);
    // The family library, stock backup and replacement folders of a family: as the run found them, or
    // looked up.
    QString libDir(Family f) const;
    QString backupDir(Family f) const;
    QString replDir(Family f) const;
    // Whether the tree holds these bytes, the version of a family's name standing at path, at another
    // place than path: the store, the family's backup, library or replacement folder, or the
    // replacement folder of a replacement lib with these bytes. A place is taken as holding them when
    // the record vouches for a file of its size and time there (Record::LibRecord::vouches), else by
    // its bytes.
    bool heldElsewhere(const QString &path, Family f, const QString &name, qint64 size, const QByteArray &sha256);
    bool holdsAt(const QString &other, Family f, const QString &name, qint64 size, const QByteArray &sha256);
    // The line of a version that could not be kept, and its reason; false.
    bool cannotKeep(const QString &path);
    // keepVersion for a file whose stamp and bytes the caller knows.
    bool keepKnown(const QString &path, Family f, const QString &name, std::optional<Record::Kept::Why> why,
                   bool backup, const FileOps::FileStamp &stamp, const QByteArray &sha256);
    // Whether the family's configuration list names this stock entry (a set made once per list).
    bool stockListed(Family f, const QString &name);
    struct StockSet {
        QStringList list;
        QSet<QString> names;
    };
    FamilyMap<StockSet> stockSets_;
    // knownNames, made once per list and record names.
    struct KnownNames {
        QStringList list;
        quint64 recordNames = 0;
        QStringList names;
        bool made = false;
    };
    FamilyMap<KnownNames> knownNames_;
    struct DryRun {
        QHash<QString, QString> holds; // path -> the file whose bytes it would hold (empty: removed)
        QStringList order;             // the paths, first written first
        QStringList missing;           // sources a copy did not find
    };
    std::optional<DryRun> dry_;
    struct SetUpRun {
        QStringList noted;        // the paths noted as created, in order
        QStringList counterparts; // the compiled counterparts waiting to be deleted
    };
    std::optional<SetUpRun> setUpRun_;
    void noteWrite(const QString &path, const QString &source);
    Record::LibRecord record_;
    Record::HashCache hashes_;
    bool sameBytesAt(const QString &path, qint64 size, const QByteArray &sha256);
    QString recordTree_; // the tree whose record record_ holds; empty: not read yet
    QStringList unsaved_;
    // Reads the record; with rebuild, one missing or damaged is rebuilt from what can be known today,
    // and with persist the rebuilt record is written and the log says so (a command that holds the
    // tree); without, it is rebuilt in memory only (a look that changes nothing).
    void readRecord(bool rebuild, bool persist);
    // How the record was when it was last read from its file.
    std::optional<Record::LibRecord::Load> recordLoad_;
    bool rebuilt_ = false; // the record read was rebuilt where it was missing or damaged
    // Saves one stock lib of a family library folder into its stock backup folder under the rule.
    // Answers whether the backup holds a stock lib of that name afterwards.
    bool backUpOne(Family f, const QString &entry, const QString &label, bool setUp);
    // The replacement libs of the distribution beside the program: family, path and version.
    struct DistLib {
        Family family;
        QString path;
        QString version;
    };
    QList<DistLib> distributionLibs() const;
    // The replacement lib of the distribution beside the program with these bytes, if any (what the
    // first set-up says of a stock lib it saves).
    std::optional<QString> distributionLibWith(const QString &path);
    // While a backup of the stock libs runs, the distribution's libraries by size, taken once: each
    // stock lib is compared with them, and a package of thousands of libraries read and looked at
    // once per stock lib made the first set-up several times slower than its copy.
    bool backupRunning_ = false;
    std::optional<QHash<qint64, QList<DistLib>>> distBySize_;
    bool restoreFamily(Family f);
    // The installation's copy of a family's replacement libs into its replacement folder, each line as
    // fileCopy says it, after the family's heading; afterLib(entry) runs once each library is in place.
    // Every library is recorded before it enters the folder. False when one could not be copied.
    bool installReplacementLibs(Family f, const std::function<void(const QString &entry)> &afterLib);
};
