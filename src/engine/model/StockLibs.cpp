// The pure rules of the stock-lib backup and restore: compiled counterparts and library groups.
#include "engine/model/StockLibs.h"
#include "engine/model/CfgFile.h"
#include "engine/model/Groups.h"

namespace StockLibs {

std::optional<QString> compiledCounterpart(const QString &entry, const QString &sourceExt)
{
    if (sourceExt.isEmpty() || !entry.contains(sourceExt))
        return std::nullopt;
    const qsizetype dot = entry.lastIndexOf(QLatin1Char('.'));
    const QString name = entry.left(dot + 1) + QStringLiteral("mcl");
    // An entry that is itself the compiled file ("x.c.mcl" for mikroC) has no other counterpart:
    // deleting it would throw away the file just copied.
    if (name == entry || !Cfg::isPlainFileName(name))
        return std::nullopt;
    return name;
}

QString libraryGroup(const QString &name, const QString &)
{
    for (Groups::Group g : Groups::claimOrder()) {
        const Groups::GroupRow &row = Groups::groupRow(g);
        for (const QString &fragment : row.claims)
            if (name.contains(fragment, Qt::CaseSensitive))
                return row.name;
    }
    return name;
}

} // namespace StockLibs
