/*
 * Pins how compiler codes map to product and configuration file names, and what a fresh program
 * state holds.
 */
#include "engine/model/ProgramState.h"

#include <gtest/gtest.h>

TEST(ProgramState, CompilerNameByValue)
{
    // The unknown codes 3 and 255 must fall back to the name of code 0.
    const struct {
        uint8_t compiler;
        const char *name;
    } cases[] = {{0, "mikroPascal"}, {1, "mikroBasic"}, {2, "mikroC"}, {3, "mikroPascal"}, {255, "mikroPascal"}};
    // The cast prints the code as a number; a uint8_t would stream as a character.
    for (const auto &c : cases)
        EXPECT_EQ(compilerNameOf(c.compiler).toStdString(), c.name) << int(c.compiler);
}

TEST(ProgramState, CfgFileNameByKindAndCompiler)
{
    // Kind picks the stem and compiler the suffix, so 2 with 200 falls back to Morvane_mP.cfg.
    const struct {
        int kind;
        uint8_t compiler;
        const char *name;
    } cases[] = {{1, 0, "MorvaneP16e_mP.cfg"}, {1, 1, "MorvaneP16e_mB.cfg"}, {1, 2, "MorvaneP16e_mC.cfg"},
                 {2, 0, "Morvane_mP.cfg"},     {2, 1, "Morvane_mB.cfg"},     {2, 2, "Morvane_mC.cfg"},
                 {1, 7, "MorvaneP16e_mP.cfg"}, {2, 200, "Morvane_mP.cfg"}};
    for (const auto &c : cases)
        EXPECT_EQ(cfgFileNameOf(c.kind, c.compiler).toStdString(), c.name) << c.kind << "/" << int(c.compiler);
}

TEST(ProgramState, InitialValues)
{
    // Declared without an initialiser, so the type itself must supply these values.
    TProgramState st;
    EXPECT_EQ(st.MainLeft, 189);
    EXPECT_EQ(st.MainTop, 107);
    EXPECT_EQ(st.Compiler, 0);
    EXPECT_FALSE(st.PackageInstalled || st.UpgradeAvailable || st.MeLibsActive[Family::P18] ||
                 st.MeLibsActive[Family::P16enh]);
}
