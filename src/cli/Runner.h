#pragma once
// What every command of tarvix-cli runs with: the options read, the terminal's face, the engine on the
// compiler tree found, and the helpers the commands share (the output, the end of a command, the guard,
// the questions nobody can answer, the result for --json). A command is a function of its own
// (cli/commands/<Name>.cpp) that its row in cli/Commands.cpp names.
//
// The target, in this order: --path, --prefix, the project file's path or prefix, WINEPREFIX, the Wine
// prefixes found (the first whose registry holds the compiler), and only when none of these names one,
// the folder the window last used. Where it came from is said on standard error as the command's first
// line (not with --quiet), in status, in the JSON and in the lasting log.

#include "cli/CliFace.h"
#include "cli/Options.h"
#include "engine/state/Engine.h"
#include "engine/model/Plan.h"

#include <QJsonObject>
#include <optional>
#include <QString>
#include <QStringList>

namespace Cli {

class Runner {
public:
    Runner(const Options &o, Environment env, const CliStreams &io, const QStringList &args);
    // Finds the compiler, checks its tree and runs the command of the row; the outcome said and logged,
    // the JSON printed.
    int run();

    const Options &o;
    CliStreams io;
    CliFace face;
    Engine engine;
    // The command's result for --json: the command puts its own values in; run() adds the schema, the
    // command, the target, ok, the exit status, the outcome, the log lines and the errors.
    QJsonObject json;
    static constexpr int kSchema = 1;

    // Where the target came from ("WINEPREFIX=/home/u/.wine-pic"), and as JSON.
    QString targetFrom;
    QJsonObject targetJson() const;

    // A line on standard output (nothing with --quiet; the JSON carries the result with --json).
    void say(const QString &line);
    // A step a dry run would take: "would " and the step.
    void dry(const QString &line) { say(QStringLiteral("would ") + line); }
    // The end of a command that changes files: the status line, and the exit status.
    int finish(bool ok);
    // The window's guard: its refusal is said through a box, which this face prints.
    bool lock() { return engine.lockTree(); }
    // The version of the package the distribution beside the program offers.
    QString offeredVersion() const;
    // The files changed by someone else over replacement libs, as the question names them.
    QStringList changedTexts();
    // A question the command would ask before it changes anything, when nobody can answer it: said,
    // and the exit status.
    int unanswered(const QString &question, const QString &recommended);
    // A plan as the JSON says what the command changes ("changed"), leaves as it is ("kept") and cannot
    // do ("failed"), file by file.
    void putPlan(const Plan &plan);
    // The compiler the project names is mikroC: the program's own refusal (exit 1).
    static const QString kMikroCRefusal;

private:
    QStringList args_;  // the command line as given, for the lasting log
    QStringList notes_; // the discovery's lines that stay, as the window keeps them
    QStringList tried_; // what the target's search tried, for the error of "no compiler"
    QString lastSaid_;  // the last line said (not a detail), the outcome of a command without a status
    bool findCompiler();
    bool takeFolder(const QString &dir, const QString &from, bool compilerGiven);
    int end(int code);
};

// The steps the commands share, each in the file of the command it is: the activation of a family's
// choice (activate), the restore of the families asked for (restore; nothing: every family that runs
// replacement libs).
int activateFamily(Runner &r, Family family, const Catalogue::PageChoice &choice);
int restoreFamilies(Runner &r, std::optional<FamilySet> asked);

// The registry the command searches: the prefix that --prefix or the project file names, alone.
void chooseRegistry(const Options &o, Environment &env);

} // namespace Cli
