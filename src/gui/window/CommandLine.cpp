#include "gui/window/CommandLine.h"

#include <cstring>
#include <string_view>

namespace {

// The options Qt's application object reads itself; the ones in the second list take a value.
constexpr std::string_view kQtFlags[] = {"-reverse", "-nograb", "-dograb", "-sync", "-widgetcount"};
constexpr std::string_view kQtValued[] = {"-platform",        "-platformpluginpath", "-platformtheme", "-plugin",
                                          "-qwindowgeometry", "-qwindowicon",        "-qwindowtitle",  "-session",
                                          "-style",           "-stylesheet",         "-display",       "-geometry"};

constexpr const char *kUsage = "Usage: Tarvix [--help] [--version]\n";

bool isQtOption(std::string_view arg, bool *takesValue)
{
    // Qt reads its options with one dash or two, and a value either after '=' or as the next argument.
    if (arg.size() > 2 && arg[0] == '-' && arg[1] == '-')
        arg.remove_prefix(1);
    const std::string_view name = arg.substr(0, arg.find('='));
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
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, out);
            std::fputs("\n"
                       "Tarvix installs the Morvane replacement libraries into a mikroPascal, mikroBasic or\n"
                       "mikroC PRO for PIC installation, keeps a copy of the compiler's own libraries, and\n"
                       "switches each device family between the two. It opens its window; every command is\n"
                       "there.\n"
                       "\n"
                       "Options:\n"
                       "  -h, --help     show this help and exit\n"
                       "  --version      show the program's version and exit\n"
                       "\n"
                       "Qt's own options (-platform, -style, -display, ...) are passed to Qt.\n"
                       "The compiler's Wine prefix is read from WINEPREFIX (default ~/.wine).\n",
                       out);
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
            if (takesValue)
                ++i;
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(err, "Tarvix: unknown option '%s'\n%s", argv[i], kUsage);
            return 2;
        }
    }
    return -1;
}
