/*
 * Checks the rules that turn a library file name, a chip family, a set of page choices and a
 * source extension into a decision: copy the file, restore it, delete it or leave it alone. The
 * decision table carries most of the weight, with each row encoding its choices as letters that
 * are unpacked before the call. The remaining tests cover the helpers around that decision:
 * whether anything is chosen, which plain name a variant stands for, which extension a compiler
 * uses and which names a list yields. The last test walks the group rows themselves and checks
 * that the replacement and placed names built from each row fall into that row's group.
 */
#include "engine/model/Catalogue.h"
#include "engine/model/StockLibs.h"

#include <gtest/gtest.h>

using Catalogue::Action;
using Catalogue::PageChoice;

namespace {

// A page choice written as letters: D Delays, E EEPROM, Y System, L mE-like, S String and
// Conversions, M Math, F Floating Point Math, X "math exceptions" selected (else "no exceptions"),
// '-' String and Conversions disabled.
PageChoice pc(const char *marks)
{
    const std::string m(marks);
    // A letter counts wherever it stands, so order and repeats make no difference and "SM-" equals
    // "-MS". A letter not looked up below is ignored without an error, so a mistyped mark simply
    // leaves its box unchecked.
    auto has = [&m](char c) { return m.find(c) != std::string::npos; };
    PageChoice c;
    c.delays = has('D');
    c.eeprom = has('E');
    c.system = has('Y');
    c.mElike = has('L');
    c.strings = has('S');
    c.math = has('M');
    c.fpmath = has('F');
    // Independent of 'M': "X" alone selects the variant while leaving Math unchecked, which the
    // table uses to show that the variant by itself copies nothing.
    c.mathExceptions = has('X');
    // The one inverted mark: an empty string leaves every box unchecked but String and Conversions
    // enabled. That is why rows with "" still expect restores and deletes in that group, while "-"
    // expects nothing.
    c.stringsEnabled = !has('-');
    return c;
}

// Gives the action as a word, so a failed row prints "copy" against "restore" instead of a bare
// enum value.
const char *actionName(Action a)
{
    switch (a) {
    case Action::Copy: return "copy";
    case Action::Restore: return "restore";
    case Action::Delete: return "delete";
    case Action::Nothing: return "nothing";
    }
    // Reached only by a value outside the four cases; it has no match among the words above.
    return "?";
}

// One row of the decision table: the four inputs of the decision, then the expected outcome. The
// pointers refer to string literals, so rows need no ownership.
struct DecisionCase {
    const char *name;
    Family family;
    const char *marks;
    // Source extension of the active language, with its dot. A source file with a different
    // extension is left alone: "__Lib_Delays.mbas" against ".mpas" expects Nothing even with
    // Delays checked.
    const char *lext;
    Action action;
    // Left "" for Delete and Nothing, where the test does not read it.
    const char *target; // expected target for copy and restore
};

constexpr Family P18 = Family::P18;
constexpr Family P16 = Family::P16enh;
constexpr Action Copy = Action::Copy, Restore = Action::Restore, Delete = Action::Delete, Nothing = Action::Nothing;

// Rows are independent, so their order is free. Where two variants share one placed name, just one
// of them asks for the restore. On P18 with no marks, "__Lib_MathDouble_no_exc.mcl" restores
// "__Lib_MathDouble.mcl" while "__Lib_MathDouble_exc.mcl" expects Nothing, so the stock file is
// requested once. A new variant pair needs rows for both names, with the group checked and
// unchecked.
const DecisionCase kCases[] = {
    // Delays: the math variant stands in for the plain library while Math is chosen.
    {"__Lib_Delays_math.mpas", P18, "DM", ".mpas", Copy, "__Lib_Delays.mpas"},
    {"__Lib_Delays.mpas", P18, "DM", ".mpas", Nothing, ""},
    {"__Lib_Delays.mpas", P18, "D", ".mpas", Copy, "__Lib_Delays.mpas"},
    {"__Lib_Delays_math.mpas", P18, "D", ".mpas", Nothing, ""},
    {"__Lib_Delays.mpas", P18, "", ".mpas", Restore, "__Lib_Delays.mpas"},
    {"__Lib_Delays.mpas", P18, "M", ".mpas", Restore, "__Lib_Delays.mpas"},
    {"__Lib_Delays_math.mpas", P18, "M", ".mpas", Nothing, ""},
    {"__Lib_Delays.mbas", P18, "D", ".mpas", Nothing, ""}, // another language's source
    {"__Lib_Delays.mbas", P18, "D", ".mbas", Copy, "__Lib_Delays.mbas"},
    {"__Lib_Delays_math.c", P16, "DM", ".c", Copy, "__Lib_Delays.c"},
    {"__Lib_Delays_math.mbas", P16, "DM", ".mbas", Copy, "__Lib_Delays.mbas"},
    {"__Lib_Delays.mpas", P16, "", ".mpas", Restore, "__Lib_Delays.mpas"},
    // EEPROM.
    {"__Lib_EEPROM_18.mcl", P18, "E", ".mpas", Copy, "__Lib_EEPROM_18.mcl"},
    {"__Lib_EEPROM_18.mcl", P18, "DYSMF", ".mpas", Restore, "__Lib_EEPROM_18.mcl"},
    {"__Lib_EEPROM.mcl", P16, "E", ".mpas", Copy, "__Lib_EEPROM.mcl"},
    {"__Lib_EEPROM.mcl", P16, "", ".mpas", Restore, "__Lib_EEPROM.mcl"},
    // System on P18: the mE-like variant or the plain one.
    {"__Lib_System_mElike.mcl", P18, "YL", ".mpas", Copy, "__Lib_System.mcl"},
    {"__Lib_System.mcl", P18, "YL", ".mpas", Nothing, ""},
    {"__Lib_System.mcl", P18, "Y", ".mpas", Copy, "__Lib_System.mcl"},
    {"__Lib_System_mElike.mcl", P18, "Y", ".mpas", Nothing, ""},
    {"__Lib_System.mcl", P18, "L", ".mpas", Restore, "__Lib_System.mcl"},
    {"__Lib_System_mElike.mcl", P18, "L", ".mpas", Nothing, ""},
    {"__Lib_System_mElike.mcl", P18, "", ".mpas", Nothing, ""},
    {"__Lib_System_x.mcl", P18, "", ".mpas", Nothing, ""}, // only "Lib_System.mcl" is restored
    // System on P16enh: no mE-like variant, every System file follows the box.
    {"__Lib_System.mcl", P16, "Y", ".mpas", Copy, "__Lib_System.mcl"},
    {"__Lib_System.mcl", P16, "", ".mpas", Restore, "__Lib_System.mcl"},
    {"__Lib_System_mElike.mcl", P16, "YL", ".mpas", Copy, "__Lib_System_mElike.mcl"},
    {"__Lib_System_mElike.mcl", P16, "L", ".mpas", Restore, "__Lib_System_mElike.mcl"},
    // String and Conversions, only while the box is enabled.
    {"__Lib_Conversions.mcl", P18, "SM", ".mpas", Copy, "__Lib_Conversions.mcl"},
    {"__Lib_String.mcl", P18, "SM", ".mpas", Copy, "__Lib_String.mcl"},
    {"__Lib_Conversions.mcl", P18, "M", ".mpas", Restore, "__Lib_Conversions.mcl"},
    {"__Lib_String.mcl", P16, "", ".mpas", Restore, "__Lib_String.mcl"},
    {"__Lib_Conversions.mcl", P18, "-", ".c", Nothing, ""},
    {"__Lib_String.mcl", P18, "SM-", ".c", Nothing, ""},
    {"pic_additional_string_library.mcl", P18, "SM", ".mpas", Copy, "pic_additional_string_library.mcl"},
    {"pic_additional_string_library.mcl", P18, "M", ".mpas", Delete, ""},
    {"pic_additional_string_library.mcl", P16, "", ".mbas", Delete, ""},
    {"pic_additional_string_library.mcl", P18, "-", ".c", Nothing, ""},
    {"pic_additional_string_library.mcl", P18, "SM-", ".c", Nothing, ""},
    // Math.
    {"__Lib_Math_exc.mcl", P18, "MX", ".mpas", Copy, "__Lib_Math.mcl"},
    {"__Lib_Math_exc.mcl", P18, "M", ".mpas", Nothing, ""},
    {"__Lib_Math_exc.mcl", P18, "X", ".mpas", Nothing, ""},
    {"__Lib_Math_no_exc.mcl", P18, "M", ".mpas", Copy, "__Lib_Math.mcl"},
    {"__Lib_Math_no_exc.mcl", P18, "MX", ".mpas", Nothing, ""},
    {"__Lib_Math_no_exc.mcl", P18, "", ".mpas", Restore, "__Lib_Math.mcl"},
    {"__Lib_Math_no_exc.mcl", P16, "X", ".mpas", Restore, "__Lib_Math.mcl"},
    {"__Lib_CStdlib.mcl", P18, "M", ".mpas", Copy, "__Lib_CStdlib.mcl"},
    {"__Lib_CStdlib.mcl", P18, "MX", ".mpas", Copy, "__Lib_CStdlib.mcl"},
    {"__Lib_CStdlib.mcl", P16, "", ".mpas", Restore, "__Lib_CStdlib.mcl"},
    // Floating Point Math.
    {"__Lib_Trigonometry.mcl", P18, "FSM", ".mpas", Copy, "__Lib_Trigonometry.mcl"},
    {"__Lib_Trigon.mcl", P16, "FSMX", ".mpas", Copy, "__Lib_Trigon.mcl"},
    {"__Lib_Trigonometry.mcl", P18, "SM", ".mpas", Restore, "__Lib_Trigonometry.mcl"},
    {"__Lib_MathDouble_exc.mcl", P18, "FSMX", ".mpas", Copy, "__Lib_MathDouble.mcl"},
    {"__Lib_MathDouble_exc.mcl", P18, "FSM", ".mpas", Nothing, ""},
    {"__Lib_MathDouble_exc.mcl", P18, "MX", ".mpas", Nothing, ""}, // not a Math file
    {"__Lib_MathDouble_exc.mcl", P18, "", ".mpas", Nothing, ""},
    {"__Lib_MathDouble_no_exc.mcl", P18, "FSM", ".mpas", Copy, "__Lib_MathDouble.mcl"},
    {"__Lib_MathDouble_no_exc.mcl", P16, "FSMX", ".mpas", Nothing, ""},
    {"__Lib_MathDouble_no_exc.mcl", P18, "SM", ".mpas", Restore, "__Lib_MathDouble.mcl"},
    {"__Lib_MathDouble_no_exc.mcl", P16, "", ".mpas", Restore, "__Lib_MathDouble.mcl"},
    // Names outside every group.
    {"Active_Libs.pld", P18, "DEYLSMF", ".mpas", Nothing, ""},
    {"__Lib_Button.mcl", P18, "", ".mpas", Nothing, ""},
    {"__Lib_Uart.mpas", P16, "DEYSMF", ".mpas", Nothing, ""},
    {"__lib_eeprom.mcl", P18, "E", ".mpas", Nothing, ""}, // letter case counts
    {"", P18, "DEYLSMF", ".mpas", Nothing, ""},
    // A copy mark wins over a restore mark set for the same entry.
    {"__Lib_EEPROM_Lib_Trigon.mcl", P18, "E", ".mpas", Copy, "__Lib_EEPROM_Lib_Trigon.mcl"},
    {"__Lib_EEPROM_Lib_Trigon.mcl", P18, "FSM", ".mpas", Copy, "__Lib_EEPROM_Lib_Trigon.mcl"},
};

} // namespace

TEST(Catalogue, GroupDecisionTable)
{
    for (const DecisionCase &c : kCases) {
        const QString name = QString::fromLatin1(c.name);
        const Catalogue::Decision d = Catalogue::decide(name, c.family, pc(c.marks), QString::fromLatin1(c.lext));
        // Names the row in every failure of this iteration, for example "__Lib_Delays.mpas P18 [D]
        // .mpas". It must precede the expectations, since a trace covers only checks made while it
        // is in scope.
        SCOPED_TRACE(std::string(c.name) + (c.family == P18 ? " P18 " : " P16enh ") + "[" + c.marks + "] " + c.lext);
        EXPECT_STREQ(actionName(d.action()), actionName(c.action));
        if (c.action == Copy || c.action == Restore)
            EXPECT_EQ(d.target.toStdString(), c.target);
        // A deletion's target is the examined file itself, so it is compared with the name and not
        // with the row's empty target.
        if (c.action == Delete)
            EXPECT_EQ(d.target, name);
    }
}

// Shows that removal and placement are separate flags. The name matches two groups: with "E" the
// EEPROM part asks for a copy, while the unchecked but enabled String box asks for the deletion.
TEST(Catalogue, DeleteComesWithAPlacementWhenAnotherGroupAlsoMatches)
{
    // An additional string library that is also an EEPROM file: deleted first, then copied.
    const auto d = Catalogue::decide(QStringLiteral("Lib_EEPROM_additional_string_library.mcl"), Family::P18, pc("E"),
                                     QStringLiteral(".mpas"));
    EXPECT_TRUE(d.remove);
    EXPECT_TRUE(d.copy);
    // The single summary action reports the copy and hides the deletion, so code that must delete
    // has to look at the remove flag as well.
    EXPECT_EQ(d.action(), Action::Copy);
}

// The mE-like mark, the exceptions variant and the disabled state do not make a choice by
// themselves, so "LX-" gives false. "S-" gives true: a checked String box counts even while
// disabled.
TEST(Catalogue, ChoiceCountsOnlyTheSixGroupBoxes)
{
    const struct {
        const char *marks;
        bool choice;
    } cases[] = {{"", false}, {"L", false}, {"X", false}, {"LX-", false}, {"D", true}, {"E", true},
                 {"Y", true}, {"S", true},  {"M", true},  {"F", true},    {"S-", true}};
    for (const auto &c : cases)
        EXPECT_EQ(Catalogue::hasChoice(pc(c.marks)), c.choice) << c.marks;
}

// Variant suffixes are stripped to reach the name a file is placed under. "_mElike" goes on P18
// but stays on P16enh, in step with the decision table, where P16enh copies that file under its
// own name. If "_exc" were stripped first, "a_no_exc_exc" would end as "a_no", because "_no_exc"
// would no longer be found.
TEST(Catalogue, DetectionStem)
{
    const struct {
        const char *name;
        Family family;
        const char *stem;
    } cases[] = {
        {"__Lib_Math_no_exc.mcl", Family::P18, "__Lib_Math.mcl"},
        {"__Lib_Math_exc.mcl", Family::P16enh, "__Lib_Math.mcl"},
        {"__Lib_MathDouble_exc.mcl", Family::P18, "__Lib_MathDouble.mcl"},
        {"__Lib_Delays_math.mpas", Family::P18, "__Lib_Delays.mpas"},
        {"__Lib_System_mElike.mcl", Family::P18, "__Lib_System.mcl"},
        {"__Lib_System_mElike.mcl", Family::P16enh, "__Lib_System_mElike.mcl"},
        {"__Lib_Trigonometry.mcl", Family::P18, "__Lib_Trigonometry.mcl"},
        // "_no_exc" goes before "_exc": "a_no_exc_exc" loses both.
        {"a_no_exc_exc_math_mElike.mcl", Family::P18, "a.mcl"},
        {"_Math_Lib.mcl", Family::P18, "_Math_Lib.mcl"}, // letter case counts
    };
    for (const auto &c : cases)
        EXPECT_EQ(Catalogue::detectionStem(QString::fromLatin1(c.name), c.family).toStdString(), c.stem) << c.name;
}

// Values 0, 1 and 2 have their own rows; 3 and 255, the largest uint8_t, pin the fallback to
// ".mpas" for numbers beyond them.
TEST(Catalogue, SourceExtension)
{
    const struct {
        uint8_t compiler;
        const char *ext;
    } cases[] = {{0, ".mpas"}, {1, ".mbas"}, {2, ".c"}, {3, ".mpas"}, {255, ".mpas"}};
    // The cast makes a failure print a number; a uint8_t would be streamed as a character.
    for (const auto &c : cases)
        EXPECT_EQ(Catalogue::sourceExt(c.compiler).toStdString(), c.ext) << int(c.compiler);
}

TEST(Catalogue, ReplacementNamesAreTheFileNamePartsAfterTheVersionLine)
{
    // The first entry stands before the version line and must be dropped. The others cover both
    // separators: "x:y\z:__Lib_B.mcl" is cut after its last colon, leaving "__Lib_B.mcl".
    const QStringList list = {QStringLiteral("__Lib_Delays.mpas"),
                              QStringLiteral("ReplLibsVer=1.11"),
                              QStringLiteral("Libs\\mP\\P18\\__Lib_Math_exc.mcl"),
                              QStringLiteral("C:__Lib_A.mcl"),
                              QStringLiteral("x:y\\z:__Lib_B.mcl"),
                              QStringLiteral("plain.mcl"),
                              QString(),
                              QStringLiteral("Libs\\")};
    // Eight lines give five names: the stock entry, the version line and the blank line drop out.
    // The final QString() stands for "Libs\" and matches an empty name, since Qt compares null and
    // empty strings as equal.
    EXPECT_EQ(Catalogue::replacementNames(list),
              (QStringList{QStringLiteral("__Lib_Math_exc.mcl"), QStringLiteral("__Lib_A.mcl"),
                           QStringLiteral("__Lib_B.mcl"), QStringLiteral("plain.mcl"), QString()}))
        << "a blank line names no library; a folder part without a name is an entry with an empty name";
    // Without a version line every line is a replacement entry.
    EXPECT_EQ(Catalogue::replacementNames({QStringLiteral("a\\b.mcl"), QStringLiteral("c.mcl")}),
              (QStringList{QStringLiteral("b.mcl"), QStringLiteral("c.mcl")}));
}

// The restore and the activation place a group's files together, or none of them: every kind of file the
// activation places, under its replacement name and under the name it is placed as, must belong to the
// group that places it. A row whose fragments another group claims first would split its group.
TEST(Catalogue, EveryKindOfFileBelongsToTheGroupThatPlacesIt)
{
    const QString ext = QStringLiteral(".mpas");
    for (const Groups::FileRow &row : Groups::fileRows()) {
        // Builds a sample name from the row's own fragments, so a newly added row is tested
        // without editing this test.
        QString name = QStringLiteral("__") + row.holds + (row.sourceExt ? ext : QString());
        if (!row.alsoHolds.isEmpty())
            name += QLatin1Char('_') + row.alsoHolds;
        // Guards the sample: if the built name did not match its own row, the group checks below
        // would prove nothing, so the test stops here.
        ASSERT_TRUE(Groups::isOf(row, name, ext)) << name.toStdString();
        // Works on a copy because replace() changes the string in place and the original name is
        // still needed. A row with an empty "from" is placed under its own name.
        const QString target = row.from.isEmpty() ? name : QString(name).replace(row.from, row.to);
        const QString group = Groups::groupRow(row.group).name;
        EXPECT_EQ(StockLibs::libraryGroup(name, ext), group) << name.toStdString();
        // The placed name is checked too, because a variant and its plain name contain different
        // fragments and could be claimed by different groups.
        EXPECT_EQ(StockLibs::libraryGroup(target, ext), group) << target.toStdString();
    }
}
