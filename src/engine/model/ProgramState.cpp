#include "engine/model/ProgramState.h"

QString compilerNameOf(uint8_t compiler)
{
    switch (compiler) {
    case 1: return QStringLiteral("mikroBasic");
    case 2: return QStringLiteral("mikroC");
    default: return QStringLiteral("mikroPascal");
    }
}

QString cfgFileNameOf(int kind, uint8_t compiler)
{
    const QString prefix = kind == 1 ? QStringLiteral("MorvaneP16e") : QStringLiteral("Morvane");
    switch (compiler) {
    case 1: return prefix + QStringLiteral("_mB.cfg");
    case 2: return prefix + QStringLiteral("_mC.cfg");
    default: return prefix + QStringLiteral("_mP.cfg");
    }
}
