#include "engine/Record.h"
#include "engine/Layout.h"

#include <QFile>

#include <algorithm>

namespace Record {

namespace {

const QByteArray kStock = QByteArrayLiteral("stock");
const QByteArray kReplacement = QByteArrayLiteral("replacement");
const QByteArray kPlaced = QByteArrayLiteral("placed");
const QByteArray kKept = QByteArrayLiteral("kept");

QString key(Family f, const QString &name) { return familyRow(f).name + QLatin1Char('\t') + name; }

QByteArray placedKindText(Placed::Kind k) { return k == Placed::Kind::Stock ? kStock : kReplacement; }
std::optional<Placed::Kind> placedKindOf(const QByteArray &field)
{
    if (field == kStock)
        return Placed::Kind::Stock;
    if (field == kReplacement)
        return Placed::Kind::Replacement;
    return std::nullopt;
}

constexpr Kept::Why kWhys[] = {Kept::Why::Saved, Kept::Why::Changed, Kept::Why::InForce, Kept::Why::Compiled};
std::optional<Kept::Why> whyOf(const QByteArray &field)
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
    QByteArray out;
    for (const char c : text.toUtf8()) {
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

std::optional<QString> unescaped(const QByteArray &field)
{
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

std::optional<qint64> sizeField(const QByteArray &field)
{
    bool ok = false;
    const qint64 v = field.toLongLong(&ok);
    if (!ok || v < 0 || field.isEmpty() ||
        !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return v;
}

std::optional<QByteArray> shaField(const QByteArray &field)
{
    if (field.size() != 64 || !std::all_of(field.begin(), field.end(),
                                           [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        return std::nullopt;
    return QByteArray::fromHex(field);
}

std::optional<Family> familyOf(const QByteArray &field);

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
    for (Family f : kFamilies)
        if (text == familyRow(f).name)
            return f;
    return std::nullopt;
}

namespace {
std::optional<Family> familyOf(const QByteArray &field)
{
    const auto text = unescaped(field);
    return text ? familyFromText(*text) : std::nullopt;
}
} // namespace

// ---- HashCache

std::optional<QByteArray> HashCache::sha256(const QString &path, Trust trust)
{
    const auto stamp = FileOps::fileStamp(path);
    if (!stamp)
        return std::nullopt;
    const auto it = entries_.constFind(path);
    if (it != entries_.constEnd() && it->stamp == *stamp && (!it->inferred || trust == Trust::Stamps))
        return it->sha256;
    const auto sha = FileOps::sha256(path);
    ++reads_;
    // The stamp of before the read: a file changed while it was read gets read again next time.
    if (sha)
        entries_.insert(path, Entry{*stamp, *sha});
    return sha;
}

void HashCache::learn(const QString &path, const QByteArray &sha256)
{
    if (const auto stamp = FileOps::fileStamp(path))
        entries_.insert(path, Entry{*stamp, sha256});
}

bool HashCache::sameBytes(const QString &a, const QString &b)
{
    const auto fa = FileOps::fileFacts(a);
    const auto fb = fa ? FileOps::fileFacts(b) : std::nullopt;
    if (!fa || !fb || fa->size != fb->size)
        return false;
    const auto ha = sha256(a);
    return ha && ha == sha256(b);
}

void HashCache::infer(const QString &path, const QByteArray &sha256)
{
    const auto stamp = FileOps::fileStamp(path);
    if (!stamp)
        return;
    // Bytes read stay: what was read is better than what is said.
    if (const auto it = entries_.constFind(path); it != entries_.constEnd() && it->stamp == *stamp)
        return;
    entries_.insert(path, Entry{*stamp, sha256, true});
}

// ---- LibRecord

void LibRecord::clear()
{
    stock_.clear();
    stockIndex_.clear();
    replacements_.clear();
    placed_.clear();
    placedIndex_.clear();
    placedShas_.clear();
    kept_.clear();
    keptIndex_.clear();
    replacementLines_.clear();
    bySha_.clear();
    replacementSizes_.clear();
    written_.reset();
    stockChanged_ = false;
    dirty_ = false;
}

void LibRecord::index(qsizetype i)
{
    const ReplacementLib &r = replacements_.at(i);
    bySha_[r.sha256].append(i);
    ++replacementSizes_[r.size];
}

LibRecord::Load LibRecord::load(const QString &path)
{
    clear();
    if (!FileOps::exists(path))
        return Load::Missing;
    QFile file(path);
    if (!FileOps::fileExists(path) || !file.open(QIODevice::ReadOnly) || file.size() > kMaxRecordBytes)
        return Load::Unreadable;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Load::Unreadable;
    const bool whole = parse(bytes);
    dirty_ = false;
    return whole ? Load::Read : Load::Damaged;
}

bool LibRecord::parse(const QByteArray &text)
{
    clear();
    bool whole = true;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QByteArray line = lines.at(n);
        if (line.endsWith('\r'))
            line.chop(1);
        if (n == 0) {
            if (line != kVersionLine)
                whole = false;
            else
                continue;
        }
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> f = line.split('\t');
        bool ok = false;
        if (f.size() == 6 && f.at(0) == kStock) {
            const auto family = familyOf(f.at(1));
            const auto name = unescaped(f.at(2));
            const auto size = sizeField(f.at(3));
            const QDateTime time = QDateTime::fromString(QString::fromLatin1(f.at(4)), Qt::ISODateWithMs);
            const auto sha = shaField(f.at(5));
            if (family && name && !name->isEmpty() && size && time.isValid() && sha) {
                setStock(StockLib{*family, *name, *size, time.toUTC(), *sha});
                ok = true;
            }
        } else if (f.size() == 6 && f.at(0) == kReplacement) {
            const auto family = familyOf(f.at(1));
            const auto name = unescaped(f.at(2));
            const auto version = unescaped(f.at(3));
            const auto size = sizeField(f.at(4));
            const auto sha = shaField(f.at(5));
            if (family && name && !name->isEmpty() && version && size && sha) {
                addReplacement(ReplacementLib{*family, *name, *version, *size, *sha});
                ok = true;
            }
        } else if ((f.size() == 7 || f.size() == 8) && f.at(0) == kPlaced) {
            const auto family = familyOf(f.at(1));
            const auto name = unescaped(f.at(2));
            const auto kind = placedKindOf(f.at(3));
            const auto version = unescaped(f.at(4));
            const auto size = sizeField(f.at(5));
            const auto sha = shaField(f.at(6));
            // The time the file got, from this version of the record on.
            const QDateTime time = f.size() == 8
                                       ? QDateTime::fromString(QString::fromLatin1(f.at(7)), Qt::ISODateWithMs).toUTC()
                                       : QDateTime();
            if (family && name && !name->isEmpty() && kind && version && size && sha &&
                (f.size() == 7 || time.isValid())) {
                addPlaced(Placed{*family, *name, *kind, *version, *size, *sha, time});
                ok = true;
            }
        } else if (f.size() == 7 && f.at(0) == kKept) {
            const auto family = familyOf(f.at(1));
            const auto name = unescaped(f.at(2));
            const auto why = whyOf(f.at(3));
            const auto size = sizeField(f.at(4));
            const QDateTime time = QDateTime::fromString(QString::fromLatin1(f.at(5)), Qt::ISODateWithMs);
            const auto sha = shaField(f.at(6));
            if (family && name && !name->isEmpty() && why && size && time.isValid() && sha) {
                addKept(Kept{*family, *name, *why, *size, time.toUTC(), *sha});
                ok = true;
            }
        }
        whole = whole && ok;
    }
    return whole;
}

QByteArray LibRecord::text() const
{
    QByteArray out = kVersionLine + "\r\n";
    out += "# What the Morvane package put where, kept by Tarvix. Do not edit: a damaged record is rebuilt\r\n"
           "# from what can still be found. One line per file, fields split by tabs:\r\n"
           "# stock        family  name  size  last-write time (UTC)  SHA-256   (an mE lib saved in the package)\r\n"
           "# replacement  family  name  package version  size  SHA-256       (a replacement lib of the package)\r\n";
    for (const StockLib &s : stock_)
        out += kStock + '\t' + escaped(familyText(s.family)) + '\t' + escaped(s.name) + '\t' +
               QByteArray::number(s.size) + '\t' + s.time.toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\t' +
               s.sha256.toHex() + "\r\n";
    return out + replacementLines_;
}

bool LibRecord::save(const QString &path)
{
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
    const QString k = key(lib.family, lib.name);
    if (const auto it = stockIndex_.constFind(k); it != stockIndex_.constEnd()) {
        StockLib &s = stock_[*it];
        if (s == lib)
            return false;
        s = lib;
        stockChanged_ = dirty_ = true;
        return true;
    }
    stockIndex_.insert(k, stock_.size());
    stock_.append(lib);
    stockChanged_ = dirty_ = true;
    return true;
}

const StockLib *LibRecord::stock(Family f, const QString &name) const
{
    const auto it = stockIndex_.constFind(key(f, name));
    return it == stockIndex_.constEnd() ? nullptr : &stock_.at(*it);
}

bool LibRecord::addPlaced(const Placed &placed)
{
    // A placement again of what was put there last is known; one of bytes put there before, after
    // others, is a line again: the last line under a name says what Tarvix put there last.
    QList<qsizetype> &under = placedIndex_[key(placed.family, placed.name)];
    if (!under.isEmpty() && placed_.at(under.last()) == placed)
        return false;
    under.append(placed_.size());
    placed_.append(placed);
    placedShas_.insert(placed.sha256);
    dirty_ = true;
    replacementLines_ +=
        kPlaced + '\t' + escaped(familyText(placed.family)) + '\t' + escaped(placed.name) + '\t' +
        placedKindText(placed.kind) + '\t' + escaped(placed.version) + '\t' + QByteArray::number(placed.size) + '\t' +
        placed.sha256.toHex() +
        (placed.time.isValid() ? '\t' + placed.time.toUTC().toString(Qt::ISODateWithMs).toLatin1() : QByteArray()) +
        "\r\n";
    return true;
}

QList<Placed> LibRecord::placedUnder(Family f, const QString &name) const
{
    QList<Placed> out;
    for (qsizetype i : placedIndex_.value(key(f, name)))
        out.append(placed_.at(i));
    return out;
}

std::optional<Placed> LibRecord::lastPlaced(Family f, const QString &name) const
{
    const auto it = placedIndex_.constFind(key(f, name));
    if (it == placedIndex_.constEnd() || it->isEmpty())
        return std::nullopt;
    return placed_.at(it->last());
}

std::optional<Placed> LibRecord::placedWith(Family f, const QString &name, const QByteArray &sha256) const
{
    for (qsizetype i : placedIndex_.value(key(f, name)))
        if (placed_.at(i).sha256 == sha256)
            return placed_.at(i);
    return std::nullopt;
}

bool LibRecord::addKept(const Kept &kept)
{
    QList<qsizetype> &under = keptIndex_[key(kept.family, kept.name)];
    for (qsizetype i : std::as_const(under))
        if (kept_.at(i).sha256 == kept.sha256 && kept_.at(i).why == kept.why)
            return false;
    under.append(kept_.size());
    kept_.append(kept);
    dirty_ = true;
    replacementLines_ += kKept + '\t' + escaped(familyText(kept.family)) + '\t' + escaped(kept.name) + '\t' +
                         whyText(kept.why).toLatin1() + '\t' + QByteArray::number(kept.size) + '\t' +
                         kept.time.toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\t' + kept.sha256.toHex() + "\r\n";
    return true;
}

QList<Kept> LibRecord::keptUnder(Family f, const QString &name) const
{
    QList<Kept> out;
    for (qsizetype i : keptIndex_.value(key(f, name)))
        out.append(kept_.at(i));
    return out;
}

bool LibRecord::addReplacement(const ReplacementLib &lib)
{
    // The same file of the same family is known once, with the version it was first recorded with.
    for (qsizetype i : bySha_.value(lib.sha256)) {
        const ReplacementLib &r = replacements_.at(i);
        if (r.family == lib.family && r.name == lib.name && r.size == lib.size)
            return false;
    }
    replacements_.append(lib);
    index(replacements_.size() - 1);
    dirty_ = true;
    // The lines of the replacement libs only ever grow: kept as text, so that a record written after
    // each batch of a large installation does not format thousands of lines each time.
    replacementLines_ += kReplacement + '\t' + escaped(familyText(lib.family)) + '\t' + escaped(lib.name) + '\t' +
                         escaped(lib.version) + '\t' + QByteArray::number(lib.size) + '\t' + lib.sha256.toHex() +
                         "\r\n";
    return true;
}

QList<ReplacementLib> LibRecord::replacementsWith(const QByteArray &sha256) const
{
    QList<ReplacementLib> out;
    for (qsizetype i : bySha_.value(sha256))
        out.append(replacements_.at(i));
    return out;
}

int LibRecord::learnReplacementFile(HashCache &hashes, Family f, const QString &path, const QString &version)
{
    const auto facts = FileOps::fileFacts(path);
    const auto sha = facts ? hashes.sha256(path) : std::nullopt;
    if (!sha)
        return 0;
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return addReplacement(ReplacementLib{f, name, version, facts->size, *sha}) ? 1 : 0;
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
    const auto facts = FileOps::fileFacts(path);
    const auto sha = facts ? hashes.sha256(path) : std::nullopt;
    if (!sha)
        return std::nullopt;
    return StockLib{f, name, facts->size, facts->mtime.toUTC(), *sha};
}

// ---- OwnRule

std::optional<QByteArray> OwnRule::byStamp(const QString &path, const FileOps::FileFacts &facts, Family f,
                                           const QString &name) const
{
    if (by_ != By::Stamps || FileOps::wholeSecond(facts.mtime))
        return std::nullopt;
    std::optional<QByteArray> sha;
    if (const StockLib *saved = record_.stock(f, name);
        saved && saved->size == facts.size && FileOps::sameMillisecond(saved->time, facts.mtime))
        sha = saved->sha256;
    else if (const auto last = record_.lastPlaced(f, name); last && last->time.isValid() && last->size == facts.size &&
                                                            FileOps::sameMillisecond(last->time, facts.mtime))
        sha = last->sha256;
    if (sha)
        hashes_.infer(path, *sha);
    return sha;
}

bool OwnRule::equalsSavedStock(const QString &path, Family f, const QString &name) const
{
    const StockLib *saved = record_.stock(f, name);
    if (!saved)
        return false;
    const auto facts = FileOps::fileFacts(path);
    if (!facts || facts->size != saved->size)
        return false;
    if (const auto sha = byStamp(path, *facts, f, name))
        return *sha == saved->sha256;
    const auto sha = hashes_.sha256(path, trust());
    return sha && *sha == saved->sha256;
}

std::optional<ReplacementLib> OwnRule::replacementIn(const QString &path, Family f) const
{
    const auto facts = FileOps::fileFacts(path);
    if (!facts || !record_.hasReplacementOfSize(facts->size))
        return std::nullopt;
    const auto sha = hashes_.sha256(path, trust());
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

OwnRule::Kind OwnRule::kindOf(const QString &path, Family f, const QString &name) const
{
    const auto facts = FileOps::fileFacts(path);
    if (!facts)
        return Kind::Missing;
    if (equalsSavedStock(path, f, name))
        return Kind::SavedStock;
    const auto last = record_.lastPlaced(f, name);
    if (last) {
        byStamp(path, *facts, f, name);
        if (const auto sha = hashes_.sha256(path, trust()))
            if (const auto p = record_.placedWith(f, name, *sha))
                return p->kind == Placed::Kind::Stock ? Kind::PlacedStock : Kind::Replacement;
    }
    if (replacementIn(path, f))
        return Kind::Replacement;
    // Bytes nobody recorded: where Tarvix last put a replacement lib, somebody else changed it since;
    // elsewhere the stock lib was in force, and the compiler (or its user) changed it.
    if (last && last->kind == Placed::Kind::Replacement)
        return Kind::ChangedOther;
    return Kind::ChangedStock;
}

bool OwnRule::compilersOwn(const QString &path, Family f, const QString &name) const
{
    const Kind k = kindOf(path, f, name);
    return k == Kind::SavedStock || k == Kind::PlacedStock || k == Kind::ChangedStock;
}

} // namespace Record
