#include "engine/model/Record.h"
#include "engine/model/Layout.h"

#include <QFile>

#include <algorithm>
#include <cstdio>

namespace Record {

namespace {

const QByteArray kStock = QByteArrayLiteral("stock");
const QByteArray kReplacement = QByteArrayLiteral("replacement");
const QByteArray kPlaced = QByteArrayLiteral("placed");
const QByteArray kKept = QByteArrayLiteral("kept");

QByteArray placedKindText(Placed::Kind k) { return k == Placed::Kind::Stock ? kStock : kReplacement; }
std::optional<Placed::Kind> placedKindOf(QByteArrayView field)
{
    if (field == kStock)
        return Placed::Kind::Stock;
    if (field == kReplacement)
        return Placed::Kind::Replacement;
    return std::nullopt;
}

constexpr Kept::Why kWhys[] = {Kept::Why::Saved, Kept::Why::Changed, Kept::Why::InForce, Kept::Why::Compiled};
std::optional<Kept::Why> whyOf(QByteArrayView field)
{
    for (Kept::Why w : kWhys)
        if (field == whyText(w).toLatin1())
            return w;
    return std::nullopt;
}
// A record names a few hundred files; anything far larger is no record of ours.
constexpr qint64 kMaxRecordBytes = 64 * 1024 * 1024;

QByteArray escaped(const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    // Most names hold nothing to escape.
    if (std::none_of(utf8.cbegin(), utf8.cend(),
                     [](char c) { return c == '\\' || c == '\t' || c == '\r' || c == '\n'; }))
        return utf8;
    QByteArray out;
    for (const char c : std::as_const(utf8)) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

std::optional<QString> unescaped(QByteArrayView field)
{
    if (!field.contains('\\'))
        return QString::fromUtf8(field);
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= field.size())
            return std::nullopt;
        switch (field.at(i)) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        default: return std::nullopt;
        }
    }
    return QString::fromUtf8(out);
}

// Times as the record writes them, "2024-05-02T10:11:12.345Z", read and written without Qt's general
// date parser and formatter, which took most of the time of reading a record of many thousands of
// lines; any other form goes to Qt's, which decides as before.
constexpr qint64 kMsPerDay = 86400000;
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}
void civilFromDays(qint64 z, qint64 &y, unsigned &m, unsigned &d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = qint64(yoe) + era * 400 + (m <= 2);
}

QDateTime timeField(QByteArrayView field)
{
    const char *t = field.constData();
    auto digits = [t](int from, int n) {
        int v = 0;
        for (int i = from; i < from + n; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return -1;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    if (field.size() == 24 && t[4] == '-' && t[7] == '-' && t[10] == 'T' && t[13] == ':' && t[16] == ':' &&
        t[19] == '.' && t[23] == 'Z') {
        const int y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2), h = digits(11, 2), mi = digits(14, 2),
                  s = digits(17, 2), ms = digits(20, 3);
        static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
        if (y > 0 && mo >= 1 && mo <= 12 && d >= 1 && d <= (mo == 2 && !leap ? 28 : kDays[mo - 1]) && h >= 0 &&
            h <= 23 && mi >= 0 && mi <= 59 && s >= 0 && s <= 59 && ms >= 0 && y <= 9999)
            return QDateTime::fromMSecsSinceEpoch(daysFromCivil(y, unsigned(mo), unsigned(d)) * kMsPerDay +
                                                      ((h * 60 + mi) * 60 + s) * 1000 + ms,
                                                  Qt::UTC);
    }
    return QDateTime::fromString(QString::fromLatin1(field.data(), field.size()), Qt::ISODateWithMs).toUTC();
}

QByteArray timeText(const QDateTime &time)
{
    if (!time.isValid())
        return time.toUTC().toString(Qt::ISODateWithMs).toLatin1();
    const qint64 msecs = time.toMSecsSinceEpoch();
    const qint64 days = msecs >= 0 ? msecs / kMsPerDay : -((-msecs + kMsPerDay - 1) / kMsPerDay);
    const qint64 inDay = msecs - days * kMsPerDay;
    qint64 y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    if (y < 1 || y > 9999)
        return time.toUTC().toString(Qt::ISODateWithMs).toLatin1();
    // "YYYY-MM-DDTHH:MM:SS.mmmZ", digit by digit (a record of many thousands of lines formats as many).
    char out[24] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0', 'T', '0',
                    '0', ':', '0', '0', ':', '0', '0', '.', '0', '0', '0', 'Z'};
    auto put = [&out](int at, qint64 value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[at + i] = char('0' + value % 10);
    };
    put(0, y, 4);
    put(5, m, 2);
    put(8, d, 2);
    put(11, inDay / 3600000, 2);
    put(14, inDay / 60000 % 60, 2);
    put(17, inDay / 1000 % 60, 2);
    put(20, inDay % 1000, 3);
    return QByteArray(out, 24);
}

std::optional<qint64> sizeField(QByteArrayView field)
{
    // Digits only, and no more than a 64-bit size holds.
    if (field.isEmpty() || field.size() > 18)
        return std::nullopt;
    qint64 v = 0;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::optional<QByteArray> shaField(QByteArrayView field)
{
    if (field.size() != 64)
        return std::nullopt;
    QByteArray out(32, Qt::Uninitialized);
    auto nibble = [](char c) { return c >= '0' && c <= '9' ? c - '0' : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1); };
    for (qsizetype i = 0; i < 32; ++i) {
        const int hi = nibble(field[2 * i]), lo = nibble(field[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out[i] = char(hi << 4 | lo);
    }
    return out;
}

std::optional<Family> familyOf(QByteArrayView field);

// Files of a package folder that are not libraries of the package: the marker and the extra library
// beside the P18 replacement libs (temporary files are hidden and never listed).
bool isLibraryName(const QString &name)
{
    return name != Layout::kMarkerFile && name != Layout::kButtonLib && !name.startsWith(FileOps::kTempPrefix);
}

} // namespace

QString familyText(Family f) { return familyRow(f).name; }

QString whyText(Kept::Why why)
{
    switch (why) {
    case Kept::Why::Saved: return QStringLiteral("saved");
    case Kept::Why::Changed: return QStringLiteral("changed");
    case Kept::Why::InForce: return QStringLiteral("in-force");
    case Kept::Why::Compiled: return QStringLiteral("compiled");
    }
    return QString();
}

std::optional<Family> familyFromText(const QString &text)
{
    for (Family f : families())
        if (text == familyRow(f).name)
            return f;
    return std::nullopt;
}

namespace {
// The family's field, formed once per family.
QByteArray familyField(Family f)
{
    // Kept with the name it was formed from: a test's own family table may name a row otherwise.
    thread_local std::array<std::pair<QString, QByteArray>, kMaxFamilies> fields;
    const QString text = familyText(f);
    if (size_t(f) >= kMaxFamilies)
        return escaped(text);
    auto &field = fields[size_t(f)];
    if (field.first != text || field.second.isEmpty())
        field = {text, escaped(text)};
    return field.second;
}

std::optional<Family> familyOf(QByteArrayView field)
{
    // The families' names, as the record writes them, compared as bytes.
    for (Family f : families())
        if (field == familyField(f))
            return f;
    const auto text = unescaped(field);
    return text ? familyFromText(*text) : std::nullopt;
}
} // namespace

// ---- HashCache

std::optional<FileOps::FileStamp> HashCache::stamp(const QString &path)
{
    if (looking_ == 0)
        return FileOps::fileStamp(path);
    if (const auto it = stamps_.constFind(path); it != stamps_.constEnd())
        return *it;
    std::optional<FileOps::FileStamp> s;
    if (const qsizetype slash = path.lastIndexOf(QLatin1Char('/')); slash > 0 && slash + 1 < path.size()) {
        const QString folder = path.left(slash);
        auto held = folders_.find(folder);
        if (held == folders_.end())
            held = folders_.emplace(folder, FileOps::HeldFolder(folder)).first;
        s = FileOps::fileStamp(held->second, path.mid(slash + 1));
    } else {
        s = FileOps::fileStamp(path);
    }
    stamps_.insert(path, s);
    return s;
}

FileOps::FileFacts HashCache::factsOf(const FileOps::FileStamp &stamp)
{
    const qint64 ns = stamp.mtimeNs;
    const qint64 ms = ns >= 0 ? ns / 1000000 : -((-ns + 999999) / 1000000);
    return FileOps::FileFacts{QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), stamp.size};
}

std::optional<QByteArray> HashCache::sha256(const QString &path, Trust trust)
{
    const auto stamp = this->stamp(path);
    if (!stamp)
        return std::nullopt;
    return sha256(path, *stamp, trust);
}

std::optional<QByteArray> HashCache::sha256(const QString &path, const FileOps::FileStamp &stamp, Trust trust)
{
    const auto it = entries_.constFind(path);
    if (it != entries_.constEnd() && it->stamp == stamp && (!it->inferred || trust == Trust::Stamps))
        return it->sha256;
    const auto sha = FileOps::sha256(path);
    ++reads_;
    // The stamp of before the read: a file changed while it was read gets read again next time.
    if (sha)
        entries_.insert(path, Entry{stamp, *sha});
    return sha;
}

void HashCache::learn(const QString &path, const QByteArray &sha256)
{
    if (const auto stamp = FileOps::fileStamp(path))
        entries_.insert(path, Entry{*stamp, sha256});
}

void HashCache::learn(const QString &path, const FileOps::FileStamp &stamp, const QByteArray &sha256)
{
    entries_.insert(path, Entry{stamp, sha256});
}

std::optional<FileOps::KnownBytes> HashCache::known(const QString &path) const
{
    const auto it = entries_.constFind(path);
    if (it == entries_.constEnd() || it->inferred)
        return std::nullopt;
    return FileOps::KnownBytes{it->stamp, it->sha256};
}

bool HashCache::sameBytes(const QString &a, const QString &b)
{
    const auto sa = stamp(a);
    const auto sb = sa ? stamp(b) : std::nullopt;
    if (!sa || !sb || sa->size != sb->size)
        return false;
    const auto ha = sha256(a, *sa, Trust::Bytes);
    return ha && ha == sha256(b, *sb, Trust::Bytes);
}

void HashCache::infer(const QString &path, const FileOps::FileStamp &stamp, const QByteArray &sha256)
{
    // Bytes read stay: what was read is better than what is said.
    if (const auto it = entries_.constFind(path); it != entries_.constEnd() && it->stamp == stamp)
        return;
    entries_.insert(path, Entry{stamp, sha256, true});
}

// ---- LibRecord

qsizetype LibRecord::slot(Family f) { return size_t(f) < kMaxFamilies ? qsizetype(f) : qsizetype(kMaxFamilies); }

void LibRecord::clear()
{
    ++stockNames_;
    stock_.clear();
    for (auto &index : stockIndex_)
        index.clear();
    replacements_.clear();
    for (auto &index : replacementIndex_)
        index.clear();
    placedBySha_.clear();
    byNameMade_ = false;
    placed_.clear();
    for (auto &index : placedIndex_)
        index.clear();
    placedBefore_.clear();
    placedRepeated_.clear();
    repeats_ = 0;
    tombstones_ = 0;
    kept_.clear();
    for (auto &index : keptIndex_)
        index.clear();
    replacementLines_.clear();
    linesBuilt_ = true;
    parsing_ = false;
    bySha_.clear();
    shaBefore_.clear();
    replacementSizes_.clear();
    written_.reset();
    loaded_.clear();
    lastLoad_.reset();
    stockChanged_ = false;
    dirty_ = false;
}

void LibRecord::index(qsizetype i)
{
    const ReplacementLib &r = replacements_.at(i);
    if (const auto it = bySha_.find(r.sha256); it == bySha_.end()) {
        shaBefore_.push_back(-1);
        bySha_.insert(r.sha256, i);
    } else {
        shaBefore_.push_back(*it);
        *it = i;
    }
    if (byNameMade_)
        replacementIndex_[size_t(slot(r.family))][r.name].append(i);
    ++replacementSizes_[r.size];
}

LibRecord::Load LibRecord::load(const QString &path)
{
    // A command reads the record its looks read a moment ago: a file still as this record last read or
    // wrote it, with nothing added here since, is not read again.
    if (lastLoad_ == Load::Read && !dirty_ && written_ && written_->path == path)
        if (const auto now = FileOps::fileStamp(path); now && *now == written_->stamp)
            return Load::Read;
    clear();
    if (!FileOps::exists(path))
        return Load::Missing;
    QFile file(path);
    const auto before = FileOps::fileStamp(path);
    if (!before || !file.open(QIODevice::ReadOnly) || file.size() > kMaxRecordBytes)
        return Load::Unreadable;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Load::Unreadable;
    const bool whole = parse(bytes);
    // What was read is what the file holds, its stock lines too.
    dirty_ = stockChanged_ = false;
    lastLoad_ = whole ? Load::Read : Load::Damaged;
    // A file read whole, unchanged while it was read and ending in a line end, takes the lines added
    // from now on at its end: its own added lines are its text after the stock lines.
    if (whole && (bytes.isEmpty() || bytes.endsWith('\n')))
        if (const auto after = FileOps::fileStamp(path); after && *after == *before) {
            loaded_ = bytes;
            written_ = Written{path, *after, kNotTaken};
        }
    return *lastLoad_;
}

bool LibRecord::parse(const QByteArray &text)
{
    clear();
    // The lines of the record are formed from what was read only when they are written: a look that
    // reads the record writes nothing. Lines and fields are read in place.
    parsing_ = true;
    bool whole = true;
    constexpr int kMaxFields = 9;
    QByteArrayView f[kMaxFields];
    const char *data = text.constData();
    const qsizetype size = text.size();
    bool first = true;
    for (qsizetype from = 0; from <= size;) {
        qsizetype end = text.indexOf('\n', from);
        const qsizetype next = end < 0 ? size + 1 : end + 1;
        if (end < 0)
            end = size;
        QByteArrayView line(data + from, end - from);
        from = next;
        if (line.endsWith('\r'))
            line.chop(1);
        if (first) {
            first = false;
            if (line != QByteArrayView(kVersionLine))
                whole = false;
            else
                continue;
        }
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        int n = 0;
        bool tooMany = false;
        for (qsizetype at = 0;;) {
            const qsizetype tab = line.indexOf('\t', at);
            if (n == kMaxFields) {
                tooMany = true;
                break;
            }
            f[n++] = line.sliced(at, (tab < 0 ? line.size() : tab) - at);
            if (tab < 0)
                break;
            at = tab + 1;
        }
        bool ok = false;
        if (tooMany) {
            // No record line has that many fields.
        } else if (n == 6 && f[0] == kStock) {
            const auto family = familyOf(f[1]);
            const auto name = unescaped(f[2]);
            const auto size = sizeField(f[3]);
            const QDateTime time = timeField(f[4]);
            const auto sha = shaField(f[5]);
            if (family && name && !name->isEmpty() && size && time.isValid() && sha) {
                setStock(StockLib{*family, *name, *size, time.toUTC(), *sha});
                ok = true;
            }
        } else if (n == 6 && f[0] == kReplacement) {
            const auto family = familyOf(f[1]);
            const auto name = unescaped(f[2]);
            const auto version = unescaped(f[3]);
            const auto size = sizeField(f[4]);
            const auto sha = shaField(f[5]);
            if (family && name && !name->isEmpty() && version && size && sha) {
                addReplacement(ReplacementLib{*family, *name, *version, *size, *sha});
                ok = true;
            }
        } else if ((n == 7 || n == 8) && f[0] == kPlaced) {
            const auto family = familyOf(f[1]);
            const auto name = unescaped(f[2]);
            const auto kind = placedKindOf(f[3]);
            const auto version = unescaped(f[4]);
            const auto size = sizeField(f[5]);
            const auto sha = shaField(f[6]);
            // The time the file got, from this version of the record on.
            const QDateTime time = n == 8 ? timeField(f[7]) : QDateTime();
            if (family && name && !name->isEmpty() && kind && version && size && sha && (n == 7 || time.isValid())) {
                addPlaced(Placed{*family, *name, *kind, *version, *size, *sha, time});
                ok = true;
            }
        } else if (n == 7 && f[0] == kKept) {
            const auto family = familyOf(f[1]);
            const auto name = unescaped(f[2]);
            const auto why = whyOf(f[3]);
            const auto size = sizeField(f[4]);
            const QDateTime time = timeField(f[5]);
            const auto sha = shaField(f[6]);
            if (family && name && !name->isEmpty() && why && size && time.isValid() && sha) {
                addKept(Kept{*family, *name, *why, *size, time.toUTC(), *sha});
                ok = true;
            }
        }
        whole = whole && ok;
    }
    parsing_ = false;
    linesBuilt_ = false;
    repeats_ = 0;
    return whole;
}

QByteArray LibRecord::headText() const
{
    QByteArray out = kVersionLine + "\r\n";
    out += "# What the Morvane package put where, kept by Tarvix. Do not edit: a damaged record is rebuilt\r\n"
           "# from what can still be found. One line per file, fields split by tabs:\r\n"
           "# stock        family  name  size  last-write time (UTC)  SHA-256   (an mE lib saved in the package)\r\n"
           "# replacement  family  name  package version  size  SHA-256       (a replacement lib of the package)\r\n";
    for (const StockLib &s : stock_)
        out += kStock + '\t' + familyField(s.family) + '\t' + escaped(s.name) + '\t' + QByteArray::number(s.size) +
               '\t' + timeText(s.time) + '\t' + s.sha256.toHex() + "\r\n";
    return out;
}

QByteArray LibRecord::text() const
{
    if (!linesBuilt_ && written_ && written_->replacementBytes == kNotTaken && !stockChanged_) {
        // The file as read, when it is in the form this record writes.
        const QByteArray head = headText();
        if (loaded_.startsWith(head))
            return loaded_;
    }
    return headText() + (linesBuilt_ ? replacementLines_ : compactLines());
}

bool LibRecord::save(const QString &path)
{
    // A family switched back and forth adds a placed line per library each time: once the repeated
    // lines outnumber the others, the record is written whole, each placement once (what the lines
    // say stays the same), so that it grows with what Tarvix put where and not with how often.
    buildLines();
    if (repeats_ > 64 && 2 * repeats_ > placed_.size() - tombstones_) {
        replacementLines_ = compactLines();
        repeats_ = 0;
        written_.reset();
    }
    // A large installation writes the record after every batch of libraries: the lines added since the
    // last write are appended, rather than the whole record written again each time.
    if (written_ && written_->path == path && !stockChanged_) {
        FileOps::FileStamp after;
        switch (
            FileOps::appendToFile(path, replacementLines_.mid(written_->replacementBytes), written_->stamp, after)) {
        case FileOps::AppendResult::Appended:
            written_->stamp = after;
            written_->replacementBytes = replacementLines_.size();
            dirty_ = false;
            return true;
        case FileOps::AppendResult::Failed: return false;
        case FileOps::AppendResult::Changed: break;
        }
    }
    written_.reset();
    if (!FileOps::writeFileAtomically(path, text()))
        return false;
    stockChanged_ = false;
    dirty_ = false;
    if (const auto stamp = FileOps::fileStamp(path))
        written_ = Written{path, *stamp, replacementLines_.size()};
    return true;
}

bool LibRecord::setStock(const StockLib &lib)
{
    QHash<QString, qsizetype> &index = stockIndex_[size_t(slot(lib.family))];
    // One look-up of the name: a new one takes the place it was looked for in.
    qsizetype &at = index[lib.name];
    if (at > 0) {
        StockLib &s = stock_[at - 1];
        if (s == lib)
            return false;
        s = lib;
        stockChanged_ = dirty_ = true;
        return true;
    }
    at = stock_.size() + 1;
    stock_.append(lib);
    ++stockNames_;
    stockChanged_ = dirty_ = true;
    return true;
}

const StockLib *LibRecord::stock(Family f, const QString &name) const
{
    const QHash<QString, qsizetype> &index = stockIndex_[size_t(slot(f))];
    const auto it = index.constFind(name);
    return it == index.constEnd() || *it <= 0 ? nullptr : &stock_.at(*it - 1);
}

namespace {
QByteArray placedLine(const Placed &placed)
{
    QByteArray out;
    out.reserve(160 + placed.name.size());
    out += kPlaced;
    out += '\t';
    out += familyField(placed.family);
    out += '\t';
    out += escaped(placed.name);
    out += '\t';
    out += placedKindText(placed.kind);
    out += '\t';
    out += escaped(placed.version);
    out += '\t';
    out += QByteArray::number(placed.size);
    out += '\t';
    out += placed.sha256.toHex();
    if (placed.time.isValid()) {
        out += '\t';
        out += timeText(placed.time);
    }
    out += "\r\n";
    return out;
}
QByteArray keptLine(const Kept &kept)
{
    return kKept + '\t' + familyField(kept.family) + '\t' + escaped(kept.name) + '\t' + whyText(kept.why).toLatin1() +
           '\t' + QByteArray::number(kept.size) + '\t' + timeText(kept.time) + '\t' + kept.sha256.toHex() + "\r\n";
}
QByteArray replacementLine(const ReplacementLib &lib)
{
    return kReplacement + '\t' + familyField(lib.family) + '\t' + escaped(lib.name) + '\t' + escaped(lib.version) +
           '\t' + QByteArray::number(lib.size) + '\t' + lib.sha256.toHex() + "\r\n";
}
} // namespace

void LibRecord::buildLines()
{
    if (linesBuilt_)
        return;
    linesBuilt_ = true;
    // A file read in the form this record writes holds its added lines after its stock lines, each as
    // it was written, also the repeated placements (a whole write leaves those out): they are taken
    // from it rather than formed again, and the file takes the next ones at its end.
    if (written_ && written_->replacementBytes == kNotTaken) {
        const QByteArray head = stockChanged_ ? QByteArray() : headText();
        if (!head.isEmpty() && loaded_.startsWith(head)) {
            replacementLines_ = loaded_.mid(head.size());
            written_->replacementBytes = replacementLines_.size();
            repeats_ = tombstones_;
            loaded_.clear();
            return;
        }
        written_.reset();
    }
    loaded_.clear();
    replacementLines_ = compactLines();
}

bool LibRecord::addPlaced(const Placed &placed)
{
    // A placement again of what was put there last is known; one of bytes put there before, after
    // others, is a line again: the last line under a name says what Tarvix put there last. In memory
    // the earlier one gives way to it, so each name holds each placement once.
    auto &index = placedIndex_[size_t(slot(placed.family))];
    // One look-up of the name (a record of many thousands of lines reads as many).
    auto it = index.find(placed.name);
    const qsizetype last = it == index.end() ? -1 : *it;
    // The hash and the size first: they tell most placements apart.
    auto same = [&placed](const Placed &p) {
        return p.sha256 == placed.sha256 && p.size == placed.size && p == placed;
    };
    if (last >= 0 && same(placed_.at(last)))
        return false;
    if (!parsing_)
        buildLines();
    eachPlacedFrom(last, [&](qsizetype i) {
        if (!same(placed_.at(i)))
            return false;
        placedRepeated_[size_t(i)] = true;
        ++repeats_;
        ++tombstones_;
        return true;
    });
    placedBefore_.push_back(last);
    if (it == index.end())
        index.insert(placed.name, placed_.size());
    else
        *it = placed_.size();
    if (byNameMade_)
        placedBySha_[placed.sha256].append(placed_.size());
    placed_.append(placed);
    placedRepeated_.push_back(false);
    dirty_ = true;
    if (!parsing_)
        replacementLines_ += placedLine(placed);
    return true;
}

QByteArray LibRecord::compactLines() const
{
    QByteArray out;
    for (const ReplacementLib &r : replacements_)
        out += replacementLine(r);
    for (const Kept &k : kept_)
        out += keptLine(k);
    for (qsizetype i = 0; i < placed_.size(); ++i)
        if (!placedRepeated_[size_t(i)])
            out += placedLine(placed_.at(i));
    return out;
}

QList<Placed> LibRecord::placedUnder(Family f, const QString &name) const
{
    QList<Placed> out;
    eachPlacedUnder(f, name, [&](qsizetype i) {
        out.prepend(placed_.at(i));
        return false;
    });
    return out;
}

std::optional<Placed> LibRecord::lastPlaced(Family f, const QString &name) const
{
    const auto &index = placedIndex_[size_t(slot(f))];
    const auto it = index.constFind(name);
    if (it == index.constEnd())
        return std::nullopt;
    return placed_.at(*it);
}

std::optional<Placed> LibRecord::placedWith(Family f, const QString &name, const QByteArray &sha256) const
{
    // The first placement of these bytes under the name.
    std::optional<Placed> found;
    eachPlacedUnder(f, name, [&](qsizetype i) {
        if (placed_.at(i).sha256 == sha256)
            found = placed_.at(i);
        return false;
    });
    return found;
}

bool LibRecord::addKept(const Kept &kept)
{
    QList<qsizetype> &under = keptIndex_[size_t(slot(kept.family))][kept.name];
    for (qsizetype i : std::as_const(under))
        if (kept_.at(i).sha256 == kept.sha256 && kept_.at(i).why == kept.why)
            return false;
    if (!parsing_)
        buildLines();
    under.append(kept_.size());
    kept_.append(kept);
    dirty_ = true;
    if (!parsing_)
        replacementLines_ += keptLine(kept);
    return true;
}

QList<Kept> LibRecord::keptUnder(Family f, const QString &name) const
{
    QList<Kept> out;
    for (qsizetype i : keptIndex_[size_t(slot(f))].value(name))
        out.append(kept_.at(i));
    return out;
}

bool LibRecord::addReplacement(const ReplacementLib &lib)
{
    // The same file of the same family is known once, with the version it was first recorded with.
    if (hasReplacement(lib.family, lib.name, lib.size, lib.sha256))
        return false;
    if (!parsing_)
        buildLines();
    replacements_.append(lib);
    index(replacements_.size() - 1);
    dirty_ = true;
    // The lines of the replacement libs only ever grow: kept as text, so that a record written after
    // each batch of a large installation does not format thousands of lines each time.
    if (!parsing_)
        replacementLines_ += replacementLine(lib);
    return true;
}

QList<ReplacementLib> LibRecord::replacementsWith(const QByteArray &sha256) const
{
    QList<ReplacementLib> out;
    eachWithSha(sha256, [&](const ReplacementLib &r) {
        out.prepend(r);
        return false;
    });
    return out;
}

bool LibRecord::hasReplacement(Family f, const QString &name, qint64 size, const QByteArray &sha256) const
{
    bool found = false;
    eachWithSha(sha256, [&](const ReplacementLib &r) {
        found = r.family == f && r.name == name && r.size == size;
        return found;
    });
    return found;
}

void LibRecord::makeIndexes() const
{
    if (byNameMade_)
        return;
    byNameMade_ = true;
    for (qsizetype i = 0; i < replacements_.size(); ++i)
        replacementIndex_[size_t(slot(replacements_.at(i).family))][replacements_.at(i).name].append(i);
    for (qsizetype i = 0; i < placed_.size(); ++i)
        placedBySha_[placed_.at(i).sha256].append(i);
}

bool LibRecord::wasPlaced(const QByteArray &sha256) const
{
    makeIndexes();
    return placedBySha_.contains(sha256);
}

bool LibRecord::vouchesReplacement(Family f, const QString &name, qint64 size, qint64 mtimeMs) const
{
    makeIndexes();
    const auto &index = replacementIndex_[size_t(slot(f))];
    const auto it = index.constFind(name);
    if (it == index.constEnd())
        return false;
    for (qsizetype i : *it) {
        const ReplacementLib &r = replacements_.at(i);
        if (r.size != size)
            continue;
        if (const auto p = placedBySha_.constFind(r.sha256); p != placedBySha_.constEnd())
            for (qsizetype k : *p) {
                const Placed &placed = placed_.at(k);
                if (placed.family == f && placed.kind == Placed::Kind::Replacement && placed.size == size &&
                    placed.time.isValid() && placed.time.toMSecsSinceEpoch() == mtimeMs)
                    return true;
            }
    }
    return false;
}

bool LibRecord::vouches(Family f, const QString &name, qint64 size, qint64 mtimeMs, const QByteArray &sha256) const
{
    if (const StockLib *s = stock(f, name);
        s && s->sha256 == sha256 && s->size == size && s->time.toMSecsSinceEpoch() == mtimeMs)
        return true;
    bool found = false;
    eachPlacedUnder(f, name, [&](qsizetype i) {
        const Placed &p = placed_.at(i);
        found = p.sha256 == sha256 && p.size == size && p.time.isValid() && p.time.toMSecsSinceEpoch() == mtimeMs;
        return found;
    });
    return found;
}

int LibRecord::learnReplacementFile(HashCache &hashes, Family f, const QString &path, const QString &version)
{
    // One look at the file gives its size and the stamp its hash is kept with.
    const auto stamp = hashes.stamp(path);
    const auto sha = stamp ? hashes.sha256(path, *stamp, HashCache::Trust::Bytes) : std::nullopt;
    if (!sha)
        return 0;
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return addReplacement(ReplacementLib{f, name, version, stamp->size, *sha}) ? 1 : 0;
}

int LibRecord::learnReplacementFolder(HashCache &hashes, Family f, const QString &folder, const QString &version)
{
    int added = 0;
    for (const QString &name : FileOps::listEntries(folder, QStringLiteral("*"), true))
        if (isLibraryName(name))
            added += learnReplacementFile(hashes, f, Layout::join(folder, name), version);
    return added;
}

int LibRecord::learnSavedStock(HashCache &hashes, Family f, const QString &folder)
{
    int added = 0;
    for (const QString &name : FileOps::listEntries(folder, QStringLiteral("*"), true)) {
        if (!isLibraryName(name))
            continue;
        const auto lib = stockLibOf(hashes, f, name, Layout::join(folder, name));
        if (!lib || !replacementsWith(lib->sha256).isEmpty())
            continue;
        if (setStock(*lib))
            ++added;
    }
    return added;
}

std::optional<StockLib> stockLibOf(HashCache &hashes, Family f, const QString &name, const QString &path)
{
    const auto stamp = hashes.stamp(path);
    const auto sha = stamp ? hashes.sha256(path, *stamp, HashCache::Trust::Bytes) : std::nullopt;
    if (!sha)
        return std::nullopt;
    const FileOps::FileFacts facts = HashCache::factsOf(*stamp);
    return StockLib{f, name, facts.size, facts.mtime.toUTC(), *sha};
}

// ---- OwnRule

namespace {
// A time in nanoseconds since the epoch, in whole milliseconds (rounded down, as the record keeps it).
qint64 floorMs(qint64 ns) { return ns >= 0 ? ns / 1000000 : -((-ns + 999999) / 1000000); }
} // namespace

std::optional<OwnRule::Look> OwnRule::look(const QString &path) const
{
    const auto stamp = hashes_.stamp(path);
    if (!stamp)
        return std::nullopt;
    return Look{*stamp, floorMs(stamp->mtimeNs)};
}

std::optional<QByteArray> OwnRule::byStamp(const QString &path, const Look &l, Family f, const QString &name) const
{
    // A time of whole seconds is what a coarse file system gives every file: it tells nothing apart.
    if (by_ != By::Stamps || l.mtimeMs % 1000 == 0)
        return std::nullopt;
    std::optional<QByteArray> sha;
    if (const StockLib *saved = record_.stock(f, name);
        saved && saved->size == l.stamp.size && saved->time.toMSecsSinceEpoch() == l.mtimeMs)
        sha = saved->sha256;
    else if (const auto last = record_.lastPlaced(f, name);
             last && last->time.isValid() && last->size == l.stamp.size && last->time.toMSecsSinceEpoch() == l.mtimeMs)
        sha = last->sha256;
    if (sha)
        hashes_.infer(path, l.stamp, *sha);
    return sha;
}

std::optional<QByteArray> OwnRule::bytesAt(const QString &path, const FileOps::FileStamp &stamp, Family f,
                                           const QString &name, bool backup) const
{
    const Look l{stamp, floorMs(stamp.mtimeNs)};
    if (by_ == By::Stamps && l.mtimeMs % 1000 != 0) {
        if (backup) {
            if (const StockLib *saved = record_.stock(f, name);
                saved && saved->size == stamp.size && saved->time.toMSecsSinceEpoch() == l.mtimeMs) {
                hashes_.infer(path, stamp, saved->sha256);
                return saved->sha256;
            }
        } else if (const auto sha = byStamp(path, l, f, name)) {
            return sha;
        }
    }
    return hashOf(path, l);
}

bool OwnRule::equalsSavedStockAt(const QString &path, const Look &l, Family f, const QString &name) const
{
    const StockLib *saved = record_.stock(f, name);
    if (!saved || l.stamp.size != saved->size)
        return false;
    if (const auto sha = byStamp(path, l, f, name))
        return *sha == saved->sha256;
    const auto sha = hashOf(path, l);
    return sha && *sha == saved->sha256;
}

bool OwnRule::equalsSavedStock(const QString &path, Family f, const QString &name) const
{
    const auto l = look(path);
    return l && equalsSavedStockAt(path, *l, f, name);
}

std::optional<ReplacementLib> OwnRule::replacementAt(const QString &path, const Look &l, Family f) const
{
    if (!record_.hasReplacementOfSize(l.stamp.size))
        return std::nullopt;
    const auto sha = hashOf(path, l);
    if (!sha)
        return std::nullopt;
    const QList<ReplacementLib> found = record_.replacementsWith(*sha);
    for (const ReplacementLib &r : found)
        if (r.family == f)
            return r;
    if (!found.isEmpty())
        return found.first();
    return std::nullopt;
}

std::optional<ReplacementLib> OwnRule::replacementIn(const QString &path, Family f) const
{
    const auto l = look(path);
    return l ? replacementAt(path, *l, f) : std::nullopt;
}

OwnRule::Kind OwnRule::kindAt(const QString &path, const Look &l, Family f, const QString &name) const
{
    if (equalsSavedStockAt(path, l, f, name))
        return Kind::SavedStock;
    const auto last = record_.lastPlaced(f, name);
    if (last) {
        byStamp(path, l, f, name);
        if (const auto sha = hashOf(path, l))
            if (const auto p = record_.placedWith(f, name, *sha))
                return p->kind == Placed::Kind::Stock ? Kind::PlacedStock : Kind::Replacement;
    }
    if (replacementAt(path, l, f))
        return Kind::Replacement;
    // Bytes nobody recorded: where Tarvix last put a replacement lib, somebody else changed it since;
    // elsewhere the stock lib was in force, and the compiler (or its user) changed it.
    if (last && last->kind == Placed::Kind::Replacement)
        return Kind::ChangedOther;
    return Kind::ChangedStock;
}

OwnRule::Kind OwnRule::kindOf(const QString &path, Family f, const QString &name) const
{
    const auto l = look(path);
    return l ? kindAt(path, *l, f, name) : Kind::Missing;
}

bool OwnRule::compilersOwn(const QString &path, Family f, const QString &name) const
{
    const Kind k = kindOf(path, f, name);
    return k == Kind::SavedStock || k == Kind::PlacedStock || k == Kind::ChangedStock;
}

std::optional<ReplacementLib> OwnRule::replacementStanding(const QString &path, Family f, const QString &name) const
{
    const auto l = look(path);
    if (!l)
        return std::nullopt;
    const Kind k = kindAt(path, *l, f, name);
    if (k == Kind::SavedStock || k == Kind::PlacedStock || k == Kind::ChangedStock)
        return std::nullopt;
    return replacementAt(path, *l, f);
}

} // namespace Record
