/*
 * Turns the boxes of a configuration page into a file action for one replacement name, and strips
 * variant suffixes from a name to form its detection stem. Both jobs walk the tables of Groups, so
 * the rules are data there and are only evaluated here. decide gathers independent marks in a
 * Decision, which Decision::action then reduces to one outcome.
 */
#include "engine/model/Catalogue.h"

#include "engine/model/CfgFile.h"

namespace Catalogue {

namespace {

QString without(QString name, const QString &fragment)
{
    // Most names hold no such fragment: they are handed back without a copy.
    if (name.contains(fragment, Qt::CaseSensitive))
        name.remove(fragment, Qt::CaseSensitive);
    return name;
}

} // namespace

QString sourceExt(uint8_t compiler) { return Layout::sourceExt(compiler); }

QStringList replacementNames(const QStringList &list)
{
    QStringList names;
    for (const QString &entry : Cfg::replacementEntries(list))
        names << Cfg::entryFileName(entry);
    return names;
}

bool PageChoice::chosen(Groups::Group g) const
{
    switch (g) {
    case Groups::Group::Delays: return delays;
    case Groups::Group::EEPROM: return eeprom;
    case Groups::Group::System: return system;
    case Groups::Group::Strings: return strings;
    case Groups::Group::Math: return math;
    case Groups::Group::FPMath: return fpmath;
    }
    return false;
}

bool hasChoice(const PageChoice &c)
{
    for (const Groups::GroupRow &g : Groups::groups())
        if (c.chosen(g.group))
            return true;
    return false;
}

Action Decision::action() const
{
    // The order of the tests is the precedence. An entry marked for both copy and remove reports
    // Copy, so the deletion has to be read from the remove field itself.
    if (copy)
        return Action::Copy;
    if (restore)
        return Action::Restore;
    if (remove)
        return Action::Delete;
    return Action::Nothing;
}

namespace {

bool picked(Groups::Pick pick, const PageChoice &c)
{
    switch (pick) {
    case Groups::Pick::Always: return true;
    case Groups::Pick::Never: return false;
    case Groups::Pick::WithMath: return c.math;
    case Groups::Pick::WithoutMath: return !c.math;
    case Groups::Pick::MElike: return c.mElike;
    case Groups::Pick::NotMElike: return !c.mElike;
    case Groups::Pick::Exceptions: return c.mathExceptions;
    case Groups::Pick::NoExceptions: return !c.mathExceptions;
    }
    return false;
}

} // namespace

Decision decide(const QString &name, Family family, const PageChoice &c, const QString &lext)
{
    Decision d;
    d.target = name;
    // Every kind of file the name is of sets its mark, in the table's order; a kind that renames sets
    // the target, the last one to do so wins.
    for (const Groups::FileRow &row : Groups::fileRows()) {
        // A skipped row sets no mark at all. Without this, a disabled group would count as
        // unchosen and its files could be restored or deleted.
        if (Groups::groupRow(row.group).onlyWhileEnabled && !c.stringsEnabled)
            continue;
        if (!Groups::appliesTo(row, family) || !Groups::isOf(row, name, lext))
            continue;
        bool placed = false;
        if (c.chosen(row.group)) {
            // A chosen group whose variant does not fit leaves no mark: a WithMath row does
            // nothing while math is off.
            if (picked(row.pick, c)) {
                d.copy = true;
                placed = true;
            }
        } else if (row.unchosen == Groups::Unchosen::Restore) {
            d.restore = true;
            placed = true;
        } else if (row.unchosen == Groups::Unchosen::Delete) {
            d.remove = true;
        }
        // The rename starts from the entry's own name, not from the current target, so renames of
        // several rows never add up.
        if (placed && !row.from.isEmpty())
            d.target = QString(name).replace(row.from, row.to, Qt::CaseSensitive);
    }
    return d;
}

QString detectionStem(const QString &name, Family family)
{
    QStringList dropped;
    QString stem = name;
    for (Groups::Group g : Groups::claimOrder()) {
        const Groups::GroupRow &row = Groups::groupRow(g);
        if (row.variant == Groups::PageVariant::MElike && !familyRow(family).mElikeSystem)
            continue;
        for (const QString &suffix : row.variantSuffixes) {
            // A suffix shared by several groups is removed once, at its first place in the claim
            // order. That order matters: taking "_exc" out of "x_no_exc" first would leave "x_no",
            // and "_no_exc" would no longer match.
            if (dropped.contains(suffix))
                continue;
            dropped << suffix;
            stem = without(stem, suffix);
        }
    }
    return stem;
}

} // namespace Catalogue
