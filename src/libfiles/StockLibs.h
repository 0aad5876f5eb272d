#pragma once
// Pure helpers of the stock-lib backup and restore.

#include <QString>
#include <optional>

namespace StockLibs {

// The compiled counterpart the compiler makes of a library source: when the entry contains the source
// extension anywhere (case-sensitive), the entry with the part after its last '.' replaced by "mcl"
// ("__Lib_Delays.mpas" gives "__Lib_Delays.mcl"). Nothing for other entries, and nothing when the name
// would not be a plain file name or would be the entry itself.
std::optional<QString> compiledCounterpart(const QString &entry, const QString &sourceExt);

} // namespace StockLibs
