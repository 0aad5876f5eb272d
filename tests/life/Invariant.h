#pragma once
// What holds over the package's whole life, whatever the user does and answers: every byte string that
// ever stood in a family library folder (Uses/P18, Uses/P16_Enh) or a saved-stock-libs folder
// (Packages/Morvane/Uses/mELibs, Packages/Morvane/Uses/Enh/mELibs) before Tarvix overwrote or deleted
// it still exists somewhere below the compiler folder (the package's store, a backup, a family folder),
// until a removal ends with the stock libs in place.
//
// It is kept by an observer. observe() hashes every regular file of the four folders (through a link
// where a folder was replaced by one) and keeps each byte string with where and at which step it was
// first seen; check() hashes every regular file below the compiler folder and answers each kept byte
// string that none holds now. A driver observes before and after every step; a step of the user's own
// (an edit, a compiler update, a file deleted by hand) calls userStep() after it, so that what the user
// destroyed is forgotten and what the user made is observed before the program runs again. After a
// removal that ended with the stock libs in place the observer is reset.
//
// Engine-only (QtCore): the walk through windows and the exhaustive check through the engine share it.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>

namespace Life {

// Whether the checks that need the package's store run: always, but with TARVIX_EXPECT_STORE=0 (which
// shows what a program without the store would break).
bool expectStore();

class Invariant {
public:
    explicit Invariant(QString inst) : inst_(std::move(inst)) {}

    // The four folders whose files are observed.
    QStringList watchedFolders() const;
    void observe(const QString &step);
    // A step the user took: what the tree no longer holds went by the user's hand and is forgotten;
    // what stands now is observed.
    void userStep(const QString &step);

    struct Lost {
        QByteArray sha256;
        QString where;    // below the compiler folder, as first seen ("Uses/P18/__Lib_Delays.mpas")
        QString step;     // the step after or before which it was first seen
        QByteArray start; // its bytes (their start and end where they are many), for the report
    };
    // Every observed byte string that no regular file below the compiler folder (nor of a watched
    // folder reached through a link) holds now.
    QList<Lost> check();
    // The same against hashes taken already (treeHashes()).
    QList<Lost> check(const QHash<QByteArray, QString> &now) const;
    // Lines for a failure report, one a byte string.
    static QStringList describe(const QList<Lost> &lost);
    // Forgets byte strings already reported, so that each loss is reported once, at its step.
    void forget(const QList<Lost> &lost);
    void reset() { seen_.clear(); }
    // Forgets the hashes of files read (a state kept aside holds only what it observed).
    void dropCache() { cache_.clear(); }

    // The observed byte strings, sorted: part of a state's identity where states are merged.
    QByteArray fingerprint() const;
    qsizetype size() const { return qsizetype(seen_.size()); }
    // The SHA-256 of every regular file below the compiler folder and of the watched folders, as check()
    // takes them.
    QHash<QByteArray, QString> treeHashes();

private:
    struct Seen {
        QString where, step;
        QByteArray start;
    };
    QString inst_;
    std::map<QByteArray, Seen> seen_;
    // Hashes by path and stamp (device, inode, size, times): a file is read once while it stays as it was.
    struct Cached {
        QByteArray stamp, sha256, start;
    };
    QHash<QString, Cached> cache_;
    const Cached *hashed(const QString &path);
};

} // namespace Life
