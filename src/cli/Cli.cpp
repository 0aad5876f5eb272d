// tarvix-cli: the command line read and checked against the command table, and the command run.
#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/Runner.h"
#include "cli/Words.h"
#include "platform/FileOps.h"

#include <QDir>
#include "engine/model/CfgFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#ifndef TARVIX_VERSION
// A build that defines no version gets "0". It has to be a string literal, since versionText()
// hands it to QStringLiteral.
#define TARVIX_VERSION "0"
#endif

namespace Cli {

namespace {

// Ends its own line, so the help text or the hint about --help can follow it directly.
const char *kUsage = "Usage: tarvix-cli [OPTIONS] COMMAND [ARGUMENTS]\n";

// Stops right after the "Commands:" heading because runLine() appends commandList() there, then
// the options, then kProgramHelpEnd.
const char *kProgramHelp =
    "\n"
    "tarvix-cli runs the library commands of Tarvix without a window: it installs the Morvane\n"
    "replacement libraries into a mikroPascal or mikroBasic PRO for PIC installation, switches each\n"
    "device family (P18, P16enh) between the compiler's own libraries (\"mE libs\") and the\n"
    "replacements, restores the mE libs, checks them, and removes the package.\n"
    "\n"
    "Commands:\n";

// The platform branches follow Q_OS_WIN: Wine prefixes and the XDG state folder are spoken of only
// where the program runs outside Windows.
const char *kProgramHelpEnd =
    "\n"
#ifdef Q_OS_WIN
    "The compiler is the one --path names, else the project file's, else the registry's, else the\n"
    "folder the window last used.\n"
#else
    "The compiler is the one --path or --prefix names, else the project file's, else the one in the\n"
    "registry of WINEPREFIX, else of the first Wine prefix found that holds it, else the folder the\n"
    "window last used. Every command says on standard error where its target came from.\n"
#endif
    "Log lines and the outcome go to standard output; errors, questions and progress to standard error.\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 usage, 3 refused because another Tarvix window or program\n"
    "holds the compiler folder, 4 a question needs an answer (no terminal and no --yes).\n"
    "\n"
#ifdef Q_OS_WIN
    "Every command is also kept in %LOCALAPPDATA%\\Tarvix\\tarvix.log.\n"
#else
    "Every command is also kept in $XDG_STATE_HOME/tarvix/tarvix.log (~/.local/state/tarvix/tarvix.log).\n"
#endif
    "See tarvix-cli(1).\n";

// Reads the command line; a refusal leaves its reason in problem.
std::optional<Options> parse(const QStringList &args, QString *problem)
{
    // Works in stages: the loop sorts the words into options, command and arguments; help and
    // version then leave early; what remains is checked against the command's table row, and the
    // project file is read last. Because the loop runs to the end first, options may stand before
    // or after the command.
    Options o;
    bool optionsEnd = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Takes the value from "--path=DIR" or from the next word. In the second form ++i moves
        // the outer loop on, so the value is not read again as a command or argument. The next
        // word is taken whatever it looks like, even with a leading dash.
        auto value = [&](const QString &name) -> std::optional<QString> {
            if (a.startsWith(name + QLatin1Char('=')))
                return a.mid(name.size() + 1);
            if (i + 1 < args.size())
                return args.at(++i);
            *problem = QStringLiteral("option '") + name + QStringLiteral("' needs a value");
            return std::nullopt;
        };
        // A lone "-" counts as an argument, and after "--" so does a word that starts with a dash.
        // The first such word is the command, the later ones its arguments.
        if (optionsEnd || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            if (o.command.isEmpty())
                o.command = a;
            else
                o.args << a;
        } else if (a == QLatin1String("--")) {
            optionsEnd = true;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            o.help = true;
        } else if (a == QLatin1String("--version")) {
            o.version = true;
        } else if (a == QLatin1String("-n") || a == QLatin1String("--dry-run")) {
            o.dryRun = true;
        } else if (a == QLatin1String("-y") || a == QLatin1String("--yes")) {
            o.yes = true;
        } else if (a == QLatin1String("-q") || a == QLatin1String("--quiet")) {
            o.quiet = true;
        } else if (a == QLatin1String("--force")) {
            o.force = true;
        } else if (a == QLatin1String("--json")) {
            o.json = true;
        } else if (a == QLatin1String("--shortcut")) {
            o.shortcut = true;
        } else if (a == QLatin1String("--exceptions")) {
            // The field stays without a value until one of the pair is given, so given() can tell
            // an explicit --no-exceptions from silence. If both are given, the later one wins.
            o.exceptions = true;
        } else if (a == QLatin1String("--no-exceptions")) {
            o.exceptions = false;
        } else if (a == QLatin1String("--compiler") || a.startsWith(QLatin1String("--compiler="))) {
            const auto v = value(QStringLiteral("--compiler"));
            if (!v)
                return std::nullopt;
            // The word is turned into a compiler here, so a misspelt name is a usage error before
            // the command or its target is looked at.
            o.compiler = compilerOf(*v);
            if (!o.compiler) {
                *problem =
                    QStringLiteral("unknown compiler '") + *v + QStringLiteral("' (mikroPascal, mikroBasic or mikroC)");
                return std::nullopt;
            }
        } else if (const OptionRow *row = option(a.section(QLatin1Char('='), 0, 0));
                   row && row->values != Value::None && row->values != Value::Compiler) {
            // --path, --prefix, --project: a folder or a file.
            const auto v = value(row->name);
            if (!v)
                return std::nullopt;
            // An empty value, as in "--path=", is refused because the checks below read an empty
            // string as "option not given".
            if (v->isEmpty()) {
                *problem = QStringLiteral("option '") + row->name +
                           (row->values == Value::File ? QStringLiteral("' needs a file")
                                                       : QStringLiteral("' needs a folder"));
                return std::nullopt;
            }
            (row->name == QLatin1String("--path")     ? o.path
             : row->name == QLatin1String("--prefix") ? o.prefix
                                                      : o.project) = *v;
        } else {
            *problem = QStringLiteral("unknown option '") + a + QLatin1Char('\'');
            // A flag with a value, such as "--force=1", ends here too: option() finds the row for
            // "--force", but its Value::None keeps it out of the branch above.
            return std::nullopt;
        }
    }
    // Leaves before the command is checked and before o.row is set, so a caller must deal with
    // help and version before it uses the row. "nonsense --help" passes here, and runLine() then
    // reports the unknown command.
    if (o.help || o.version)
        return o;
    // "help setup" becomes the same as "setup --help". Without a second word value(0) gives an
    // empty string, which runLine() answers with the help of the whole program.
    if (o.command == QLatin1String("help")) {
        o.help = true;
        o.command = o.args.value(0);
        o.args.clear();
        return o;
    }
    if (o.command.isEmpty()) {
        *problem = QStringLiteral("no command given");
        return std::nullopt;
    }
    // Points into the static table of commands(), so it can be kept in o.row after parse()
    // returns.
    const CommandRow *row = command(o.command);
    if (!row) {
        *problem = QStringLiteral("unknown command '") + o.command + QLatin1Char('\'');
        return std::nullopt;
    }
    if (o.json && !row->json) {
        // The names are joined with commas and the last with "and": A, B and C become "A, B and
        // C".
        QStringList takers;
        for (const CommandRow &r : commands())
            if (r.json)
                takers << r.name;
        *problem = QStringLiteral("--json is for ") + takers.mid(0, takers.size() - 1).join(QStringLiteral(", ")) +
                   QStringLiteral(" and ") + takers.last();
        return std::nullopt;
    }
    if (o.dryRun && !row->changesFiles) {
        *problem = QStringLiteral("--dry-run is for the commands that change files; ") + o.command +
                   QStringLiteral(" changes nothing");
        return std::nullopt;
    }
    // The options of other commands: said with the commands that take them.
    auto given = [&o](const QString &option) {
        // Knows just the options that stand in some row's ownOptions. A new one needs a case here
        // as well; without it the answer is false and the loop below lets the option through with
        // a command that does not take it.
        if (option == QLatin1String("--shortcut"))
            return o.shortcut;
        if (option == QLatin1String("--exceptions") || option == QLatin1String("--no-exceptions"))
            return o.exceptions.has_value();
        if (option == QLatin1String("--force"))
            return o.force;
        return false;
    };
    // Looks for an option that was given but belongs to other commands. "status --force" meets the
    // group first in the row of init and is refused with "--force is for init, activate, restore".
    // Groups are compared whole, so an option shared by several commands must be grouped alike in
    // their rows.
    for (const CommandRow &r : commands())
        for (const QStringList &group : r.ownOptions) {
            if (row->ownOptions.contains(group) || !std::any_of(group.begin(), group.end(), given))
                continue;
            QStringList takers;
            for (const CommandRow &t : commands())
                if (t.ownOptions.contains(group))
                    takers << t.name;
            *problem = group.join(QStringLiteral(" and ")) +
                       (group.size() > 1 ? QStringLiteral(" are for ") : QStringLiteral(" is for ")) +
                       takers.join(QStringLiteral(", "));
            return std::nullopt;
        }
    // A negative maxArgs, as activate has, means no upper limit.
    if (o.args.size() < row->minArgs || (row->maxArgs >= 0 && o.args.size() > row->maxArgs)) {
        *problem = row->argsProblem;
        return std::nullopt;
    }
    // The arguments are checked before anything is looked up: a family or group that does not exist is a
    // usage error whatever the compiler.
    std::optional<Family> family;
    // The kind at the same position checks the word, and qMin lets the last kind serve for further
    // words. For "activate P18 delays math", word 0 is checked as Family and word 1 starts Groups,
    // which takes "delays math" together.
    for (qsizetype i = 0; i < o.args.size() && !row->args.isEmpty(); ++i) {
        const QString &a = o.args.at(i);
        switch (row->args.at(qMin(i, row->args.size() - 1))) {
        case Arg::Family:
            // Kept for a later Groups argument, whose check depends on the family; Arg::Family
            // must therefore come before Arg::Groups in a row.
            family = familyOf(a);
            if (!family) {
                *problem = QStringLiteral("unknown family '") + a + QStringLiteral("' (P18 or P16enh)");
                return std::nullopt;
            }
            break;
        case Arg::FamilyOrAll:
            if (!familiesOf(a, true)) {
                *problem = QStringLiteral("unknown family '") + a + QStringLiteral("' (P18, P16enh or all)");
                return std::nullopt;
            }
            break;
        case Arg::Groups:
            // The groups together, with the page's rules, after the family.
            if (!choiceOf(family.value_or(Family::P18), o.args.mid(i), o.exceptions, 0, problem))
                return std::nullopt;
            // choiceOf() has been given the rest of the words at once, so this ends the loop;
            // going on would check shorter and shorter tails of the same list.
            i = o.args.size();
            break;
        case Arg::LibName:
            if (!Cfg::isPlainFileName(a)) {
                *problem = QStringLiteral("'") + a + QStringLiteral("' is no library file name");
                return std::nullopt;
            }
            break;
        case Arg::Shell:
            if (!argWords(Arg::Shell).contains(a)) {
                *problem = QStringLiteral("unknown shell '") + a + QStringLiteral("' (bash, zsh or fish)");
                return std::nullopt;
            }
            break;
        case Arg::Version:
            // "1a2b3c" with its six characters passes, "1a2b3" is too short, and "1A2B3C" fails on
            // its capitals. This tests the form alone, not whether such a version is kept.
            if (a.size() < 6 || a.size() > 64 ||
                !std::all_of(a.begin(), a.end(), [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f'); })) {
                *problem = QStringLiteral("'") + a +
                           QStringLiteral("' is no version: give the start of its hash, 6 to 64 lower-case hex digits");
                return std::nullopt;
            }
            break;
        }
    }
    // Applies to list and completion, the rows with .target = false. Refusing is clearer than
    // ignoring a folder the user named.
    if (!row->target && (o.compiler || !o.path.isEmpty() || !o.prefix.isEmpty() || !o.project.isEmpty())) {
        *problem = o.command + QStringLiteral(" works on no compiler tree: it takes neither --compiler, --path, "
                                              "--prefix nor --project");
        return std::nullopt;
    }
    if (!o.path.isEmpty() && !o.prefix.isEmpty()) {
        *problem = QStringLiteral("--path and --prefix both name the compiler: give one of them");
        return std::nullopt;
    }
    // The project file is read here: what it holds is part of the command line, and a word of it that
    // does not exist is a usage error before anything is looked up.
    // init writes the file (and reads none).
    if (row->target && row->name != QLatin1String("init")) {
        // A file named with --project wins over the search from the current folder. Finding none
        // is no error at this point, while a named file that does not exist is.
        const QString file = !o.project.isEmpty() ? o.project : findProjectFile(QDir::currentPath());
        if (!o.project.isEmpty() && !FileOps::fileExists(file)) {
            *problem = QStringLiteral("no such project file: ") + o.project;
            return std::nullopt;
        }
        if (!file.isEmpty()) {
            // From here a missing value means the file could not be used, and problem already
            // holds the reason.
            o.projectFile = readProjectFile(file, problem);
            if (!o.projectFile)
                return std::nullopt;
        }
        // Concerns check and apply, which have nothing to compare or put in force without the
        // file.
        if (row->project && !o.projectFile) {
            *problem = o.command + QStringLiteral(" needs a project file: ") + ProjectFile::kName +
                       QStringLiteral(" in this folder or one above it, or --project FILE");
            return std::nullopt;
        }
    }
    // Set last, so a row in the result means that the command line has passed the checks above.
    o.row = row;
    return o;
}

} // namespace

// This text is both the answer to --version and the program's own name for its version elsewhere.
QString versionText() { return QStringLiteral("tarvix-cli ") + QStringLiteral(TARVIX_VERSION); }

namespace {

// Settles refusals, version and help without building a Runner, so these touch no compiler. env
// comes by value because a dry run alters it before it is handed on.
int runLine(const QStringList &args, Environment env, const CliStreams &streams)
{
    QString problem;
    const auto options = parse(args, &problem);
    if (!options) {
        put(streams.err, QStringLiteral("tarvix-cli: ") + problem + QLatin1Char('\n') + QString::fromLatin1(kUsage) +
                             QStringLiteral("Try 'tarvix-cli --help'.\n"));
        return Usage;
    }
    // Tested before help, so "--version --help" prints the version.
    if (options->version) {
        put(streams.out, versionText() + QLatin1Char('\n'));
        return Done;
    }
    if (options->help) {
        if (options->command.isEmpty()) {
            put(streams.out, QString::fromLatin1(kUsage) + QString::fromLatin1(kProgramHelp) + commandList() +
                                 QStringLiteral("\nOptions:\n") + optionList() + QString::fromLatin1(kProgramHelpEnd));
            return Done;
        }
        // parse() returned before it looked the command up, so an unknown name is caught here: no
        // row gives an empty help text, and that ends as a usage error.
        const CommandRow *row = command(options->command);
        const QString help = row ? commandHelp(*row) : QString();
        if (help.isEmpty()) {
            put(streams.err, QStringLiteral("tarvix-cli: unknown command '") + options->command +
                                 QStringLiteral("'\n") + QString::fromLatin1(kUsage));
            return Usage;
        }
        put(streams.out, help);
        return Done;
    }
    // A dry run changes nothing, the lasting log included: its lines go to the terminal alone.
    if (options->dryRun)
        env.stateFolder.clear();
    // Has to come before the next line, which moves env away.
    chooseRegistry(*options, env);
    Runner runner(*options, std::move(env), streams, args);
    return runner.run();
}

} // namespace

int run(const QStringList &args, Environment env, const CliStreams &streams)
{
    // The status is held back until the output has been flushed, since stdio buffers and a failed
    // write may show up only then.
    const int code = runLine(args, std::move(env), streams);
    // Output that could not be written (a full disk, a closed pipe) is a failure, not a success.
    if (std::fflush(streams.out) != 0 || std::ferror(streams.out)) {
        // Read at once, before another call can change errno. A value of 0 leaves the reason out
        // of the message.
        const int error = errno;
        put(streams.err, QStringLiteral("tarvix-cli: the output could not be written") +
                             (error ? QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)) : QString()) +
                             QLatin1Char('\n'));
        // Only a success is turned into Failed; a command that ended with 2, 3 or 4 keeps that
        // more exact status.
        return code == Done ? Failed : code;
    }
    return code;
}

} // namespace Cli
