#pragma once
// tarvix-cli: the library commands of the window on a terminal, on the same engine. The command line is
// read here, the compiler found as the window finds it (settings, WINEPREFIX, the registry; --compiler
// and --path override), and each command calls the engine as the window's handlers do.
// The exit statuses are Cli::Exit (cli/Options.h).

#include "cli/CliFace.h"
#include "cli/Options.h"
#include "platform/Environment.h"

#include <QStringList>

namespace Cli {

// Runs the command line (the arguments after the program name) and answers the exit status.
int run(const QStringList &args, Environment env, const CliStreams &streams);

// The program's version text ("tarvix-cli 1.00").
QString versionText();

} // namespace Cli
