#pragma once
// The project file, tarvix.toml in a firmware project: the compiler, the package version the project
// needs, where the compiler is (a Wine prefix or the compiler folder), and the library set of each
// family it names:
//
//   compiler = "mikroPascal"        # or "mikroBasic"
//   package = ">=1.11"              # optional: "1.11" exactly, or ">=1.11"
//   prefix = "~/.wine-pic"          # optional; or path = "..." for the compiler folder
//   [P18]
//   groups = ["delays", "math", "strings"]
//   exceptions = true
//   [P16enh]
//   groups = []                     # the mE libs
//
// Paths may start with "~" and are otherwise relative to the file's folder. The groups close as on the
// page (strings takes math in, fpmath takes strings and math). A family the file has no table for is
// not part of the set: check does not look at it and apply leaves it as it is. Anything else (an unknown
// key, group, family or compiler, exceptions without math, a value of the wrong kind) is a usage error
// that names the file and line, quotes the line and says why.

#include "engine/model/Catalogue.h"
#include "engine/model/Family.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace Cli {

struct ProjectFile {
    static inline const QString kName = QStringLiteral("tarvix.toml");

    QString file; // its path
    std::optional<uint8_t> compiler;
    QString package;             // the version text named ("1.11"), empty: any
    bool packageAtLeast = false; // ">=1.11"
    qint64 packageNumber = 0;    // the version number (1011)
    QString prefix, path;        // where the compiler is, resolved; empty: not named
    struct Set {
        bool named = false; // the file has a table for the family
        QStringList groups; // as written
        bool exceptions = false;
        Catalogue::PageChoice choice; // with the page's rules (for mikroPascal; see choiceFor)
    };
    std::array<Set, 2> sets; // by familyIndex
    Set &set(Family f) { return sets[f == Family::P16enh ? 1 : 0]; }
    const Set &set(Family f) const { return sets[f == Family::P16enh ? 1 : 0]; }

    // The text of the package wanted ("1.11", ">=1.11").
    QString packageText() const { return (packageAtLeast ? QStringLiteral(">=") : QString()) + package; }
    // Whether an installed or offered package version meets it.
    bool packageMeets(const QString &version) const;
};

// The project file of the current folder or the nearest folder above it; empty when there is none.
QString findProjectFile(const QString &fromFolder);
// Reads a project file; a usage error leaves its text in problem, the file's own problem (it cannot be
// read) too, with unreadable set.
std::optional<ProjectFile> readProjectFile(const QString &file, QString *problem, bool *unreadable = nullptr);
// The text of a project file for the sets given (init).
QString projectFileText(const ProjectFile &project);

} // namespace Cli
