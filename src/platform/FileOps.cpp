#include "platform/FileOps.h"
#include "platform/FileOpsSystem.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <atomic>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <type_traits>
#include <unistd.h>
#include <utility>
#include <vector>

#ifdef TARVIX_HAVE_LIBCRYPTO
#include <dlfcn.h>
#include <openssl/evp.h>
#endif

namespace FileOps {

namespace {

// Records the failure with the reason errno (or the given error number) names.
void recordFailure(const QString &path, int error, bool folder = false)
{
    setWriteFailure(WriteFailure{path, folder, systemReason(error)});
}

// The path as the system takes it. A path holding a NUL character would be read only up to it, which
// names another file: it becomes the empty path, which names none.
QByteArray native(const QString &path)
{
    // A path of plain ASCII, as the tree's paths are, is its own encoding (the file names' encoding
    // is UTF-8 on these systems): no converter for each of the thousands of paths a command names.
    const qsizetype n = path.size();
    const char16_t *in = reinterpret_cast<const char16_t *>(path.utf16());
    QByteArray out(n, Qt::Uninitialized);
    char *to = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c == 0)
            return QByteArray("");
        if (c >= 0x80)
            return QFile::encodeName(path);
        to[i] = char(c);
    }
    return out;
}

bool statPath(const QString &path, struct stat &st) { return ::stat(native(path).constData(), &st) == 0; }

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : path.left(slash));
}

// What stands under a target's name: nothing, a folder, or a file that is writable or not. A target
// whose owner-write permission is cleared counts as read-only, as the Windows read-only attribute
// does; root is refused too. A link counts as what it leads to (a dangling one as nothing).
enum class TargetKind { None, Folder, Writable, ReadOnly };

TargetKind targetKind(int folderFd, const QByteArray &name, struct stat *seen = nullptr)
{
    struct stat own;
    struct stat &st = seen ? *seen : own;
    if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return TargetKind::None;
    if (S_ISLNK(st.st_mode) && ::fstatat(folderFd, name.constData(), &st, 0) != 0)
        return TargetKind::None;
    if (S_ISDIR(st.st_mode))
        return TargetKind::Folder;
    return (st.st_mode & S_IWUSR) == 0 ? TargetKind::ReadOnly : TargetKind::Writable;
}

FileStamp stampOf(const struct stat &st)
{
    FileStamp s;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

bool isDirectory(const QString &path)
{
    struct stat st;
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

QString tempNameIn(const QString &folder)
{
    return folder + QLatin1Char('/') + kTempPrefix + QString::number(QRandomGenerator::global()->generate64(), 16);
}

#ifdef TARVIX_HAVE_LIBCRYPTO
// libcrypto's SHA-256, opened when a first file is hashed. Only library commands hash files; a library
// of twenty thousand relocations loaded with the program cost every start of the window.
struct Crypto {
    decltype(&EVP_MD_CTX_new) ctxNew = nullptr;
    decltype(&EVP_MD_CTX_free) ctxFree = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) final = nullptr;
    // The algorithm looked up once: libcrypto 3 looks it up again at every start of a hash given the
    // old-style EVP_sha256() (as long as reading a small library takes). Null with libcrypto 1.1.
    const EVP_MD *md = nullptr;
};

// Nothing when the library cannot be opened (Qt's hash is used then).
const Crypto *crypto()
{
    static const std::optional<Crypto> loaded = []() -> std::optional<Crypto> {
        void *lib = ::dlopen(TARVIX_LIBCRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return std::nullopt;
        Crypto c;
        auto find = [lib](auto &fn, const char *name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
            return fn != nullptr;
        };
        if (!find(c.ctxNew, "EVP_MD_CTX_new") || !find(c.ctxFree, "EVP_MD_CTX_free") || !find(c.sha256, "EVP_sha256") ||
            !find(c.init, "EVP_DigestInit_ex") || !find(c.update, "EVP_DigestUpdate") ||
            !find(c.final, "EVP_DigestFinal_ex"))
            return std::nullopt;
        using Fetch = EVP_MD *(*)(void *, const char *, const char *);
        if (const auto fetch = reinterpret_cast<Fetch>(::dlsym(lib, "EVP_MD_fetch")))
            c.md = fetch(nullptr, "SHA256", nullptr);
        if (!c.md)
            c.md = c.sha256();
        return c;
    }();
    return loaded ? &*loaded : nullptr;
}
#endif

// SHA-256 of bytes given in pieces. libcrypto's uses the processor's SHA instructions where it has
// them; Qt's own is about ten times slower, which a package of thousands of libraries feels.
class Sha256 {
public:
#ifdef TARVIX_HAVE_LIBCRYPTO
    // Each thread keeps one context for the next hash: thousands of small files are hashed one after
    // the other.
    Sha256() : crypto_(crypto())
    {
        if (crypto_) {
            ctx_ = std::exchange(spare(), nullptr);
            if (!ctx_)
                ctx_ = crypto_->ctxNew();
            ok_ = ctx_ && crypto_->init(ctx_, crypto_->md, nullptr) == 1;
        }
    }
    ~Sha256()
    {
        if (!crypto_ || !ctx_)
            return;
        if (!spare())
            spare() = ctx_;
        else
            crypto_->ctxFree(ctx_);
    }
    void add(const char *data, size_t size)
    {
        if (crypto_)
            ok_ = ok_ && crypto_->update(ctx_, data, size) == 1;
        else
            hash_.addData(QByteArrayView(data, qsizetype(size)));
    }
    // Empty when the library failed (it does not for SHA-256 in memory).
    QByteArray result()
    {
        if (!crypto_)
            return hash_.result();
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        if (!ok_ || crypto_->final(ctx_, md, &n) != 1 || n != 32)
            return {};
        return QByteArray(reinterpret_cast<const char *>(md), int(n));
    }

private:
    static EVP_MD_CTX *&spare()
    {
        // Freed with the thread: a context holds no more than a few hundred bytes.
        thread_local struct Spare {
            EVP_MD_CTX *ctx = nullptr;
            ~Spare()
            {
                if (ctx && crypto())
                    crypto()->ctxFree(ctx);
            }
        } spare;
        return spare.ctx;
    }
    const Crypto *crypto_;
    EVP_MD_CTX *ctx_ = nullptr;
    bool ok_ = false;
#else
    Sha256() = default;
    void add(const char *data, size_t size) { hash_.addData(QByteArrayView(data, qsizetype(size))); }
    QByteArray result() { return hash_.result(); }

private:
#endif
    QCryptographicHash hash_{QCryptographicHash::Sha256};

public:
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;
};

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Where a write puts a file: the folder (a held folder's descriptor, or the working folder for names
// that are paths), the folder and the target named relative to it, and their paths for reports.
struct Place {
    int folderFd = AT_FDCWD;
    QByteArray folder, name;
    QString folderPath, path;
    bool withoutName = false; // the copy may be a file without a name until it is committed
    bool free = false;        // nothing stood under the name when the folder's names were read
};

// Local file systems that have files without a name and report a failed write when it is made, not
// first when the file is closed (as network and user-space file systems may).
bool takesUnnamedFiles(const struct statfs &fs)
{
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC: return true;
    default: return false;
    }
}

// A file written by its path. One that takes the target's place at once (copyFile, copyWhole,
// writeFileAtomically) is a file without a name too where its folder's file system has them, so that a
// program killed while it writes (a stock lib saved into its backup folder, a record, a marker) leaves
// nothing behind: one look at the folder's file system a file.
Place placeOf(const QString &target, bool atOnce = false)
{
    const QString folder = folderOf(target);
    Place at{AT_FDCWD, native(folder), native(target), folder, target, false, false};
    struct statfs fs;
    at.withoutName = atOnce && ::statfs(at.folder.constData(), &fs) == 0 && takesUnnamedFiles(fs);
    return at;
}

Place placeIn(const HeldFolder &to, const QString &name)
{
    const QString path = to.path() + QLatin1Char('/') + name;
    if (to.fd() < 0)
        return placeOf(path);
    return Place{to.fd(), QByteArrayLiteral("."),     native(name),    to.path(),
                 path,    to.takesFilesWithoutName(), to.wasFree(name)};
}

bool folderThere(const Place &at)
{
    struct stat st;
    return ::fstatat(at.folderFd, at.folder.constData(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// A fresh temporary name in the place's folder: relative to the folder, and as a path.
std::pair<QByteArray, QString> tempNameAt(const Place &at)
{
    const QString path = tempNameIn(at.folderPath);
    if (at.folderFd == AT_FDCWD)
        return {native(path), path};
    return {native(path.mid(at.folderPath.size() + 1)), path};
}

// The files a copy took the place of, or that were deleted, while many are (beginReleases), let go of
// on threads of their own. The file system frees a file's blocks when its last reference goes, in the
// call that drops it: on a file system that discards what it frees (mounted with discard, no journal
// to gather the frees), the caller waits for the device, once per file. A reference to each file is
// taken before its name goes and dropped here, several at once, while the copies go on; at most
// kWaiting wait (each holds a descriptor), and a thread is woken for kBatch of them. Nothing of a
// file's name or bytes depends on it: the name is gone or holds the new file before the reference is
// handed over.
class Releaser {
public:
    static Releaser &instance()
    {
        static Releaser releaser;
        return releaser;
    }
    bool open() const { return depth_ > 0; }
    void begin()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++depth_;
    }
    void release(int fd)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!started_)
            start();
        if (threads_.empty()) {
            lock.unlock();
            ::close(fd);
            return;
        }
        room_.wait(lock, [this] { return waiting_.size() < kWaiting; });
        waiting_.push_back(fd);
        if (waiting_.size() % kBatch == 0)
            work_.notify_one();
    }
    void settle()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (depth_ > 0)
            --depth_;
        work_.notify_all();
        idle_.wait(lock, [this] { return waiting_.empty() && busy_ == 0; });
    }
    ~Releaser()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        work_.notify_all();
        for (std::thread &t : threads_)
            t.join();
    }

private:
    static constexpr size_t kWaiting = 64, kBatch = 8;
    static constexpr int kThreads = 4;
    void start()
    {
        started_ = true;
        // Without threads (none could be started) each file is let go of at once, as before.
        try {
            for (int i = 0; i < kThreads; ++i)
                threads_.emplace_back([this] { run(); });
        } catch (...) {
        }
    }
    void run()
    {
        for (;;) {
            int fd = -1;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_.wait(lock, [this] { return done_ || !waiting_.empty(); });
                if (waiting_.empty())
                    return;
                fd = waiting_.front();
                waiting_.pop_front();
                ++busy_;
                if (waiting_.size() + 1 == kWaiting)
                    room_.notify_one();
            }
            ::close(fd);
            // The next file without waiting, while there is one.
            for (;;) {
                std::unique_lock<std::mutex> lock(mutex_);
                if (waiting_.empty()) {
                    if (--busy_ == 0)
                        idle_.notify_all();
                    break;
                }
                fd = waiting_.front();
                waiting_.pop_front();
                if (waiting_.size() + 1 == kWaiting)
                    room_.notify_one();
                lock.unlock();
                ::close(fd);
            }
        }
    }
    std::mutex mutex_;
    std::condition_variable work_, room_, idle_;
    std::deque<int> waiting_;
    std::vector<std::thread> threads_;
    int busy_ = 0;
    std::atomic<int> depth_ = 0;
    bool started_ = false, done_ = false;
};

// A reference to what stands under a name of a folder (a link itself), for the releaser while many
// files are let go of; -1 otherwise, or where nothing can be held.
int holdFor(int folderFd, const QByteArray &name)
{
    if (!Releaser::instance().open())
        return -1;
    return ::openat(folderFd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

// Drops a reference taken by holdFor: on the releaser's threads once the name is gone (done), at once
// otherwise.
void letGo(int held, bool done)
{
    if (held < 0)
        return;
    if (done)
        Releaser::instance().release(held);
    else
        ::close(held);
}

// A file without a name is given one through its entry in /proc: linkat of the descriptor itself
// (AT_EMPTY_PATH) needs a capability an ordinary user's program lacks on many kernels, and one way
// for every user is the way the tests take.
bool procFdsThere()
{
    static const bool there = ::access("/proc/self/fd", X_OK) == 0;
    return there;
}

bool linkUnnamed(int fd, int folderFd, const QByteArray &name)
{
    char proc[48];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, proc, folderFd, name.constData(), AT_SYMLINK_FOLLOW) == 0;
}

// Writes the copy beside the target and gives it its time and mode: a file without a name where the
// place takes one (linked at the commit under the target's name, or under a temporary name renamed over
// the file that stands there), else a temporary file in the folder.
// Fills staged's temp, target, folder and names; false (failure recorded, nothing left behind) when
// the target cannot be replaced or the file cannot be written.
template <typename Fill>
bool writeStaged(const Place &at, Fill fill, const struct timespec *times, mode_t mode, StagedCopy &staged)
{
    // One look at the target's name; whether the folder is there shows when the file is made in it
    // (a look per file cost a package of thousands of libraries a system call each). A copy without
    // a name into a name that was free has no look: what came there since is found when it is
    // committed, and replaced as any target is.
    const bool free = at.withoutName && at.free && procFdsThere();
    struct stat seen;
    const TargetKind kind = free ? TargetKind::None : targetKind(at.folderFd, at.name, &seen);
    // A copy that replaces a file takes a temporary name all the same (the rename over the file needs
    // one): it is made under that name at once, which costs the file system less than a file without
    // a name given one later. A program killed before the rename leaves it, and the next command
    // removes it.
    const bool unnamed = at.withoutName && procFdsThere() && kind == TargetKind::None;
    switch (kind) {
    case TargetKind::Folder: recordFailure(at.path, folderThere(at) ? EISDIR : ENOENT); return false;
    case TargetKind::ReadOnly: recordFailure(at.path, EACCES); return false;
    case TargetKind::None:
    case TargetKind::Writable: break;
    }
    // A file without a name takes no entry in the folder, where a temporary name takes one, the
    // rename finds it again and takes it out: a package of thousands of new libraries felt that. And a
    // program killed while copies wait for their commit leaves none of them behind.
    int fd = -1;
    std::pair<QByteArray, QString> temp;
    if (unnamed) {
        fd = ::openat(at.folderFd, at.folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            const int error = errno;
            recordFailure(at.path, folderThere(at) ? error : ENOENT);
            return false;
        }
    }
    if (fd < 0) {
        temp = tempNameAt(at);
        fd = ::openat(at.folderFd, temp.first.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int error = errno;
            recordFailure(at.path, folderThere(at) ? error : ENOENT);
            return false;
        }
    }
    const bool named = !temp.first.isEmpty();
    // The first error number the system gave, kept past the clean-up calls.
    int error = 0;
    auto step = [&error](bool done) {
        if (!done && error == 0)
            error = errno ? errno : EIO;
        return done;
    };
    errno = 0;
    bool ok = step(fill(fd));
    ok = ok && step(::fchmod(fd, mode) == 0);
    // No fsync per file: the rename is what keeps the target whole when the program dies, and file
    // systems order the data of a file renamed over another before the rename (ext4's auto_da_alloc,
    // btrfs). A flush per file made a package installation many times slower than a plain copy.
    if (ok && times)
        ok = step(::futimens(fd, times) == 0);
    // A named file is closed now, so that a write the system reports only when the file is closed
    // counts; a file without a name is kept open until it is committed (the place's file system
    // reports every write when it is made).
    if (named || !ok)
        ok = step(::close(fd) == 0) && ok;
    if (!ok) {
        if (named)
            ::unlinkat(at.folderFd, temp.first.constData(), 0);
        recordFailure(at.path, error ? error : EIO);
        return false;
    }
    staged.temp = temp.second;
    staged.target = at.path;
    staged.folderFd = at.folderFd;
    staged.tempName = temp.first;
    staged.targetName = at.name;
    staged.fd = named ? -1 : fd;
    staged.replaces = kind == TargetKind::Writable;
    staged.replaced.reset();
    if (staged.replaces && S_ISREG(seen.st_mode))
        staged.replaced = stampOf(seen);
    return true;
}

// Puts a staged copy in the target's place; on failure the copy is deleted.
bool putInPlace(const StagedCopy &staged)
{
    const int folderFd = staged.folderFd;
    // The file the copy takes the place of is let go of away from the copy.
    const int held = staged.replaces ? holdFor(folderFd, staged.targetName) : -1;
    if (staged.fd < 0) {
        if (::renameat(folderFd, staged.tempName.constData(), folderFd, staged.targetName.constData()) == 0) {
            letGo(held, true);
            return true;
        }
        const int error = errno;
        letGo(held, false);
        ::unlinkat(folderFd, staged.tempName.constData(), 0);
        recordFailure(staged.target, error);
        return false;
    }
    bool ok = false;
    int error = EEXIST;
    if (!staged.replaces) {
        ok = linkUnnamed(staged.fd, folderFd, staged.targetName);
        error = ok ? 0 : errno;
    }
    if (!ok && error == EEXIST) {
        // A file stands under the target's name (it stood there when the copy was staged, or came
        // since): the copy takes its place through a temporary name renamed over it. One that came
        // since is looked at first, as the stage looks at a target that stands there.
        switch (staged.replaces ? TargetKind::Writable : targetKind(folderFd, staged.targetName)) {
        case TargetKind::Folder: error = EISDIR; break;
        case TargetKind::ReadOnly: error = EACCES; break;
        case TargetKind::None:
        case TargetKind::Writable: {
            const Place at{folderFd, {}, {}, folderOf(staged.target), staged.target, false, false};
            QByteArray temp;
            for (int tries = 0; tries < 8 && !ok && error == EEXIST; ++tries) {
                temp = tempNameAt(at).first;
                ok = linkUnnamed(staged.fd, folderFd, temp);
                error = ok ? 0 : errno;
            }
            if (ok && ::renameat(folderFd, temp.constData(), folderFd, staged.targetName.constData()) != 0) {
                error = errno;
                ::unlinkat(folderFd, temp.constData(), 0);
                ok = false;
            }
            break;
        }
        }
    }
    ::close(staged.fd);
    letGo(held, ok);
    if (!ok)
        recordFailure(staged.target, error ? error : EIO);
    return ok;
}

// Writes the temporary file and renames it over the target.
template <typename Fill>
bool replaceThroughTemp(const QString &target, Fill fill, const struct timespec *times, mode_t mode)
{
    StagedCopy staged;
    return writeStaged(placeOf(target, true), fill, times, mode, staged) && putInPlace(staged);
}

// The buffer of the copies that pass the bytes through this process, kept for the next copy.
QByteArray &copyBuffer()
{
    static constexpr qsizetype kChunk = 1 << 16;
    thread_local QByteArray buffer(kChunk, Qt::Uninitialized);
    return buffer;
}

} // namespace

bool fileExists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && statPath(path, st) && S_ISREG(st.st_mode);
}

bool dirExists(const QString &path) { return !path.isEmpty() && isDirectory(path); }

bool exists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && statPath(path, st);
}

namespace {
QDateTime mtimeOf(const struct stat &st)
{
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}
} // namespace

std::optional<QDateTime> lastWriteTime(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || !statPath(path, st))
        return std::nullopt;
    return mtimeOf(st);
}

std::optional<QDateTime> fileLastWriteTime(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || !statPath(path, st) || !S_ISREG(st.st_mode))
        return std::nullopt;
    return mtimeOf(st);
}

std::optional<FileFacts> fileFacts(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || !statPath(path, st) || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileFacts{mtimeOf(st), qint64(st.st_size)};
}

std::optional<FileFacts> fileFacts(const HeldFolder &folder, const QString &name)
{
    if (folder.fd() < 0)
        return fileFacts(folder.path() + QLatin1Char('/') + name);
    struct stat st;
    if (name.isEmpty() || ::fstatat(folder.fd(), native(name).constData(), &st, 0) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileFacts{mtimeOf(st), qint64(st.st_size)};
}

std::optional<FileStamp> fileStamp(const HeldFolder &folder, const QString &name)
{
    if (folder.fd() < 0)
        return fileStamp(folder.path() + QLatin1Char('/') + name);
    struct stat st;
    if (name.isEmpty() || ::fstatat(folder.fd(), native(name).constData(), &st, 0) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return stampOf(st);
}

uint32_t packedStamp(const QDateTime &t)
{
    const QDateTime local = t.toLocalTime();
    const QDate d = local.date();
    const QTime tm = local.time();
    const int year = qBound(1980, d.year(), 2107);
    const uint32_t date = uint32_t(((year - 1980) << 9) | (d.month() << 5) | d.day());
    const uint32_t time = uint32_t((tm.hour() << 11) | (tm.minute() << 5) | (tm.second() / 2));
    return (date << 16) | time;
}

namespace {

// Stages the copy of the source (named relative to sourceFolderFd) into the place.
StageResult stageAt(int sourceFolderFd, const QByteArray &source, const Place &at, bool hash, StagedCopy &staged,
                    const KnownBytes *known = nullptr)
{
    // O_NONBLOCK: a source that turned out to be a FIFO or a device must not block the open; it is
    // refused right after by the regular-file test. For regular files the flag changes nothing.
    const int in = ::openat(sourceFolderFd, source.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (in < 0) {
        // A file that is there but cannot be read is no missing file.
        return ::fstatat(sourceFolderFd, source.constData(), &st, 0) == 0 && S_ISREG(st.st_mode)
                   ? StageResult::Failed
                   : StageResult::NoSource;
    }
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return StageResult::NoSource;
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // A source still as it was when its bytes were hashed is copied without hashing them again.
    const bool knownThere = hash && known && !known->sha256.isEmpty() && stampOf(st) == known->stamp;
    std::optional<Sha256> sha;
    if (hash && !knownThere)
        sha.emplace();
    qint64 copied = 0;
    StagedCopy out;
    const bool written = writeStaged(
        at,
        [in, size = st.st_size, &sha, &copied](int out) {
            // The kernel copies the bytes itself where it can (no trip through this process); where
            // it cannot (another file system, an old kernel), the rest goes through a buffer. A copy
            // that also hashes the bytes takes them through the buffer: one read serves both.
            for (off_t left = sha ? 0 : size; left > 0;) {
                const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                left -= n;
                copied += n;
            }
            QByteArray &buffer = copyBuffer();
            for (;;) {
                const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
                if (n == 0)
                    return true;
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    return false;
                }
                if (sha)
                    sha->add(buffer.constData(), size_t(n));
                if (!writeAll(out, buffer.constData(), n))
                    return false;
                copied += n;
                // A short read that reaches the size the file had is its end; a file that has grown
                // since is read on to its end.
                if (copied == size && n < ssize_t(buffer.size()))
                    return true;
            }
        },
        times, (st.st_mode & 07777) | S_IWUSR, out);
    ::close(in);
    if (!written)
        return StageResult::Failed;
    out.sha256 = sha ? sha->result() : (knownThere ? known->sha256 : QByteArray());
    out.size = copied;
    out.sourceMtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    staged = out;
    if (hash && staged.sha256.isEmpty()) {
        discardStaged(staged);
        return StageResult::Failed;
    }
    return StageResult::Staged;
}

} // namespace

// A copy takes the source's permission bits with owner-write added: a read-only file in the
// distribution must not make its installed copy impossible to replace later.
StageResult stageCopy(const QString &source, const QString &target, bool hash, StagedCopy &staged, bool withoutName,
                      const KnownBytes *known)
{
    clearWriteFailure();
    if (source.isEmpty() || target.isEmpty())
        return StageResult::NoSource;
    return stageAt(AT_FDCWD, native(source), placeOf(target, withoutName), hash, staged, known);
}

StageResult stageCopy(const HeldFolder &from, const QString &sourceName, const HeldFolder &to,
                      const QString &targetName, bool hash, StagedCopy &staged, const KnownBytes *known)
{
    clearWriteFailure();
    if (sourceName.isEmpty() || targetName.isEmpty())
        return StageResult::NoSource;
    if (from.fd() < 0)
        return stageAt(AT_FDCWD, native(from.path() + QLatin1Char('/') + sourceName), placeIn(to, targetName), hash,
                       staged, known);
    return stageAt(from.fd(), native(sourceName), placeIn(to, targetName), hash, staged, known);
}

bool commitStaged(const StagedCopy &staged)
{
    clearWriteFailure();
    return putInPlace(staged);
}

void discardStaged(const StagedCopy &staged)
{
    if (staged.fd >= 0)
        ::close(staged.fd);
    else
        ::unlinkat(staged.folderFd, staged.tempName.constData(), 0);
}

HeldFolder::HeldFolder(const QString &path) : path_(path)
{
    if (path.isEmpty())
        return;
    // O_PATH: a folder is held for the names in it, also one the user may not list.
    fd_ = ::open(native(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd_ >= 0 && ::fstat(fd_, &st) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0)
        return;
    device_ = quint64(st.st_dev);
    inode_ = quint64(st.st_ino);
    struct statfs fs;
    withoutName_ = ::fstatfs(fd_, &fs) == 0 && takesUnnamedFiles(fs);
}

HeldFolder::~HeldFolder()
{
    if (fd_ >= 0)
        ::close(fd_);
}

HeldFolder::HeldFolder(HeldFolder &&other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), device_(other.device_), inode_(other.inode_),
      withoutName_(other.withoutName_)
{}

HeldFolder &HeldFolder::operator=(HeldFolder &&other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        device_ = other.device_;
        inode_ = other.inode_;
        withoutName_ = other.withoutName_;
    }
    return *this;
}

void HeldFolder::readNames()
{
    if (fd_ < 0 || names_)
        return;
    const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    QSet<QString> names;
    while (const struct dirent *e = ::readdir(dir))
        names.insert(QFile::decodeName(e->d_name));
    ::closedir(dir);
    names_ = std::move(names);
}

bool HeldFolder::wasFree(const QString &name) const { return names_ && !names_->contains(name); }

bool HeldFolder::stillAtItsPath() const
{
    if (fd_ < 0)
        return true;
    struct stat st;
    return statPath(path_, st) && quint64(st.st_dev) == device_ && quint64(st.st_ino) == inode_;
}

namespace {
// The SHA-256 of the regular file open on fd, which it closes.
std::optional<QByteArray> sha256Of(int fd)
{
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    Sha256 hash;
    QByteArray &buffer = copyBuffer();
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        hash.add(buffer.constData(), size_t(n));
    }
    ::close(fd);
    QByteArray result = hash.result();
    if (result.isEmpty())
        return std::nullopt;
    return result;
}
} // namespace

std::optional<QByteArray> sha256(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    return sha256Of(::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}

FolderBelow::FolderBelow(const QString &path) : path_(path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return;
    fd_ = ::open(native(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

FolderBelow::~FolderBelow()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FolderBelow::FolderBelow(FolderBelow &&other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1))
{}

FolderBelow &FolderBelow::operator=(FolderBelow &&other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

namespace {
// A name that names one entry of a folder: not empty, no '/', not "." or "..", no NUL.
bool entryName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}
} // namespace

FolderBelow FolderBelow::sub(const QString &name) const
{
    FolderBelow out;
    out.path_ = pathOf(name);
    if (fd_ < 0 || !entryName(name))
        return out;
    const int fd = ::openat(fd_, native(name).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    // O_PATH with O_NOFOLLOW would hold a link itself: only a folder counts.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode))) {
        ::close(fd);
        return out;
    }
    out.fd_ = fd;
    return out;
}

FolderBelow::Kind FolderBelow::kindOf(const QString &name) const
{
    struct stat st;
    if (fd_ < 0 || !entryName(name) || ::fstatat(fd_, native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Kind::Missing;
    if (S_ISLNK(st.st_mode))
        return Kind::Link;
    if (S_ISDIR(st.st_mode))
        return Kind::Folder;
    return S_ISREG(st.st_mode) ? Kind::File : Kind::Other;
}

namespace {
// What a folder entry is, as the folder's listing says it where the file system tells (a link taken as
// itself, as fstatat without following it would); nothing where the listing does not say.
std::optional<FolderBelow::Kind> listedKind(unsigned char type)
{
    switch (type) {
    case DT_REG: return FolderBelow::Kind::File;
    case DT_DIR: return FolderBelow::Kind::Folder;
    case DT_LNK: return FolderBelow::Kind::Link;
    case DT_UNKNOWN: return std::nullopt;
    default: return FolderBelow::Kind::Other;
    }
}
} // namespace

QList<FolderBelow::Entry> FolderBelow::entries() const { return entries(QString()); }

QList<FolderBelow::Entry> FolderBelow::entries(const QString &prefix) const
{
    QList<Entry> out;
    if (fd_ < 0)
        return out;
    const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return out;
    }
    // The listing says what most entries are: a folder of thousands of libraries is not looked at
    // once more per file.
    const QByteArray wanted = native(prefix);
    std::vector<std::pair<QString, std::optional<Kind>>> found;
    while (const struct dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0 ||
            std::strncmp(e->d_name, wanted.constData(), size_t(wanted.size())) != 0)
            continue;
        found.emplace_back(QFile::decodeName(e->d_name), listedKind(e->d_type));
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    out.reserve(qsizetype(found.size()));
    for (const auto &[name, kind] : found)
        if (name.startsWith(prefix))
            out.append({name, kind ? *kind : kindOf(name)});
    return out;
}

bool FolderBelow::removeFile(const QString &name) const
{
    clearWriteFailure();
    const Kind kind = kindOf(name);
    if (kind == Kind::Missing)
        return true;
    if (kind != Kind::File) {
        recordFailure(pathOf(name), kind == Kind::Folder ? EISDIR : EPERM);
        return false;
    }
    const int held = holdFor(fd_, native(name));
    if (::unlinkat(fd_, native(name).constData(), 0) == 0 || errno == ENOENT) {
        letGo(held, true);
        return true;
    }
    const int error = errno;
    letGo(held, false);
    recordFailure(pathOf(name), error);
    return false;
}

bool FolderBelow::removeFolder(const QString &name, bool *notEmpty) const
{
    clearWriteFailure();
    if (notEmpty)
        *notEmpty = false;
    const Kind kind = kindOf(name);
    if (kind == Kind::Missing)
        return true;
    if (kind != Kind::Folder) {
        recordFailure(pathOf(name), ENOTDIR);
        return false;
    }
    if (::unlinkat(fd_, native(name).constData(), AT_REMOVEDIR) == 0 || errno == ENOENT)
        return true;
    if (errno == ENOTEMPTY || errno == EEXIST) {
        if (notEmpty)
            *notEmpty = true;
        return false;
    }
    recordFailure(pathOf(name), errno);
    return false;
}

bool FolderBelow::rename(const QString &name, const QString &newName) const
{
    clearWriteFailure();
    if (fd_ < 0 || !entryName(name) || !entryName(newName)) {
        recordFailure(pathOf(name), ENOENT);
        return false;
    }
    if (kindOf(newName) != Kind::Missing) {
        recordFailure(pathOf(newName), EEXIST);
        return false;
    }
    if (::renameat(fd_, native(name).constData(), fd_, native(newName).constData()) == 0)
        return true;
    recordFailure(pathOf(name), errno);
    return false;
}

std::optional<QByteArray> FolderBelow::sha256(const QString &name) const
{
    if (fd_ < 0 || !entryName(name))
        return std::nullopt;
    return sha256Of(::openat(fd_, native(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
}

int FolderBelow::removeTempFiles() const
{
    int removed = 0;
    for (const Entry &e : entries(kTempPrefix))
        if (e.kind == Kind::File && ::unlinkat(fd_, native(e.name).constData(), 0) == 0)
            ++removed;
    return removed;
}

std::optional<FileStamp> fileStamp(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || !statPath(path, st) || !S_ISREG(st.st_mode))
        return std::nullopt;
    return stampOf(st);
}

AppendResult appendToFile(const QString &path, const QByteArray &bytes, const FileStamp &expected, FileStamp &after)
{
    clearWriteFailure();
    if (path.isEmpty())
        return AppendResult::Changed;
    // No O_CREAT: a file that is gone is written whole again. O_NONBLOCK: no FIFO in its place blocks.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return AppendResult::Changed;
    struct stat st;
    // A read-only file (owner-write cleared, also for root) is refused by the whole write, as ever.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0 || stampOf(st) != expected) {
        ::close(fd);
        return AppendResult::Changed;
    }
    errno = 0;
    if (!writeAll(fd, bytes.constData(), bytes.size())) {
        const int error = errno ? errno : EIO;
        // The file keeps the text it had: the part written is cut off again. Should even that fail,
        // a reader refuses the cut line.
        [[maybe_unused]] const int cut = ::ftruncate(fd, off_t(expected.size));
        ::close(fd);
        recordFailure(path, error);
        return AppendResult::Failed;
    }
    // A stamp that cannot be known matches no file: the next write is a whole one.
    after = ::fstat(fd, &st) == 0 ? stampOf(st) : FileStamp{};
    ::close(fd);
    return AppendResult::Appended;
}

bool setLastWriteNs(const QString &path, qint64 mtimeNs)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(mtimeNs / 1000000000), long(mtimeNs % 1000000000)}};
    return !path.isEmpty() && mtimeNs >= 0 && ::utimensat(AT_FDCWD, native(path).constData(), times, 0) == 0;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    clearWriteFailure();
    if (path.isEmpty())
        return false;
    mode_t mode = 0644;
    struct stat st;
    if (statPath(path, st))
        mode = st.st_mode & 07777;
    return replaceThroughTemp(
        path, [&bytes](int out) { return writeAll(out, bytes.constData(), bytes.size()); }, nullptr, mode);
}

bool removeFile(const QString &path)
{
    clearWriteFailure();
    if (path.isEmpty())
        return true;
    if (isDirectory(path)) {
        recordFailure(path, EISDIR);
        return false;
    }
    const int held = holdFor(AT_FDCWD, native(path));
    if (::unlink(native(path).constData()) == 0 || errno == ENOENT) {
        letGo(held, true);
        return true;
    }
    const int error = errno;
    letGo(held, false);
    recordFailure(path, error);
    return false;
}

void beginReleases() { Releaser::instance().begin(); }

void settleReleases() { Releaser::instance().settle(); }

bool makeDir(const QString &path)
{
    clearWriteFailure();
    if (path.isEmpty())
        return false;
    if (::mkdir(native(path).constData(), 0777) == 0)
        return true;
    recordFailure(path, errno, true);
    return false;
}

bool System::removeOwnFile(const QString &path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::unlink(native(path).constData()) == 0;
}

} // namespace FileOps
