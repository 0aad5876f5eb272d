// The command table and the option table of tarvix-cli, and what is made from them: the help texts, the
// usage lines and the words the completions offer.
#include "cli/Commands.h"
#include "cli/Words.h"

namespace Cli {

// The run functions the rows name, each in its own file of cli/commands.
namespace Run {
// The rows below store the address of these functions in .run, so they share one signature: a
// Runner in, the int that the row's command ends with out. A new command needs a declaration here,
// a definition and a row; a missing definition shows up when the program is linked.
int status(Runner &);
// Its row has .target = false, so parse() refuses --compiler, --path, --prefix and --project with
// it and reads no project file. A faulty tarvix.toml in the current folder therefore cannot stop
// this command.
int list(Runner &);
// Like apply, it has .project = true in its row. parse() refuses both when no project file is
// found, so the options hold one that has been read by the time either runs.
int check(Runner &);
int apply(Runner &);
// parse() makes an exception for the name "init": it neither searches for a project file nor reads
// the one --project names, nor asks that it exist, because here that option says where to write.
// Renaming the row means changing the comparison in parse() too.
int init(Runner &);
int setup(Runner &);
// Its first argument has passed the family check and the rest, if there are any, have passed
// choiceOf() as one list. "activate P18" alone also gets through, since minArgs is 1, so the list
// of groups can be empty here.
int activate(Runner &);
int restore(Runner &);
int verify(Runner &);
int versions(Runner &);
// Its three arguments arrive in the order family, library name, version. Of the version parse()
// has checked the length and the digits, not that the package keeps one whose hash starts that
// way, so that remains to be found out here.
int putBack(Runner &);
int remove(Runner &);
// Its row switches off changesFiles, yes, json and target, so parse() refuses --dry-run, --json
// and the options that pick a compiler. What it prints is a script for a shell to read, so other
// text must not get into its standard output.
int completion(Runner &);
} // namespace Run

// The table is built at the first call and lives until the program ends, so the pointers command()
// gives out stay good. Its order is visible to the user: it is the order of the command list in
// the help and of the command names in the refusals of parse().
const std::vector<CommandRow> &commands()
{
    // A field left out of a row keeps the default of CommandRow, and the named fields must follow
    // the order of their declaration. changesFiles, json, target, project, ownOptions and the
    // argument fields are enforced by parse(), while yes shapes only the help: parse() takes --yes
    // with any command. For put-back, minArgs and maxArgs are both 3 and args names three kinds,
    // so the words are checked as family, library name and version in turn. activate sets maxArgs
    // to -1 and ends in Arg::Groups, which takes whatever words are left.
    static const std::vector<CommandRow> rows = {
        {.name = QStringLiteral("status"),
         .synopsis = QStringLiteral("status"),
         .summary = QStringLiteral("the compiler, the package, what is in force in each family"),
         .description = QStringLiteral(
             "Shows the compiler found (prefix, folder and its Windows form, version) and where that target\n"
             "came from, the package installed and its version, the groups and variants in force in each\n"
             "family or \"stock\", the mE libs changed since they were saved, and the state of the package's\n"
             "record. With --json also every library in force: its name, its kind (stock, replacement,\n"
             "changed-by-someone-else) and its SHA-256. Changes nothing.\n"),
         .changesFiles = false,
         .yes = false,
         .argsProblem = QStringLiteral("status takes no arguments"),
         .needsTree = false,
         .run = &Run::status},
        {.name = QStringLiteral("list"),
         .synopsis = QStringLiteral("list"),
         .summary = QStringLiteral("every compiler found in every Wine prefix, with its package"),
         .description = QStringLiteral(
             "Lists every compiler the registry knows, in every Wine prefix found (WINEPREFIX's too), with\n"
             "its folder, its version and the state of the package there. Changes nothing.\n"),
         .changesFiles = false,
         .yes = false,
         .argsProblem = QStringLiteral("list takes no arguments"),
         .target = false,
         .needsTree = false,
         .run = &Run::list},
        {.name = QStringLiteral("check"),
         .synopsis = QStringLiteral("check"),
         .summary = QStringLiteral("whether the compiler has the project's library set in force"),
         .description = QStringLiteral(
             "Compares the compiler tree with the project file (tarvix.toml, found from the current folder\n"
             "upward, or --project FILE): the compiler, the package version and, in each family the file\n"
             "names, every library by its bytes. Exit status 0 when the tree has exactly that set in force,\n"
             "1 with the differences otherwise. Changes nothing.\n"),
         .changesFiles = false,
         .yes = false,
         .argsProblem = QStringLiteral("check takes no arguments"),
         .needsTree = false,
         .project = true,
         .run = &Run::check},
        {.name = QStringLiteral("apply"),
         .synopsis = QStringLiteral("apply"),
         .summary = QStringLiteral("put the project's library set in force"),
         .description = QStringLiteral(
             "Makes the compiler tree hold the project file's library set, through the window's commands:\n"
             "the set-up or the upgrade where needed, then each family the file names. Checks first: a tree\n"
             "that matches already is left as it is, not a byte, inode or time changed (the record\n"
             "included). Fails when the distribution beside the program does not meet the package version\n"
             "the project needs.\n"),
         .argsProblem = QStringLiteral("apply takes no arguments"),
         .project = true,
         .run = &Run::apply},
        {.name = QStringLiteral("init"),
         .synopsis = QStringLiteral("init"),
         .summary = QStringLiteral("write the project file from what is in force now"),
         .description = QStringLiteral(
             "Writes tarvix.toml in the current folder (or the file --project names) with the compiler, the\n"
             "package version and the groups in force in each family now. An existing file is kept unless\n"
             "--force is given.\n"),
         .yes = false,
         .ownOptions = {{QStringLiteral("--force")}},
         .argsProblem = QStringLiteral("init takes no arguments"),
         .run = &Run::init},
        {.name = QStringLiteral("setup"),
         .synopsis = QStringLiteral("setup"),
         .summary = QStringLiteral("install the package, or upgrade it (as Replacement Libs does)"),
         .description = QStringLiteral(
             "Installs the package from the distribution beside the program, saving the mE libs first, or\n"
             "upgrades an installed package to the distribution's newer version (the families that run\n"
             "replacement libs get their mE libs back first). Asks as the window asks whether to proceed;\n"
             "makes a desktop shortcut only with --shortcut.\n"),
         .ownOptions = {{QStringLiteral("--shortcut")}},
         .argsProblem = QStringLiteral("setup takes no arguments"),
         .run = &Run::setup},
        {.name = QStringLiteral("activate"),
         .synopsis = QStringLiteral("activate P18|P16enh GROUP..."),
         .summary = QStringLiteral("put replacement libs in force (as Accept on the family's page)"),
         .arguments = QStringLiteral("P18|P16enh [GROUP...]"),
         .description = QStringLiteral(
             "Puts the replacement libs of the groups named in force in the family, and brings back the mE\n"
             "libs of the groups not named, as Accept on the family's page does. Groups: delays eeprom\n"
             "system system-melike (P18) strings math fpmath. As on the page, strings takes math in, and\n"
             "fpmath takes strings and math in. --exceptions chooses \"math exceptions\", --no-exceptions\n"
             "(the default) \"no exceptions\". No group: the family's mE libs are brought back. A family\n"
             "that holds that set already is left as it is; --force copies it all the same, as Accept does.\n"),
         .minArgs = 1,
         .maxArgs = -1,
         .args = {Arg::Family, Arg::Groups},
         .ownOptions = {{QStringLiteral("--exceptions"), QStringLiteral("--no-exceptions")},
                        {QStringLiteral("--force")}},
         .argsProblem = QStringLiteral("activate needs a family: P18 or P16enh"),
         .run = &Run::activate},
        {.name = QStringLiteral("restore"),
         .synopsis = QStringLiteral("restore [P18|P16enh|all]"),
         .summary = QStringLiteral("bring back the mE libs (as mE Libs does)"),
         .arguments = QStringLiteral("[P18|P16enh|all]"),
         .description = QStringLiteral(
             "Brings back the mE libs of the family named, or of every family that runs replacement libs, as\n"
             "mE Libs does. A family that runs its mE libs already is left as it is; --force copies them all\n"
             "the same.\n"),
         .maxArgs = 1,
         .args = {Arg::FamilyOrAll},
         .ownOptions = {{QStringLiteral("--force")}},
         .argsProblem = QStringLiteral("restore takes one family at most: P18, P16enh or all"),
         .run = &Run::restore},
        {.name = QStringLiteral("verify"),
         .synopsis = QStringLiteral("verify"),
         .summary = QStringLiteral("check the saved mE libs and the libraries in force"),
         .description = QStringLiteral(
             "Checks every saved mE lib against the package's record (its bytes), and every library in force\n"
             "in the family library folders: an mE lib must hold the bytes saved, a replacement lib the bytes\n"
             "of the package's. Exit status 0 when all is well, 1 otherwise. Changes nothing.\n"),
         .changesFiles = false,
         .yes = false,
         .argsProblem = QStringLiteral("verify takes no arguments"),
         .run = &Run::verify},
        {.name = QStringLiteral("versions"),
         .synopsis = QStringLiteral("versions P18|P16enh NAME"),
         .summary = QStringLiteral("list the versions of a library the package keeps"),
         .arguments = QStringLiteral("P18|P16enh NAME"),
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
         .argsProblem = QStringLiteral("versions needs a family and a library name: versions P18 __Lib_Delays.mpas"),
         .run = &Run::versions},
        {.name = QStringLiteral("put-back"),
         .synopsis = QStringLiteral("put-back P18|P16enh NAME VER"),
         .summary = QStringLiteral("make a kept version the saved mE lib"),
         .arguments = QStringLiteral("P18|P16enh NAME VERSION"),
         .description = QStringLiteral(
             "Makes a version the package keeps the saved mE lib of the library, the one a restore brings\n"
             "back (the saved one before is kept). VERSION is the start of its hash as versions lists it\n"
             "(at least 6 hex digits). Undoes a wrong answer to the question about changed libs.\n"),
         .minArgs = 3,
         .maxArgs = 3,
         .args = {Arg::Family, Arg::LibName, Arg::Version},
         .yes = false,
         .argsProblem = QStringLiteral(
             "put-back needs a family, a library name and a version: put-back P18 __Lib_Delays.mpas 1a2b3c"),
         .run = &Run::putBack},
        {.name = QStringLiteral("remove"),
         .synopsis = QStringLiteral("remove"),
         .summary = QStringLiteral("remove the package from the compiler"),
         .description = QStringLiteral(
             "Removes the package: asks first, brings back the mE libs of both families and checks each\n"
             "against the record (and stops there if one is not whole), then removes the package's entry\n"
             "from the compiler's package list, the markers, the desktop shortcut the set-up made and the\n"
             "package folder, the saved mE libs last. A removal that was stopped can be run again.\n"),
         .argsProblem = QStringLiteral("remove takes no arguments"),
         .run = &Run::remove},
        {.name = QStringLiteral("completion"),
         .synopsis = QStringLiteral("completion bash|zsh|fish"),
         .summary = QStringLiteral("print the shell's completion for tarvix-cli"),
         .arguments = QStringLiteral("bash|zsh|fish"),
         .description = QStringLiteral(
             "Prints the completion script of the shell for the commands, families, groups and options of\n"
             "this tarvix-cli (the installation lays them where each shell finds them).\n"),
         .minArgs = 1,
         .maxArgs = 1,
         .args = {Arg::Shell},
         .changesFiles = false,
         .yes = false,
         .json = false,
         .argsProblem = QStringLiteral("completion needs a shell: bash, zsh or fish"),
         .target = false,
         .needsTree = false,
         .run = &Run::completion},
    };
    return rows;
}

// The table serves the help, the usage lines and the options that take a folder or file. parse()
// spells out the other options itself, so a new flag needs a branch there as well as a row here,
// or it is refused as unknown. A new Folder or File row would be accepted at once but stored as
// the project file, the last choice in that branch, until parse() tells it apart.
const std::vector<OptionRow> &options()
{
    // The fields are given by position: long name, short name, the word that stands for the value,
    // the kind of value, the help. The value word is for display, while the kind decides how
    // parse() treats the option, so the two have to agree. A line break in the help is allowed;
    // optionList() indents what follows it.
    static const std::vector<OptionRow> rows = {
        {QStringLiteral("--compiler"), QString(), QStringLiteral("NAME"), Value::Compiler,
         QStringLiteral("mikroPascal, mikroBasic or mikroC (default: the project file's, else the\n"
                        "window's)")},
        {QStringLiteral("--path"), QString(), QStringLiteral("DIR"), Value::Folder,
         QStringLiteral("the compiler folder (its compiler told by its library folder)")},
        {QStringLiteral("--prefix"), QString(), QStringLiteral("DIR"), Value::Folder,
         QStringLiteral("the Wine prefix that holds the compiler")},
        {QStringLiteral("--project"), QString(), QStringLiteral("FILE"), Value::File,
         QStringLiteral("the project file (default: tarvix.toml here or in a folder above)")},
        {QStringLiteral("--dry-run"), QStringLiteral("-n"), QString(), Value::None,
         QStringLiteral("say what the command would do and change nothing")},
        {QStringLiteral("--yes"), QStringLiteral("-y"), QString(), Value::None,
         QStringLiteral("answer each question with the answer the window recommends")},
        {QStringLiteral("--force"), QString(), QString(), Value::None,
         QStringLiteral("activate, restore: copy even what is in force already; init: write\n"
                        "over an existing project file")},
        {QStringLiteral("--exceptions"), QString(), QString(), Value::None,
         QStringLiteral("activate: the math libs with exceptions")},
        {QStringLiteral("--no-exceptions"), QString(), QString(), Value::None,
         QStringLiteral("activate: the math libs without exceptions (the default)")},
        {QStringLiteral("--shortcut"), QString(), QString(), Value::None,
         QStringLiteral("setup: make a desktop shortcut (without it, setup makes none)")},
        {QStringLiteral("--json"), QString(), QString(), Value::None,
         QStringLiteral("print the result as JSON on standard output (with a schema version)")},
        {QStringLiteral("--quiet"), QStringLiteral("-q"), QString(), Value::None,
         QStringLiteral("print errors alone (and the JSON asked for)")},
        {QStringLiteral("--help"), QStringLiteral("-h"), QString(), Value::None,
         QStringLiteral("show this help, or a command's help (tarvix-cli COMMAND --help)")},
        {QStringLiteral("--version"), QString(), QString(), Value::None, QStringLiteral("show the program's version")},
    };
    return rows;
}

// The name has to match exactly, capitals included, so "Status" finds nothing. Null means no such
// command, and both callers in Cli.cpp test for it before they use the row.
const CommandRow *command(const QString &name)
{
    for (const CommandRow &row : commands())
        if (row.name == name)
            return &row;
    return nullptr;
}

// Finds a row by its long or short name, without a value: parse() cuts "--path=DIR" at the "=" and
// asks for "--path". The result points into the static table and is null for an unknown name.
const OptionRow *option(const QString &name)
{
    // The test for an empty short name matters because many rows have none: without it an empty
    // name would match the first of them, --compiler.
    for (const OptionRow &row : options())
        if (row.name == name || (!row.shortName.isEmpty() && row.shortName == name))
            return &row;
    return nullptr;
}

// Tells which options a command's help offers, in the order usage() prints them: its own first,
// then the shared ones its row allows. It reads the same row fields that parse() enforces for
// --dry-run, --json and the compiler options, so help and refusals agree.
QStringList commandOptions(const CommandRow &row)
{
    QStringList out;
    // Flattens the groups, so --exceptions and --no-exceptions become two separate entries;
    // usage() goes back to the groups to show them as alternatives.
    for (const QStringList &group : row.ownOptions)
        out << group;
    if (row.changesFiles)
        out << QStringLiteral("--dry-run");
    if (row.yes)
        out << QStringLiteral("--yes");
    // These four go together, as they do in parse(), which refuses them as a set for a row without
    // a target.
    if (row.target)
        out << QStringLiteral("--compiler") << QStringLiteral("--path") << QStringLiteral("--prefix")
            << QStringLiteral("--project");
    if (row.json)
        out << QStringLiteral("--json");
    // Told by name, as no field of the row stands for it: the printed script is the whole result
    // of completion, and quiet would have nothing to leave out.
    if (row.name != QLatin1String("completion"))
        out << QStringLiteral("--quiet");
    out << QStringLiteral("--help");
    return out;
}

// Builds the line from the row in three steps: name and arguments, the command's own options, the
// shared ones. For activate the first two give "activate P18|P16enh [GROUP...]
// [--exceptions|--no-exceptions] [--force]". For completion, whose row allows no shared option but
// --help, the whole line is "completion bash|zsh|fish".
QString usage(const CommandRow &row)
{
    QString out = row.name;
    if (!row.arguments.isEmpty())
        out += QLatin1Char(' ') + row.arguments;
    // Remembers the options already written as groups, since commandOptions() returns them again
    // one by one and they would otherwise appear twice.
    QStringList said;
    for (const QStringList &group : row.ownOptions) {
        out += QStringLiteral(" [") + group.join(QLatin1Char('|')) + QLatin1Char(']');
        said << group;
    }
    for (const QString &name : commandOptions(row)) {
        // --help is left out of the line although commandOptions() lists it, since it applies to
        // every command alike.
        if (said.contains(name) || name == QLatin1String("--help"))
            continue;
        // The row supplies the value word: "--path" becomes " [--path DIR]" and "--json", which
        // has none, " [--json]". The test for null covers a name in commandOptions() that has no
        // row in options().
        const OptionRow *o = option(name);
        out += QStringLiteral(" [") + name + (o && !o->value.isEmpty() ? QLatin1Char(' ') + o->value : QString()) +
               QLatin1Char(']');
    }
    return out;
}

// The description brings its own final line break, so a new one must end in "\n". The result is
// not empty for any row, and runLine() relies on that: it takes an empty help text to mean an
// unknown command.
QString commandHelp(const CommandRow &row)
{
    return QStringLiteral("Usage: tarvix-cli ") + usage(row) + QStringLiteral("\n\n") + row.description;
}

QString commandList()
{
    QString out;
    for (const CommandRow &row : commands()) {
        // The summaries start in one column; a synopsis that reaches it is followed by one blank.
        QString line = QStringLiteral("  ") + row.synopsis;
        // "  status" has 8 characters and is padded to 31. The longest lines now, those of
        // activate and put-back, have 30 and so keep one blank before the summary. With VERSION
        // written out as in its arguments, put-back would have 34 and its summary would leave the
        // column.
        line = line.size() < 31 ? line.leftJustified(31) : line + QLatin1Char(' ');
        out += line + row.summary + QLatin1Char('\n');
    }
    return out;
}

// Lists the options for the program's help, a short name before the long one, as in "  -n,
// --dry-run". The rows keep the order of options(), so related options should stand together
// there.
QString optionList()
{
    QString out;
    for (const OptionRow &row : options()) {
        QString line = QStringLiteral("  ") +
                       (row.shortName.isEmpty() ? QString() : row.shortName + QStringLiteral(", ")) + row.name +
                       (row.value.isEmpty() ? QString() : QLatin1Char(' ') + row.value);
        // "  -n, --dry-run" has 15 characters and gets 5 blanks. The width 20 appears three times,
        // twice here and once in the indent of the second help line below; all three must change
        // together or the help texts no longer line up. The replacement there works on a copy, as
        // the row itself is const.
        line = line.size() < 20 ? line.leftJustified(20) : line + QLatin1Char(' ');
        // A help of two lines goes on in the help's column.
        out += line +
               QString(row.help).replace(QLatin1Char('\n'), QStringLiteral("\n") + QString(20, QLatin1Char(' '))) +
               QLatin1Char('\n');
    }
    return out;
}

// Gives the fixed words an argument can take. parse() checks a shell name against this list too,
// so a shell added here is accepted there at once, while the wording of its refusal names the
// shells separately and has to be changed by hand.
QStringList argWords(Arg arg, const QString &family)
{
    switch (arg) {
    case Arg::Family: return {QStringLiteral("P18"), QStringLiteral("P16enh")};
    case Arg::FamilyOrAll: return {QStringLiteral("P18"), QStringLiteral("P16enh"), QStringLiteral("all")};
    case Arg::Groups: {
        // A copy, so that taking a word out below leaves the shared list as it is.
        QStringList words = kGroupWords;
        // system-melike belongs to P18 alone. The comparison ignores case, so "p18" keeps the
        // word; another family, or an empty one, loses it.
        if (family.compare(QLatin1String("P18"), Qt::CaseInsensitive) != 0)
            words.removeAll(QStringLiteral("system-melike"));
        return words;
    }
    case Arg::Shell: return {QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("fish")};
    case Arg::LibName:
    case Arg::Version: break;
    }
    // Reached for library names and versions: they depend on the compiler tree and on what the
    // package keeps, so there is no fixed list to offer.
    return {};
}

} // namespace Cli
