#pragma once
// The command line of tarvix-cli as it was read: the command, its arguments and the options given.

#include "cli/ProjectFile.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace Cli {

// Exit statuses: 0 done, 1 failed, 2 usage, 3 refused (another window or program holds the compiler
// tree), 4 needs an answer (a question and no terminal to ask it on, and no --yes).
enum Exit { Done = 0, Failed = 1, Usage = 2, Refused = 3, NeedsAnswer = 4 };

struct CommandRow;

struct Options {
    QString command;
    const CommandRow *row = nullptr; // the command's row, once the command is known
    QStringList args;
    bool help = false, version = false, dryRun = false, json = false, yes = false, shortcut = false;
    bool force = false, quiet = false;
    std::optional<uint8_t> compiler;
    QString path, prefix, project; // as given
    std::optional<bool> exceptions;
    // The project file read (--project, or tarvix.toml found from the current folder upward).
    std::optional<ProjectFile> projectFile;
};

} // namespace Cli
