#include "cli/Commands.h"

namespace Cli {

const std::vector<CommandRow> &commands()
{
    static const std::vector<CommandRow> rows = {
        {QStringLiteral("status"), QStringLiteral("status"),
         QStringLiteral("the compiler, the package, what is in force in each family"),
         QStringLiteral("status [--json] [--compiler NAME] [--path DIR]"),
         QStringLiteral(
             "Shows the compiler found (prefix, folder and its Windows form, version), the package installed\n"
             "and its version, the groups and variants in force in each family or \"stock\", the mE libs\n"
             "changed since they were saved, and the state of the package's record. Changes nothing.\n"),
         0, 0, false, true, QStringLiteral("status takes no arguments")},
        {QStringLiteral("setup"), QStringLiteral("setup"),
         QStringLiteral("install the package, or upgrade it (as Replacement Libs does)"),
         QStringLiteral("setup [--dry-run] [--yes] [--compiler NAME] [--path DIR]"),
         QStringLiteral("Installs the package from the distribution beside the program, saving the mE libs first, or\n"
                        "upgrades an installed package to the distribution's newer version (the families that run\n"
                        "replacement libs get their mE libs back first). Asks as the window asks: whether to proceed,\n"
                        "and whether to make a desktop shortcut.\n"),
         0, 0, true, false, QStringLiteral("setup takes no arguments")},
        {QStringLiteral("activate"), QStringLiteral("activate P18|P16enh GROUP..."),
         QStringLiteral("put replacement libs in force (as Accept on the family's page)"),
         QStringLiteral("activate P18|P16enh [GROUP...] [--exceptions|--no-exceptions] [--dry-run] [--yes] "
                        "[--compiler NAME] [--path DIR]"),
         QStringLiteral("Puts the replacement libs of the groups named in force in the family, and brings back the mE\n"
                        "libs of the groups not named, as Accept on the family's page does. Groups: delays eeprom\n"
                        "system system-melike (P18) strings math fpmath. As on the page, strings takes math in, and\n"
                        "fpmath takes strings and math in. --exceptions chooses \"math exceptions\", --no-exceptions\n"
                        "(the default) \"no exceptions\". No group: the family's mE libs are brought back.\n"),
         1, -1, true, false, QStringLiteral("activate needs a family: P18 or P16enh")},
        {QStringLiteral("restore"), QStringLiteral("restore [P18|P16enh|all]"),
         QStringLiteral("bring back the mE libs (as mE Libs does)"),
         QStringLiteral("restore [P18|P16enh|all] [--dry-run] [--yes] [--compiler NAME] [--path DIR]"),
         QStringLiteral(
             "Brings back the mE libs of the family named, or of every family that runs replacement libs, as\n"
             "mE Libs does. A family that runs its mE libs already is left as it is.\n"),
         0, 1, true, false, QStringLiteral("restore takes one family at most: P18, P16enh or all")},
        {QStringLiteral("verify"), QStringLiteral("verify"),
         QStringLiteral("check the saved mE libs and the libraries in force"),
         QStringLiteral("verify [--json] [--compiler NAME] [--path DIR]"),
         QStringLiteral(
             "Checks every saved mE lib against the package's record (its bytes), and every library in force\n"
             "in the family library folders: an mE lib must hold the bytes saved, a replacement lib the bytes\n"
             "of the package's. Exit status 0 when all is well, 1 otherwise. Changes nothing.\n"),
         0, 0, false, true, QStringLiteral("verify takes no arguments")},
        {QStringLiteral("versions"), QStringLiteral("versions P18|P16enh NAME"),
         QStringLiteral("list the versions of a library the package keeps"),
         QStringLiteral("versions P18|P16enh NAME [--json] [--compiler NAME] [--path DIR]"),
         QStringLiteral(
             "Lists the versions of a library of the family's library folder that the package keeps: the\n"
             "saved mE lib, and every version Tarvix kept before it overwrote or deleted one (a saved mE lib\n"
             "replaced by a newer one, a file somebody else changed, a file in force, a compiled file), each\n"
             "with its hash, size and time. Changes nothing.\n"),
         2, 2, false, true,
         QStringLiteral("versions needs a family and a library name: versions P18 __Lib_Delays.mpas")},
        {QStringLiteral("put-back"), QStringLiteral("put-back P18|P16enh NAME VER"),
         QStringLiteral("make a kept version the saved mE lib"),
         QStringLiteral("put-back P18|P16enh NAME VERSION [--dry-run] [--compiler NAME] [--path DIR]"),
         QStringLiteral("Makes a version the package keeps the saved mE lib of the library, the one a restore brings\n"
                        "back (the saved one before is kept). VERSION is the start of its hash as versions lists it\n"
                        "(at least 6 hex digits). Undoes a wrong answer to the question about changed libs.\n"),
         3, 3, true, false,
         QStringLiteral(
             "put-back needs a family, a library name and a version: put-back P18 __Lib_Delays.mpas 1a2b3c")},
        {QStringLiteral("remove"), QStringLiteral("remove"), QStringLiteral("remove the package from the compiler"),
         QStringLiteral("remove [--dry-run] [--yes] [--compiler NAME] [--path DIR]"),
         QStringLiteral("Removes the package: asks first, brings back the mE libs of both families and checks each\n"
                        "against the record (and stops there if one is not whole), then removes the package's entry\n"
                        "from the compiler's package list, the markers, the desktop shortcut the set-up made and the\n"
                        "package folder, the saved mE libs last. A removal that was stopped can be run again.\n"),
         0, 0, true, false, QStringLiteral("remove takes no arguments")},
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
    if (row.name == QLatin1String("activate"))
        out << QStringLiteral("--exceptions") << QStringLiteral("--no-exceptions");
    if (row.json)
        out << QStringLiteral("--json");
    if (row.changesFiles) {
        out << QStringLiteral("--dry-run");
        if (row.name != QLatin1String("put-back"))
            out << QStringLiteral("--yes");
    }
    out << QStringLiteral("--compiler") << QStringLiteral("--path") << QStringLiteral("--help");
    return out;
}

} // namespace Cli
