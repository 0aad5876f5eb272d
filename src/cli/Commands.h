#pragma once
// The commands of tarvix-cli, one row each: what the program's help, a command's help, the checks of
// the command line, the completions and the manual page say of a command all come from its row (the
// manual page is held to it by a test). A new command is a new row in cli/Commands.cpp, naming its run
// function, and that function in a file of its own, cli/commands/<Name>.cpp.

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace Cli {

class Runner;

// What a command's argument is, for its check and its completion.
enum class Arg {
    Family,      // P18 or P16enh
    FamilyOrAll, // P18, P16enh or all
    Groups,      // the groups of a page, any number (after a family)
    LibName,     // the name of a library file
    Version,     // the start of a version's hash
};

struct CommandRow {
    QString name;
    QString synopsis;             // the command and its arguments as the program's help lists them
    QString summary;              // what it does, in the program's help
    QString usage;                // the usage line of the command's help, after "Usage: tarvix-cli "
    QString description;          // the paragraph of the command's help
    int minArgs = 0, maxArgs = 0; // the arguments after the command; maxArgs -1: any number
    QList<Arg> args = {};         // what each argument is, in order (the last one may repeat)
    bool changesFiles = true;     // takes --dry-run
    bool yes = true;              // takes --yes (it may ask)
    bool json = false;            // takes --json
    // The options of this command alone, in groups that are said together ("--exceptions and
    // --no-exceptions are for activate").
    QList<QStringList> ownOptions = {};
    QString argsProblem;   // the refusal of a wrong number of arguments
    bool needsTree = true; // runs only on a compiler tree that can take the package
    int (*run)(Runner &) = nullptr;
};

const std::vector<CommandRow> &commands();
const CommandRow *command(const QString &name);
// The command's help: its usage line, a blank line, its description.
QString commandHelp(const CommandRow &row);
// The program help's list of commands, one line each.
QString commandList();
// The options a command takes, as a completion offers them.
QStringList commandOptions(const CommandRow &row);

} // namespace Cli
