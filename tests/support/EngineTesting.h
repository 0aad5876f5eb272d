#pragma once
// The tests' seam into the engine: a test puts the engine into the state a case starts from (a path, a
// compiler, the flags detection would set) where no command of the engine gets it there directly.
// Nothing of the program uses it.

#include "engine/state/Engine.h"

struct EngineTesting {
    static TProgramState &state(Engine &e) { return e; }
    static QStringList &leftAsTheyWere(Engine &e) { return e.leftAsTheyWere; }
    static QStringList &stillReplaced(Engine &e) { return e.stillReplaced; }
    static QStringList &list(Engine &e, Family f) { return e.lists_[f]; }
    static bool &stockActive(Engine &e, Family f) { return e.MeLibsActive[f]; }
    static QStringList &carriedOver(Engine &e, Family f) { return e.carriedOver_[f]; }
};
