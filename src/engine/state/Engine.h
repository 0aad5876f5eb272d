#pragma once
// The engine: every library operation on a compiler tree, and the program state they share. It links
// QtCore only and says everything through its face (engine/Face.h): the window is one face, a terminal
// program can be another. What a face must know besides what it is told (the state of the package, the
// families in force, whether a command may go on) it reads from the engine's state and the answers of
// its calls.
//
// The operations, each a call of its own:
//   settings          readIni, saveIni                   (Settings.cpp)
//   installation      CheckInstall, refreshInstallState  (InstallCheck.cpp)
//   configuration     readCfg                            (ConfigFiles.cpp)
//   set-up, upgrade   checkDirs, restoreStockForUpgrade, createShortcut (SetUp.cpp)
//   library check     checkLibs: whether a library command goes on, and what is available next (LibCheck.cpp)
//   detection         replacementsInForce, detect        (Detection.cpp)
//   activation        activate                           (Activation.cpp)
//   restore           restoreStockLibs; the changed-stock-libs question offerChangedStockLibs (Engine.cpp)
//   files, record     libFiles: copy, backup and restore, the record and its rule (LibFiles.h)
//   guard             lockTree, unlockTree               (Engine.cpp)

#include "engine/model/Catalogue.h"
#include "engine/model/Face.h"
#include "engine/model/Family.h"
#include "engine/state/LastingLog.h"
#include "engine/state/LibFiles.h"
#include "engine/model/Plan.h"
#include "engine/model/ProgramState.h"
#include "engine/state/TreeLock.h"
#include "platform/Environment.h"
#include "platform/FileOps.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Engine : private TProgramState {
public:
    // The face must outlive the engine; it is not called while the engine is being made.
    Engine(Face &face, Environment env);
    virtual ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    Engine &engine() { return *this; }
    // The program-wide values, as the engine's commands left them.
    const TProgramState &state() const { return *this; }
    const Environment &env() const { return Env; }
    Face &face() const { return face_; }

    // ---- what the engine says, through the face
    // Every log line of the engine passes here: to the face, and with the date and time, the face and
    // the compiler tree to the lasting log (engine/LastingLog.h). While a plan is taken (a dry run) the
    // engine says nothing and asks nothing: a question gets its recommended answer.
    void typeLine(const QString &st);
    // The lasting log, made when the first line is written (empty Env.stateFolder: none).
    LastingLog *lastingLog() { return lastingLog_.get(); }
    // The same, made now where it was not yet (a face that begins a command of its own in it).
    LastingLog *openLastingLog();
    // Writes the lasting log's waiting lines: the face calls it where its own waiting lines are shown;
    // the engine before every question. The lines left at the end are written when the engine goes.
    void flushLastingLog();
    void setStatus(const QString &text)
    {
        if (!planning())
            face_.status(text);
    }
    bool planning() const { return libFiles_ && libFiles_->dryRun(); }
    QString statusText() const { return face_.currentStatus(); }
    // A question whose recommended answer is the default button of its set.
    MsgResult messageBox(const QString &text, MsgKind kind, MsgButtons buttons, int dx, const QString &topic = {});
    // The same question with another default (and recommended) button: a question whose safe answer is
    // not Yes.
    // recommended: the answer a face that answers for the user gives, where it is not the default (the
    // removal's question: Enter keeps the package, --yes removes it as asked).
    MsgResult askWithDefault(const QString &text, MsgKind kind, MsgButtons buttons, int dx, MsgResult defaultButton,
                             std::optional<MsgResult> recommended = std::nullopt, const QString &topic = QString());
    // The topics of the questions a request may answer in advance (engine/commands/Commands.h).
    static inline const QString kShortcutTopic = QStringLiteral("desktop-shortcut");
    static inline const QString kSetUpTopic = QStringLiteral("set-up");
    static inline const QString kUpgradeTopic = QStringLiteral("upgrade");
    static inline const QString kChangedStockTopic = QStringLiteral("changed-stock-libs");
    static inline const QString kChangedOverReplacementTopic = QStringLiteral("changed-over-replacement");
    static inline const QString kOverwriteStockTopic = QStringLiteral("overwrite-stock-libs");
    static inline const QString kNothingChosenTopic = QStringLiteral("nothing-chosen");
    static inline const QString kRemovalTopic = QStringLiteral("remove-package");
    // Answers given in advance for the questions of a topic, until they are forgotten: such a question
    // reaches the face with its answer decided (Question::decided), and nobody is asked.
    void answerInAdvance(const QString &topic, MsgResult answer, const QString &by);
    void forgetAdvanceAnswer(const QString &topic) { advance_.remove(topic); }
    // The answer given in advance for a topic, and what gave it.
    std::optional<std::pair<MsgResult, QString>> advanceAnswer(const QString &topic) const
    {
        const auto it = advance_.constFind(topic);
        if (it == advance_.constEnd())
            return std::nullopt;
        return std::pair{it->answer, it->by};
    }
    // Every log line is also appended here while it is set (a command's result keeps its lines).
    void collectLines(QStringList *into) { collected_ = into; }
    // Where the system refused a write: one log line naming the file or folder and the system's
    // reason, after the lines that reported the failure. Nothing when no refusal was recorded. With
    // forStatus, the next withWriteAdvice adds what the user can do.
    void logWriteReason(bool forStatus = true);
    // The refusals logged so far, in order (a command's result takes those of its run).
    const QList<FileOps::WriteFailure> &writeRefusals() const { return writeRefusals_; }
    // The status text with, when a refusal was logged since the last call, a line saying what the user
    // can do about it.
    QString withWriteAdvice(const QString &status);
    // What a restore or an activation left short of what it was asked (files left as they were for want
    // of a saved copy, files still holding replacement libs), said after the status of its failure.
    // withShortfall adds it to a status and forgets it.
    QString withShortfall(const QString &status);
    // A compiler folder as the log and the status line name it: the path, and its Windows form in
    // brackets where the registry knows one ("/home/u/.wine/drive_c/mP (C:\mP)"); on Windows the path
    // itself, with backslashes ("C:\mP").
    QString compilerFolderText(const QString &path) const;

    // ---- program values beside the state
    QString CompilerName() const { return compilerNameOf(Compiler); }
    QString CfgFileName(int kind) const { return cfgFileNameOf(kind, Compiler); }
    QString cfgFileName(Family f) const { return cfgFileNameOf(f, Compiler); }
    const CompilerRow &compiler() const { return compilerRow(Compiler); }
    // The restore rule: mE Libs is available exactly when not both families run stock libs.
    bool restoreRuleAllows() const;
    // The families that run their stock libs, and those that run replacement libs.
    FamilySet stockFamilies() const;
    FamilySet replacedFamilies() const;

    // The state of a family: its configuration list, whether it runs stock libs, the set carried over.
    const QStringList &list(Family f) const { return lists_[f]; }
    // The configuration lists are loaded: the first family's list (the main file) is not empty.
    bool listsLoaded() const { return !lists_[families().first()].isEmpty(); }
    void clearLists();
    bool stockActive(Family f) const { return MeLibsActive[f]; }
    // The set in force before an upgrade, per family, shown once more on the pages after it.
    const QStringList &carriedOver(Family f) const { return carriedOver_[f]; }
    void clearCarriedOver() { carriedOver_ = {}; }

    // ---- the start, as every face takes it
    // The program-wide values as they are before the settings are read (the window position keeps its
    // value).
    void resetForStart();
    // The settings file read (readIni), its paths in their one canonical form; true when it held the
    // numbers a start takes its values from.
    bool readSettings();
    // Paths are kept in their one canonical form, whatever form the settings file holds.
    void keepCanonicalPaths();
    // A saved installation path outside the Wine prefix that $WINEPREFIX names gives way to the
    // discovery in that prefix: the path is left aside and the log line that says so returned.
    std::optional<QString> leaveAsideOutsidePrefix();
    // The compiler chosen (the compiler selector's item, or the command line's); the installation path
    // and version are the caller's next step.
    void useCompiler(uint8_t compiler) { Compiler = compiler; }
    // Where the window stands (the settings keep it, the boxes stand beside it).
    void keepWindowPlace(int32_t left, int32_t top)
    {
        MainLeft = left;
        MainTop = top;
    }
    // A compiler folder chosen by hand (the folder panel, --path): the installation path, and the
    // version from the compiler's own UpdateVersion.ini (none known otherwise).
    void useFolder(const QString &dir, std::optional<uint8_t> compiler = std::nullopt);
    // The installation path and its compiler as the folder panel told them from the folder (the
    // version stays as it was).
    void useInstallPath(const QString &dir, uint8_t compiler)
    {
        Compiler = compiler;
        InstDir = dir;
    }
    // The compiler's version as the registry gives it (UpdateVer may raise it).
    void useVersion(const QString &version) { Ver = version; }
    // Looks at the tree again where another window or program may have changed it (the installation
    // state, and what is in force where the lists are loaded), writing nothing. True when what the
    // window offers may have changed.
    bool lookAgain();

    // ---- the settings file
    bool readIni();
    void saveIni();
    bool jest(const QString &nazwa, QString &wart) const;
    bool liczba(const QString &nazwa, int32_t &iparam) const;

    // ---- the compiler tree's guard, held by a library command from its start until it ends
    // lockTree answers false, having told the user, while another window's command holds it.
    bool lockTree();
    void unlockTree();
    bool holdsTreeLock() const { return treeLock_ != nullptr; }
    // The command runs without a guard (none can be taken on this tree); the status says so.
    bool runsUnguarded() const { return !unguardedTree_.isEmpty(); }
    static inline const QString kUnguardedNote = QStringLiteral(
        "Unguarded: no lock can be taken on this compiler folder, another Tarvix window is not kept out.");

    // ---- the library files of the tree
    LibFiles &libFiles() { return *libFiles_; }
    const LibFiles &libFiles() const { return *libFiles_; }

    // ---- discovery
    // The installation path and version of the selected compiler from the registry, said in the log and
    // the status; false when none is found.
    bool findInstDir();
    // The version from the compiler's own UpdateVersion.ini where it is the later one.
    void UpdateVer();

    // ---- the installation check and the configuration files
    // What is installed in the compiler tree; false when the tree cannot take the package.
    bool CheckInstall();
    // Loads the configuration files of the selected compiler into the families' lists: for a
    // set-up (install) those beside the program, else those of CfgDir, the program folder, or a file
    // the user points at.
    bool readCfg(bool install);
    // Reads the installation state from disk again, without a log line, before a command acts: another
    // window may have set the package up, upgraded or switched it. A state that changed drops the
    // loaded configuration lists.
    void refreshInstallState();
    void noteOwnInstallState() { installStamp_ = installStamp(); }

    // ---- set-up and upgrade
    // The library commands, as the checks at their start tell them apart.
    enum class LibCommand { ReplLibs, MeLibs };
    // The check at the start of a library command: the compiler's library root, the configuration
    // files, and for Replacement Libs the set-up of the package (first installation or upgrade) when
    // needed. False when the command must not go on; libraryRootMissing() then says whether it was for
    // want of the compiler's library root.
    bool checkDirs(LibCommand command);
    // The start every library command shares: the compiler's library root must be there (else false,
    // said, with libraryRootMissing()), and the record is read and left temporary files removed.
    bool startCommand();
    bool libraryRootMissing() const { return libraryRootMissing_; }
    // Before an upgrade replaces the package: the families that run replacement libs of the installed
    // package get their stock libs back (after the question about changed stock libs, when there are
    // any), and the set in force is remembered for the pages. False when the upgrade must not go on.
    bool restoreStockForUpgrade();
    // The desktop shortcut to the installed copy of the program (to the launcher of an installed
    // program); problem receives the file and the system's reason when it cannot be made.
    bool createShortcut(QString *problem = nullptr);

    // ---- the changed-stock-libs question
    // Stock libs of the families chosen (one, or Both) that changed since they were saved are offered
    // for saving (kChangedQuestion, Yes, No or Cancel): on Yes they are saved, with the log's lines.
    enum class Changed { None, Saved, SaveFailed, No, Cancel };
    Changed offerChangedStockLibs(FamilySet which);

    // ---- detection
    // The replacement entries of a family in force, by time first and by bytes where time cannot
    // decide. Empty for a family whose package version is not above its detection gate, unless gated
    // is false (what an upgrade must restore).
    QStringList replacementsInForce(Family f, bool gated = true);
    // Whether the installed package's replacement libs of a family are detected (its version gate).
    bool detected(Family f) const;
    // Detection of both families: what is in force in each (empty for a family not detected, which then
    // counts as running stock libs), recorded in the family flags. True when a family runs replacement
    // libs.
    struct InForce {
        FamilyMap<QStringList> inForce;
        FamilySet detected; // the families whose replacement libs detection reads (engine/Family.h gates)
        // The files somebody else changed over a replacement lib Tarvix put there (as
        // LibFiles::changedOverReplacement finds them while detection looks).
        QList<LibFiles::StockLibRef> changedOverReplacement;
        const QStringList &of(Family f) const { return inForce[f]; }
    };
    InForce detect();

    // ---- the library check at the start of Replacement Libs and mE Libs
    // What the commands of a face are once the check has run: each on, off, or left as it was (empty).
    struct Commands {
        std::optional<bool> instPath, replLibs, meLibs, help, compilerCB;
        bool operator==(const Commands &) const = default;
    };
    struct LibCheck {
        bool goOn = false; // the command goes on, holding the tree
        Commands commands;
        // Detection ran: what is in force in each family, for the pages.
        std::optional<InForce> inForce;
    };
    // The tree's guard, the check of the tree and the set-up (checkDirs), detection, the
    // changed-stock-libs question, and for mE Libs the question when stock libs are in force already.
    // onHold runs once the command holds the tree and goes past its set-up, before any question: a face
    // takes its commands out of reach there. The tree stays locked only when the command goes on.
    LibCheck checkLibs(LibCommand command, const std::function<void()> &onHold = {});

    // ---- activation and restore
    // Puts the replacement libs a page's choice names in force in a family library folder, restoring
    // the stock libs of the groups not chosen. False when a file could not be placed or a group was left
    // as it was.
    bool activate(Family f, const Catalogue::PageChoice &choice);
    // Accept on a family's page, in two steps around the closing of the pages: beginAccept decides
    // (the question when nothing is chosen while replacement libs run, the changed-stock-libs question),
    // finishAccept activates the choice and says how it went.
    enum class Accept {
        KeepPages,    // the user goes back to the pages
        RestoreStock, // nothing chosen, and the user asked for the family's stock libs (mE Libs)
        Stopped,      // the command ends here (status said)
        Go,           // finishAccept next
    };
    Accept beginAccept(Family f, const Catalogue::PageChoice &choice);
    bool finishAccept(Family f, const Catalogue::PageChoice &choice);
    // The mE Libs copy: the stock libs of a family, or Both, back into the compiler's library folders,
    // with the log's lines and the status. True when every one was restored.
    bool restoreStockLibs(FamilySet which);

    // ---- plans: what a command would change, taken by running it with its writes switched off
    // Accept on a family's page with this choice: the activation, or with nothing chosen while the
    // family runs replacement libs the restore of its stock libs the user is then offered.
    Plan planAccept(Family f, const Catalogue::PageChoice &choice);
    // The mE Libs restore of a family, or of Both.
    Plan planRestore(FamilySet which);

    // ---- the versions the package keeps (Store.cpp)
    // Makes a version of a family's library that the package holds (LibFiles::versions) the saved mE
    // lib, the one a restore brings back; the saved one before is kept. Takes the tree's guard. True
    // when that version is the saved one afterwards (said in the log and the status).
    bool putBackVersion(Family f, const QString &name, const QByteArray &sha256);

    // Before the removal deletes the package: the compiled counterparts the set-up and Accept deleted
    // go back where nothing stands in their place, and the versions somebody else changed go into
    // Layout::keptDir, both from the store. False (logged) when one could not be written.
    bool putBackKeptVersions();

    // ---- removal of the package (Removal.cpp)
    enum class Removal {
        Removed,      // the package is gone; the stock libs are in force and whole
        NothingThere, // nothing of the package in this tree
        Canceled,     // the user answered No or Cancel
        Busy,         // another window or program holds the tree (said)
        Failed,       // stopped, said in the log and the status
    };
    // Asks first (naming the compiler folder), restores the stock libs of both families (with the
    // changed-stock-libs question), checks each against the record and stops there if one is not
    // whole; then removes the package's entry from the package list, the markers, the desktop shortcut
    // the set-up made, the package folder, the backups last. Takes the tree's guard for its run.
    Removal removePackage();
    // What the removal would do, one line a step (empty: nothing of the package is there).
    QStringList removalPlan();
    // What is there of the package in the tree.
    struct RemovalState {
        bool packageFolder = false; // Packages/Morvane
        bool resuming = false;      // a removal stopped after its check of the stock libs
        bool listed = false;        // entered in the package list
        QStringList markers;        // the markers in the family library folders
        QString shortcut;           // the desktop shortcut the set-up made for this tree
        bool packagesAside = false; // the set-up's Packages folder renamed aside by a removal
        bool anything() const;
    };
    RemovalState removalState();
    // Every stock lib the record knows holds its saved bytes in its family library folder; each one
    // that does not is logged.
    bool stockLibsWhole();

private:
    friend class LibFiles;
    QStringList &listRef(Family f) { return lists_[f]; }
    bool &stockRef(Family f) { return MeLibsActive[f]; }
    friend struct EngineTesting;     // the tests' seam (tests/support/EngineTesting.h)
    friend struct ConformanceAccess; // the comparison of a folder with a choice (engine/commands/Conformance)
    Environment Env;
    std::unique_ptr<LibFiles> libFiles_;
    struct AdvanceAnswer {
        MsgResult answer;
        QString by;
    };
    QHash<QString, AdvanceAnswer> advance_;
    QStringList *collected_ = nullptr;
    QList<FileOps::WriteFailure> writeRefusals_;
    bool libraryRootMissing_ = false;
    // What a restore or an activation left short of what it was asked (withShortfall).
    QStringList leftAsTheyWere, stillReplaced;
    FamilyMap<QStringList> lists_;       // each family's configuration file
    FamilyMap<QStringList> carriedOver_; // each family's set in force before an upgrade

private:
    Face &face_;
    std::unique_ptr<LastingLog> lastingLog_;
    bool lastingLogMade_ = false;
    void reportLastingLogProblem();
    bool writeRefused_ = false;                 // a write refused by the system was logged (withWriteAdvice)
    std::unique_ptr<TreeLock::Guard> treeLock_; // the tree's guard while a library command runs
    QString unguardedTree_;                     // the tree whose command runs without a guard (none can be taken there)
    bool quietCheck_ = false;                   // the installation check writes no log line
    // What the installation check last saw of the compiler tree, or what this engine's own set-up left.
    std::optional<QString> installStamp_;
    QString installStamp() const;
    // The stock libs of a family, or Both, copied back with the log's lines; a failure sets the status.
    bool copyStockBack(FamilySet which);
    // The desktop shortcut the set-up of this tree made (it starts the copy in the package folder);
    // empty when there is none.
    QString ownShortcut() const;
    // Runs a command with the writes switched off and says what it would change in the families.
    Plan takePlan(Plan::Kind kind, FamilySet which, const std::function<bool()> &command);
};
