#pragma once
// The device families the package serves, and the one table that tells them apart. A family is a value;
// Both names the two together (a restore of every family's stock libs). Code that treats the families
// alike loops over kFamilies and reads the family's row; a third family is a new row here (with its
// folders) and its page.

#include <QString>
#include <array>

enum class Family { P18, P16enh, Both };

struct FamilyRow {
    Family family;
    QString name;       // "P18", "P16enh": the family in the log, the status line and the record
    QString heading;    // "   P18 family": the log's heading above the family's files
    QString folderText; // "Uses\\P18": the family library folder as the texts name it
    // The family's folders ('/' between the parts): its library folder below the compiler tree, and below
    // the package's Uses folder the backup of its stock libs and the folder of its replacement libs.
    QString libFolder;
    QString backupFolder;
    QString replFolder;
    int cfgKind; // the configuration file that lists the family (cfgFileNameOf: 2 main, 1 P16enh)
    // The package version number from which the family has a configuration file of its own (0: always).
    qint64 firstVersion;
    // Replacement libs of the family are detected only above this package version number (0: always).
    qint64 detectedAbove;
    // The System group comes in two variants, the plain one and the mE-like one; detection reads the
    // mE-like name under the plain one.
    bool mElikeSystem;
    // The family's set in force carries __Lib_Button in the package's Uses folder.
    bool buttonLib;
    // The installation copies the document of each replacement lib's folder of the distribution.
    bool libDocs;
};

// The families one at a time, in the order every walk takes them.
inline constexpr std::array<Family, 2> kFamilies{Family::P18, Family::P16enh};

// The row of one family (P18 or P16enh).
const FamilyRow &familyRow(Family f);
// Whether a choice of families (one, or Both) takes in family f.
inline bool covers(Family which, Family f) { return which == Family::Both || which == f; }
// "P18", "P16enh", or "P18 and P16enh" for Both.
QString familiesText(Family which);
