#include "engine/model/Family.h"
#include "engine/model/CfgFile.h"

namespace {

const std::array<FamilyRow, 2> kRows{{
    {Family::P18, QStringLiteral("P18"), QStringLiteral("   P18 family"), QStringLiteral("Uses\\P18"),
     QStringLiteral("Uses/P18"), QStringLiteral("mELibs"), QStringLiteral("Morvane"), 2, 0, 0, true, true, true},
    {Family::P16enh, QStringLiteral("P16enh"), QStringLiteral("   Enhanced family"), QStringLiteral("Uses\\P16_Enh"),
     QStringLiteral("Uses/P16_Enh"), QStringLiteral("Enh/mELibs"), QStringLiteral("Enh/Morvane"), 1,
     Cfg::kFirstP16Version, 1010, false, false, false},
}};

} // namespace

const FamilyRow &familyRow(Family f) { return kRows[f == Family::P16enh ? 1 : 0]; }

QString familiesText(Family which)
{
    if (which == Family::Both)
        return familyRow(Family::P18).name + QStringLiteral(" and ") + familyRow(Family::P16enh).name;
    return familyRow(which).name;
}
