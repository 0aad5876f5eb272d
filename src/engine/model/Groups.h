#pragma once
// The library groups of the replacement libraries, described once: the files each group holds (by
// case-sensitive fragments of their names), the variants they come in and what on a configuration page
// picks one, the families a kind of file applies to, and how a page shows a library in force. The
// activation (Catalogue::decide), the restore and placement by whole groups (StockLibs::libraryGroup)
// and the pages' marks after detection all read this table; a new group is a new row here and its box
// on the page.

#include "engine/model/Family.h"

#include <QString>
#include <QStringList>
#include <span>

namespace Groups {

// The groups in the order of the page's boxes, which is also the order in which the activation decides
// and detection marks.
enum class Group { Delays, EEPROM, System, Strings, Math, FPMath };

// The variant control of the page a group's files are picked by.
enum class PageVariant {
    None,
    MElike,     // the "mE-like" box beside System (families whose row has the mE-like System variant)
    Exceptions, // "math exceptions" / "no exceptions"
};

struct GroupRow {
    Group group;
    // The group's name, which is also the caption of its box on the page.
    QString name;
    // A file whose name holds one of these belongs to the group, whether it is a replacement file's name
    // or the stock name it takes.
    QStringList claims;
    // A library in force whose name holds this checks the group's box on the page.
    QString shownBy;
    PageVariant variant;
    // How the page shows the variant of a library in force (empty: the page's variant is left alone):
    // for MElike the "mE-like" box is checked exactly when the name holds it, for Exceptions "no
    // exceptions" is selected when the name holds it and "math exceptions" otherwise.
    QString variantShownBy;
    // The parts of a name that mark a variant of the group's files. Detection drops them, in claim order
    // and each once, to find the name a library carries in force; the mE-like mark only in families
    // with the mE-like System variant.
    QStringList variantSuffixes;
    // The group takes part only while its box is enabled on the page.
    bool onlyWhileEnabled;
};

// The groups, in page order.
std::span<const GroupRow> groups();
const GroupRow &groupRow(Group g);

// A name that holds the claims of several groups belongs to the first of them in this order.
std::span<const Group> claimOrder();

// Which choice of the page places a kind of file while its group's box is checked.
enum class Pick {
    Always,
    Never,    // placed by no choice: the row says only what happens while the box is unchecked
    WithMath, // while Math is checked too
    WithoutMath,
    MElike, // while "mE-like" is checked
    NotMElike,
    Exceptions, // while "math exceptions" is selected
    NoExceptions,
};

// What becomes of a kind of file while its group's box is unchecked.
enum class Unchosen {
    Keep,    // nothing
    Restore, // the stock lib under the target name is restored from the backup
    Delete,  // the file under the entry's own name is deleted (the stock set may lack it)
};

// Which families a kind of file applies to.
enum class Families { All, WithMElike, WithoutMElike };

// One kind of file of a group, as the activation treats it.
struct FileRow {
    Group group;
    QString holds;     // the name holds this ...
    bool sourceExt;    // ... followed by the compiler's source extension
    QString alsoHolds; // and this (empty: no condition)
    QString lacks;     // and not this (empty: no condition)
    Families families;
    Pick pick;
    // The name the file is placed or restored under: the entry's name with every `from` replaced by `to`
    // (empty `from`: the target stays as it is).
    QString from, to;
    Unchosen unchosen;
};

// The kinds of file in page order of their groups; within a group in the order they are decided.
std::span<const FileRow> fileRows();

// Whether a kind of file applies to a family.
bool appliesTo(const FileRow &row, Family f);
// Whether a name is of a kind of file; ext is the compiler's source extension.
bool isOf(const FileRow &row, const QString &name, const QString &ext);

} // namespace Groups
