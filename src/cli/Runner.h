#pragma once
// What every command of tarvix-cli runs with: the options read, the terminal's face, the engine on the
// compiler tree found, and the helpers the commands share (the output, the end of a command, the guard,
// the questions nobody can answer). A command is a function of its own (cli/commands/<Name>.cpp) that
// its row in cli/Commands.cpp names.

#include "cli/CliFace.h"
#include "cli/Options.h"
#include "engine/Engine.h"

#include <QString>
#include <QStringList>

namespace Cli {

class Runner {
public:
    Runner(const Options &o, Environment env, const CliStreams &io);
    // Finds the compiler, checks its tree and runs the command of the row.
    int run();

    const Options &o;
    CliStreams io;
    CliFace face;
    Engine engine;

    // A line on standard output.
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

private:
    QStringList notes_; // the discovery's lines that stay, as the window keeps them
    bool findCompiler();
};

} // namespace Cli
