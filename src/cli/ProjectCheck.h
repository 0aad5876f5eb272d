#pragma once
// The compiler tree against the project file: what check reports and what apply puts right. The
// compiler, the package version, and in each family the file names every library by its bytes
// (engine/Conformance.h).

#include "engine/model/Family.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Cli {

class Runner;

struct ProjectState {
    struct Difference {
        QString family; // empty: not of one family
        QString name;   // the file, empty: not of one file
        QString what;
        QString text() const; // "Uses\P18\__Lib_Math.mcl holds other bytes than ..." and the like
    };
    QList<Difference> differences;
    bool setUpNeeded = false;  // the package is not installed, or not in the version the project needs
    QList<Family> familiesOff; // the families whose folders do not hold their set
    bool matches() const { return differences.isEmpty(); }
};

// Compares the tree with the project file of the command line (a look: nothing is written).
ProjectState compareWithProject(Runner &r);

// The families a project file names, as "P18: delays math; P16enh: stock".
QString projectSetText(Runner &r);

} // namespace Cli
