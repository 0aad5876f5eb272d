#pragma once
// tarvix-cli: the library commands of the window on a terminal, on the same engine. The command line is
// read here, the compiler found as the window finds it (settings, WINEPREFIX, the registry; --compiler
// and --path override), and each command calls the engine as the window's handlers do.
//
// Exit statuses: 0 done, 1 failed, 2 usage, 3 refused (another window or program holds the compiler
// tree), 4 needs an answer (a question and no terminal to ask it on, and no --yes).

#include "cli/CliFace.h"
#include "platform/Environment.h"

#include <QStringList>

namespace Cli {

enum Exit { Done = 0, Failed = 1, Usage = 2, Refused = 3, NeedsAnswer = 4 };

// Runs the command line (the arguments after the program name) and answers the exit status.
int run(const QStringList &args, Environment env, const CliStreams &streams);

// The program's version text ("tarvix-cli 1.00").
QString versionText();

} // namespace Cli
