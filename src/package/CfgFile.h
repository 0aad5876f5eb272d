#pragma once
// The library configuration lists: stock entries, the version line "ReplLibsVer=...", replacement
// entries; the package version number; and the rules that keep names from configuration files from
// ever forming a path outside their folder.

#include <QString>
#include <QStringList>
#include <optional>

namespace Cfg {

inline const QString kVersionKey = QStringLiteral("ReplLibsVer");

// Index of the version line: the first line whose text before its first '=' is "ReplLibsVer" in any
// letter case; -1 when there is none.
int versionLineIndex(const QStringList &list);
// The value of the version line (everything after its first '=', nothing trimmed).
std::optional<QString> versionText(const QStringList &list);
// The lines before the version line; none when the list has no version line.
QStringList stockEntries(const QStringList &list);
// The lines after the version line; every line when the list has none.
QStringList replacementEntries(const QStringList &list);

// The version number of a version text: every '.' replaced by '0', read as an integer (1.08 gives
// 1008, 1.1 gives 101). Nothing when it does not read as an integer.
std::optional<qint64> versionNumber(const QString &text);

// The file-name part of a replacement entry: the text after its last backslash or colon.
QString entryFileName(const QString &entry);
// The folder part of a replacement entry: the text before its last backslash (empty when none).
QString entryFolderPart(const QString &entry);

// A plain file name: not empty, not "." or "..", and without '/', '\\' or NUL. Names from
// configuration files that are not plain are reported like missing files and never form a path.
bool isPlainFileName(const QString &name);
// The folder of the distribution that holds a replacement entry's file: root joined with the entry's
// folder part (components split at '\\' or '/'). Nothing when the folder part would leave root: an
// absolute path, a drive, "..", or an empty or "." component in the middle.
std::optional<QString> entrySourceFolder(const QString &root, const QString &entry);

} // namespace Cfg
