#include "cli/Commands.h"

namespace Cli {

// The run functions the rows name, each in its own file of cli/commands.
namespace Run {
int status(Runner &);
int setup(Runner &);
int activate(Runner &);
int restore(Runner &);
int verify(Runner &);
int versions(Runner &);
int putBack(Runner &);
int remove(Runner &);
} // namespace Run

const std::vector<CommandRow> &commands()
{
    static const std::vector<CommandRow> rows = {
        {.name = QStringLiteral("status"),
         .synopsis = QStringLiteral("status"),
         .summary = QStringLiteral("the compiler, the package, what is in force in each family"),
         .usage = QStringLiteral("status [--json] [--compiler NAME] [--path DIR]"),
         .description = QStringLiteral(
             "Shows the compiler found (prefix, folder and its Windows form, version), the package installed\n"
             "and its version, the groups and variants in force in each family or \"stock\", the mE libs\n"
             "changed since they were saved, and the state of the package's record. Changes nothing.\n"),
         .minArgs = 0,
         .maxArgs = 0,
         .changesFiles = false,
         .yes = false,
         .json = true,
         .argsProblem = QStringLiteral("status takes no arguments"),
         .needsTree = false,
         .run = &Run::status},
        {.name = QStringLiteral("setup"),
         .synopsis = QStringLiteral("setup"),
         .summary = QStringLiteral("install the package, or upgrade it (as Replacement Libs does)"),
         .usage = QStringLiteral("setup [--dry-run] [--yes] [--shortcut] [--compiler NAME] [--path DIR]"),
         .description = QStringLiteral(
             "Installs the package from the distribution beside the program, saving the mE libs first, or\n"
             "upgrades an installed package to the distribution's newer version (the families that run\n"
             "replacement libs get their mE libs back first). Asks as the window asks whether to proceed;\n"
             "makes a desktop shortcut only with --shortcut.\n"),
         .minArgs = 0,
         .maxArgs = 0,
         .changesFiles = true,
         .yes = true,
         .json = false,
         .ownOptions = {{QStringLiteral("--shortcut")}},
         .argsProblem = QStringLiteral("setup takes no arguments"),
         .run = &Run::setup},
        {.name = QStringLiteral("activate"),
         .synopsis = QStringLiteral("activate P18|P16enh GROUP..."),
         .summary = QStringLiteral("put replacement libs in force (as Accept on the family's page)"),
         .usage = QStringLiteral("activate P18|P16enh [GROUP...] [--exceptions|--no-exceptions] [--dry-run] [--yes] "
                                 "[--compiler NAME] [--path DIR]"),
         .description = QStringLiteral(
             "Puts the replacement libs of the groups named in force in the family, and brings back the mE\n"
             "libs of the groups not named, as Accept on the family's page does. Groups: delays eeprom\n"
             "system system-melike (P18) strings math fpmath. As on the page, strings takes math in, and\n"
             "fpmath takes strings and math in. --exceptions chooses \"math exceptions\", --no-exceptions\n"
             "(the default) \"no exceptions\". No group: the family's mE libs are brought back.\n"),
         .minArgs = 1,
         .maxArgs = -1,
         .args = {Arg::Family, Arg::Groups},
         .changesFiles = true,
         .yes = true,
         .json = false,
         .ownOptions = {{QStringLiteral("--exceptions"), QStringLiteral("--no-exceptions")}},
         .argsProblem = QStringLiteral("activate needs a family: P18 or P16enh"),
         .run = &Run::activate},
        {.name = QStringLiteral("restore"),
         .synopsis = QStringLiteral("restore [P18|P16enh|all]"),
         .summary = QStringLiteral("bring back the mE libs (as mE Libs does)"),
         .usage = QStringLiteral("restore [P18|P16enh|all] [--dry-run] [--yes] [--compiler NAME] [--path DIR]"),
         .description = QStringLiteral(
             "Brings back the mE libs of the family named, or of every family that runs replacement libs, as\n"
             "mE Libs does. A family that runs its mE libs already is left as it is.\n"),
         .minArgs = 0,
         .maxArgs = 1,
         .args = {Arg::FamilyOrAll},
         .changesFiles = true,
         .yes = true,
         .json = false,
         .argsProblem = QStringLiteral("restore takes one family at most: P18, P16enh or all"),
         .run = &Run::restore},
        {.name = QStringLiteral("verify"),
         .synopsis = QStringLiteral("verify"),
         .summary = QStringLiteral("check the saved mE libs and the libraries in force"),
         .usage = QStringLiteral("verify [--json] [--compiler NAME] [--path DIR]"),
         .description = QStringLiteral(
             "Checks every saved mE lib against the package's record (its bytes), and every library in force\n"
             "in the family library folders: an mE lib must hold the bytes saved, a replacement lib the bytes\n"
             "of the package's. Exit status 0 when all is well, 1 otherwise. Changes nothing.\n"),
         .minArgs = 0,
         .maxArgs = 0,
         .changesFiles = false,
         .yes = false,
         .json = true,
         .argsProblem = QStringLiteral("verify takes no arguments"),
         .run = &Run::verify},
        {.name = QStringLiteral("versions"),
         .synopsis = QStringLiteral("versions P18|P16enh NAME"),
         .summary = QStringLiteral("list the versions of a library the package keeps"),
         .usage = QStringLiteral("versions P18|P16enh NAME [--json] [--compiler NAME] [--path DIR]"),
         .description = QStringLiteral(
             "Lists the versions of a library of the family's library folder that the package keeps: the\n"
             "saved mE lib, and every version Tarvix kept before it overwrote or deleted one (a saved mE lib\n"
             "replaced by a newer one, a file somebody else changed, a file in force, a compiled file), each\n"
             "with its hash, size and time. Changes nothing.\n"),
         .minArgs = 2,
         .maxArgs = 2,
         .args = {Arg::Family, Arg::LibName},
         .changesFiles = false,
         .yes = false,
         .json = true,
         .argsProblem = QStringLiteral("versions needs a family and a library name: versions P18 __Lib_Delays.mpas"),
         .run = &Run::versions},
        {.name = QStringLiteral("put-back"),
         .synopsis = QStringLiteral("put-back P18|P16enh NAME VER"),
         .summary = QStringLiteral("make a kept version the saved mE lib"),
         .usage = QStringLiteral("put-back P18|P16enh NAME VERSION [--dry-run] [--compiler NAME] [--path DIR]"),
         .description = QStringLiteral(
             "Makes a version the package keeps the saved mE lib of the library, the one a restore brings\n"
             "back (the saved one before is kept). VERSION is the start of its hash as versions lists it\n"
             "(at least 6 hex digits). Undoes a wrong answer to the question about changed libs.\n"),
         .minArgs = 3,
         .maxArgs = 3,
         .args = {Arg::Family, Arg::LibName, Arg::Version},
         .changesFiles = true,
         .yes = false,
         .json = false,
         .argsProblem = QStringLiteral(
             "put-back needs a family, a library name and a version: put-back P18 __Lib_Delays.mpas 1a2b3c"),
         .run = &Run::putBack},
        {.name = QStringLiteral("remove"),
         .synopsis = QStringLiteral("remove"),
         .summary = QStringLiteral("remove the package from the compiler"),
         .usage = QStringLiteral("remove [--dry-run] [--yes] [--compiler NAME] [--path DIR]"),
         .description = QStringLiteral(
             "Removes the package: asks first, brings back the mE libs of both families and checks each\n"
             "against the record (and stops there if one is not whole), then removes the package's entry\n"
             "from the compiler's package list, the markers, the desktop shortcut the set-up made and the\n"
             "package folder, the saved mE libs last. A removal that was stopped can be run again.\n"),
         .minArgs = 0,
         .maxArgs = 0,
         .changesFiles = true,
         .yes = true,
         .json = false,
         .argsProblem = QStringLiteral("remove takes no arguments"),
         .run = &Run::remove},
    };
    return rows;
}

const CommandRow *command(const QString &name)
{
    for (const CommandRow &row : commands())
        if (row.name == name)
            return &row;
    return nullptr;
}

QString commandHelp(const CommandRow &row)
{
    return QStringLiteral("Usage: tarvix-cli ") + row.usage + QStringLiteral("\n\n") + row.description;
}

QString commandList()
{
    QString out;
    for (const CommandRow &row : commands()) {
        // The summaries start in one column; a synopsis that reaches it is followed by one blank.
        QString line = QStringLiteral("  ") + row.synopsis;
        line = line.size() < 31 ? line.leftJustified(31) : line + QLatin1Char(' ');
        out += line + row.summary + QLatin1Char('\n');
    }
    return out;
}

QStringList commandOptions(const CommandRow &row)
{
    QStringList out;
    for (const QStringList &group : row.ownOptions)
        out << group;
    if (row.json)
        out << QStringLiteral("--json");
    if (row.changesFiles)
        out << QStringLiteral("--dry-run");
    if (row.yes)
        out << QStringLiteral("--yes");
    out << QStringLiteral("--compiler") << QStringLiteral("--path") << QStringLiteral("--help");
    return out;
}

} // namespace Cli
