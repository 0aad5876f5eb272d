// The lasting log: lines gathered and appended together, rotated past its bound, never in the way of a
// command.
#include "engine/LastingLog.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QByteArray native(const QString &path) { return QFile::encodeName(path); }

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Creates the folder and the ones above it that are missing, private to the user.
bool makeFolders(const QString &folder)
{
    const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        if (::mkdir(native(path).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return ::stat(native(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

LastingLog::LastingLog(const QString &folder, const QString &face)
    : path_(folder.isEmpty() ? QString() : folder + QStringLiteral("/tarvix.log")), face_(face)
{}

LastingLog::~LastingLog()
{
    flush();
    if (fd_ >= 0)
        ::close(fd_);
}

void LastingLog::fail(const QString &reason)
{
    failed_ = true;
    if (problem_.isEmpty())
        problem_ = path_ + QStringLiteral(": ") + reason;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool LastingLog::open()
{
    if (fd_ >= 0)
        return true;
    const QString folder = path_.left(path_.lastIndexOf(QLatin1Char('/')));
    if (!makeFolders(folder)) {
        fail(systemReason(errno));
        return false;
    }
    fd_ = ::open(native(path_).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        fail(systemReason(errno));
        return false;
    }
    struct stat st;
    size_ = ::fstat(fd_, &st) == 0 ? st.st_size : 0;
    return true;
}

void LastingLog::rotateIfFull()
{
    // The size this program has seen and added to; another program's lines are seen at the check
    // below (and that program rotates the file too).
    if (size_ < kMaxBytes)
        return;
    struct stat own;
    if (::fstat(fd_, &own) != 0)
        return;
    // Under the lock, once more: another program may have rotated the file since this one opened it
    // (then this one writes on into the new file).
    if (::flock(fd_, LOCK_EX) != 0)
        return;
    struct stat current;
    const QByteArray name = native(path_);
    if (::stat(name.constData(), &current) == 0 && current.st_ino == own.st_ino && current.st_dev == own.st_dev &&
        current.st_size >= kMaxBytes) {
        for (int i = kKeptFiles - 1; i >= 1; --i)
            ::rename(native(path_ + QLatin1Char('.') + QString::number(i)).constData(),
                     native(path_ + QLatin1Char('.') + QString::number(i + 1)).constData());
        ::rename(name.constData(), native(path_ + QStringLiteral(".1")).constData());
    }
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
    open();
}

QString LastingLog::escape(const QString &field, bool inFolder)
{
    QString out;
    out.reserve(field.size());
    for (const QChar c : field) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\': out += QStringLiteral("\\\\"); continue;
        case u'\n': out += QStringLiteral("\\n"); continue;
        case u'\r': out += QStringLiteral("\\r"); continue;
        case u'\t': out += QStringLiteral("\\t"); continue;
        case 0x2028: out += QStringLiteral("\\u2028"); continue;
        case 0x2029: out += QStringLiteral("\\u2029"); continue;
        default: break;
        }
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || (inFolder && u == u']'))
            out += QString::asprintf("\\x%02X", unsigned(u));
        else
            out += c;
    }
    return out;
}

std::optional<QString> LastingLog::unescape(const QString &field)
{
    QString out;
    out.reserve(field.size());
    auto hex = [&field](qsizetype from, qsizetype digits) -> std::optional<char16_t> {
        if (from + digits > field.size())
            return std::nullopt;
        char16_t value = 0;
        for (qsizetype i = from; i < from + digits; ++i) {
            const int digit = QStringLiteral("0123456789ABCDEF").indexOf(field.at(i), 0, Qt::CaseInsensitive);
            if (digit < 0)
                return std::nullopt;
            value = char16_t(value * 16 + digit);
        }
        return value;
    };
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) != QLatin1Char('\\')) {
            out += field.at(i);
            continue;
        }
        if (++i >= field.size())
            return std::nullopt;
        const char16_t e = field.at(i).unicode();
        std::optional<char16_t> c;
        switch (e) {
        case u'\\': c = u'\\'; break;
        case u'n': c = u'\n'; break;
        case u'r': c = u'\r'; break;
        case u't': c = u'\t'; break;
        case u'x':
            c = hex(i + 1, 2);
            i += 2;
            break;
        case u'u':
            c = hex(i + 1, 4);
            i += 4;
            break;
        default: break;
        }
        if (!c)
            return std::nullopt;
        out += QChar(*c);
    }
    return out;
}

bool LastingLog::write(const QString &tree, const QString &line) { return add(tree, line) && flush(); }

bool LastingLog::add(const QString &tree, const QString &line)
{
    if (path_.isEmpty() || failed_)
        return false;
    // Local time with its offset from UTC ("2026-12-14T23:10:05.123+01:00"). The time zone is looked
    // up once a second: a set-up of thousands of libraries logs thousands of lines a second.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms / 1000 != second_) {
        second_ = ms / 1000;
        const QDateTime local = QDateTime::fromSecsSinceEpoch(second_);
        const int offset = local.offsetFromUtc();
        secondText_ = local.toOffsetFromUtc(offset).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        offsetText_ = offset == 0 ? QStringLiteral("Z")
                                  : QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', qAbs(offset) / 3600,
                                                      qAbs(offset) % 3600 / 60);
    }
    const QString stamp =
        secondText_ + QLatin1Char('.') + QString::number(ms % 1000).rightJustified(3, QLatin1Char('0')) + offsetText_;
    // One line of the file per line of the engine: every field escaped.
    waiting_ += (escape(stamp) + QLatin1Char(' ') + escape(face_) + QStringLiteral(" [") +
                 (tree.isEmpty() ? QStringLiteral("-") : escape(tree, true)) + QStringLiteral("] ") + escape(line) +
                 QLatin1Char('\n'))
                    .toUtf8();
    return true;
}

bool LastingLog::flush()
{
    if (waiting_.isEmpty())
        return !failed_;
    // Whatever happens below, these lines are done with: written, or lost with the reason kept.
    const QByteArray bytes = std::exchange(waiting_, QByteArray());
    if (path_.isEmpty() || failed_)
        return false;
    qsizetype from = 0;
    while (from < bytes.size()) {
        if (!open())
            return false;
        rotateIfFull();
        if (fd_ < 0)
            return false;
        // Into this file go the lines up to the one that takes it to its bound (at least one line, also
        // when the rotation was left to another program); the rest go on after the next rotation.
        const qint64 room = qMax<qint64>(1, kMaxBytes - size_);
        const qsizetype lastBreak = bytes.indexOf('\n', from + qsizetype(qMin<qint64>(room, bytes.size() - from)) - 1);
        const qsizetype end = lastBreak < 0 ? bytes.size() : lastBreak + 1;
        qsizetype done = from;
        while (done < end) {
            const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(end - done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail(systemReason(errno));
                return false;
            }
            done += n;
        }
        size_ += end - from;
        from = end;
    }
    return true;
}
