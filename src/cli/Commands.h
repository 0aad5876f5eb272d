#pragma once
// The commands of tarvix-cli, one row each: what the program's help, a command's help, the checks of
// the command line, the bash completion and the manual page say of a command all come from its row
// (the completion and the manual page are held to it by a test). A new command is a new row here and
// its run function.

#include <QString>
#include <QStringList>
#include <vector>

namespace Cli {

struct CommandRow {
    QString name;
    QString synopsis;             // the command and its arguments as the program's help lists them
    QString summary;              // what it does, in the program's help
    QString usage;                // the usage line of the command's help, after "Usage: tarvix-cli "
    QString description;          // the paragraph of the command's help
    int minArgs = 0, maxArgs = 0; // the arguments after the command; maxArgs -1: any number
    bool changesFiles = true;     // takes --dry-run (and --yes)
    bool json = false;            // takes --json
    QString argsProblem;          // the refusal of a wrong number of arguments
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
