#pragma once
// Files that several programs use at once: the advisory lock that guards a compiler tree, and a file
// that several programs append to (the lasting log). Both locks are released by the system when their
// holder dies. On Linux the lock is flock; on Windows LockFileEx (platform/win/SharedFileWin.cpp).

#include <QString>
#include <memory>

// An exclusive lock that belongs to a folder, whatever path reaches it. On Linux the folder itself is
// locked, opened read-only (it works for a folder the user may not write). On Windows, where a folder
// takes no lock, the lock is on a file of the folder that is there anyway: the first regular file of
// the folder by name (a compiler tree holds its programs and libraries there).
class FolderLock {
public:
    enum class Result {
        Held,    // the lock is this caller's now
        Busy,    // another holder has it
        Missing, // no such folder
        Failed,  // no lock can be taken here; reason says why
    };
    static Result take(const QString &folder, std::unique_ptr<FolderLock> &lock, QString *reason = nullptr);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    explicit FolderLock(qintptr handle) : handle_(handle) {}
    qintptr handle_;
};

// A file opened for appending that other programs append to and rename as well: each write is one
// append, and a program that renames the file (a rotation) holds the file's lock meanwhile.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile &) = delete;
    AppendFile &operator=(const AppendFile &) = delete;

    // Opens (creates, private to the user) the file; false with the system's reason.
    bool open(const QString &path, QString *reason);
    bool isOpen() const { return handle_ != -1; }
    void close();
    // The size of the open file now; 0 when it cannot be known.
    qint64 size() const;
    // Appends the bytes whole; false with the system's reason.
    bool append(const char *data, qint64 size, QString *reason);
    // Takes the file's exclusive lock and answers whether path still names this file and it holds at
    // least minSize bytes. The lock is held until unlock(), also when the answer is false.
    bool lockIfFull(const QString &path, qint64 minSize);
    void unlock();

private:
    qintptr handle_ = -1;
};

namespace SharedFile {
// Creates the folder and the ones above it that are missing, private to the user; false with the
// system's reason when it is no folder afterwards.
bool makePrivateFolders(const QString &folder, QString *reason);
// Renames a file over another one, which may be open in other programs; false when it could not.
bool renameOver(const QString &from, const QString &to);
// Whether a new file can be made in an existing folder. On Linux a folder whose owner-write permission
// is cleared is read-only (also for root), else the system's access check decides; on Windows, whose
// folders are guarded by their permissions rather than by the read-only attribute, a file is made
// there and deleted at once.
enum class FolderWrite { Writable, ReadOnly, Refused };
FolderWrite canWriteIn(const QString &folder, QString *reason);
} // namespace SharedFile
