/*
 * Holds the fixed tables that sort library files by fragments of their names and say when each
 * kind is placed, restored, deleted or left, with the small functions that read them. Nothing here
 * touches the disk or the page. A caller walks the file rows, drops those appliesTo refuses for
 * its family, tests a name with isOf, and takes the choice and the target name from the row that
 * fits. The tables are constant and shared, so reading them changes no state.
 */
#include "engine/model/Groups.h"

#include <array>

namespace Groups {

namespace {

// Runs while the program's static objects are set up, as the tables below are built from its
// results. Code that runs in another source file's static initialisation may therefore find the
// tables not yet filled.
QString s(const char *text) { return QString::fromLatin1(text); }

// clang-format off
const std::array<GroupRow, 6> kGroups{{
    // group           name                      claims                                                     shownBy        variant                   variantShownBy  variantSuffixes                onlyWhileEnabled
    {Group::Delays,  s("Delays"),                {s("Delays")},                                             s("Delays"),      PageVariant::None,       QString(),         {s("_math")},                  false},
    {Group::EEPROM,  s("EEPROM"),                {s("Lib_EEPROM")},                                         s("EEPROM"),      PageVariant::None,       QString(),         {},                            false},
    {Group::System,  s("System"),                {s("Lib_System")},                                         s("System"),      PageVariant::MElike,     s("System_mElike"), {s("_mElike")},               false},
    {Group::Strings, s("String and Conversions"), {s("Lib_Conversions"), s("Lib_String"), s("additional_string_library")},
                                                                                                            s("Conversions"), PageVariant::None,       QString(),         {},                            true},
    // A double-precision library holds "Lib_Math" too: in force, it checks Math and sets the math variant.
    {Group::Math,    s("Math"),                  {s("Lib_Math"), s("CStdlib")},                             s("Lib_Math"),    PageVariant::Exceptions, s("_no_exc"),      {s("_no_exc"), s("_exc")},     false},
    {Group::FPMath,  s("Floating Point Math"),   {s("Lib_Trigon"), s("Lib_MathDouble")},                    s("MathDouble"),  PageVariant::Exceptions, QString(),         {s("_no_exc"), s("_exc")},     false},
}};

// Floating Point Math before Math: "Lib_MathDouble" holds "Lib_Math".
const std::array<Group, 6> kClaimOrder{Group::FPMath, Group::Math, Group::Delays, Group::EEPROM, Group::System,
                                       Group::Strings};

// The size must equal the number of rows: a row too few leaves a zeroed one at the end, whose
// empty fragment fits every name and whose first enumerators read as Delays, Always and Keep. As
// an example of a target name, "__Lib_Delays_math.mpas" becomes "__Lib_Delays.mpas", and
// "__Lib_Math_no_exc.mcl" becomes "__Lib_Math.mcl".
const std::array<FileRow, 17> kFiles{{
    // group          holds                         ext    alsoHolds     lacks           families                  pick                 from              to           unchosen
    // The math variant of Delays stands in for the plain library while Math is chosen.
    {Group::Delays,  s("Delays_math"),              true,  QString(),    QString(),      Families::All,           Pick::WithMath,      s("Delays_math"), s("Delays"), Unchosen::Keep},
    {Group::Delays,  s("Delays"),                   true,  QString(),    QString(),      Families::All,           Pick::WithoutMath,   QString(),        QString(),   Unchosen::Restore},
    {Group::EEPROM,  s("Lib_EEPROM"),               false, QString(),    QString(),      Families::All,           Pick::Always,        QString(),        QString(),   Unchosen::Restore},
    // System in two variants where the family has the mE-like one; only the plain name is restored.
    {Group::System,  s("Lib_System"),               false, s("mElike"),  QString(),      Families::WithMElike,    Pick::MElike,        s("_mElike"),     QString(),   Unchosen::Keep},
    {Group::System,  s("Lib_System"),               false, QString(),    s("mElike"),    Families::WithMElike,    Pick::NotMElike,     QString(),        QString(),   Unchosen::Keep},
    {Group::System,  s("Lib_System.mcl"),           false, QString(),    QString(),      Families::WithMElike,    Pick::Never,         QString(),        QString(),   Unchosen::Restore},
    {Group::System,  s("Lib_System"),               false, QString(),    QString(),      Families::WithoutMElike, Pick::Always,        QString(),        QString(),   Unchosen::Restore},
    {Group::Strings, s("Lib_Conversions"),          false, QString(),    QString(),      Families::All,           Pick::Always,        QString(),        QString(),   Unchosen::Restore},
    {Group::Strings, s("Lib_String"),               false, QString(),    QString(),      Families::All,           Pick::Always,        QString(),        QString(),   Unchosen::Restore},
    // The stock set may lack this library: it goes rather than being restored.
    {Group::Strings, s("additional_string_library"), false, QString(),   QString(),      Families::All,           Pick::Always,        QString(),        QString(),   Unchosen::Delete},
    {Group::Math,    s("Lib_Math_exc"),             false, QString(),    QString(),      Families::All,           Pick::Exceptions,    s("_exc"),        QString(),   Unchosen::Keep},
    {Group::Math,    s("Lib_Math_no_exc"),          false, QString(),    QString(),      Families::All,           Pick::NoExceptions,  s("_no_exc"),     QString(),   Unchosen::Restore},
    {Group::Math,    s("CStdlib.mcl"),              false, QString(),    QString(),      Families::All,           Pick::Always,        QString(),        QString(),   Unchosen::Restore},
    // A trigonometry library is placed as it is, whatever else its name holds.
    {Group::FPMath,  s("Lib_Trigon"),               false, QString(),    QString(),      Families::All,           Pick::Always,        QString(),        QString(),   Unchosen::Restore},
    {Group::FPMath,  s("Lib_MathDouble_exc"),       false, QString(),    s("Lib_Trigon"), Families::All,          Pick::Exceptions,    s("_exc"),        QString(),   Unchosen::Keep},
    {Group::FPMath,  s("Lib_MathDouble_no_exc"),    false, QString(),    s("Lib_Trigon"), Families::All,          Pick::NoExceptions,  s("_no_exc"),     QString(),   Unchosen::Keep},
    {Group::FPMath,  s("Lib_MathDouble_no_exc"),    false, QString(),    QString(),      Families::All,           Pick::Never,         s("_no_exc"),     QString(),   Unchosen::Restore},
}};
// clang-format on

} // namespace

// The span views static storage, so it stays valid as long as the program runs; the same holds for
// the other two spans.
std::span<const GroupRow> groups() { return kGroups; }

// Uses the enumerator's value as the index without a check, so the rows of kGroups must stand in
// the order of enum Group.
const GroupRow &groupRow(Group g) { return kGroups[size_t(g)]; }

// Differs from the page order, so a position here is no index into groups(). A new group needs an
// entry here as well as its row.
std::span<const Group> claimOrder() { return kClaimOrder; }

// One name can fit several rows. In a family with the mE-like variant, "__Lib_System.mcl" fits the
// NotMElike row, which keeps it when unchosen, and the Never row, which restores it; a search that
// stopped at the first would miss the restore.
std::span<const FileRow> fileRows() { return kFiles; }

// Goes by the family row's flag, not by the family itself. The two narrower values are opposites,
// so a family gets either the three System rows with variants or the single plain one.
bool appliesTo(const FileRow &row, Family f)
{
    switch (row.families) {
    case Families::All: return true;
    case Families::WithMElike: return familyRow(f).mElikeSystem;
    case Families::WithoutMElike: return !familyRow(f).mElikeSystem;
    }
    // Reached only by a value outside the enumerators; such a row applies to no family.
    return false;
}

// Looks at the name alone: the caller has to check the family with appliesTo.
bool isOf(const FileRow &row, const QString &name, const QString &ext)
{
    // The extension closes the fragment: with ".mpas", "Delays.mpas" is not found in
    // "__Lib_Delays_math.mpas", which keeps the plain row off the math variant.
    const QString holds = row.sourceExt ? row.holds + ext : row.holds;
    // The test for an empty lacks is needed because every string contains the empty one, so the
    // negated search would turn every name away.
    return name.contains(holds, Qt::CaseSensitive) &&
           (row.alsoHolds.isEmpty() || name.contains(row.alsoHolds, Qt::CaseSensitive)) &&
           (row.lacks.isEmpty() || !name.contains(row.lacks, Qt::CaseSensitive));
}

} // namespace Groups
