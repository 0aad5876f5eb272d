#pragma once
// Pure helpers of the package installation: the edit of the installed copy's settings and the entry of
// the package into the compiler's package list.

#include <QString>
#include <QStringList>
#include <optional>

namespace Install {

// Sets a key in settings lines: the first line whose name (the text before its first '=') equals key
// without regard to case becomes key + "=" + value, spelled as given; a missing key is appended as the
// last line. An empty value removes the key: every line of that name goes, so that no older duplicate
// comes to light in its place.
QStringList setIniValue(QStringList lines, const QString &key, const QString &value);

// Why the package count of a package list is not one the program can enter a package by: no "Value"
// line (the first line of that name counts), a count that is not an integer, a negative one, or the
// largest there is (one more would not fit). The reason as the log gives it after the list's path
// ("its package count \"one\" is not a number the program can use"); nothing for a count the program
// can use.
std::optional<QString> unusableCount(const QStringList &lines);

// The lines of a package list after an edit, and for each the line of the list it was made from (-1:
// a new line), so that the file can be written back with every byte the edit did not change
// (encodeTextLike).
struct ListEdit {
    QStringList lines;
    QList<qsizetype> from;
};

// Enters a package into the lines of a package list ("[PackageCount]", "Value=N", "[Packages]",
// "Package1=...", ...). Nothing when the list stays as it is: a count the program cannot use
// (unusableCount), or the package already entered as "Package" + i for some i from 1 to N (first line
// of that name, value compared case-sensitively). Otherwise the first "Value" line gets N + 1, keeping
// the spelling of its name, and "Package" + (N + 1) + "=" + package is appended as the last line.
std::optional<ListEdit> addPackageEdit(const QStringList &lines, const QString &package);
std::optional<QStringList> addPackage(const QStringList &lines, const QString &package);

// Takes a package out of the lines of a package list: each "Package" + i line (i from 1 to the count N)
// whose value is the package goes, the entries after it move up one number each (their values and the
// spelling of their names kept), and the count line gets the new count. Every other line stays as it
// is, where it is. Nothing when the package is not entered, or the count cannot be read.
std::optional<ListEdit> removePackageEdit(const QStringList &lines, const QString &package);
std::optional<QStringList> removePackage(const QStringList &lines, const QString &package);

// Whether the lines of a package list enter no package: a count of 0 and no "Package" + i line.
bool listsNoPackage(const QStringList &lines);

// The line of the set-up's note that keeps a package list as it was before the package entered it: its
// SHA-256 and its modification time in nanoseconds ("Packages/packages.ini was HEX NS").
QString listBeforeLine(const QByteArray &sha256, qint64 mtimeNs);
// The time of the first such line among the note's lines whose hash is sha256, if any.
std::optional<qint64> listTimeBefore(const QStringList &noteLines, const QByteArray &sha256);

} // namespace Install
