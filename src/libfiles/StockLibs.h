#pragma once
// Pure helpers of the stock-lib backup and restore, and the rule that decides what a stock backup may
// receive.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace StockLibs {

// The compiled counterpart the compiler makes of a library source: when the entry contains the source
// extension anywhere (case-sensitive), the entry with the part after its last '.' replaced by "mcl"
// ("__Lib_Delays.mpas" gives "__Lib_Delays.mcl"). Nothing for other entries, and nothing when the name
// would not be a plain file name or would be the entry itself.
std::optional<QString> compiledCounterpart(const QString &entry, const QString &sourceExt);

// Every replacement library the package knows of: the files of the package tree's replacement folders
// and the replacement files of the distribution that is being installed. A file is known by its size
// first; its bytes are read only when a file of the same size is asked about, and then kept.
// The folders are looked at only when the first file is asked about.
class ReplacementIndex {
public:
    // Every regular file of a folder (the active-set marker left out).
    void addFolder(const QString &folder) { folders_ << folder; }
    // One file; a missing one is left out.
    void addFile(const QString &path) { files_ << path; }
    // The path of a replacement library whose bytes equal those of the file, if any.
    std::optional<QString> match(const QString &path) const;

private:
    struct Known {
        QString path;
        mutable std::optional<QByteArray> bytes;
    };
    QStringList folders_, files_;
    mutable bool loaded_ = false;
    mutable std::multimap<qint64, Known> bySize_;
    void load() const;
    void known(const QString &path) const;
};

// What the backup does with one stock lib of a family library folder.
enum class BackupVerdict {
    Copy,       // a stock lib: it is saved
    KeepSaved,  // a replacement lib under the stock name: not saved; the backup already holds a stock lib
    Refuse,     // a replacement lib under the stock name, and the backup holds no stock lib of that name
};

// The one rule of the backup: no stock backup ever receives a file whose bytes equal a replacement
// library, whatever its time. libFile is the file in the family library folder, savedFile the file of
// the same name in the stock backup folder.
BackupVerdict backupVerdict(const QString &libFile, const QString &savedFile, const ReplacementIndex &replacements);

// The log line of a stock lib the rule keeps out of the backup (label "mE lib " or "file ").
QString refusedLine(const QString &label, const QString &name, BackupVerdict verdict);

} // namespace StockLibs
