// The lasting log: lines gathered and appended together, rotated past its bound, never in the way of a
// command.
#include "engine/state/LastingLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <utility>

LastingLog::LastingLog(const QString &folder, const QString &face)
    : path_(folder.isEmpty() ? QString() : folder + QStringLiteral("/tarvix.log")), face_(face)
{}

LastingLog::~LastingLog() { flush(); }

void LastingLog::fail(const QString &reason)
{
    failed_ = true;
    if (problem_.isEmpty())
        problem_ = QDir::toNativeSeparators(path_) + QStringLiteral(": ") + reason;
    file_.close();
}

bool LastingLog::open()
{
    if (file_.isOpen())
        return true;
    const QString folder = path_.left(path_.lastIndexOf(QLatin1Char('/')));
    QString reason;
    if (!SharedFile::makePrivateFolders(folder, &reason) || !file_.open(path_, &reason)) {
        fail(reason);
        return false;
    }
    size_ = file_.size();
    return true;
}

void LastingLog::rotateIfFull()
{
    // The size this program has seen and added to; another program's lines are seen at the check
    // below (and that program rotates the file too).
    if (size_ < kMaxBytes)
        return;
    // Under the lock, once more: another program may have rotated the file since this one opened it
    // (then this one writes on into the new file).
    if (file_.lockIfFull(path_, kMaxBytes)) {
        for (int i = kKeptFiles - 1; i >= 1; --i)
            SharedFile::renameOver(path_ + QLatin1Char('.') + QString::number(i),
                                   path_ + QLatin1Char('.') + QString::number(i + 1));
        SharedFile::renameOver(path_, path_ + QStringLiteral(".1"));
    }
    file_.unlock();
    file_.close();
    open();
}

QString LastingLog::escape(const QString &field, bool inFolder)
{
    // Most fields hold nothing to escape: they are their own text.
    if (std::all_of(field.cbegin(), field.cend(), [inFolder](QChar c) {
            const char16_t u = c.unicode();
            return u >= 0x20 && u != u'\\' && !(u >= 0x7F && u <= 0x9F) && u != 0x2028 && u != 0x2029 &&
                   !(inFolder && u == u']');
        }))
        return field;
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

QString LastingLog::stamp()
{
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
    return secondText_ + QLatin1Char('.') + QString::number(ms % 1000).rightJustified(3, QLatin1Char('0')) +
           offsetText_;
}

bool LastingLog::add(const QString &tree, const QString &line)
{
    if (path_.isEmpty() || failed_)
        return false;
    if (command_) {
        addCommandLine(tree, line, true);
        return true;
    }
    // One line of the file per line of the engine: every field escaped.
    waiting_ += (escape(stamp()) + QLatin1Char(' ') + escape(face_) + QStringLiteral(" [") +
                 (tree.isEmpty() ? QStringLiteral("-") : escape(tree, true)) + QStringLiteral("] ") + escape(line) +
                 QLatin1Char('\n'))
                    .toUtf8();
    return true;
}

void LastingLog::beginCommand(const QString &id, const QString &text)
{
    Command c;
    c.id = id;
    c.text = text;
    command_ = c;
}

void LastingLog::addCommandLine(const QString &tree, const QString &line, bool bounded)
{
    Command &c = *command_;
    const QString head = escape(stamp()) + QLatin1Char(' ') + escape(face_) + QStringLiteral(" #") + escape(c.id);
    auto folder = [&](const QString &t) {
        c.tree = t;
        return QStringLiteral(" [") + (t.isEmpty() ? QStringLiteral("-") : escape(t, true)) + QLatin1Char(']');
    };
    QString lines;
    if (!c.begun) {
        c.begun = true;
        lines += head + folder(tree) + QLatin1Char(' ') + escape(c.text) + QLatin1Char('\n');
    }
    if (bounded && c.bytes >= kMaxCommandBytes) {
        ++c.leftOut;
        return;
    }
    lines += head + (tree != c.tree ? folder(tree) : QString()) + QLatin1Char(' ') + escape(line) + QLatin1Char('\n');
    const QByteArray bytes = lines.toUtf8();
    c.bytes += bytes.size();
    waiting_ += bytes;
}

bool LastingLog::endCommand(const QString &tree, const QString &outcome)
{
    if (!command_)
        return false;
    if (path_.isEmpty() || failed_) {
        command_.reset();
        return false;
    }
    if (command_->leftOut > 0)
        addCommandLine(tree,
                       QString::number(command_->leftOut) +
                           QStringLiteral(" more lines of this command are left out of the lasting log."),
                       false);
    addCommandLine(tree, outcome, false);
    command_.reset();
    return flush();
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
        if (!file_.isOpen())
            return false;
        // Into this file go the lines up to the one that takes it to its bound (at least one line, also
        // when the rotation was left to another program); the rest go on after the next rotation.
        const qint64 room = qMax<qint64>(1, kMaxBytes - size_);
        const qsizetype lastBreak = bytes.indexOf('\n', from + qsizetype(qMin<qint64>(room, bytes.size() - from)) - 1);
        const qsizetype end = lastBreak < 0 ? bytes.size() : lastBreak + 1;
        QString reason;
        if (!file_.append(bytes.constData() + from, end - from, &reason)) {
            fail(reason);
            return false;
        }
        size_ += end - from;
        from = end;
    }
    return true;
}
