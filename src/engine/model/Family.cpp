/*
 * Keeps the table of device families in one static object and answers from it: the rows, the order
 * of the walk, and the sets and texts built by that walk. A row's position must equal its Family
 * value, because lookup is by index. A ScopedFamilyTable swaps the rows and puts them back on
 * destruction, so references to rows must not outlive such a swap.
 */
#include "engine/model/Family.h"
#include "engine/model/CfgFile.h"

namespace {

QList<FamilyRow> ownRows()
{
    return {
        {Family::P18, QStringLiteral("P18"), QStringLiteral("   P18 family"), QStringLiteral("Uses\\P18"),
         QStringLiteral("Uses/P18"), QStringLiteral("mELibs"), QStringLiteral("Morvane"), QStringLiteral("Morvane"), 0,
         0, true, true, true},
        {Family::P16enh, QStringLiteral("P16enh"), QStringLiteral("   Enhanced family"),
         QStringLiteral("Uses\\P16_Enh"), QStringLiteral("Uses/P16_Enh"), QStringLiteral("Enh/mELibs"),
         QStringLiteral("Enh/Morvane"), QStringLiteral("MorvaneP16e"), Cfg::kFirstP16Version, 1010, false, false,
         false},
    };
}

struct Table {
    QList<FamilyRow> rows = ownRows();
    // Must stay declared after rows: members are initialized in declaration order, and this one
    // reads rows.
    QList<Family> order = orderOf(rows);
    static QList<Family> orderOf(const QList<FamilyRow> &rows)
    {
        QList<Family> order;
        for (const FamilyRow &row : rows)
            order << row.family;
        return order;
    }
};

Table &table()
{
    static Table t;
    return t;
}

} // namespace

const QList<Family> &families() { return table().order; }

const FamilyRow &familyRow(Family f)
{
    const QList<FamilyRow> &rows = table().rows;
    const auto i = qsizetype(f);
    // A family beyond the table gets the first row.
    return rows[i < rows.size() ? i : 0];
}

ScopedFamilyTable::ScopedFamilyTable(QList<FamilyRow> rows) : before_(table().rows)
{
    rows.resize(std::min<qsizetype>(rows.size(), qsizetype(kMaxFamilies)));
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].family = Family(i);
    // The order is taken before the move below empties rows.
    table().order = Table::orderOf(rows);
    table().rows = std::move(rows);
}

ScopedFamilyTable::~ScopedFamilyTable()
{
    table().order = Table::orderOf(before_);
    table().rows = std::move(before_);
}

QList<FamilyRow> ScopedFamilyTable::programRows() { return ownRows(); }

FamilySet FamilySet::all()
{
    FamilySet set;
    for (Family f : ::families())
        set |= f;
    return set;
}

QList<Family> FamilySet::families() const
{
    QList<Family> out;
    for (Family f : ::families())
        if (has(f))
            out << f;
    return out;
}

QString familiesText(FamilySet which)
{
    QStringList names;
    for (Family f : which.families())
        names << familyRow(f).name;
    if (names.size() <= 1)
        return names.join(QString());
    // Three names A, B and C give "A, B and C".
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}
