#pragma once
// The package's record of what it put where, and the one rule that decides from it whether a file in
// a family library folder is the compiler's own.
//
// The record keeps every stock lib saved (family, name, size, time and SHA-256 of its bytes; the
// latest per family and name) and every replacement lib that ever entered a family library folder or
// a replacement folder (family, name, package version, size and SHA-256), never forgetting one when
// the package is upgraded. It lies at the package root, beside the package's folders rather than in
// one of them, as a text a person can read:
//
//   Tarvix record 1
//   # ...comment lines...
//   stock<TAB>P18<TAB>__Lib_Math.mcl<TAB>40960<TAB>2024-05-02T10:11:12.345Z<TAB><SHA-256 in hex>
//   replacement<TAB>P16enh<TAB>__Lib_Math_exc.mcl<TAB>1.11<TAB>38912<TAB><SHA-256 in hex>
//   placed<TAB>P18<TAB>__Lib_Math.mcl<TAB>replacement<TAB>1.11<TAB>38912<TAB><SHA-256 in
//   hex><TAB>2025-01-07T08:09:10.123Z
//   kept<TAB>P18<TAB>__Lib_Delays.mpas<TAB>changed<TAB>2410<TAB>2025-01-07T08:09:10.000Z<TAB><SHA-256 in hex>
//
// A placed line says which bytes Tarvix put under a name of a family library folder (the stock lib
// brought back, or a replacement lib with its package version); every placement is kept, so the bytes
// Tarvix ever put there are known; its last field, the last-write time the file got (written from
// this version of the record on; a placed line without it is read as before), lets a look tell the
// file from its size and time alone. A kept line says that a version of a file of a family library
// folder or a stock backup folder went into the package's store (Layout::storeDir) before Tarvix
// overwrote or deleted it: why it was kept (a saved mE lib replaced by a newer one, a file changed by
// someone else, a file in force, a compiled counterpart) and its size, time and hash; the store holds
// its bytes under the hash. Replacement, placed and kept lines are only ever added.
//
// Lines end in CR LF (LF alone is read too). A backslash, tab, CR or LF inside a name or a version is
// written as \\, \t, \r or \n, so no name can break a line or a field.
//
// Nothing here knows a window: the rule and the record take plain values and answer plain values.

#include "engine/model/Family.h"
#include "platform/FileOps.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace Record {

inline const QByteArray kVersionLine = QByteArrayLiteral("Tarvix record 1");

QString familyText(Family f); // "P18", "P16enh"
std::optional<Family> familyFromText(const QString &text);

struct StockLib {
    Family family = Family::P18;
    QString name;
    qint64 size = 0;
    QDateTime time;    // the saved file's last-write time, UTC
    QByteArray sha256; // 32 bytes
    bool operator==(const StockLib &) const = default;
};

struct ReplacementLib {
    Family family = Family::P18;
    QString name;    // the name in the replacement folder ("__Lib_Math_exc.mcl")
    QString version; // the package version it came with ("1.11")
    qint64 size = 0;
    QByteArray sha256;
    bool operator==(const ReplacementLib &) const = default;
};

// What Tarvix put under a name of a family library folder.
struct Placed {
    enum class Kind { Stock, Replacement };
    Family family = Family::P18;
    QString name;
    Kind kind = Kind::Stock;
    QString version; // the package version of a replacement lib; empty for a stock lib
    qint64 size = 0;
    QByteArray sha256;
    QDateTime time; // the last-write time the file got, UTC; invalid where an older record did not say
    bool operator==(const Placed &) const = default;
};

// A version kept in the store before Tarvix overwrote or deleted it.
struct Kept {
    enum class Why {
        Saved,    // a saved mE lib of a backup folder, replaced by a newer one
        Changed,  // a file of a family folder that was neither the saved mE lib nor what Tarvix put there
        InForce,  // a file of a family folder Tarvix had put there
        Compiled, // the compiled counterpart of a library source, deleted so that the compiler rebuilds it
    };
    Family family = Family::P18;
    QString name;
    Why why = Why::Saved;
    qint64 size = 0;
    QDateTime time; // the file's last-write time when it was kept, UTC
    QByteArray sha256;
    bool operator==(const Kept &) const = default;
};
QString whyText(Kept::Why why); // "saved", "changed", "in-force", "compiled"

} // namespace Record

// Plain values of shared Qt types: lists of many thousands of them grow by moving their bytes.
Q_DECLARE_TYPEINFO(Record::StockLib, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(Record::ReplacementLib, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(Record::Placed, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(Record::Kept, Q_RELOCATABLE_TYPE);

namespace Record {

// The SHA-256 of files, each file read at most once while it stays as it was (same device, inode,
// size, modification and change time).
class HashCache {
public:
    // What a hash may rest on: the bytes read (or written by a copy that hashed them), or also what
    // the record says of a file of that size and time (Record::OwnRule, for a look).
    enum class Trust { Bytes, Stamps };
    std::optional<QByteArray> sha256(const QString &path, Trust trust = Trust::Bytes);
    // The same for a file whose stamp the caller has just taken.
    std::optional<QByteArray> sha256(const QString &path, const FileOps::FileStamp &stamp, Trust trust);
    // A hash learnt while the file was written (a copy that hashed the bytes it wrote).
    void learn(const QString &path, const QByteArray &sha256);
    // The same, for a file whose stamp the caller has just taken.
    void learn(const QString &path, const FileOps::FileStamp &stamp, const QByteArray &sha256);
    // The hash of a file's bytes as read (or written) in this command, with the stamp the file had then;
    // nothing where only the record vouched for them.
    std::optional<FileOps::KnownBytes> known(const QString &path) const;
    // A hash taken from the record for a file whose size and time are the ones recorded: answered only
    // to a look that trusts stamps, and replaced by the bytes' hash when those are read.
    void infer(const QString &path, const FileOps::FileStamp &stamp, const QByteArray &sha256);
    void clear() { entries_.clear(); }
    // While a look runs (status, verify, detection: nothing is written), each file is looked at once:
    // its stamp is taken at the first question and kept until the outermost look ends.
    void beginLook() { ++looking_; }
    void endLook()
    {
        if (--looking_ == 0) {
            stamps_.clear();
            folders_.clear();
        }
    }
    struct Look {
        explicit Look(HashCache &hashes) : hashes(hashes) { hashes.beginLook(); }
        ~Look() { hashes.endLook(); }
        Look(const Look &) = delete;
        Look &operator=(const Look &) = delete;
        HashCache &hashes;
    };
    // A running look takes each file's stamp anew from here on (a question was put to the user, who
    // may have changed files meanwhile).
    void lookAgain()
    {
        stamps_.clear();
        folders_.clear();
    }
    // The stamp of a regular file (nothing for none), once per look.
    std::optional<FileOps::FileStamp> stamp(const QString &path);
    // A file this program has just written or deleted: looked at again at the next question.
    void wrote(const QString &path)
    {
        if (looking_ > 0)
            stamps_.remove(path);
    }
    // Its size and last-write time to the millisecond, as FileOps::fileFacts gives them.
    static FileOps::FileFacts factsOf(const FileOps::FileStamp &stamp);
    // Whether two files hold the same bytes: the sizes first, then the hashes (each file read once).
    bool sameBytes(const QString &a, const QString &b);
    int reads() const { return reads_; } // how many files were read to be hashed

private:
    struct Entry {
        FileOps::FileStamp stamp;
        QByteArray sha256;
        bool inferred = false;
    };
    QHash<QString, Entry> entries_;
    int reads_ = 0;
    int looking_ = 0;
    QHash<QString, std::optional<FileOps::FileStamp>> stamps_;
    // The folders of the files a look asks about, held open while it runs: each file is looked at by
    // its name in its folder, not by its whole path.
    std::map<QString, FileOps::HeldFolder> folders_;
};

class LibRecord {
public:
    enum class Load {
        Missing,    // no record file: nothing recorded yet
        Read,       // read whole
        Damaged,    // not a record, or with lines that are not record lines: the lines that are were kept
        Unreadable, // the file is there but cannot be read (or is far too large for a record)
    };
    // Reads the record file; the record holds what it read (nothing unless Read or Damaged).
    Load load(const QString &path);
    // Parses a record's text; false when it is damaged (the lines that parse are kept).
    bool parse(const QByteArray &text);
    QByteArray text() const;
    // Writes the record: whole (a temporary file renamed over it), or, where the file is still as this
    // record last wrote it and only replacement libs were added since, their lines at its end. Either
    // way the file then holds text().
    bool save(const QString &path);
    // Whether the record holds lines its file does not (changed since it was read or last saved).
    bool dirty() const { return dirty_; }

    // The stock lib saved under a family's name, replacing what was recorded for it. True when the
    // record changed.
    bool setStock(const StockLib &lib);
    const StockLib *stock(Family f, const QString &name) const;
    // A replacement lib; each family, name and hash once (with the version it was first recorded with).
    // True when it was new.
    bool addReplacement(const ReplacementLib &lib);
    bool hasReplacements() const { return !replacements_.isEmpty(); }
    // A placement into a family folder; true when it was not the last one under that name already.
    bool addPlaced(const Placed &placed);
    // Every placement under a family's name, first first.
    QList<Placed> placedUnder(Family f, const QString &name) const;
    // The last placement under a family's name.
    std::optional<Placed> lastPlaced(Family f, const QString &name) const;
    // Whether Tarvix ever put these bytes in a family library folder, under any name.
    bool wasPlaced(const QByteArray &sha256) const;
    bool hasPlacements() const { return !placed_.isEmpty(); }
    // The placement of these bytes under a family's name, if Tarvix ever put them there.
    std::optional<Placed> placedWith(Family f, const QString &name, const QByteArray &sha256) const;
    // A version kept in the store; each family, name, reason and hash once. True when it was new.
    bool addKept(const Kept &kept);
    const QList<Kept> &keptVersions() const { return kept_; }
    // The kept versions of a family's name, first kept first.
    QList<Kept> keptUnder(Family f, const QString &name) const;
    // Whether the record says a file of a family's name, of this size and last-write time (to the
    // millisecond), holds these bytes: the stock lib saved under the name, or a placement under it
    // (the file a placement was copied from has the time the placed file got).
    bool vouches(Family f, const QString &name, qint64 size, qint64 mtimeMs, const QByteArray &sha256) const;
    // Whether some replacement lib has this size (a file of another size cannot hold one's bytes).
    bool hasReplacementOfSize(qint64 size) const { return replacementSizes_.contains(size); }
    // The replacement libs with these bytes, first recorded first.
    QList<ReplacementLib> replacementsWith(const QByteArray &sha256) const;
    // Whether a replacement lib of the family's name with these bytes and size is recorded.
    bool hasReplacement(Family f, const QString &name, qint64 size, const QByteArray &sha256) const;
    // Whether the record vouches for the replacement lib a file of a replacement folder holds by its
    // size and time: a replacement lib of its family and name of that size whose bytes Tarvix put in
    // the family folder with that time (a copy gives the file its source's time).
    bool vouchesReplacement(Family f, const QString &name, qint64 size, qint64 mtimeMs) const;

    const QList<StockLib> &stockLibs() const { return stock_; }
    // A count that changes whenever the names of the stock libs recorded may have.
    quint64 stockNamesGeneration() const { return stockNames_; }
    const QList<ReplacementLib> &replacementLibs() const { return replacements_; }
    bool isEmpty() const { return stock_.isEmpty() && replacements_.isEmpty() && placed_.isEmpty() && kept_.isEmpty(); }
    void clear();

    // What can be known today, for a record that is missing or damaged. Every regular file of a
    // replacement folder (the marker, the package's extra library and temporary files left out) is
    // a replacement lib of that version; one file of a distribution likewise. Answers how many lines
    // were added.
    int learnReplacementFolder(HashCache &hashes, Family f, const QString &folder, const QString &version);
    int learnReplacementFile(HashCache &hashes, Family f, const QString &path, const QString &version);
    // Every file of a stock backup folder whose bytes are no replacement lib's is a saved stock lib
    // (the marker and temporary files left out). Run after the replacement libs are learnt.
    int learnSavedStock(HashCache &hashes, Family f, const QString &folder);

private:
    // The indexes by family (its row in the family table) and name.
    template <typename T> using ByName = std::array<QHash<QString, T>, kMaxFamilies + 1>;
    static qsizetype slot(Family f);
    QList<StockLib> stock_;
    ByName<qsizetype> stockIndex_; // name -> index in stock_, plus one
    quint64 stockNames_ = 0;
    QList<ReplacementLib> replacements_;
    // Replacement libs by hash: the last recorded, and for each the one recorded before with its hash.
    QHash<QByteArray, qsizetype> bySha_;
    std::vector<qsizetype> shaBefore_;
    // The replacement libs with a hash, last recorded first; fn answers whether to stop.
    template <typename Fn> void eachWithSha(const QByteArray &sha256, Fn fn) const
    {
        const auto it = bySha_.constFind(sha256);
        for (qsizetype i = it == bySha_.constEnd() ? -1 : *it; i >= 0; i = shaBefore_[size_t(i)])
            if (fn(replacements_.at(i)))
                return;
    }
    // Indexes only some questions need, made when first asked for (a look reads a record of many
    // thousands of lines and never asks) and kept up to date from then on.
    mutable bool byNameMade_ = false;
    mutable ByName<QList<qsizetype>> replacementIndex_;       // name -> indexes in replacements_
    mutable QHash<QByteArray, QList<qsizetype>> placedBySha_; // hash -> indexes in placed_
    void makeIndexes() const;
    QHash<qint64, int> replacementSizes_;
    QList<Placed> placed_;
    // name -> the last placement under it (its index in placed_), and for each placement the one made
    // under its name before it (placements given way to a later line of the same are passed over).
    ByName<qsizetype> placedIndex_;
    std::vector<qsizetype> placedBefore_;
    // The placements under a family's name, each once, the last first; fn answers whether to stop.
    template <typename Fn> void eachPlacedUnder(Family f, const QString &name, Fn fn) const
    {
        const auto &index = placedIndex_[size_t(slot(f))];
        const auto it = index.constFind(name);
        eachPlacedFrom(it == index.constEnd() ? -1 : *it, fn);
    }
    template <typename Fn> void eachPlacedFrom(qsizetype last, Fn fn) const
    {
        for (qsizetype i = last; i >= 0; i = placedBefore_[size_t(i)])
            if (!placedRepeated_[size_t(i)] && fn(i))
                return;
    }
    // Placements repeated under their name (a family switched back and forth): each such line moves the
    // placement to the end. The file holds them all until a whole write leaves each placement once.
    std::vector<bool> placedRepeated_; // by index in placed_: a later line of the same placement
    qsizetype repeats_ = 0;            // repeated lines the text holds
    qsizetype tombstones_ = 0;         // placements given way to a later line of the same
    // The added lines as a whole write gives them: replacement, kept, then placed lines, each once.
    QByteArray compactLines() const;
    // replacementLines_ holds the lines (after a parse they are formed when first needed).
    bool linesBuilt_ = true;
    bool parsing_ = false;
    void buildLines();
    QList<Kept> kept_;
    ByName<QList<qsizetype>> keptIndex_; // name -> indexes in kept_
    // The lines that are only ever added (replacement, placed and kept lines) as text, in order.
    QByteArray replacementLines_;
    // The file as save() last left it, or load() read it: its path and stamp, and how much of
    // replacementLines_ it holds (kNotTaken: the lines are the text read, loaded_, after its stock
    // lines, until they are first needed). Stock lines stand before the replacement lines, so a
    // changed stock lib needs a whole write.
    static constexpr qsizetype kNotTaken = -1;
    struct Written {
        QString path;
        FileOps::FileStamp stamp;
        qsizetype replacementBytes = 0;
    };
    std::optional<Written> written_;
    QByteArray loaded_;
    // How the last load found the file (a file still as it was then is not read again).
    std::optional<Load> lastLoad_;
    // The version line, the comments and the stock lines, as a whole write gives them.
    QByteArray headText() const;
    bool stockChanged_ = false;
    bool dirty_ = false;
    void index(qsizetype i);
};

// A stock lib as saved: the file's size, time and hash.
std::optional<StockLib> stockLibOf(HashCache &hashes, Family f, const QString &name, const QString &path);

// The one rule. A file in a family library folder is the compiler's own only when its bytes are in
// no record of replacement libs; a file whose bytes equal the saved stock lib recorded for its own
// family and name is the compiler's own whatever else (saving it again changes nothing). Sizes are
// compared first; a file is hashed only when some recorded lib has its size, and then once.
//
// By stamps (a look: status, detection, a plan, the checks before a command) a file of a family's name
// whose size and last-write time, to the millisecond, are the ones the record gives the saved stock lib
// or the last placement under that name is taken as those bytes without being read; a time of whole
// seconds (a coarse file system) decides nothing. By bytes (verify) every file is read.
class OwnRule {
public:
    enum class By { Stamps, Bytes };
    OwnRule(const LibRecord &record, HashCache &hashes, By by = By::Stamps) : record_(record), hashes_(hashes), by_(by)
    {}

    // What stands under a name of a family library folder.
    enum class Kind {
        Missing,
        SavedStock,   // the bytes of the stock lib saved under the name
        PlacedStock,  // a stock lib Tarvix put there (an earlier saved version)
        Replacement,  // a replacement lib Tarvix put there, or bytes the record knows as a replacement lib
        ChangedStock, // the compiler's own: nothing else was put there, and the bytes differ from the saved
                      // ones (a new compiler version, an edit of a stock lib) or none are saved
        ChangedOther, // neither the saved mE lib nor what Tarvix put there, where Tarvix had put a
                      // replacement lib: a hand edit or a compiler update over it
    };
    Kind kindOf(const QString &path, Family f, const QString &name) const;
    // Whether the file (missing: false) standing under name in the family's library folder is the
    // compiler's own: its saved stock lib, a stock lib Tarvix brought back there, or a changed stock lib.
    bool compilersOwn(const QString &path, Family f, const QString &name) const;
    // The replacement lib whose bytes the file holds, as the record knows it (the family's own first).
    std::optional<ReplacementLib> replacementIn(const QString &path, Family f) const;
    // The replacement lib standing under name in the family's library folder: a file there that is not
    // the compiler's own and holds a replacement lib's bytes (one look at the file).
    std::optional<ReplacementLib> replacementStanding(const QString &path, Family f, const QString &name) const;
    // The bytes of the file standing under name in the family's library folder, or with backup in its
    // stock backup folder, as the stage of a copy saw it: by stamps what the record says a file of its
    // size and time there holds (a backup file: the saved stock lib only), otherwise its bytes read.
    std::optional<QByteArray> bytesAt(const QString &path, const FileOps::FileStamp &stamp, Family f,
                                      const QString &name, bool backup) const;
    // Whether the file holds exactly the bytes of the stock lib recorded as saved for the family's name.
    bool equalsSavedStock(const QString &path, Family f, const QString &name) const;
    // Whether a stock backup file is a whole copy of what the record says was saved under its name.
    bool wholeSavedCopy(const QString &savedPath, Family f, const QString &name) const
    {
        return equalsSavedStock(savedPath, f, name);
    }

private:
    const LibRecord &record_;
    HashCache &hashes_;
    By by_;
    HashCache::Trust trust() const { return by_ == By::Stamps ? HashCache::Trust::Stamps : HashCache::Trust::Bytes; }
    // One look at a file: its stamp, and its time in milliseconds.
    struct Look {
        FileOps::FileStamp stamp;
        qint64 mtimeMs = 0;
    };
    std::optional<Look> look(const QString &path) const;
    // By stamps: the bytes the record says a file of this size and time under the family's name holds
    // (the saved stock lib, or the last placement), noted in the cache for this look.
    std::optional<QByteArray> byStamp(const QString &path, const Look &l, Family f, const QString &name) const;
    std::optional<QByteArray> hashOf(const QString &path, const Look &l) const
    {
        return hashes_.sha256(path, l.stamp, trust());
    }
    Kind kindAt(const QString &path, const Look &l, Family f, const QString &name) const;
    bool equalsSavedStockAt(const QString &path, const Look &l, Family f, const QString &name) const;
    std::optional<ReplacementLib> replacementAt(const QString &path, const Look &l, Family f) const;
};

} // namespace Record
