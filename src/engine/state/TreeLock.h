#pragma once
// One command at a time on a compiler tree, across windows and processes: a command of the Replacement
// Libs or mE Libs kind holds the tree's guard from its start until it ends (pages or panel closed, or
// the command stopped), so that no other window changes the libraries while this one writes them or
// while its pages show what was found.
//
// The guard is an advisory lock on the compiler folder itself (platform/SharedFile.h: flock on the folder
// opened read-only on Linux, LockFileEx on a file of the folder on Windows): every name, mount
// and environment that reaches the tree meets the same lock (the lock belongs to the folder, not to a
// path), it works for a tree the user may not write, two windows of one process exclude each other
// (each opens the folder on its own), and the system releases it when its holder dies. Nothing is
// written anywhere.

#include "platform/SharedFile.h"

#include <QString>
#include <memory>

namespace TreeLock {

class Guard {
public:
    enum class Outcome {
        NoTree,    // no compiler folder: nothing to guard
        Held,      // the guard is this caller's now
        Busy,      // another window or program holds it
        Unguarded, // no lock can be taken here (a file system without locks, a folder that cannot be
                   // opened): the command runs without one
    };
    // Takes the guard of the compiler folder at instDir. On Held, guard holds it; on Unguarded, reason
    // holds the system's words.
    static Outcome take(const QString &instDir, std::unique_ptr<Guard> &guard, QString *reason = nullptr);
    ~Guard();
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;
    const QString &folder() const { return folder_; }

private:
    Guard(std::unique_ptr<FolderLock> lock, const QString &folder) : lock_(std::move(lock)), folder_(folder) {}
    std::unique_ptr<FolderLock> lock_;
    QString folder_;
};

} // namespace TreeLock
