#pragma once
// The library commands as values. Each takes a request (what to do, and the answers to its questions
// that a face gives in advance) and returns a result (whether it did what it was asked, the status text
// it ended on, the log lines it wrote, and what it found or changed). A face that asks the user leaves
// an answer at Ask: the engine then asks through the face, with the engine's own texts. A face that
// answers for the user (the command line's options, a project file) gives the answers instead of
// copying the questions' texts.
//
// Each command runs the same engine steps as the window's commands, in the same order: the tree's
// guard, the library check (with the set-up or upgrade where Replacement Libs needs one), detection, the
// changed-stock-libs question, then the command's own work; the guard is let go at its end.

#include "engine/model/Catalogue.h"
#include "engine/model/Family.h"
#include "engine/model/Plan.h"
#include "engine/state/Engine.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace Commands {

// One question's answer given in advance: the question's Yes, No or Cancel (OK is Yes), or Ask.
enum class Answer { Ask, Yes, No, Cancel };

// What every command gives back.
struct Result {
    bool done = false; // the command did what it was asked
    QString status;    // the status text it ended on
    QStringList log;   // the log lines it wrote, in order
    // The writes the system refused during the run, each with the file or folder and the system's
    // reason, as the log said them.
    QList<FileOps::WriteFailure> refusedWrites;
};

// Replacement Libs up to its pages: the installation check, and the set-up or upgrade where the tree
// needs one.
struct SetUpRequest {
    Answer proceed = Answer::Ask;          // "Replacement libs are to be installed. Proceed?" / "... updated"
    Answer shortcut = Answer::Ask;         // the desktop shortcut after a first set-up
    Answer changedStockLibs = Answer::Ask; // the changed-stock-libs question (Yes saves them)
    Answer changedOverReplacement = Answer::Ask;
};
Result setUp(Engine &engine, const SetUpRequest &request);

// Accept on a family's page with a choice.
struct ActivateRequest {
    Family family = Family::P18;
    Catalogue::PageChoice choice;
    Answer changedStockLibs = Answer::Ask;
    Answer changedOverReplacement = Answer::Ask;
    Answer nothingChosen = Answer::Ask; // nothing chosen while replacement libs run: the mE libs instead?
    Answer proceed = Answer::Ask;       // the set-up or upgrade the library check may start
};
struct ActivateResult : Result {
    bool restoredStock = false; // nothing was chosen and the family's stock libs were brought back
};
ActivateResult activate(Engine &engine, const ActivateRequest &request);
// What the activation would change, writing nothing.
Plan planActivate(Engine &engine, const ActivateRequest &request);

// mE Libs: the stock libs of the families asked for that run replacement libs (every family asked for
// when none of them does and the user agrees to overwrite its stock libs).
struct RestoreRequest {
    FamilySet families = FamilySet::all();
    Answer changedStockLibs = Answer::Ask;
    Answer changedOverReplacement = Answer::Ask;
    Answer overwrite = Answer::Ask; // "mE libs are active. Do you want to overwrite them?"
};
struct RestoreResult : Result {
    FamilySet restored; // the families whose stock libs were copied back
};
RestoreResult restore(Engine &engine, const RestoreRequest &request);
// The families a restore would take: those asked for that run replacement libs, as detection finds
// them now (every family asked for when none does).
FamilySet restoreTakes(Engine &engine, FamilySet asked);

// The removal of the package.
struct RemoveRequest {
    Answer proceed = Answer::Ask;
    Answer changedStockLibs = Answer::Ask;
    Answer changedOverReplacement = Answer::Ask;
};
struct RemoveResult : Result {
    Engine::Removal outcome = Engine::Removal::Failed;
};
RemoveResult remove(Engine &engine, const RemoveRequest &request);

// What is in force in the tree, writing nothing: the package, and for each family the replacement
// libs detection finds and whether it runs its stock libs.
struct StatusResult {
    bool packageInstalled = false;
    bool upgradeAvailable = false;
    QString packageVersion;
    bool listsRead = false; // the configuration files could be read (detection ran)
    FamilyMap<QStringList> inForce;
    FamilySet stock;
    QList<LibFiles::StockLibRef> changedStockLibs, changedOverReplacement;
};
StatusResult status(Engine &engine);

// Verify: every saved mE lib against the record, every library in force against the package, every
// version the store keeps against its hash; every file read (a size and a time never vouch for bytes
// here), each once. Writes nothing.
struct VerifyResult {
    struct Problem {
        QString kind; // "saved", "inForce" or "kept"
        Family family = Family::P18;
        QString name;
        QString what;
    };
    bool packageInstalled = false;
    int checked = 0;       // the libraries checked
    int keptVersions = 0;  // the versions the store keeps
    QString recordProblem; // why the saved mE libs could not be checked against a record (empty: they were)
    QList<Problem> problems;
    bool whole() const { return problems.isEmpty() && recordProblem.isEmpty(); }
};
VerifyResult verify(Engine &engine);

} // namespace Commands
