// Shared files on Windows: LockFileEx, which the system releases when the handle's process dies, and
// appends through a handle that lets other programs read, write and rename the file meanwhile.
#include "platform/SharedFile.h"
#include "platform/win/Win32Reason.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <windows.h>

namespace {

std::wstring wide(const QString &path) { return QDir::toNativeSeparators(path).toStdWString(); }

HANDLE handleOf(qintptr h) { return reinterpret_cast<HANDLE>(h); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Locks the whole of a file, without waiting (a second process, or a second handle of this one, is
// refused). ERROR_LOCK_VIOLATION: another holder has it.
bool lockWhole(HANDLE h, bool wait, DWORD &error)
{
    OVERLAPPED at{};
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (LockFileEx(h, flags, 0, MAXDWORD, MAXDWORD, &at))
        return true;
    error = GetLastError();
    return false;
}

} // namespace

FolderLock::Result FolderLock::take(const QString &folder, std::unique_ptr<FolderLock> &lock, QString *reason)
{
    lock.reset();
    if (folder.isEmpty() || folder.contains(QChar(0)) || !QFileInfo(folder).isDir())
        return Result::Missing;
    // The first regular file of the folder by name: every program that locks the folder finds the same
    // one. Opened for reading alone, sharing everything: nobody else's use of the file is hindered.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    DWORD error = ERROR_FILE_NOT_FOUND;
    for (const QString &name : files) {
        const QString path = folder + QLatin1Char('/') + name;
        if (QFileInfo(path).isSymLink())
            continue;
        HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            continue;
        }
        if (lockWhole(h, false, error)) {
            lock.reset(new FolderLock(reinterpret_cast<qintptr>(h)));
            return Result::Held;
        }
        CloseHandle(h);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            return Result::Busy;
        break;
    }
    if (reason)
        *reason = files.isEmpty() ? QStringLiteral("the folder holds no file to lock") : Win32::reason(error);
    return Result::Failed;
}

FolderLock::~FolderLock()
{
    // Closing the file releases the lock.
    CloseHandle(handleOf(handle_));
}

AppendFile::~AppendFile() { close(); }

bool AppendFile::open(const QString &path, QString *reason)
{
    close();
    HANDLE h = CreateFileW(wide(path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (reason)
            *reason = Win32::reason(GetLastError());
        return false;
    }
    handle_ = reinterpret_cast<qintptr>(h);
    return true;
}

void AppendFile::close()
{
    if (handle_ != -1)
        CloseHandle(handleOf(handle_));
    handle_ = -1;
}

qint64 AppendFile::size() const
{
    LARGE_INTEGER size;
    return handle_ != -1 && GetFileSizeEx(handleOf(handle_), &size) ? qint64(size.QuadPart) : 0;
}

bool AppendFile::append(const char *data, qint64 size, QString *reason)
{
    // A handle opened with FILE_APPEND_DATA alone writes every block at the file's end.
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(handleOf(handle_), data, DWORD(qMin<qint64>(size, 1 << 30)), &written, nullptr) ||
            written == 0) {
            if (reason)
                *reason = Win32::reason(GetLastError());
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool AppendFile::lockIfFull(const QString &path, qint64 minSize)
{
    DWORD error = 0;
    BY_HANDLE_FILE_INFORMATION own, current;
    if (handle_ == -1 || !GetFileInformationByHandle(handleOf(handle_), &own) ||
        !lockWhole(handleOf(handle_), true, error))
        return false;
    HANDLE h = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool same = GetFileInformationByHandle(h, &current) &&
                      current.dwVolumeSerialNumber == own.dwVolumeSerialNumber &&
                      current.nFileIndexHigh == own.nFileIndexHigh && current.nFileIndexLow == own.nFileIndexLow &&
                      ((qint64(current.nFileSizeHigh) << 32) | current.nFileSizeLow) >= minSize;
    CloseHandle(h);
    return same;
}

void AppendFile::unlock()
{
    if (handle_ == -1)
        return;
    OVERLAPPED at{};
    UnlockFileEx(handleOf(handle_), 0, MAXDWORD, MAXDWORD, &at);
}

namespace SharedFile {

bool makePrivateFolders(const QString &folder, QString *reason)
{
    // The user's own folders (%LOCALAPPDATA%) are private to the user already; a new folder takes their
    // permissions.
    if (QDir().mkpath(folder) && QFileInfo(folder).isDir())
        return true;
    if (reason)
        *reason = Win32::reason(GetLastError() ? GetLastError() : ERROR_PATH_NOT_FOUND);
    return false;
}

bool renameOver(const QString &from, const QString &to)
{
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

FolderWrite canWriteIn(const QString &folder, QString *reason)
{
    const QString probe = folder + QStringLiteral("/.tarvix-tmp-probe-") + QString::number(GetCurrentProcessId());
    HANDLE h = CreateFileW(wide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return FolderWrite::Writable;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT)
        return FolderWrite::ReadOnly;
    // A probe left by a program of this id that died is no reason to refuse.
    if (error == ERROR_FILE_EXISTS)
        return FolderWrite::Writable;
    if (reason)
        *reason = Win32::reason(error);
    return FolderWrite::Refused;
}

} // namespace SharedFile
