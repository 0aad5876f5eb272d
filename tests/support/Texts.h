/*
 * Holds expected messages as constants and converts Qt strings to standard ones for comparison. A
 * test passes both the actual and the expected text through s() or v(), so that a failed
 * comparison prints readable text. The comparison is exact, so blanks, capitals and line breaks in
 * the constants count.
 */
#pragma once
// Texts the program shows, as the tests expect them, and small helpers to compare lists of lines with
// readable failure output.

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

inline std::string s(const QString &q) { return q.toStdString(); }

// Keeps one element per line, in order, so a missing or additional line shows up as a difference
// in the list.
inline std::vector<std::string> v(const QStringList &lines)
{
    std::vector<std::string> out;
    for (const QString &l : lines)
        out.push_back(l.toStdString());
    return out;
}

// A lone \r separates the lines of a message here; replacing it with \n would make the comparison
// fail.
inline const QString kChanged = QStringLiteral("At least some of mE libs seem to have changed.\r"
                                               "They should be saved if new compiler version have been installed.\r"
                                               "Do you agree? (If not, current mE libs will be overwritten.)");
inline const QString kSure = QStringLiteral("Are you sure you want to overwrite current mE libs?");
inline const QString kActive = QStringLiteral("mE libs are active. Do you want to overwrite them?");
inline const QString kModified = QStringLiteral(
    "If you modified pertinent mE libs (for example Delays) or installed new compiler version then let the program "
    "save new libs. To do that or to overwrite changed libs click on \"mE Libs\" button");
inline const QString kToInstall = QStringLiteral("To install replacement libs click on 'Replacement Libs'");
inline const QString kToCheck =
    QStringLiteral("To check which replacement libs are active click on 'Replacement Libs'");
// Both Windows folders end with a backslash, which a test must allow for when it compares them
// with a path that has none.
inline const QString kPascalWin =
    QStringLiteral("C:\\Program Files (x86)\\Mikroelektronika\\mikroPascal PRO for PIC\\");
inline const QString kBasicWin = QStringLiteral("C:\\Program Files (x86)\\Mikroelektronika\\mikroBasic PRO for PIC\\");
inline const QString kMultiple =
    QStringLiteral("In case of multiple installations another installation path may be chosen.");
// What the status line adds where the system refused a write.
inline const QString kWriteAdvice = QStringLiteral(
    "\rThe system refused a write (see the log): make the compiler folder writable for your user, or free disk "
    "space, then try again.");
inline const QString kNotFound =
    QStringLiteral("No installation path has been found!\rTry finding compiler installation path manually.");
