// Plans: what Accept or a restore would change, taken by running the command with its writes switched
// off, and how a plan is said.
#include "engine/model/Plan.h"
#include "engine/model/Layout.h"

#include <QFileInfo>

namespace {

// Only exactly 1 takes the singular, so 0 would read as a plural; count(3, "file", "files") gives
// "3 files".
QString count(qsizetype n, const char *one, const char *many)
{
    return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(n == 1 ? one : many);
}

// "a", "a and b", "a, b and c"
QString joined(const QStringList &parts)
{
    // This also keeps an empty list away from parts.last() below, which needs at least one part.
    if (parts.size() <= 1)
        return parts.join(QString());
    return parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + parts.last();
}

} // namespace

// Tests only the replaced, restored and removed files of each family. Files left alone, still
// replaced or missing do not count, so true can go with a plan that has something to report; a
// plan without families gives true as well.
bool Plan::changesNothing() const
{
    for (const FamilyChanges &c : families)
        if (!c.changesNothing())
            return false;
    return true;
}

// The pointer leads into families, so it holds only while that list is unmodified; null means the
// plan has no entry for the family.
const Plan::FamilyChanges *Plan::of(Family f) const
{
    for (const FamilyChanges &c : families)
        if (c.family == f)
            return &c;
    return nullptr;
}

QString Plan::summary() const
{
    const QString subject = kind == Kind::Accept ? QStringLiteral("Accept") : QStringLiteral("mE Libs");
    QStringList lines;
    // Summed before the early continues below, so a family that stops or changes nothing still
    // counts in the closing lines.
    qsizetype left = 0, still = 0;
    for (const FamilyChanges &c : families) {
        const QString &name = familyRow(c.family).name;
        left += c.left.size();
        still += c.stillReplaced.size();
        // A missing file takes precedence: the family gets this line alone, naming the first file
        // without its folder, and its other changes go unsaid here.
        if (!c.missing.isEmpty()) {
            lines << subject + QStringLiteral(" stops in ") + name + QStringLiteral(": ") +
                         QFileInfo(c.missing.first()).fileName() + QStringLiteral(" is missing.");
            continue;
        }
        if (c.changesNothing()) {
            lines << subject + QStringLiteral(" changes nothing in ") + name + QLatin1Char('.');
            continue;
        }
        // The check above guarantees at least one part, which parts.first() relies on. With 7 libs
        // in force and 3 stock libs back, the name joins the first part: "puts 7 replacement libs
        // in force in P18 and brings back 3 stock libs". "removes" comes first only when it stands
        // alone, giving "removes 2 files from P18".
        QStringList parts;
        if (!c.inForce.isEmpty())
            parts << QStringLiteral("puts ") + count(c.inForce.size(), "replacement lib", "replacement libs") +
                         QStringLiteral(" in force");
        if (!c.stockBack.isEmpty())
            parts << QStringLiteral("brings back ") + count(c.stockBack.size(), "stock lib", "stock libs");
        if (!c.removed.isEmpty())
            parts << QStringLiteral("removes ") + count(c.removed.size(), "file", "files");
        // The family goes with the first part: "puts 7 replacement libs in force in P18".
        parts.first() +=
            (parts.first().startsWith(QStringLiteral("removes")) ? QStringLiteral(" from ") : QStringLiteral(" in ")) +
            name;
        lines << subject + QLatin1Char(' ') + joined(parts) + QLatin1Char('.');
    }
    // One total for all families together, not a line per family.
    if (left > 0)
        lines << count(left, "file stays", "files stay") +
                     QStringLiteral(" as they are, with no saved copy of the compiler's own (see the log).");
    if (still > 0)
        lines << count(still, "file would still hold a replacement lib", "files would still hold replacement libs") +
                     QLatin1Char('.');
    return lines.join(QLatin1Char('\r'));
}

// Unlike the summary, a missing file does not cut the family short: its other lists are still
// written out, as are the files saved first.
QStringList Plan::details() const
{
    QStringList out;
    for (const FamilyChanges &c : families) {
        const QString head = familyRow(c.family).name + QStringLiteral(": ");
        for (const QString &n : c.savedFirst)
            out << head + QStringLiteral("mE lib ") + n + QStringLiteral(" saved first");
        for (const QString &n : c.inForce)
            out << head + QStringLiteral("replacement lib ") + n + QStringLiteral(" put in force");
        for (const QString &n : c.stockBack)
            out << head + QStringLiteral("stock lib ") + n + QStringLiteral(" brought back");
        for (const QString &n : c.removed)
            out << head + n + QStringLiteral(" removed");
        for (const QString &n : c.left)
            out << head + n +
                       QStringLiteral(" and its group left as they are: the compiler's own file has no saved copy");
        for (const QString &n : c.stillReplaced)
            out << head + n + QStringLiteral(" would still hold a replacement lib");
        for (const QString &n : c.missing)
            out << head + n + QStringLiteral(" is missing: the command stops there");
        // changesNothing() ignores these three lists, so they are tested here to keep "nothing
        // changes" from following a line that reports one.
        if (c.changesNothing() && c.left.isEmpty() && c.stillReplaced.isEmpty() && c.missing.isEmpty())
            out << head + QStringLiteral("nothing changes");
    }
    return out;
}
