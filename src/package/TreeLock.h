#pragma once
// One command at a time on a compiler tree, across windows and processes: a command of the Replacement
// Libs or mE Libs kind holds the tree's lock from its start until it ends (pages or panel closed, or
// the command stopped), so that no other window changes the libraries while this one writes them or
// while its pages show what was found. The lock is a QLockFile in the user's runtime folder, named after
// the tree's canonical path: two names of one tree (a symbolic link, dosdevices) meet in one lock, it
// works for a tree the user may not write, and nothing is left in the compiler's own folders. A lock
// whose holder has died (killed, crashed) is taken over at once.

#include <QString>

namespace TreeLock {

// The lock file of the compiler tree at instDir; empty when the tree does not exist.
QString lockFilePath(const QString &instDir);

} // namespace TreeLock
