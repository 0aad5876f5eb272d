/*
 * Holds the fixed table of compilers and builds configuration file names from it, joining a
 * family's prefix, the compiler's suffix and ".cfg".
 */
#include "engine/model/ProgramState.h"

namespace {

// clang-format off
const CompilerRow kCompilers[] = {
    // id  name                         source    files      docs               examples      served  strings
    {0, QStringLiteral("mikroPascal"), QStringLiteral(".mpas"), QStringLiteral("_mP"), QString(), QStringLiteral("mP"), true, true},
    {1, QStringLiteral("mikroBasic"), QStringLiteral(".mbas"), QStringLiteral("_mB"), QStringLiteral("_mB"), QStringLiteral("mB"), true, true},
    {2, QStringLiteral("mikroC"), QStringLiteral(".c"), QStringLiteral("_mC"), QStringLiteral("_mC"), QStringLiteral("mC"), false, false},
};
// clang-format on

} // namespace

// The number is used directly as the array index, so the rows must stay in id order; 3 or above
// falls back to row 0.
const CompilerRow &compilerRow(uint8_t compiler) { return kCompilers[compiler < 3 ? compiler : 0]; }

QString compilerNameOf(uint8_t compiler) { return compilerRow(compiler).name; }

QString cfgFileNameOf(Family f, uint8_t compiler)
{
    return familyRow(f).cfgPrefix + compilerRow(compiler).fileSuffix + QStringLiteral(".cfg");
}

// Only 1 selects P16enh; every other kind, not just 2, gives the P18 file.
QString cfgFileNameOf(int kind, uint8_t compiler)
{
    return cfgFileNameOf(kind == 1 ? Family::P16enh : Family::P18, compiler);
}
