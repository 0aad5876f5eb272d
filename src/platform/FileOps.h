#pragma once
// The file operations the program needs of the file system. Everything that writes goes through a
// temporary file in the destination folder that is renamed over the target, so a target is always
// either its old or its new version, whole.

#include <QDateTime>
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
// written to a temporary file in the destination folder and renamed over the target. Fails, leaving
// the target as it was and no temporary file behind, when the source cannot be read, the destination
// folder is missing, the target is a folder or is read-only (owner-write permission cleared, also for
// root), or anything goes wrong while writing.
bool copyFile(const QString &source, const QString &target);
// The same, and the SHA-256 of the bytes written, read in the one pass the copy makes.
bool copyFile(const QString &source, const QString &target, QByteArray *sha256);

// A copy in two steps, for a caller that must do something between the copy and its taking the
// target's place (write down the bytes' hash before a library enters a folder). stageCopy writes the
// temporary file beside the target (bytes, time and mode as copyFile gives them), hashing the bytes
// in the same pass when asked; the target is untouched. commitStaged renames it over the target;
// discardStaged deletes it. Every staged copy is committed or discarded.
struct StagedCopy {
    QString temp, target;
    QByteArray sha256; // when asked for
    qint64 size = 0;   // the bytes copied
};
enum class StageResult {
    Staged,
    NoSource, // no regular file under the source's name (missing, a folder, a dangling link)
    Failed,   // the source cannot be read, or the temporary file cannot be written (lastWriteFailure says why)
};
StageResult stageCopy(const QString &source, const QString &target, bool hash, StagedCopy &staged);
bool commitStaged(const StagedCopy &staged);
void discardStaged(const StagedCopy &staged);

// The SHA-256 of a regular file's bytes, read in chunks (a library of any size takes a small buffer).
// Nothing when the file is missing, is no regular file or cannot be read.
std::optional<QByteArray> sha256(const QString &path);
// What tells one state of a file from another without reading it: the file itself (device and
// inode), its size, and its modification and change times to the nanosecond. A file rewritten, or
// replaced by another of the same size and time, gets another stamp (the change time cannot be set).
struct FileStamp {
    quint64 device = 0, inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0, ctimeNs = 0;
    bool operator==(const FileStamp &) const = default;
};
std::optional<FileStamp> fileStamp(const QString &path);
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
