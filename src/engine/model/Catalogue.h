#pragma once
// The program's fixed knowledge of the replacement libraries: the library groups of each family, the
// variants a library comes in, the name under which a chosen file is placed in the family library
// folder, and what becomes of a group that is not chosen. The files themselves are named only by the
// configuration lists; they are recognised here by case-sensitive fragments of their names.

#include "engine/model/Groups.h"
#include "engine/model/Layout.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace Catalogue {

// The source extension of the selected compiler's libraries: ".mbas" for 1, ".c" for 2, ".mpas"
// otherwise.
QString sourceExt(uint8_t compiler);

// The file-name parts of a configuration list's replacement entries, first to last.
QStringList replacementNames(const QStringList &list);

// What a configuration page says: the six group boxes, whether String and Conversions takes part
// (its box enabled), the mE-like mark (P18 only) and the math variant.
struct PageChoice {
    bool delays = false;
    bool eeprom = false;
    bool system = false;
    bool strings = false;
    bool math = false;
    bool fpmath = false;
    bool stringsEnabled = true;
    bool mElike = false;
    bool mathExceptions = false; // "math exceptions" selected rather than "no exceptions"

    // The mark of a group's box.
    bool chosen(Groups::Group g) const;
};

// A page has a choice when at least one of its six group boxes is checked.
bool hasChoice(const PageChoice &choice);

enum class Action { Nothing, Copy, Restore, Delete };

// What the activation does with one replacement entry. copy and restore are marks; once set they stay.
// A copy wins over a restore. remove asks for the file under the entry's own name to be deleted from
// the family library folder before anything is placed.
struct Decision {
    QString target;       // the name in the family library folder
    bool copy = false;    // from the replacement folder, entry name -> target
    bool restore = false; // from the stock backup folder, target -> target
    bool remove = false;  // delete the entry's own name from the family library folder
    Action action() const;
};

// The group rules (the table of engine/Groups.h): the decision for one replacement file name under a
// page's choice.
Decision decide(const QString &name, Family family, const PageChoice &choice, const QString &lext);

// The name a library in force carries in the family library folder, as detection forms it: every
// variant suffix of the group table removed ("_no_exc", then "_exc", then "_math", and on P18 then
// "_mElike").
QString detectionStem(const QString &name, Family family);

} // namespace Catalogue
