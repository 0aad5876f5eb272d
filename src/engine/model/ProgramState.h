#pragma once
// The program-wide values. The engine (engine/Engine.h) derives from this struct, so every piece that
// holds the engine reads and writes them by their plain names.

#include <QString>
#include <cstdint>

struct TProgramState {
    QString InstDir;      // installation directory of the selected compiler; empty while none is known
    QString CfgDir;       // folder of the library configuration files in use
    QString Ver;          // compiler version, normally like 7.10
    QString RLver;        // installed package version, normally like 1.08
    uint8_t Compiler = 0; // 0 mikroPascal, 1 mikroBasic, 2 mikroC; the item index of CompilerCB
    bool PackageInstalled = false;
    bool UpgradeAvailable = false;
    bool MeLibsActiveP18 = false;
    bool MeLibsActiveP16e = false;
    int32_t MainLeft = 189;
    int32_t MainTop = 107;
};

// The short product name of a compiler: "mikroBasic" for 1, "mikroC" for 2, "mikroPascal" otherwise.
QString compilerNameOf(uint8_t compiler);
// The name of a library configuration file: kind 1 the P16enh file, kind 2 the main file.
QString cfgFileNameOf(int kind, uint8_t compiler);
