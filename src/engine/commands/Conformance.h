#pragma once
// Whether a family library folder holds what a choice puts there, by each library's bytes: the files
// Accept with that choice would write (or, with no group chosen, the restore of the family's stock
// libs), each compared with the file whose bytes it would take. The engine finds them by running the
// command with its writes switched off, as it takes a plan, so the comparison follows every rule of
// the command itself. Nothing is written and nothing is said.

#include "engine/model/Catalogue.h"
#include "engine/model/Family.h"

#include <QList>
#include <QString>

class Engine;

namespace Conformance {

struct Difference {
    Family family = Family::P18;
    QString name; // the file in the family library folder
    QString what; // what is wrong with it ("holds other bytes than the replacement lib __Lib_Math_exc.mcl")
};

struct Result {
    QList<Difference> differences;
    bool completes = true; // the command could run to its end (no file it needs is missing)
    bool matches() const { return differences.isEmpty() && completes; }
};

// The family's folder against the choice; the configuration lists must be loaded (Engine::readCfg) and
// the package installed.
Result of(Engine &engine, Family f, const Catalogue::PageChoice &choice);

} // namespace Conformance
