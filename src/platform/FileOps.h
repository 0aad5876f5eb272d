#pragma once
// The file operations the program needs of the file system. Everything that writes goes through a
// temporary file in the destination folder that is renamed over the target, so a target is always
// either its old or its new version, whole.

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace FileOps {

// A regular file (symbolic links followed).
bool fileExists(const QString &path);
// A folder (symbolic links followed).
bool dirExists(const QString &path);
// Either.
bool exists(const QString &path);

// The last-write time in UTC, to the file system's precision (at least the millisecond).
std::optional<QDateTime> lastWriteTime(const QString &path);
// The same for a regular file only (symbolic links followed): nothing for a folder or a missing file.
// One look at the file where fileExists and lastWriteTime would take two.
std::optional<QDateTime> fileLastWriteTime(const QString &path);
// A regular file's last-write time and size, from one look at it (symbolic links followed).
struct FileFacts {
    QDateTime mtime;
    qint64 size = 0;
};
std::optional<FileFacts> fileFacts(const QString &path);
class HeldFolder;
// The same for a file of a held folder, by its plain name.
std::optional<FileFacts> fileFacts(const HeldFolder &folder, const QString &name);
// Two regular files hold the same bytes. Sizes are compared first; the bytes are read only when the
// sizes agree. A file that is missing or cannot be read holds no bytes equal to anything.
bool sameBytes(const QString &a, const QString &b);
// A time in whole seconds: what a file system that keeps whole seconds (or 2-second steps) gives. Two
// such times are the same far more often than two files are.
bool wholeSecond(const QDateTime &t);
// Two times are the same when they agree in day number and in milliseconds since midnight.
bool sameMillisecond(const QDateTime &a, const QDateTime &b);
// The packed date-time stamp of two-second resolution (DOS format, local time).
uint32_t packedStamp(const QDateTime &t);
std::optional<uint32_t> packedLastWriteTime(const QString &path);

// Copies a whole file, replacing the target and giving it the source's last-write time. The copy is
// written to a temporary file in the destination folder (one without a name where the folder's file
// system has them, see copyWhole) and renamed over the target. Fails, leaving
// the target as it was and no temporary file behind, when the source cannot be read, the destination
// folder is missing, the target is a folder or is read-only (owner-write permission cleared, also for
// root), or anything goes wrong while writing.
bool copyFile(const QString &source, const QString &target);
// The same, and the SHA-256 of the bytes written, read in the one pass the copy makes.
bool copyFile(const QString &source, const QString &target, QByteArray *sha256);

// A folder held open, for many files copied out of it or into it: each call names the file relative
// to the folder, where a path would have the system walk every folder above it again for each file.
// A folder that cannot be opened is named by its path, so every call fails as a call by path would.
// The folder held stays the same folder when it is renamed; stillAtItsPath tells whether its path
// still names it.
class HeldFolder {
public:
    HeldFolder() = default;
    explicit HeldFolder(const QString &path);
    ~HeldFolder();
    HeldFolder(HeldFolder &&other) noexcept;
    HeldFolder &operator=(HeldFolder &&other) noexcept;
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;

    const QString &path() const { return path_; }
    // The descriptor; -1 where the folder could not be opened.
    int fd() const { return fd_; }
    // A copy staged into the folder may be a file without a name: the folder's file system has them
    // and reports every write before the file is closed (a local one).
    bool takesFilesWithoutName() const { return withoutName_; }
    // The path still names the folder held: not removed, renamed or replaced since it was opened. A
    // folder that could not be opened is named by its path in every call: true.
    bool stillAtItsPath() const;
    // Reads the names the folder holds now, once: a copy staged into it then takes a name that was not
    // there for free without a look at it (a look at a name a large folder lacks has the system
    // search the folder). A name that turns up after all is found when the copy is committed.
    void readNames();
    // The name was not in the folder when its names were read.
    bool wasFree(const QString &name) const;

private:
    QString path_;
    int fd_ = -1;
    quint64 device_ = 0, inode_ = 0;
    bool withoutName_ = false;
    std::optional<QSet<QString>> names_;
};

// A folder reached from the folder above it by its name alone, never through a symbolic link, and what
// it holds as it stands: what the package deletes is looked at and deleted this way, so that nothing a
// link leads to is ever looked into or touched. The first folder of a walk is opened by its path, the
// links on that path followed (that is how a compiler tree is reached: a prefix's dosdevices/c:, a
// linked prefix); every folder below it is opened from the one above by its name, with the link not
// followed. Names are plain file names.
class FolderBelow {
public:
    enum class Kind { Missing, File, Folder, Link, Other };
    struct Entry {
        QString name;
        Kind kind = Kind::Missing;
    };
    FolderBelow() = default;
    // The folder at the path, the links on it followed. Not open when there is no folder there.
    explicit FolderBelow(const QString &path);
    ~FolderBelow();
    FolderBelow(FolderBelow &&other) noexcept;
    FolderBelow &operator=(FolderBelow &&other) noexcept;
    FolderBelow(const FolderBelow &) = delete;
    FolderBelow &operator=(const FolderBelow &) = delete;

    // The folder of this name in this one: not open when the name is a link, no folder, or missing.
    FolderBelow sub(const QString &name) const;
    bool isOpen() const { return fd_ >= 0; }
    const QString &path() const { return path_; }
    QString pathOf(const QString &name) const { return path_ + QLatin1Char('/') + name; }
    // What stands under the name, a link taken as itself.
    Kind kindOf(const QString &name) const;
    // Everything in the folder but "." and "..", by name; empty when it cannot be read.
    QList<Entry> entries() const;
    // The same, of the names that begin with prefix.
    QList<Entry> entries(const QString &prefix) const;
    // Deletes the regular file of this name (a missing one is no error). Anything else under the name
    // is refused, the failure recorded.
    bool removeFile(const QString &name) const;
    // Deletes the folder of this name when it is empty and no link. False when it is not (notEmpty
    // then says so, and no failure is recorded) or cannot be deleted (the failure recorded).
    bool removeFolder(const QString &name, bool *notEmpty = nullptr) const;
    // Renames an entry of this folder to another name in it (the entry itself, a link not followed);
    // refused where the new name is taken.
    bool rename(const QString &name, const QString &newName) const;
    // The SHA-256 of the regular file of this name (a link not followed).
    std::optional<QByteArray> sha256(const QString &name) const;
    // Deletes the temporary files of ours a killed program left here (regular files whose names carry
    // kTempPrefix). Answers how many.
    int removeTempFiles() const;

private:
    QString path_;
    int fd_ = -1;
#ifdef Q_OS_WIN
    // Windows opens no name relative to a folder held open: a folder reached is its path (fd_ is 0 while
    // it is reached), the length of the walk's first folder in that path, and the identity of the folder
    // it named when it was reached (volume and file index). Each call checks again that the path still
    // names that folder and that no step below the first folder is a reparse point.
    qsizetype startLength_ = 0;
    quint64 volume_ = 0, index_ = 0;
    bool stillReached() const;
#endif
};

// What tells one state of a file from another without reading it: the file itself (device and
// inode), its size, and its modification and change times to the nanosecond. A file rewritten, or
// replaced by another of the same size and time, gets another stamp (the change time cannot be set).
struct FileStamp {
    quint64 device = 0, inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0, ctimeNs = 0;
    bool operator==(const FileStamp &) const = default;
};

// A copy in two steps, for a caller that must do something between the copy and its taking the
// target's place (write down the bytes' hash before a library enters a folder). stageCopy writes the
// copy beside the target (bytes, time and mode as copyFile gives them), hashing the bytes in the same
// pass when asked; the target is untouched. commitStaged puts it in the target's place; discardStaged
// deletes it. Every staged copy is committed or discarded, and a held folder it was staged in is held
// until then. Into a held folder whose file system has them, the copy is a file without a name (it
// takes no entry in the folder until it is committed, and a program killed before that leaves
// nothing behind; it holds a file descriptor until then): the commit links it under the target's
// name, or, where a file stands there, under a temporary name renamed over it. Otherwise it is a
// temporary file in the folder, renamed over the target.
struct StagedCopy {
    QString temp, target; // temp is empty for a copy without a name
    QByteArray sha256;    // when asked for
    qint64 size = 0;      // the bytes copied
    // Where the commit puts it: the folder (a held folder's descriptor, or the working folder for
    // names that are paths), the names in it, and the copy's own descriptor while it has no name.
    int folderFd = -1;
    QByteArray tempName, targetName;
    int fd = -1;
    bool replaces = false; // a file stood under the target's name when the copy was staged
    // The regular file that stood there, as the stage saw it, where the stage looked at it.
    std::optional<FileStamp> replaced;
    // The source's last-write time in nanoseconds (the copy's own), where the stage knows it.
    std::optional<qint64> sourceMtimeNs;
};
// What a caller knows of a source's bytes: their SHA-256, taken while the file had this stamp. A copy
// asked to hash a source that still has the stamp takes the hash from here instead of hashing again.
struct KnownBytes {
    FileStamp stamp;
    QByteArray sha256;
};
enum class StageResult {
    Staged,
    NoSource, // no regular file under the source's name (missing, a folder, a dangling link)
    Failed,   // the source cannot be read, or the temporary file cannot be written (lastWriteFailure says why)
};
// withoutName: the copy is a file without a name until it is committed, where the destination
// folder's file system has them (it holds a descriptor until then).
// known, when given, is what the caller knows of the source's bytes (see KnownBytes).
StageResult stageCopy(const QString &source, const QString &target, bool hash, StagedCopy &staged,
                      bool withoutName = false, const KnownBytes *known = nullptr);
// The same, a file of one held folder into another: the names are plain file names.
StageResult stageCopy(const HeldFolder &from, const QString &sourceName, const HeldFolder &to,
                      const QString &targetName, bool hash, StagedCopy &staged, const KnownBytes *known = nullptr);
bool commitStaged(const StagedCopy &staged);
void discardStaged(const StagedCopy &staged);
// A copy by paths that takes the target's place at once (Staged: it did; copied then says its size and
// hash). Where the destination folder's file system has them, it is a file without a name until it
// takes its place, so that a program killed while it copies leaves nothing behind in the folder.
StageResult copyWhole(const QString &source, const QString &target, bool hash, StagedCopy &copied);

// The SHA-256 of a regular file's bytes, read in chunks (a library of any size takes a small buffer).
// Nothing when the file is missing, is no regular file or cannot be read.
std::optional<QByteArray> sha256(const QString &path);
std::optional<FileStamp> fileStamp(const QString &path);
// The same for a file of a held folder, by its plain name.
std::optional<FileStamp> fileStamp(const HeldFolder &folder, const QString &name);
// Sets a file's modification time, to the nanosecond (its access time is left).
bool setLastWriteNs(const QString &path, qint64 mtimeNs);

// Writes bytes to a file in the same safe way (temporary file, renamed over the target). A read-only
// target is refused as copyFile does.
bool writeFileAtomically(const QString &path, const QByteArray &bytes);

// Adds bytes at the end of a file, for a file whose whole text the caller knows as it last wrote it:
// only when the file is still the one of that stamp (nobody has written, replaced or changed the
// mode of it since) and is writable. A file whose end cannot be written whole is cut back to the
// length it had. Answers the file's new stamp; Changed (nothing written) tells the caller to write
// the file whole instead.
enum class AppendResult { Appended, Changed, Failed };
AppendResult appendToFile(const QString &path, const QByteArray &bytes, const FileStamp &expected, FileStamp &after);

// Deletes a file; a missing one is no error. Answers whether the file is gone.
bool removeFile(const QString &path);
// From beginReleases to settleReleases (a command that replaces or deletes thousands of files), a file
// that a copy took the place of, or that removeFile deleted, is freed by the file system on threads
// of their own, several at once (a file system that discards what it frees waits for the device per
// file); its name is gone or holds the new file before. settleReleases waits until every such file is
// freed. Outside, each is freed in the call that replaces or deletes it. They nest.
void beginReleases();
void settleReleases();
// Creates one folder level. True when it was created.
bool makeDir(const QString &path);

// The last write the system refused: the file or folder, and the system's reason in its own words
// ("Permission denied", "Read-only file system", "No space left on device"). copyFile,
// writeFileAtomically, removeFile and makeDir record it when they fail for a reason of the system;
// a failure for a reason of their own (a source that is no regular file) records nothing. Each of
// them forgets the record of the call before.
struct WriteFailure {
    QString path;
    bool folder = false; // a folder that could not be created
    QString reason;
};
std::optional<WriteFailure> lastWriteFailure();
// The system's words for an error number, as a failure gives them.
QString systemReason(int error);
void clearWriteFailure();
// Puts back a failure kept for a report that comes after other writes.
void setWriteFailure(const std::optional<WriteFailure> &failure);

// The one form of a path the program stores, shows and compares: absolute, symbolic links resolved,
// no "." or ".." and no doubled or trailing '/'. The part of the path that exists is resolved; the
// missing rest is appended as it stands. Empty stays empty.
QString canonicalPath(const QString &path);

// The prefix every temporary file of ours carries; the compiler never takes such a name for a library.
inline const QString kTempPrefix = QStringLiteral(".tarvix-tmp-");
// Deletes the temporary files of ours that a program killed in the middle of a write left in a folder
// (regular files whose names carry kTempPrefix). Answers how many were deleted.
int removeTempFiles(const QString &folder);

// The path of base + "/" + each part, as Wine finds it: a part missing under its exact name is the
// folder's entry of that name in another letter case (the first by name order), if there is one; from
// the first part without any match on, the parts are taken as written.
QString followCase(const QString &base, const QStringList &parts);

// Entries of a folder whose names match a wildcard pattern ("*.pdf"), sorted by name.
// ordinaryFilesOnly leaves out folders and hidden files.
QStringList listEntries(const QString &folder, const QString &pattern, bool ordinaryFilesOnly);

} // namespace FileOps
