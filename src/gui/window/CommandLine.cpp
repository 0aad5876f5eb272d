/*
 * Walks the arguments from left to right and settles whether the program prints something and ends
 * or goes on to its window. The first argument that decides wins: "--version --help" prints the
 * version, and an unknown option before --help is refused without any help. Qt's options are
 * recognised only so that they and their values can be stepped over; argv itself is left
 * unchanged. The name in the usage line comes from argv[0], cut down to its last path component.
 */
#include "gui/window/CommandLine.h"
#include "engine/model/Discovery.h"
#include "platform/WineRegistry.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

// The options Qt's application object reads itself; the ones in the second list take a value.
constexpr std::string_view kQtFlags[] = {"-reverse", "-nograb", "-dograb", "-sync", "-widgetcount"};
constexpr std::string_view kQtValued[] = {"-platform",        "-platformpluginpath", "-platformtheme", "-plugin",
                                          "-qwindowgeometry", "-qwindowicon",        "-qwindowtitle",  "-session",
                                          "-style",           "-stylesheet",         "-display",       "-geometry"};

// The name the program was started by ("tarvix", the launcher of an installation; "Tarvix" beside
// its distribution).
std::string programName(const char *argv0)
{
    // A null argv[0], which the caller also passes when argc is 0, becomes an empty name and ends
    // in the fallback below.
    std::string_view name = argv0 ? argv0 : "";
#ifdef _WIN32
    // A Windows path names the folder with either slash, and the program with its ending.
    if (const size_t slash = name.find_last_of("\\/"); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    // The name must be longer than the ending, so a file called just ".exe" keeps its name. The
    // ending is lowercased in a copy: "TARVIX.EXE" gives "TARVIX".
    if (name.size() > 4) {
        std::string ending(name.substr(name.size() - 4));
        for (char &c : ending)
            c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (ending == ".exe")
            name.remove_suffix(4);
    }
#else
    if (const size_t slash = name.rfind('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
#endif
    // The name is empty for a missing argv[0] or for a path that ends in a slash.
    return name.empty() ? std::string("Tarvix") : std::string(name);
}

std::string usage(const std::string &program) { return "Usage: " + program + " [--help] [--version]\n"; }

// Sets takesValue only when it returns true, and then it says whether the next argument is the
// option's value.
bool isQtOption(std::string_view arg, bool *takesValue)
{
    // Qt reads its options with one dash or two, and a value either after '=' or as the next argument.
    if (arg.size() > 2 && arg[0] == '-' && arg[1] == '-')
        arg.remove_prefix(1);
    // Without '=' find gives npos and the name is the whole argument. For "--style=fusion" one
    // dash is already gone, so arg is "-style=fusion" and name "-style".
    const std::string_view name = arg.substr(0, arg.find('='));
    // Flags are compared with the whole argument, so "-sync=1" is no flag and ends as an unknown
    // option.
    for (std::string_view flag : kQtFlags)
        if (arg == flag) {
            *takesValue = false;
            return true;
        }
    for (std::string_view valued : kQtValued)
        if (name == valued) {
            *takesValue = name == arg; // "-style=fusion" carries its value; "-style fusion" does not
            return true;
        }
    // The QML debugger's option always carries its value after '='.
    if (name == "-qmljsdebugger") {
        *takesValue = false;
        return true;
    }
    return false;
}

} // namespace

int handleCommandLine(int argc, char *argv[], std::FILE *out, std::FILE *err)
{
    const std::string program = programName(argc > 0 ? argv[0] : nullptr);
    for (int i = 1; i < argc; ++i) {
        // A null entry is read as an empty argument, which matches no option and is passed over.
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == "--help" || arg == "-h") {
            std::string help = usage(program);
            help += "\n"
                    "Tarvix installs the Morvane replacement libraries into a mikroPascal, mikroBasic or\n"
                    "mikroC PRO for PIC installation, keeps a copy of the compiler's own libraries, and\n"
                    "switches each device family between the two. It opens its window; every command is\n"
                    "there; tarvix-cli(1) runs the library commands on a terminal.\n"
                    "\n"
                    "Options:\n"
                    "  -h, --help     show this help and exit\n"
                    "  --version      show the program's version and exit\n"
                    "\n"
                    "Qt's own options (-platform, -style, -display, ...) are passed to Qt.\n";
#ifdef _WIN32
            help += "\n"
                    "The compiler is looked up in the registry, as 32-bit programs see it, under:\n";
            for (uint8_t compiler = 0; compiler <= 2; ++compiler)
                help += "  HKEY_LOCAL_MACHINE\\" + Discovery::registryKeyPath(compiler).toStdString() + "\n";
#else
            help += "\n"
                    "The compiler is looked up in the registry of the Wine prefix that WINEPREFIX names;\n"
                    "without WINEPREFIX, in those of the Wine prefixes in these places, searched in turn:\n";
            // Each place's folder must be a non-null string, since its first character is read; an
            // empty one adds no folder and no extra slash.
            for (const WinePrefixes::Place &place : WinePrefixes::places())
                help += std::string("  ~/") + (*place.folder ? std::string(place.folder) + "/" : std::string()) +
                        place.pattern + "\n";
#endif
            std::fputs(help.c_str(), out);
            return 0;
        }
        if (arg == "--version") {
            std::fprintf(out, "Tarvix %s\n", TARVIX_VERSION);
            return 0;
        }
        if (arg == "--")
            break; // what follows is no option
        bool takesValue = false;
        if (isQtOption(arg, &takesValue)) {
            // Skipping the value keeps "-style --help" from printing the help. If the value is
            // missing at the end, i passes argc and the loop simply stops.
            if (takesValue)
                ++i;
            continue;
        }
        // A lone "-" and words without a dash are let through. The message prints argv[i], so the
        // user sees the option with the dashes as typed.
        if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(err, "%s: unknown option '%s'\n%s", program.c_str(), argv[i], usage(program).c_str());
            return 2;
        }
    }
    return -1;
}
