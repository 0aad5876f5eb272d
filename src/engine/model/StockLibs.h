#pragma once
// Pure helpers of the stock-lib backup and restore and of the activation.

#include <QString>
#include <optional>

namespace StockLibs {

// The compiled counterpart the compiler makes of a library source: when the entry contains the source
// extension anywhere (case-sensitive), the entry with the part after its last '.' replaced by "mcl"
// ("__Lib_Delays.mpas" gives "__Lib_Delays.mcl"). Nothing for other entries, and nothing when the name
// would not be a plain file name or would be the entry itself.
std::optional<QString> compiledCounterpart(const QString &entry, const QString &sourceExt);

// The library group a file belongs to, by the fragments of its name (the claims of engine/Groups.h),
// whether it is a replacement file's name ("__Lib_Math_exc.mcl") or the stock name it takes
// ("__Lib_Math.mcl"): "Delays", "EEPROM", "System", "String and Conversions", "Math", "Floating Point
// Math". The files of a group are placed or restored together, or not at all. A name of no group is a
// group of its own.
QString libraryGroup(const QString &name, const QString &sourceExt);

} // namespace StockLibs
