#pragma once
// The words of tarvix-cli's command line and what they name: compilers, families, the groups of a page
// and its choice, and the groups a family has in force as the command line names them.

#include "engine/model/Catalogue.h"
#include "engine/model/Family.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace Cli {

// The groups and variants as the page names them.
extern const QStringList kGroupWords;

// Writes a text to a stream at once.
void put(std::FILE *f, const QString &text);

std::optional<uint8_t> compilerOf(const QString &name);
// P18 or P16enh; with allowAll also "all" (and "both") for every family.
// One family by its name (any letter case); with allowAll "all" (or "both") names every family.
std::optional<FamilySet> familiesOf(const QString &word, bool allowAll);
// One family by its name.
std::optional<Family> familyOf(const QString &word);

// The page's choice from the words of the command line, with the page's rules: strings takes math in,
// fpmath takes strings (and so math) in, System on P18 is mE-like only as system-melike.
std::optional<Catalogue::PageChoice> choiceOf(Family f, const QStringList &words, std::optional<bool> exceptions,
                                              uint8_t compiler, QString *problem);

// The groups and variants in force in a family, by the names detection found, as the page shows them.
QStringList groupsInForce(const QStringList &names);

} // namespace Cli
