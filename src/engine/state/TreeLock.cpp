/*
 * Maps the result of locking a folder to an outcome; a lock obtained lives inside the Guard.
 */
#include "engine/state/TreeLock.h"

namespace TreeLock {

Guard::Outcome Guard::take(const QString &instDir, std::unique_ptr<Guard> &guard, QString *reason)
{
    // Drops any guard passed in first, so retaking the same folder does not meet the caller's own
    // lock as Busy.
    guard.reset();
    std::unique_ptr<FolderLock> lock;
    switch (FolderLock::take(instDir, lock, reason)) {
    case FolderLock::Result::Held: guard.reset(new Guard(std::move(lock), instDir)); return Outcome::Held;
    case FolderLock::Result::Busy: return Outcome::Busy;
    case FolderLock::Result::Missing: return Outcome::NoTree;
    case FolderLock::Result::Failed: break;
    }
    return Outcome::Unguarded;
}

// Releasing the folder's lock ends the guard.
Guard::~Guard() = default;

} // namespace TreeLock
