// The pure rules of the package installation: the installed copy's settings and the compiler's
// package list.
#include "engine/model/Install.h"
#include "platform/TextFile.h"

#include <QCryptographicHash>
#include <QSet>
#include <limits>

namespace Install {

namespace {

QString nameOf(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq);
}

// The index i of a name "Package" + i (any letter case), with i written as the program writes numbers:
// decimal digits without a sign or leading zeros.
std::optional<qint64> packageIndex(const QString &name)
{
    static const QString prefix = QStringLiteral("Package");
    if (!name.startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView digits = QStringView(name).mid(prefix.size());
    if (digits.isEmpty() || digits.size() > 10 || (digits.size() > 1 && digits.front() == QLatin1Char('0')))
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

QStringList setIniValue(QStringList lines, const QString &key, const QString &value)
{
    if (value.isEmpty()) {
        for (int i = findKeyLine(lines, key); i >= 0; i = findKeyLine(lines, key))
            lines.removeAt(i);
        return lines;
    }
    const QString line = key + QLatin1Char('=') + value;
    const int i = findKeyLine(lines, key);
    if (i >= 0)
        lines[i] = line;
    else
        lines.append(line);
    return lines;
}

namespace {

// The package list's "Value" line and the count it holds; nothing where the line is missing or its
// count is not a number or negative (a damaged list, which stays as it is).
struct PackageCount {
    int line;
    qint64 count;
};
std::optional<PackageCount> packageCount(const QStringList &lines)
{
    const int valueLine = findKeyLine(lines, QStringLiteral("Value"));
    if (valueLine < 0)
        return std::nullopt;
    const QString &countLine = lines.at(valueLine);
    const auto count = parseInteger(QStringView(countLine).mid(countLine.indexOf(QLatin1Char('=')) + 1));
    if (!count || *count < 0)
        return std::nullopt;
    return PackageCount{valueLine, *count};
}

// The line numbers of a list, each line made from itself.
QList<qsizetype> sameLines(qsizetype count)
{
    QList<qsizetype> from(count);
    for (qsizetype i = 0; i < count; ++i)
        from[i] = i;
    return from;
}

} // namespace

std::optional<QString> unusableCount(const QStringList &lines)
{
    const int valueLine = findKeyLine(lines, QStringLiteral("Value"));
    if (valueLine < 0)
        return QStringLiteral("it has no package count (no line \"Value=\")");
    const QString &countLine = lines.at(valueLine);
    const QString value = countLine.mid(countLine.indexOf(QLatin1Char('=')) + 1);
    const QString said =
        QStringLiteral("its package count \"") + value + QStringLiteral("\" is not a number the program can use");
    const auto count = parseInteger(value);
    if (!count)
        return said;
    if (*count < 0)
        return said + QStringLiteral(" (it is below 0)");
    if (*count == std::numeric_limits<int32_t>::max())
        return said + QStringLiteral(" (one more package does not fit in it)");
    return std::nullopt;
}

std::optional<ListEdit> addPackageEdit(const QStringList &lines, const QString &package)
{
    const auto counted = packageCount(lines);
    // The largest count cannot be raised: the list stays as it is.
    if (!counted || counted->count == std::numeric_limits<int32_t>::max())
        return std::nullopt;
    const int valueLine = counted->line;
    const QString &countLine = lines.at(valueLine);
    const qint64 n = counted->count;

    // "Package" + i for i from 1 to n, each looked up as its first line: one pass over the lines, however
    // large the count.
    QSet<qint64> seen;
    for (const QString &line : lines) {
        const auto index = packageIndex(nameOf(line));
        if (!index || seen.contains(*index))
            continue;
        seen.insert(*index);
        if (*index >= 1 && *index <= n && line.mid(line.indexOf(QLatin1Char('=')) + 1) == package)
            return std::nullopt;
    }

    ListEdit out{lines, sameLines(lines.size())};
    out.lines[valueLine] = nameOf(countLine) + QLatin1Char('=') + QString::number(n + 1);
    out.lines.append(QStringLiteral("Package") + QString::number(n + 1) + QLatin1Char('=') + package);
    out.from.append(-1);
    return out;
}

std::optional<QStringList> addPackage(const QStringList &lines, const QString &package)
{
    if (auto edited = addPackageEdit(lines, package))
        return std::move(edited->lines);
    return std::nullopt;
}

std::optional<ListEdit> removePackageEdit(const QStringList &lines, const QString &package)
{
    const auto counted = packageCount(lines);
    if (!counted)
        return std::nullopt;
    const int valueLine = counted->line;
    const QString &countLine = lines.at(valueLine);
    const qint64 n = counted->count;

    // The first line of each index counts, as the compiler reads the list.
    QSet<qint64> seen;
    QList<int> entryLine;   // line number of the first "Package" + i line, by i - 1
    QList<qint64> entryIdx; // its index
    int removed = 0;
    QSet<int> drop;
    for (int i = 0; i < lines.size(); ++i) {
        const auto index = packageIndex(nameOf(lines.at(i)));
        if (!index || *index < 1 || *index > n || seen.contains(*index))
            continue;
        seen.insert(*index);
        entryLine.append(i);
        entryIdx.append(*index);
        if (lines.at(i).mid(lines.at(i).indexOf(QLatin1Char('=')) + 1) == package) {
            drop.insert(i);
            ++removed;
        }
    }
    if (removed == 0)
        return std::nullopt;

    // Each kept entry takes its index less the number of removed entries below it.
    QList<qint64> removedIdx;
    for (int k = 0; k < entryLine.size(); ++k)
        if (drop.contains(entryLine.at(k)))
            removedIdx.append(entryIdx.at(k));
    QHash<int, qint64> renumbered;
    for (int k = 0; k < entryLine.size(); ++k) {
        if (drop.contains(entryLine.at(k)))
            continue;
        qint64 below = 0;
        for (qint64 r : std::as_const(removedIdx))
            if (r < entryIdx.at(k))
                ++below;
        if (below > 0)
            renumbered.insert(entryLine.at(k), entryIdx.at(k) - below);
    }

    ListEdit out;
    for (int i = 0; i < lines.size(); ++i) {
        if (drop.contains(i))
            continue;
        const QString &line = lines.at(i);
        if (i == valueLine) {
            out.lines.append(nameOf(countLine) + QLatin1Char('=') + QString::number(n - removed));
        } else if (renumbered.contains(i)) {
            // "Package" as the line spells it, the new number, the value as it was.
            const QString name = nameOf(line);
            out.lines.append(name.left(7) + QString::number(renumbered.value(i)) + line.mid(name.size()));
        } else {
            out.lines.append(line);
        }
        out.from.append(i);
    }
    return out;
}

std::optional<QStringList> removePackage(const QStringList &lines, const QString &package)
{
    if (auto edited = removePackageEdit(lines, package))
        return std::move(edited->lines);
    return std::nullopt;
}

namespace {
const QString kListBefore = QStringLiteral("Packages/packages.ini was ");
}

QString listBeforeLine(const QByteArray &sha256, qint64 mtimeNs)
{
    return kListBefore + QString::fromLatin1(sha256.toHex()) + QLatin1Char(' ') + QString::number(mtimeNs);
}

std::optional<qint64> listTimeBefore(const QStringList &noteLines, const QByteArray &sha256)
{
    const QString hex = QString::fromLatin1(sha256.toHex());
    for (const QString &line : noteLines) {
        if (!line.startsWith(kListBefore))
            continue;
        const QStringList parts = line.mid(kListBefore.size()).split(QLatin1Char(' '));
        bool ok = false;
        const qint64 ns = parts.size() == 2 ? parts.at(1).toLongLong(&ok) : 0;
        if (ok && ns >= 0 && parts.at(0) == hex)
            return ns;
    }
    return std::nullopt;
}

bool listsNoPackage(const QStringList &lines)
{
    const auto counted = packageCount(lines);
    if (!counted || counted->count != 0)
        return false;
    for (const QString &line : lines)
        if (packageIndex(nameOf(line)))
            return false;
    return true;
}

} // namespace Install
