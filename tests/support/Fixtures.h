#pragma once
// Builders of the trees the tests work on, made from the project's own distribution (dist/), so that
// the stock files of a compiler tree are exactly those the configuration files name.

#include "engine/model/Family.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>

namespace Fixtures {

// The distribution folder of the source tree.
QString distSource();
// The distribution as the build lays it out (build/dist), and the list of its files' last-write times
// kept beside dist/ in the repository.
QString distBuild();
QString distTimesFile();
// The list read: path relative to dist/ -> time (UTC). A line that does not parse fails the test.
std::map<QString, QDateTime> distTimes();
// The lines of one of the distribution's configuration files.
QStringList distConfigLines(const QString &cfgName);
// Its stock entries (the lines before the version line).
QStringList distStockEntries(const QString &cfgName);
// A time in the past that stock files get, distinct per file.
QDateTime stockTime(int index);

// A compiler tree at instDir for a compiler (0 mikroPascal, 1 mikroBasic, 2 mikroC): Uses/P18 and
// Uses/P16_Enh holding the stock files named in the distribution's configuration files (for mikroC the
// mikroPascal lists are used, with the marker file __Lib_Delays.c), each with recognisable content
// ("stock <family> <name>") and its own old last-write time, and "UpdateVersion.ini" when version is
// given.
void makeCompilerTree(const QString &instDir, uint8_t compiler, const QString &updateVersion = QString());

// Copies the distribution into a program folder, every file with its listed time as the build gives
// it, and adds a program file under the platform's name.
void copyDistribution(const QString &programFolder);
// Copies the distribution as the build laid it out (build/dist), times kept exactly, into a program
// folder, with a small stand-in for the program file.
void copyBuiltDistribution(const QString &programFolder);

// The row of a family of the tests' own, third in a table after the program's two rows: P16, whose
// library folder is Uses/P16, with backup and replacement folders and a configuration file
// (MorvaneP16_mP.cfg) of its own, no version gates, no mE-like System variant.
FamilyRow testFamilyRow();
// The program's rows with it: the table of three rows.
QList<FamilyRow> threeFamilyRows();

// A family of a test's own table, beside the families of the distribution in a program folder and of a
// compiler tree (its row in the table in force): its configuration file for the compiler in the
// program folder, with the stock entries and the version line of the file of the family it is like,
// and the replacement entries of that file moved to a folder named after the family
// (Libs\mP\P16e\x.mcl becomes Libs\mP\P16\x.mcl); its replacement libraries there, each with
// contents of its own ("Morvane P16 x.mcl") and the time of the library of its name in the other
// folder (the times tell a library's variants apart); and in its library folder of the compiler tree
// its stock libs ("stock P16 x.mcl", each with an old time of its own) and the compiled delays file.
void addFamily(const QString &programFolder, const QString &instDir, Family f, Family like, uint8_t compiler = 0);
// The stock entries of a configuration file in a program folder.
QStringList stockEntriesIn(const QString &programFolder, const QString &cfgName);

} // namespace Fixtures
