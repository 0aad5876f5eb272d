#pragma once
// The commands and options of tarvix-cli, one row each: what the program's help, a command's help, the
// checks of the command line, the completions (bash, zsh, fish) and the manual page say of a command
// come from its row (the manual page is held to the table by a test). A new command is a new row in
// cli/Commands.cpp, naming its run function, and that function in a file of its own,
// cli/commands/<Name>.cpp.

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
    Shell,       // bash, zsh or fish
};

struct CommandRow {
    QString name;
    QString synopsis;             // the command and its arguments as the program's help lists them
    QString summary;              // what it does, in the program's help
    QString arguments = {};       // the arguments in its usage line ("P18|P16enh [GROUP...]")
    QString description;          // the paragraph of the command's help
    int minArgs = 0, maxArgs = 0; // the arguments after the command; maxArgs -1: any number
    QList<Arg> args = {};         // what each argument is, in order (the last one may repeat)
    bool changesFiles = true;     // takes --dry-run
    bool yes = true;              // takes --yes (it may ask)
    bool json = true;             // takes --json
    // The options of this command alone, in groups that are said together ("--exceptions and
    // --no-exceptions are for activate").
    QList<QStringList> ownOptions = {};
    QString argsProblem;   // the refusal of a wrong number of arguments
    bool target = true;    // works on a compiler tree: takes --compiler, --path, --prefix and --project
    bool needsTree = true; // runs only on a compiler tree that can take the package
    bool project = false;  // needs a project file
    int (*run)(Runner &) = nullptr;
};

// What an option's value is, for its completion.
enum class Value { None, Compiler, Folder, File };

struct OptionRow {
    QString name;      // "--dry-run"
    QString shortName; // "-n", or empty
    QString value;     // the value's name in the help ("DIR"), empty: none
    Value values = Value::None;
    QString help; // its line in the program's help
};

const std::vector<CommandRow> &commands();
const CommandRow *command(const QString &name);
const std::vector<OptionRow> &options();
const OptionRow *option(const QString &name);
// The command's usage line after "Usage: tarvix-cli ": its arguments and every option it takes.
QString usage(const CommandRow &row);
// The command's help: its usage line, a blank line, its description.
QString commandHelp(const CommandRow &row);
// The program help's list of commands, and of options, one line each.
QString commandList();
QString optionList();
// The options a command takes, by their long names, as its usage line and the completions name them.
QStringList commandOptions(const CommandRow &row);
// The words an argument may be.
QStringList argWords(Arg arg, const QString &family = QString());

// The completion script of a shell (bash, zsh or fish) for the commands and options of the table.
QString completionScript(const QString &shell);

} // namespace Cli
