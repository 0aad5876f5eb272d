#pragma once
// What a library command would change in the compiler tree, taken before it changes anything: Accept on
// a family's page with a given choice (Engine::planAccept), or the mE Libs restore of a family or of
// both (Engine::planRestore). The engine takes it by running the command itself with its writes
// switched off, so the plan is what the command then does. Taking a plan writes nothing and asks
// nothing.

#include "engine/model/Family.h"

#include <QList>
#include <QString>
#include <QStringList>

struct Plan {
    enum class Kind { Accept, Restore };
    Kind kind = Kind::Accept;

    // What the command changes in one family library folder, by the names of its files there.
    struct FamilyChanges {
        Family family = Family::P18;
        QStringList inForce;    // replacement libs put in force
        QStringList stockBack;  // stock libs brought back from the backup
        QStringList removed;    // files taken out (compiled counterparts, a library the stock set lacks)
        QStringList savedFirst; // the compiler's own files saved into the backup before they are overwritten
        // Files left as they are, with their groups, for want of a saved copy of the compiler's own
        // ("Uses\P18\__Lib_Math.mcl").
        QStringList left;
        // Files that would still hold replacement libs after a restore ("Uses\P18\__Lib_Math.mcl").
        QStringList stillReplaced;
        // Files the command needs and cannot find: it stops at the first.
        QStringList missing;
        bool changesNothing() const { return inForce.isEmpty() && stockBack.isEmpty() && removed.isEmpty(); }
    };
    QList<FamilyChanges> families; // in the order of the family table
    bool completes = true;         // the command would end without a failure

    bool changesNothing() const;
    const FamilyChanges *of(Family f) const;
    // One short line per family ("Accept puts 7 replacement libs in force in P18 and brings back 3 stock
    // libs."), and a line for what the command leaves short; "\r" breaks the lines.
    QString summary() const;
    // Every file, one line each ("P18: replacement lib __Lib_Delays.mpas put in force").
    QStringList details() const;
};
