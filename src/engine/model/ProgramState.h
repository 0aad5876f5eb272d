#pragma once
// The program-wide values. The engine (engine/state/Engine.h) holds them: its own code reads and writes
// them by their plain names, a face reads them through Engine::state() and changes them only through
// the engine's commands.

#include "engine/model/Family.h"

#include <QString>
#include <QStringList>
#include <cstdint>

struct TProgramState {
    QString InstDir;      // installation directory of the selected compiler; empty while none is known
    QString CfgDir;       // folder of the library configuration files in use
    QString Ver;          // compiler version, normally like 7.10
    QString RLver;        // installed package version, normally like 1.08
    uint8_t Compiler = 0; // the compiler's row (compilerRow): the item index of CompilerCB
    bool PackageInstalled = false;
    bool UpgradeAvailable = false;
    // Per family: whether it runs its stock libs (the mE libs).
    FamilyMap<bool> MeLibsActive;
    QString SciezkaExe;       // the program folder
    QStringList IniLines;     // the lines of the settings file read by readIni
    bool iniFileRead = false; // readIni found a settings file and read it
    int32_t MainLeft = 189;
    int32_t MainTop = 107;
};

// The compilers, as the settings and the compiler selector number them (0 mikroPascal, 1 mikroBasic,
// 2 mikroC), and what tells them apart.
struct CompilerRow {
    uint8_t id;
    QString name;           // "mikroPascal": the short product name
    QString sourceExt;      // ".mpas": the extension of its library sources
    QString fileSuffix;     // "_mP": the ending of its configuration files' names
    QString docSuffix;      // "_mB": the ending of its documents' names (none for mikroPascal)
    QString examplesFolder; // "mP": its folder of the package's examples
    bool served;            // the package has libraries for it (mikroC has none)
    bool stringsGroup;      // its pages offer the String and Conversions group
};
// The row of a compiler; an unknown number is mikroPascal's.
const CompilerRow &compilerRow(uint8_t compiler);

// The short product name of a compiler: "mikroBasic" for 1, "mikroC" for 2, "mikroPascal" otherwise.
QString compilerNameOf(uint8_t compiler);
// The name of a family's configuration file for a compiler ("MorvaneP16e_mB.cfg").
QString cfgFileNameOf(Family f, uint8_t compiler);
// The same by the configuration file's kind: 1 the P16enh file, 2 the main file.
QString cfgFileNameOf(int kind, uint8_t compiler);
