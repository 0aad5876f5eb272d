#pragma once
// Compiler discovery: the registry key of each compiler and the rules that turn the registry's and the
// compiler's own version texts into the program's version text (7.10).

#include <QString>
#include <cstdint>

namespace Discovery {

// "SOFTWARE\mikroElektronika\" + compiler name + " PRO for PIC", below HKEY_LOCAL_MACHINE.
QString registryKeyPath(uint8_t compiler);

// The registry's "Version" value (710) as a version text: its first character, ".", its second and
// third (7.10). A shorter value gives what it has: "" stays empty, "7" gives "7", "71" gives "7.1".
QString versionFromRegistry(const QString &value);

// The "version" value of UpdateVersion.ini as a version text: empty for four characters or fewer;
// 7.1.0 gives 7.10 (fourth character "."), 7.10.0 gives 7.10.
QString versionFromUpdateFile(const QString &value);

// The order of compiler version texts: character by character by code value, a text that is a prefix
// of a longer one being the smaller.
bool versionLess(const QString &a, const QString &b);

} // namespace Discovery
