// The file operations on Windows, with the Win32 calls: the same rules as on Linux (platform/FileOps.h).
// A copy is written to a temporary file beside the target (CopyFileW, or a read through this process
// where the bytes are hashed), given the source's last-write time, and moved over the target with
// MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH): the target is always its old or its
// new version. There are no files without a name: a program killed before the commit leaves its
// temporary file, which the next command removes (removeTempFiles). A target with the read-only
// attribute is read-only. Paths are Qt's ("C:/Program Files (x86)/..."); a path that passes through a
// reparse point (a symbolic link or a junction) counts as a link where a link is not followed.
#include "platform/FileOps.h"
#include "platform/FileOpsSystem.h"
#include "platform/win/Win32Reason.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimeZone>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include <windows.h>

namespace FileOps {

namespace {

std::wstring wide(const QString &path) { return QDir::toNativeSeparators(path).toStdWString(); }

void recordWin32(const QString &path, DWORD error, bool folder = false)
{
    setWriteFailure(WriteFailure{path, folder, Win32::reason(error)});
}

void recordErrno(const QString &path, int error, bool folder = false)
{
    setWriteFailure(WriteFailure{path, folder, systemReason(error)});
}

// 100-nanosecond steps from 1601-01-01 to 1970-01-01.
constexpr qint64 kEpochSteps = 116444736000000000LL;

qint64 stepsOf(const FILETIME &ft) { return (qint64(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

FILETIME filetimeOf(qint64 steps)
{
    FILETIME ft;
    ft.dwLowDateTime = DWORD(quint64(steps) & 0xffffffffu);
    ft.dwHighDateTime = DWORD(quint64(steps) >> 32);
    return ft;
}

QDateTime timeOf(const FILETIME &ft)
{
    return QDateTime::fromMSecsSinceEpoch((stepsOf(ft) - kEpochSteps) / 10000, Qt::UTC);
}

// What the path names, links followed: the file's own information, opened for its attributes alone
// (a folder too, with FILE_FLAG_BACKUP_SEMANTICS).
bool infoOf(const QString &path, BY_HANDLE_FILE_INFORMATION &info)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    HANDLE h =
        CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return ok;
}

bool isFolder(const BY_HANDLE_FILE_INFORMATION &info)
{
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The attributes of the name itself (a link not followed); INVALID_FILE_ATTRIBUTES when nothing has it.
DWORD ownAttributes(const QString &path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesW(wide(path).c_str());
}

bool isDirectory(const QString &path)
{
    BY_HANDLE_FILE_INFORMATION info;
    return infoOf(path, info) && isFolder(info);
}

// The path the system resolved the handle's file to (FILE_NAME_NORMALIZED, without "\\\\?\\"), empty
// where it cannot say.
QString finalPathOf(HANDLE h)
{
    std::wstring buffer(1024, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), DWORD(buffer.size()), FILE_NAME_NORMALIZED);
    if (n >= buffer.size()) {
        buffer.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, buffer.data(), DWORD(buffer.size()), FILE_NAME_NORMALIZED);
    }
    if (n == 0 || n >= buffer.size())
        return QString();
    QString path = QString::fromWCharArray(buffer.data(), int(n));
    if (path.startsWith(QLatin1String("\\\\?\\UNC\\")))
        path = QStringLiteral("\\\\") + path.mid(8);
    else if (path.startsWith(QLatin1String("\\\\?\\")))
        path = path.mid(4);
    return path;
}

// The final path of the folder at the path, links followed.
QString finalPathOfFolder(const QString &path)
{
    HANDLE h =
        CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return QString();
    const QString out = finalPathOf(h);
    CloseHandle(h);
    return out;
}

// The handle, opened by the path folder/name with FILE_FLAG_OPEN_REPARSE_POINT, holds the entry of that
// name in that folder and nothing a link leads to. Windows opens the reparse point itself; Wine opens
// what a Unix symbolic link leads to, and deleting through the handle deletes that, but the final path
// it gives then is the one the link leads to. True where the system cannot say.
// folderFinal: the folder's final path where the caller has it.
bool isTheEntry(HANDLE h, const QString &folder, const QString &name, QString folderFinal = QString())
{
    if (folderFinal.isEmpty())
        folderFinal = finalPathOfFolder(folder);
    const QString final = finalPathOf(h);
    if (final.isEmpty() || folderFinal.isEmpty())
        return true;
    const QString expected =
        folderFinal.endsWith(QLatin1Char('\\')) ? folderFinal + name : folderFinal + QLatin1Char('\\') + name;
    return final.compare(expected, Qt::CaseInsensitive) == 0;
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : path.left(slash));
}

QString tempNameIn(const QString &folder)
{
    return folder + QLatin1Char('/') + kTempPrefix + QString::number(QRandomGenerator::global()->generate64(), 16);
}

enum class TargetKind { None, Folder, Writable, ReadOnly };

// What stands under a target's name, a link counting as what it leads to (a dangling one as nothing).
TargetKind targetKind(const QString &path)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!infoOf(path, info))
        return TargetKind::None;
    if (isFolder(info))
        return TargetKind::Folder;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? TargetKind::ReadOnly : TargetKind::Writable;
}

// Refuses a target that cannot be replaced, with the reason recorded.
bool targetReplaceable(const QString &target, TargetKind kind)
{
    switch (kind) {
    case TargetKind::Folder:
        if (isDirectory(folderOf(target)))
            recordErrno(target, EISDIR);
        else
            recordErrno(target, ENOENT);
        return false;
    case TargetKind::ReadOnly: recordWin32(target, ERROR_ACCESS_DENIED); return false;
    case TargetKind::None:
    case TargetKind::Writable: break;
    }
    return true;
}

bool writeAll(HANDLE h, const char *data, qint64 size)
{
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = DWORD(qMin<qint64>(size, 1 << 30));
        if (!WriteFile(h, data, chunk, &written, nullptr) || written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

QByteArray &copyBuffer()
{
    static constexpr qsizetype kChunk = 1 << 16;
    thread_local QByteArray buffer(kChunk, Qt::Uninitialized);
    return buffer;
}

// Creates a fresh temporary file beside the target; its handle open for writing.
HANDLE createTemp(const QString &target, QString &temp)
{
    const QString folder = folderOf(target);
    for (int tries = 0; tries < 8; ++tries) {
        temp = tempNameIn(folder);
        HANDLE h = CreateFileW(wide(temp).c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return h;
    }
    return INVALID_HANDLE_VALUE;
}

// Moves the staged file over the target; on failure the staged file is deleted.
bool putInPlace(const StagedCopy &staged)
{
    // A folder or a read-only file that came since the stage is refused as the stage refuses it.
    if (!targetReplaceable(staged.target, targetKind(staged.target))) {
        DeleteFileW(wide(staged.temp).c_str());
        return false;
    }
    if (MoveFileExW(wide(staged.temp).c_str(), wide(staged.target).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD error = GetLastError();
    DeleteFileW(wide(staged.temp).c_str());
    recordWin32(staged.target, error);
    return false;
}

// Writes bytes into a temporary file beside the target and moves it over the target.
bool replaceWith(const QString &target, const QByteArray &bytes)
{
    if (!targetReplaceable(target, targetKind(target)))
        return false;
    QString temp;
    HANDLE h = createTemp(target, temp);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (isDirectory(folderOf(target)))
            recordWin32(target, error);
        else
            recordErrno(target, ENOENT);
        return false;
    }
    bool ok = writeAll(h, bytes.constData(), bytes.size());
    const DWORD error = ok ? 0 : GetLastError();
    ok = CloseHandle(h) && ok;
    if (!ok) {
        DeleteFileW(wide(temp).c_str());
        recordWin32(target, error ? error : ERROR_WRITE_FAULT);
        return false;
    }
    StagedCopy staged;
    staged.temp = temp;
    staged.target = target;
    return putInPlace(staged);
}

std::optional<FileStamp> stampOfHandle(HANDLE h)
{
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandle(h, &info) || isFolder(info))
        return std::nullopt;
    FileStamp s;
    s.device = info.dwVolumeSerialNumber;
    s.inode = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    s.size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    s.mtimeNs = (stepsOf(info.ftLastWriteTime) - kEpochSteps) * 100;
    // The change time moves with every change of the file, also one that gives it its old time back.
    if (GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
        s.ctimeNs = (basic.ChangeTime.QuadPart - kEpochSteps) * 100;
    return s;
}

} // namespace

bool fileExists(const QString &path)
{
    BY_HANDLE_FILE_INFORMATION info;
    return infoOf(path, info) && !isFolder(info);
}

bool dirExists(const QString &path) { return !path.isEmpty() && isDirectory(path); }

bool exists(const QString &path)
{
    BY_HANDLE_FILE_INFORMATION info;
    return infoOf(path, info);
}

std::optional<QDateTime> lastWriteTime(const QString &path)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!infoOf(path, info))
        return std::nullopt;
    return timeOf(info.ftLastWriteTime);
}

std::optional<QDateTime> fileLastWriteTime(const QString &path)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!infoOf(path, info) || isFolder(info))
        return std::nullopt;
    return timeOf(info.ftLastWriteTime);
}

std::optional<FileFacts> fileFacts(const QString &path)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!infoOf(path, info) || isFolder(info))
        return std::nullopt;
    return FileFacts{timeOf(info.ftLastWriteTime), (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow};
}

std::optional<FileFacts> fileFacts(const HeldFolder &folder, const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    return fileFacts(folder.path() + QLatin1Char('/') + name);
}

std::optional<FileStamp> fileStamp(const HeldFolder &folder, const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    return fileStamp(folder.path() + QLatin1Char('/') + name);
}

uint32_t packedStamp(const QDateTime &t)
{
    // The system's own conversion: FAT's stamps are local time in two-second steps.
    const qint64 steps = t.toMSecsSinceEpoch() * 10000 + kEpochSteps;
    const FILETIME utc = filetimeOf(steps);
    FILETIME local;
    WORD date = 0, time = 0;
    if (t.toUTC().date().year() >= 1980 && t.toUTC().date().year() <= 2107 && FileTimeToLocalFileTime(&utc, &local) &&
        FileTimeToDosDateTime(&local, &date, &time))
        return (uint32_t(date) << 16) | time;
    const QDateTime l = t.toLocalTime();
    const int year = qBound(1980, l.date().year(), 2107);
    const uint32_t d = uint32_t(((year - 1980) << 9) | (l.date().month() << 5) | l.date().day());
    const uint32_t tm = uint32_t((l.time().hour() << 11) | (l.time().minute() << 5) | (l.time().second() / 2));
    return (d << 16) | tm;
}

// Windows has no files without a name: withoutName changes nothing, the copy is a temporary file beside
// the target until it is committed.
// What the caller knows of the source's bytes is not used: the copy hashes them as it reads them.
StageResult stageCopy(const QString &source, const QString &target, bool hash, StagedCopy &staged, bool withoutName,
                      const KnownBytes *)
{
    Q_UNUSED(withoutName);
    clearWriteFailure();
    if (source.isEmpty() || target.isEmpty() || source.contains(QChar(0)) || target.contains(QChar(0)))
        return StageResult::NoSource;
    HANDLE in = CreateFileW(wide(source).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (in == INVALID_HANDLE_VALUE) {
        // A file that is there but cannot be read is no missing file.
        return fileExists(source) ? StageResult::Failed : StageResult::NoSource;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(in, &info) || isFolder(info)) {
        CloseHandle(in);
        return StageResult::NoSource;
    }
    const qint64 size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (!targetReplaceable(target, targetKind(target))) {
        CloseHandle(in);
        return StageResult::Failed;
    }
    QString temp;
    HANDLE out = createTemp(target, temp);
    if (out == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        CloseHandle(in);
        if (isDirectory(folderOf(target)))
            recordWin32(target, error);
        else
            recordErrno(target, ENOENT);
        return StageResult::Failed;
    }
    std::optional<QCryptographicHash> sha;
    if (hash)
        sha.emplace(QCryptographicHash::Sha256);
    qint64 copied = 0;
    DWORD error = 0;
    QByteArray &buffer = copyBuffer();
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(in, buffer.data(), DWORD(buffer.size()), &n, nullptr)) {
            error = GetLastError();
            break;
        }
        if (n == 0)
            break;
        if (sha)
            sha->addData(QByteArrayView(buffer.constData(), qsizetype(n)));
        if (!writeAll(out, buffer.constData(), n)) {
            error = GetLastError();
            break;
        }
        copied += n;
    }
    Q_UNUSED(size);
    // The source's last-write time, to the system's 100 nanoseconds.
    if (!error && !SetFileTime(out, nullptr, &info.ftLastAccessTime, &info.ftLastWriteTime))
        error = GetLastError();
    CloseHandle(in);
    if (!CloseHandle(out) && !error)
        error = GetLastError();
    if (error) {
        DeleteFileW(wide(temp).c_str());
        recordWin32(target, error);
        return StageResult::Failed;
    }
    StagedCopy result;
    result.temp = temp;
    result.target = target;
    result.size = copied;
    result.sha256 = sha ? sha->result() : QByteArray();
    result.replaces = targetKind(target) == TargetKind::Writable;
    staged = result;
    return StageResult::Staged;
}

StageResult stageCopy(const HeldFolder &from, const QString &sourceName, const HeldFolder &to,
                      const QString &targetName, bool hash, StagedCopy &staged, const KnownBytes *)
{
    clearWriteFailure();
    if (sourceName.isEmpty() || targetName.isEmpty())
        return StageResult::NoSource;
    return stageCopy(from.path() + QLatin1Char('/') + sourceName, to.path() + QLatin1Char('/') + targetName, hash,
                     staged);
}

bool commitStaged(const StagedCopy &staged)
{
    clearWriteFailure();
    return putInPlace(staged);
}

void discardStaged(const StagedCopy &staged)
{
    if (!staged.temp.isEmpty())
        DeleteFileW(wide(staged.temp).c_str());
}

// A held folder on Windows is its path and the identity of the folder it named when it was opened (the
// volume and the file index): stillAtItsPath compares them. Every call names its file by path.
HeldFolder::HeldFolder(const QString &path) : path_(path)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (path.isEmpty() || !infoOf(path, info) || !isFolder(info))
        return;
    device_ = info.dwVolumeSerialNumber;
    inode_ = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

HeldFolder::~HeldFolder() = default;

HeldFolder::HeldFolder(HeldFolder &&other) noexcept
    : path_(std::move(other.path_)), fd_(-1), device_(other.device_), inode_(other.inode_), withoutName_(false),
      names_(std::move(other.names_))
{}

HeldFolder &HeldFolder::operator=(HeldFolder &&other) noexcept
{
    if (this != &other) {
        path_ = std::move(other.path_);
        device_ = other.device_;
        inode_ = other.inode_;
        names_ = std::move(other.names_);
    }
    return *this;
}

void HeldFolder::readNames()
{
    if (names_ || path_.isEmpty())
        return;
    const QStringList entries = QDir(path_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    names_ = QSet<QString>(entries.cbegin(), entries.cend());
}

bool HeldFolder::wasFree(const QString &name) const { return names_ && !names_->contains(name); }

bool HeldFolder::stillAtItsPath() const
{
    if (device_ == 0 && inode_ == 0)
        return true;
    BY_HANDLE_FILE_INFORMATION info;
    return infoOf(path_, info) && isFolder(info) && info.dwVolumeSerialNumber == device_ &&
           ((quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow) == inode_;
}

std::optional<QByteArray> sha256(const QString &path)
{
    if (!fileExists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result();
}

// ---- folders reached without a link
//
// Windows has no openat: no name is opened relative to a folder held open. A FolderBelow is therefore
// its path, the length of the walk's first folder in it and the identity (volume serial number and file
// index) of the folder the path named when it was reached. Before each call looks at or deletes a name,
// it checks again that no step below the first folder is a reparse point (GetFileAttributesW, which
// does not follow the reparse point it is asked about) and that the path still names the same folder.
// The entry itself is then opened with FILE_FLAG_OPEN_REPARSE_POINT, so that the handle is the entry and
// never what a link leads to, its kind is read from the handle, and a deletion goes through that handle
// (FileDispositionInfo): a link put in the entry's place after it was looked at is never deleted
// through. What is left is the moment between the check of the steps above and the call.
// Under Wine a Unix symbolic link to a folder shows as a reparse point in its name's attributes, one to a
// file as that file, and a handle opened on either holds what it leads to (deleting or renaming through
// it would touch that): the final path of the handle (GetFinalPathNameByHandleW) then is not the
// folder's followed by the name, and the entry counts as a link. A dangling one is not shown at all.

namespace {

constexpr DWORD kOwnFlags = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A name that names one entry of a folder, and that the system takes as it stands: not empty, no
// separator, no stream (':') or wildcard, not "." or "..", and no trailing dot or space (which Win32
// paths drop, so that "lib.mcl." would name "lib.mcl").
bool entryName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 32 || QStringView(u"/\\:*?\"<>|").contains(c))
            return false;
    return true;
}

using Kind = FolderBelow::Kind;

Kind kindOfAttributes(DWORD attributes)
{
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Kind::Missing;
    // Every reparse point is a link: a symbolic link and a junction alike.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return Kind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Kind::Folder;
    return (attributes & FILE_ATTRIBUTE_DEVICE) ? Kind::Other : Kind::File;
}

// The entry itself at the path, a link not followed.
HANDLE openOwn(const QString &path, DWORD access, DWORD flags = kOwnFlags)
{
    return CreateFileW(wide(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

// The kind of the entry a handle opened with FILE_FLAG_OPEN_REPARSE_POINT holds. The name's own
// attributes are asked too: Wine shows a Unix symbolic link to a folder as a reparse point in them and
// in a folder's listing, but a handle on it as the folder it leads to.
// A handle that holds what a link leads to, not the entry itself (Wine's Unix symbolic links), counts as
// a link too.
Kind kindOfOwn(const QString &path, HANDLE h, const BY_HANDLE_FILE_INFORMATION &info,
               const QString &folderFinal = QString())
{
    const DWORD own = ownAttributes(path);
    if (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT))
        return Kind::Link;
    const Kind kind = kindOfAttributes(info.dwFileAttributes);
    if (kind != Kind::Link &&
        !isTheEntry(h, folderOf(path), path.mid(path.lastIndexOf(QLatin1Char('/')) + 1), folderFinal))
        return Kind::Link;
    return kind;
}

// The kind of the entry at the path, whose own attributes are given: a file or folder is opened to
// see that it is the entry itself.
Kind kindAt(const QString &path, DWORD attributes, const QString &folderFinal = QString())
{
    const Kind kind = kindOfAttributes(attributes);
    if (kind != Kind::File && kind != Kind::Folder)
        return kind;
    HANDLE h = openOwn(path, FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE)
        return kind;
    BY_HANDLE_FILE_INFORMATION info;
    const Kind own = GetFileInformationByHandle(h, &info) ? kindOfOwn(path, h, info, folderFinal) : kind;
    CloseHandle(h);
    return own;
}

quint64 indexOf(const BY_HANDLE_FILE_INFORMATION &info)
{
    return (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

bool gone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Deletes the entry at the path through a handle on the entry itself, when it is still of the kind
// asked for. ERROR_SUCCESS when it is gone (or was), else the reason; a kind that changed since the
// caller looked is ERROR_BAD_FILE_TYPE.
DWORD deleteOwn(const QString &path, Kind expected)
{
    HANDLE h = openOwn(path, DELETE | FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return gone(error) ? ERROR_SUCCESS : error;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) {
        const DWORD error = GetLastError();
        CloseHandle(h);
        return error;
    }
    if (kindOfOwn(path, h, info) != expected) {
        CloseHandle(h);
        return ERROR_BAD_FILE_TYPE;
    }
    FILE_DISPOSITION_INFO disposition;
    disposition.DeleteFile = TRUE;
    if (SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition)) {
        // The entry goes when its last handle closes.
        CloseHandle(h);
        return ERROR_SUCCESS;
    }
    DWORD error = GetLastError();
    CloseHandle(h);
    if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
        error == ERROR_CALL_NOT_IMPLEMENTED) {
        // A file system without deletion through a handle: by the path, of the kind just seen.
        const bool ok =
            expected == Kind::Folder ? RemoveDirectoryW(wide(path).c_str()) : DeleteFileW(wide(path).c_str());
        error = ok ? ERROR_SUCCESS : GetLastError();
    }
    return gone(error) ? ERROR_SUCCESS : error;
}

} // namespace

FolderBelow::FolderBelow(const QString &path) : path_(path)
{
    BY_HANDLE_FILE_INFORMATION info;
    // The first folder of a walk: the links on its path are followed.
    if (path.isEmpty() || !infoOf(path, info) || !isFolder(info))
        return;
    startLength_ = path.size();
    volume_ = info.dwVolumeSerialNumber;
    index_ = indexOf(info);
    fd_ = 0;
}

FolderBelow::~FolderBelow() = default;

FolderBelow::FolderBelow(FolderBelow &&other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), startLength_(other.startLength_),
      volume_(other.volume_), index_(other.index_)
{}

FolderBelow &FolderBelow::operator=(FolderBelow &&other) noexcept
{
    if (this != &other) {
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        startLength_ = other.startLength_;
        volume_ = other.volume_;
        index_ = other.index_;
    }
    return *this;
}

bool FolderBelow::stillReached() const
{
    if (fd_ < 0)
        return false;
    // Each step below the first folder, this folder the last of them: a folder, no reparse point.
    for (qsizetype at = path_.indexOf(QLatin1Char('/'), startLength_); at >= 0;) {
        const qsizetype next = path_.indexOf(QLatin1Char('/'), at + 1);
        if (kindOfAttributes(ownAttributes(next < 0 ? path_ : path_.left(next))) != Kind::Folder)
            return false;
        at = next;
    }
    // The same folder as when it was reached (the first folder by its path, links followed).
    HANDLE h = path_.size() == startLength_ ? openOwn(path_, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS)
                                            : openOwn(path_, FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool same = GetFileInformationByHandle(h, &info) && isFolder(info) &&
                      (path_.size() == startLength_ || !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) &&
                      info.dwVolumeSerialNumber == volume_ && indexOf(info) == index_;
    CloseHandle(h);
    return same;
}

FolderBelow FolderBelow::sub(const QString &name) const
{
    FolderBelow out;
    out.path_ = pathOf(name);
    out.startLength_ = startLength_;
    if (!entryName(name) || !stillReached())
        return out;
    HANDLE h = openOwn(out.path_, FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info) && kindOfOwn(out.path_, h, info) == Kind::Folder) {
        out.volume_ = info.dwVolumeSerialNumber;
        out.index_ = indexOf(info);
        out.fd_ = 0;
    }
    CloseHandle(h);
    return out;
}

FolderBelow::Kind FolderBelow::kindOf(const QString &name) const
{
    if (!entryName(name) || !stillReached())
        return Kind::Missing;
    return kindAt(pathOf(name), ownAttributes(pathOf(name)));
}

QList<FolderBelow::Entry> FolderBelow::entries() const
{
    QList<Entry> out;
    if (!stillReached())
        return out;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW(wide(path_ + QStringLiteral("/*")).c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return out;
    const QString folderFinal = finalPathOfFolder(path_);
    do {
        const QString name = QString::fromWCharArray(data.cFileName);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            out.append({name, kindAt(pathOf(name), data.dwFileAttributes, folderFinal)});
    } while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(out.begin(), out.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return out;
}

QList<FolderBelow::Entry> FolderBelow::entries(const QString &prefix) const
{
    QList<Entry> out = entries();
    out.removeIf([&prefix](const Entry &e) { return !e.name.startsWith(prefix); });
    return out;
}

namespace {
// A folder that was reached and no longer is (moved, replaced, or a reparse point on the way to it
// now): what it held cannot be reached without a link, and nothing is deleted.
bool refusedAsGone(bool open, bool reached, const QString &path)
{
    if (!open || reached)
        return false;
    recordWin32(path, ERROR_PATH_NOT_FOUND);
    return true;
}
} // namespace

bool FolderBelow::removeFile(const QString &name) const
{
    clearWriteFailure();
    if (refusedAsGone(isOpen(), stillReached(), pathOf(name)))
        return false;
    const Kind kind = kindOf(name);
    if (kind == Kind::Missing)
        return true;
    if (kind != Kind::File) {
        recordErrno(pathOf(name), kind == Kind::Folder ? EISDIR : EPERM);
        return false;
    }
    const DWORD error = deleteOwn(pathOf(name), Kind::File);
    if (error == ERROR_SUCCESS)
        return true;
    if (error == ERROR_BAD_FILE_TYPE)
        recordErrno(pathOf(name), EPERM);
    else
        recordWin32(pathOf(name), error);
    return false;
}

bool FolderBelow::removeFolder(const QString &name, bool *notEmpty) const
{
    clearWriteFailure();
    if (notEmpty)
        *notEmpty = false;
    if (refusedAsGone(isOpen(), stillReached(), pathOf(name)))
        return false;
    const Kind kind = kindOf(name);
    if (kind == Kind::Missing)
        return true;
    if (kind != Kind::Folder) {
        recordErrno(pathOf(name), ENOTDIR);
        return false;
    }
    const DWORD error = deleteOwn(pathOf(name), Kind::Folder);
    if (error == ERROR_SUCCESS)
        return true;
    if (error == ERROR_DIR_NOT_EMPTY) {
        if (notEmpty)
            *notEmpty = true;
        return false;
    }
    if (error == ERROR_BAD_FILE_TYPE)
        recordErrno(pathOf(name), ENOTDIR);
    else
        recordWin32(pathOf(name), error);
    return false;
}

bool FolderBelow::rename(const QString &name, const QString &newName) const
{
    clearWriteFailure();
    if (!entryName(name) || !entryName(newName) || !stillReached()) {
        recordErrno(pathOf(name), ENOENT);
        return false;
    }
    if (kindOf(newName) != Kind::Missing) {
        recordErrno(pathOf(newName), EEXIST);
        return false;
    }
    // Wine renames what a Unix symbolic link leads to, not the link: such a name is refused.
    HANDLE h = openOwn(pathOf(name), FILE_READ_ATTRIBUTES);
    if (h != INVALID_HANDLE_VALUE) {
        const bool entry = isTheEntry(h, path_, name);
        CloseHandle(h);
        if (!entry) {
            recordErrno(pathOf(name), EPERM);
            return false;
        }
    }
    // Without MOVEFILE_REPLACE_EXISTING: a name taken in the meantime is refused. A reparse point is
    // renamed itself.
    if (MoveFileExW(wide(pathOf(name)).c_str(), wide(pathOf(newName)).c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    recordWin32(pathOf(name), GetLastError());
    return false;
}

std::optional<QByteArray> FolderBelow::sha256(const QString &name) const
{
    if (!entryName(name) || !stillReached())
        return std::nullopt;
    HANDLE h = openOwn(pathOf(name), GENERIC_READ, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info) || kindOfOwn(pathOf(name), h, info) != Kind::File) {
        CloseHandle(h);
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray &buffer = copyBuffer();
    bool ok = true;
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buffer.data(), DWORD(buffer.size()), &n, nullptr)) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), qsizetype(n)));
    }
    CloseHandle(h);
    if (!ok)
        return std::nullopt;
    return hash.result();
}

int FolderBelow::removeTempFiles() const
{
    int removed = 0;
    for (const Entry &e : entries(kTempPrefix))
        if (e.kind == Kind::File && deleteOwn(pathOf(e.name), Kind::File) == 0)
            ++removed;
    return removed;
}

std::optional<FileStamp> fileStamp(const QString &path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return std::nullopt;
    HANDLE h =
        CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const auto stamp = stampOfHandle(h);
    CloseHandle(h);
    return stamp;
}

bool setLastWriteNs(const QString &path, qint64 mtimeNs)
{
    if (path.isEmpty() || mtimeNs < 0 || path.contains(QChar(0)))
        return false;
    HANDLE h =
        CreateFileW(wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const FILETIME ft = filetimeOf(mtimeNs / 100 + kEpochSteps);
    const bool ok = SetFileTime(h, nullptr, nullptr, &ft) != 0;
    CloseHandle(h);
    return ok;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    clearWriteFailure();
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    return replaceWith(path, bytes);
}

AppendResult appendToFile(const QString &path, const QByteArray &bytes, const FileStamp &expected, FileStamp &after)
{
    clearWriteFailure();
    if (path.isEmpty() || path.contains(QChar(0)))
        return AppendResult::Changed;
    // OPEN_EXISTING: a file that is gone is written whole again.
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return AppendResult::Changed;
    BY_HANDLE_FILE_INFORMATION info;
    const auto stamp = stampOfHandle(h);
    if (!stamp || *stamp != expected || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
        CloseHandle(h);
        return AppendResult::Changed;
    }
    LARGE_INTEGER end;
    end.QuadPart = expected.size;
    if (!SetFilePointerEx(h, end, nullptr, FILE_BEGIN) || !writeAll(h, bytes.constData(), bytes.size())) {
        const DWORD error = GetLastError();
        // The file keeps the text it had: the part written is cut off again.
        SetFilePointerEx(h, end, nullptr, FILE_BEGIN);
        SetEndOfFile(h);
        CloseHandle(h);
        recordWin32(path, error ? error : ERROR_WRITE_FAULT);
        return AppendResult::Failed;
    }
    const auto now = stampOfHandle(h);
    after = now ? *now : FileStamp{};
    CloseHandle(h);
    return AppendResult::Appended;
}

// Windows frees a file's space in the call that deletes it: nothing waits.
void beginReleases() {}
void settleReleases() {}

bool removeFile(const QString &path)
{
    clearWriteFailure();
    if (path.isEmpty())
        return true;
    const DWORD attributes = ownAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true;
    // A link is deleted itself (a link to a folder with RemoveDirectoryW), never what it leads to.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        recordErrno(path, EISDIR);
        return false;
    }
    // Wine deletes what a Unix symbolic link leads to, not the link: a name whose handle holds another
    // file than the entry itself is refused.
    HANDLE h =
        CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        const bool entry = isTheEntry(h, folderOf(path), path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
        CloseHandle(h);
        if (!entry) {
            recordErrno(path, EPERM);
            return false;
        }
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(wide(path).c_str())
                                                : DeleteFileW(wide(path).c_str()))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return true;
    recordWin32(path, error);
    return false;
}

bool makeDir(const QString &path)
{
    clearWriteFailure();
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    if (CreateDirectoryW(wide(path).c_str(), nullptr))
        return true;
    recordWin32(path, GetLastError(), true);
    return false;
}

// A reparse point (a symbolic link, a junction) is a link.
bool System::removeOwnFile(const QString &path)
{
    const DWORD attributes = ownAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) && DeleteFileW(wide(path).c_str());
}

} // namespace FileOps
