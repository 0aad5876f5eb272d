#pragma once
// What the program makes of its command line before any window or display is touched: --help and
// --version print and end the program (with or without a display), Qt's own options pass through to
// the application object, and anything else that looks like an option is refused with a usage line.

#include <cstdio>

// Returns -1 when the window is to start; otherwise the exit status the program ends with at once
// (0 after --help or --version, 2 after a refused option), having written to out or err.
int handleCommandLine(int argc, char *argv[], std::FILE *out = stdout, std::FILE *err = stderr);
