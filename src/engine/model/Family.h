#pragma once
// The device families the package serves, and the one table that tells them apart. A family is the
// index of its row; a FamilySet names several (a restore of every family's stock libs). Code that
// treats the families alike walks families() and reads the family's row, and what it keeps per family
// it keeps in a FamilyMap: a new family is a new row of the table (with its folders and configuration
// file), and its page and its button on the stock-libs panel follow from the row.

#include <QList>
#include <QString>
#include <array>
#include <cstddef>

enum class Family : quint8 { P18 = 0, P16enh = 1 };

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
    // The configuration file that lists the family: this name before the compiler's ending
    // ("Morvane" gives Morvane_mP.cfg for mikroPascal).
    QString cfgPrefix;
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

// The most families a table may hold.
inline constexpr std::size_t kMaxFamilies = 8;

// The families of the table, in the order every walk takes them.
const QList<Family> &families();
// The row of one family of the table.
const FamilyRow &familyRow(Family f);

// The table in force is the program's own. A test may put another in its place for as long as the
// scope lives (the rows' families numbered 0, 1, ... in order); nothing else changes it.
class ScopedFamilyTable {
public:
    explicit ScopedFamilyTable(QList<FamilyRow> rows);
    ~ScopedFamilyTable();
    ScopedFamilyTable(const ScopedFamilyTable &) = delete;
    ScopedFamilyTable &operator=(const ScopedFamilyTable &) = delete;
    // The program's own rows, for a test that adds one.
    static QList<FamilyRow> programRows();

private:
    QList<FamilyRow> before_;
};

// A choice of families: one, several, or every family of the table.
class FamilySet {
public:
    FamilySet() = default;
    FamilySet(Family f) : bits_(1u << unsigned(f)) {} // a family is a set of one
    static FamilySet all();
    bool has(Family f) const { return bits_ & (1u << unsigned(f)); }
    bool isEmpty() const { return bits_ == 0; }
    bool isAll() const { return *this == all(); }
    // The one family of a set of one.
    bool isSingle() const { return bits_ != 0 && (bits_ & (bits_ - 1)) == 0; }
    FamilySet &operator|=(FamilySet other)
    {
        bits_ |= other.bits_;
        return *this;
    }
    // The families of the set in the table's order.
    QList<Family> families() const;
    bool operator==(const FamilySet &) const = default;

private:
    quint32 bits_ = 0;
};

// A value for each family of the table.
template <class T> class FamilyMap {
public:
    T &operator[](Family f) { return values_[std::size_t(f)]; }
    const T &operator[](Family f) const { return values_[std::size_t(f)]; }
    bool operator==(const FamilyMap &) const = default;

private:
    std::array<T, kMaxFamilies> values_{};
};

// "P18", "P16enh", "P18 and P16enh" (the names in the table's order, the last two joined by "and").
QString familiesText(FamilySet which);
