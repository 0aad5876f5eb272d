#pragma once
// The library configuration lists: stock entries, the version line "ReplLibsVer=...", replacement
// entries; the package version number; and the rules that keep names from configuration files from
// ever forming a path outside their folder.

#include <QString>
#include <QStringList>
#include <optional>

namespace Cfg {

inline const QString kVersionKey = QStringLiteral("ReplLibsVer");
// From this package version number on the P16enh family has a configuration file of its own.
inline constexpr qint64 kFirstP16Version = 1008;

// Index of the version line: the first line whose text before its first '=' is "ReplLibsVer" in any
// letter case; -1 when there is none.
int versionLineIndex(const QStringList &list);
// The value of the version line (everything after its first '=', nothing trimmed).
std::optional<QString> versionText(const QStringList &list);
// The lines before the version line; none when the list has no version line. Blank lines (empty or
// blanks and tabs only, such as an editor's extra line at the end) name no library and are left out.
QStringList stockEntries(const QStringList &list);
// The lines after the version line; every line when the list has none. Blank lines are left out.
QStringList replacementEntries(const QStringList &list);
// A line that is empty or holds only blanks and tabs.
bool isBlankLine(const QString &line);

// The version number of a version text: every '.' replaced by '0', read as a decimal integer (1.08
// gives 1008, 1.1 gives 101). Leading blanks and a sign are allowed; anything else that is not a
// decimal digit (a blank after the digits, a hexadecimal prefix), an empty text or a number outside the
// 32-bit range gives nothing.
std::optional<qint64> versionNumber(const QString &text);

// A line of a configuration file names one library: a line longer than this is no entry of ours, and
// the reader refuses the file rather than hold it.
inline constexpr qsizetype kMaxCfgLineChars = 32 * 1024;
// The lines of a configuration file (BOM, UTF-8 or Windows-1250; CR LF or LF), every line one item,
// empty lines included, whatever the size of the file. Nothing when the file is missing, is no regular
// file, cannot be read or has a line longer than kMaxCfgLineChars; why, when given, then says which
// (empty for a file that is not there).
std::optional<QStringList> readCfgFile(const QString &path, QString *why = nullptr);

// The file-name part of a replacement entry: the text after its last backslash or colon.
QString entryFileName(const QString &entry);
// The folder part of a replacement entry: the text before its last backslash (empty when none).
QString entryFolderPart(const QString &entry);

// A plain file name: not empty, not "." or "..", and without '/', '\\' or NUL. Names from
// configuration files that are not plain are reported like missing files and never form a path.
bool isPlainFileName(const QString &name);
// The folder of the distribution that holds a replacement entry's file: root joined with the entry's
// folder part (components split at '\\' or '/'). Nothing when the folder part would leave root: an
// absolute path, "..", or an empty or "." component in the middle; and nothing for an entry with a
// colon anywhere (a drive, or a name the file-name part would be cut from).
std::optional<QString> entrySourceFolder(const QString &root, const QString &entry);

} // namespace Cfg
