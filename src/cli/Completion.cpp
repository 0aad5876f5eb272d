// The completion scripts of bash, zsh and fish, made from the command and option tables: the commands,
// each command's options, the words of its arguments (families, the groups of the family named, not
// again those given already), the values of the options that take one.
#include "cli/Commands.h"

namespace Cli {

namespace {

const QString kValueOptions = QStringLiteral("--compiler --path --prefix --project");

// The joined words go into the scripts unquoted, as a compgen list, a zsh array or fish arguments.
// The shell splits them at blanks, so no command name, option or argument word may contain a
// space.
QString words(const QStringList &list) { return list.join(QLatin1Char(' ')); }

// Gives the names in table order and without help, which has no row in the loop's output. Each
// script adds help by itself, and the place it is put in matters to bash and zsh.
QStringList commandNames()
{
    QStringList out;
    for (const CommandRow &row : commands())
        out << row.name;
    return out;
}

// Long names only. The short ones reach just the fish script, which reads them from the option
// rows directly.
QStringList allOptions()
{
    QStringList out;
    for (const OptionRow &row : options())
        out << row.name;
    return out;
}

QStringList compilerWords()
{
    return {QStringLiteral("mikroPascal"), QStringLiteral("mikroBasic"), QStringLiteral("mikroC")};
}

// Single quotes for a shell word.
QString quoted(const QString &text)
{
    // A single quote cannot be escaped inside single quotes in bash or zsh, so each one closes the
    // string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. The replacement is
    // done on a copy, since replace changes the string it is called on.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

// The script works in a fixed order: the value of an option first, then a scan of the words before
// the cursor, then options if the current word starts with a dash, and last the arguments. The
// first three parts return or set what the later ones read. It relies on _init_completion and
// _filedir of the bash-completion package and returns without an offer if the former fails.
QString bash()
{
    QString s;
    s += QStringLiteral("# bash completion for tarvix-cli (made by tarvix-cli completion bash from its command table)\n"
                        "_tarvix_cli()\n{\n    local cur prev words cword\n    _init_completion || return\n\n");
    // help must stay the last word: the arm for help below cuts it off with ${commands% help},
    // which matches only at the end of the string.
    s += QStringLiteral("    local commands=\"") + words(commandNames() << QStringLiteral("help")) +
         QStringLiteral("\"\n");
    // This full list is what is offered when no arm of the later case on the command replaces it,
    // as before a command is typed or after help.
    s += QStringLiteral("    local options=\"") + words(allOptions()) + QStringLiteral("\"\n\n");
    // The scan skips the word after each option that takes a value, so that the value is not taken
    // for the command. With --path d X p18 B before the cursor, i goes from --path past d, then
    // command is X, first is p18 and given is " b ". The option names are written out here, and
    // again in the zsh and fish scripts, so a new option with a value has to be added in all of
    // them.
    s += QStringLiteral("    case $prev in\n"
                        "        --compiler)\n            COMPREPLY=($(compgen -W \"") +
         words(compilerWords()) +
         QStringLiteral("\" -- \"$cur\"))\n            return\n            ;;\n"
                        "        --path | --prefix)\n            _filedir -d\n            return\n            ;;\n"
                        "        --project)\n            _filedir toml\n            return\n            ;;\n"
                        "    esac\n\n"
                        "    local i command=\"\" first=\"\" given=\" \"\n"
                        "    for ((i = 1; i < cword; i++)); do\n"
                        "        case ${words[i]} in\n"
                        "            --compiler | --path | --prefix | --project) ((i++)) ;;\n"
                        "            -*) ;;\n"
                        "            *)\n"
                        "                if [[ -z $command ]]; then\n"
                        "                    command=${words[i]}\n"
                        "                elif [[ -z $first ]]; then\n"
                        "                    first=${words[i]}\n"
                        "                else\n"
                        "                    given+=\"${words[i],,} \"\n"
                        "                fi\n"
                        "                ;;\n"
                        "        esac\n"
                        "    done\n\n"
                        "    if [[ $cur == -* ]]; then\n"
                        "        case $command in\n");
    // One arm for each command, narrowing the options to those it takes. The name stands as a bare
    // case pattern, so it must hold no pattern characters such as * or ?.
    for (const CommandRow &row : commands())
        s += QStringLiteral("            ") + row.name + QStringLiteral(") options=\"") + words(commandOptions(row)) +
             QStringLiteral("\" ;;\n");
    // Options end with a return, so they are never mixed with arguments. From here offer starts
    // empty, and a command without an arm below leaves it so. After help, command names are
    // offered only until one has been given.
    s += QStringLiteral("        esac\n"
                        "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
                        "        return\n"
                        "    fi\n\n"
                        "    local offer=\"\" word\n"
                        "    case $command in\n"
                        "        \"\") offer=$commands ;;\n"
                        "        help) [[ -z $first ]] && offer=\"${commands% help}\" ;;\n");
    for (const CommandRow &row : commands()) {
        // A row with no arguments, or whose first argument has no fixed words, gets no arm at all,
        // so nothing is offered for it. The zsh and fish scripts use the same test.
        if (row.args.isEmpty() || argWords(row.args.first()).isEmpty())
            continue;
        s += QStringLiteral("        ") + row.name +
             QStringLiteral(")\n            if [[ -z $first ]]; then\n"
                            "                offer=\"") +
             words(argWords(row.args.first())) + QStringLiteral("\"\n");
        // Groups are completed only as the second argument, because their words depend on the
        // family given first. Any other kind of second argument gets no offer.
        if (row.args.size() > 1 && row.args.at(1) == Arg::Groups) {
            // The family is compared in lower case, and one that matches neither arm leaves offer
            // empty. Given words are kept with a blank on both sides, so only whole words match:
            // with offer "a b c" and given " b ", left becomes "a c ". As given is in lower case,
            // the group words must be so too, or they would be offered again.
            s += QStringLiteral("            else\n                case ${first,,} in\n"
                                "                    p18) offer=\"") +
                 words(argWords(Arg::Groups, QStringLiteral("P18"))) +
                 QStringLiteral("\" ;;\n                    p16enh) offer=\"") +
                 words(argWords(Arg::Groups, QStringLiteral("P16enh"))) +
                 QStringLiteral("\" ;;\n                esac\n"
                                "                # A group given already is not offered again.\n"
                                "                local left=\"\"\n"
                                "                for word in $offer; do\n"
                                "                    [[ $given == *\" $word \"* ]] || left+=\"$word \"\n"
                                "                done\n"
                                "                offer=$left\n");
        }
        // Closes the test of the first argument, whether or not the else branch for groups was
        // written.
        s += QStringLiteral("            fi\n            ;;\n");
    }
    // compgen keeps the words that start with the current one, and an empty offer gives an empty
    // reply. The function is registered only if its definition succeeded.
    s += QStringLiteral("    esac\n"
                        "    COMPREPLY=($(compgen -W \"$offer\" -- \"$cur\"))\n"
                        "} &&\n"
                        "    complete -F _tarvix_cli tarvix-cli\n");
    return s;
}

// Follows the same steps as the bash script, with zsh's own rules: words counts from 1 with the
// program first, so the scan starts at 2, and given is an array instead of a padded string.
QString zsh()
{
    QString s;
    // The #compdef line has to be the first of the script, since compinit looks there to tell
    // which program a completion file serves.
    s += QStringLiteral("#compdef tarvix-cli\n"
                        "# zsh completion for tarvix-cli (made by tarvix-cli completion zsh from its command table)\n\n"
                        "_tarvix_cli() {\n"
                        "    local -a commands\n"
                        "    commands=(\n");
    // _describe takes the text up to the first colon as the word and the rest as its description,
    // so a summary may hold colons but a command name may not.
    for (const CommandRow &row : commands())
        s += QStringLiteral("        ") + quoted(row.name + QLatin1Char(':') + row.summary) + QLatin1Char('\n');
    // help closes the array, because the arm for help below offers commands[1,-2], everything but
    // the last entry.
    s += QStringLiteral("        'help:show the help of a command'\n"
                        "    )\n"
                        "    case ${words[CURRENT-1]} in\n"
                        "        --compiler) compadd -- ") +
         words(compilerWords()) +
         QStringLiteral("; return ;;\n"
                        "        --path | --prefix) _files -/; return ;;\n"
                        "        --project) _files -g '*.toml'; return ;;\n"
                        "    esac\n"
                        "    local i command=\"\" first=\"\"\n"
                        "    local -a given\n"
                        "    for ((i = 2; i < CURRENT; i++)); do\n"
                        "        case ${words[i]} in\n"
                        "            --compiler | --path | --prefix | --project) ((i++)) ;;\n"
                        "            -*) ;;\n"
                        "            *)\n"
                        "                if [[ -z $command ]]; then\n"
                        "                    command=${words[i]}\n"
                        "                elif [[ -z $first ]]; then\n"
                        "                    first=${words[i]}\n"
                        "                else\n"
                        "                    given+=(${(L)words[i]})\n"
                        "                fi\n"
                        "                ;;\n"
                        "        esac\n"
                        "    done\n"
                        "    if [[ ${words[CURRENT]} == -* ]]; then\n"
                        "        case $command in\n");
    for (const CommandRow &row : commands())
        s += QStringLiteral("            ") + row.name + QStringLiteral(") compadd -- ") + words(commandOptions(row)) +
             QStringLiteral(" ;;\n");
    // The arm for any other word does what the preset list does in bash: with no command yet, or
    // one that has no arm, all options are offered.
    s += QStringLiteral("            *) compadd -- ") + words(allOptions()) +
         QStringLiteral(" ;;\n"
                        "        esac\n"
                        "        return\n"
                        "    fi\n"
                        "    local -a offer\n"
                        "    case $command in\n"
                        "        '') _describe 'command' commands; return ;;\n"
                        "        help)\n"
                        "            local -a described\n"
                        "            described=(\"${(@)commands[1,-2]}\")\n"
                        "            [[ -z $first ]] && _describe 'command' described\n"
                        "            return\n"
                        "            ;;\n");
    for (const CommandRow &row : commands()) {
        if (row.args.isEmpty() || argWords(row.args.first()).isEmpty())
            continue;
        s += QStringLiteral("        ") + row.name +
             QStringLiteral(")\n            if [[ -z $first ]]; then\n"
                            "                offer=(") +
             words(argWords(row.args.first())) + QStringLiteral(")\n");
        // ${offer:|given} removes from offer the elements that are also in given: (a b c) without
        // (b) leaves (a c). An unknown family leaves offer as the empty array it was declared.
        if (row.args.size() > 1 && row.args.at(1) == Arg::Groups)
            s += QStringLiteral("            else\n                case ${(L)first} in\n"
                                "                    p18) offer=(") +
                 words(argWords(Arg::Groups, QStringLiteral("P18"))) +
                 QStringLiteral(") ;;\n                    p16enh) offer=(") +
                 words(argWords(Arg::Groups, QStringLiteral("P16enh"))) +
                 QStringLiteral(") ;;\n                esac\n"
                                "                # A group given already is not offered again.\n"
                                "                offer=(${offer:|given})\n");
        s += QStringLiteral("            fi\n            ;;\n");
    }
    // compadd is called only if there is something to add. The script can be loaded in two ways:
    // autoloaded by the completion system, the file runs as the function itself and must call
    // _tarvix_cli to answer that first request; sourced, it registers the function with compdef,
    // which needs compinit to have run.
    s += QStringLiteral("    esac\n"
                        "    (($#offer)) && compadd -- $offer\n"
                        "}\n\n"
                        "if [[ ${zsh_eval_context[-1]} == loadautofunc ]]; then\n"
                        "    _tarvix_cli \"$@\"\n"
                        "else\n"
                        "    compdef _tarvix_cli tarvix-cli\n"
                        "fi\n");
    return s;
}

// Fish asks through conditions instead of one function that fills a reply: __tarvix_cli_words
// prints the words before the cursor, and the other two helpers count and read them, one to offer
// arguments and one to tell whether an option applies. The complete lines at the end tie them to
// the program.
QString fish()
{
    QString s;
    s += QStringLiteral(
        "# fish completion for tarvix-cli (made by tarvix-cli completion fish from its command table)\n\n"
        "# The words of the command line that are no options nor their values, after the program.\n"
        "function __tarvix_cli_words\n"
        "    set -l skip 0\n"
        "    for t in (commandline -opc)[2..-1]\n"
        "        if test $skip = 1\n"
        "            set skip 0\n"
        "            continue\n"
        "        end\n"
        "        switch $t\n"
        "            case --compiler --path --prefix --project\n"
        "                set skip 1\n"
        "            case '-*'\n"
        "            case '*'\n"
        "                echo $t\n"
        "        end\n"
        "    end\n"
        "end\n\n"
        "# The words the next argument may be.\n"
        "function __tarvix_cli_offer\n"
        "    set -l w (__tarvix_cli_words)\n"
        "    set -l n (count $w)\n"
        "    if test $n -eq 0\n");
    // Fish shows what follows the tab as the description of the word before it.
    for (const CommandRow &row : commands())
        s += QStringLiteral("        printf '%s\\t%s\\n' ") + row.name + QLatin1Char(' ') + quoted(row.summary) +
             QLatin1Char('\n');
    // Word 1 is the command and word 2 its first argument, so given holds words from the third on,
    // and is filled only when there are more than two. The names listed after help need no
    // cutting, as help is not among them.
    s += QStringLiteral("        printf '%s\\n' help\n"
                        "        return\n"
                        "    end\n"
                        "    set -l given\n"
                        "    if test $n -gt 2\n"
                        "        set given (string lower -- $w[3..$n])\n"
                        "    end\n"
                        "    switch $w[1]\n"
                        "        case help\n"
                        "            test $n -eq 1; and printf '%s\\n' ") +
         words(commandNames()) + QLatin1Char('\n');
    for (const CommandRow &row : commands()) {
        if (row.args.isEmpty() || argWords(row.args.first()).isEmpty())
            continue;
        // The return keeps the groups below from being printed along with the words of the first
        // argument.
        s += QStringLiteral("        case ") + row.name +
             QStringLiteral("\n            if test $n -eq 1\n"
                            "                printf '%s\\n' ") +
             words(argWords(row.args.first())) + QStringLiteral("\n                return\n            end\n");
        // The P16enh groups are set first and replaced when the second word is p18 in any case.
        // For the words X p18 b, given is b, and of the groups a b c only a and c are printed.
        if (row.args.size() > 1 && row.args.at(1) == Arg::Groups)
            s += QStringLiteral("            set -l groups ") + words(argWords(Arg::Groups, QStringLiteral("P16enh"))) +
                 QStringLiteral("\n            test (string lower -- $w[2]) = p18; and set groups ") +
                 words(argWords(Arg::Groups, QStringLiteral("P18"))) +
                 QStringLiteral("\n            # A group given already is not offered again.\n"
                                "            for g in $groups\n"
                                "                contains -- $g $given; or echo $g\n"
                                "            end\n");
    }
    s += QStringLiteral("    end\n"
                        "end\n\n"
                        "# Whether the command given takes an option.\n"
                        "function __tarvix_cli_takes\n"
                        "    set -l w (__tarvix_cli_words)\n"
                        "    test (count $w) -eq 0; and return 0\n"
                        "    switch $w[1]\n");
    // The status of contains is the last one in the arm and so the result of the function. The --
    // keeps an option name such as --dry-run from being read as an option of contains itself.
    for (const CommandRow &row : commands())
        s += QStringLiteral("        case ") + row.name + QStringLiteral("\n            contains -- $argv[1] ") +
             words(commandOptions(row)) + QLatin1Char('\n');
    // Files are turned off for the whole program first, and an option that wants them turns them
    // on again below. Arguments are offered only while the current word does not start with a
    // dash.
    s += QStringLiteral(
        "        case '*'\n"
        "            return 0\n"
        "    end\n"
        "end\n\n"
        "complete -c tarvix-cli -f\n"
        "complete -c tarvix-cli -n 'not string match -q -- \"-*\" (commandline -ct)' -a '(__tarvix_cli_offer)'\n");
    for (const OptionRow &row : options()) {
        // The condition passes the name with its dashes, as commandOptions lists it, while
        // complete wants it bare: -n becomes n and --dry-run becomes dry-run.
        QString line = QStringLiteral("complete -c tarvix-cli -n '__tarvix_cli_takes ") + row.name + QLatin1Char('\'');
        if (!row.shortName.isEmpty())
            line += QStringLiteral(" -s ") + row.shortName.mid(1);
        line += QStringLiteral(" -l ") + row.name.mid(2);
        // -x asks for a value and keeps files out, so only the words after -a are offered; -r -F
        // asks for a value and allows files. A new kind of value needs its own case here.
        switch (row.values) {
        case Value::Compiler: line += QStringLiteral(" -x -a '") + words(compilerWords()) + QLatin1Char('\''); break;
        case Value::Folder: line += QStringLiteral(" -x -a '(__fish_complete_directories)'"); break;
        case Value::File: line += QStringLiteral(" -r -F"); break;
        case Value::None: break;
        }
        // A help text may run over several lines with an indent; line breaks and runs of blanks
        // are folded to one blank, so the description is a single line.
        line += QStringLiteral(" -d ") +
                quoted(QString(row.help).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified());
        s += line + QLatin1Char('\n');
    }
    return s;
}

} // namespace

// The name is matched exactly and with case, so Bash is as unknown as any other word. The empty
// string returned then is how a caller can tell that there is no script.
QString completionScript(const QString &shell)
{
    if (shell == QLatin1String("bash"))
        return bash();
    if (shell == QLatin1String("zsh"))
        return zsh();
    if (shell == QLatin1String("fish"))
        return fish();
    return QString();
}

} // namespace Cli
