#pragma once
// What the file operations shared by every system (FileOpsCommon.cpp) ask of the system's own side
// (FileOps.cpp on Linux, win/FileOpsWin.cpp on Windows). Not for use outside the platform's file
// operations.

#include <QString>

namespace FileOps::System {

// Deletes the file at the path when it is a file of its own: nothing that is a folder or a link (on
// Windows a reparse point), never what a link leads to. False when nothing was deleted.
bool removeOwnFile(const QString &path);

} // namespace FileOps::System
