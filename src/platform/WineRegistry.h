#pragma once
/*
 * The registry of a Wine prefix, read from its system.reg in the text format Wine writes:
 *
 *   WINE REGISTRY Version 2
 *   ;; All keys relative to \\Machine
 *
 *   #arch=win64
 *
 *   [Software\\Wow6432Node\\Vendor\\Product] 1797225727
 *   #time=1d9a3c0e2b4f6a8
 *   @="C:\\Program Files (x86)\\Vendor\\Product\\"
 *   "Version"="710"
 *   "Count"=dword:00000003
 *   "Blob"=hex:01,02,03,\
 *     04,05
 *
 * Key and value names match without regard to case. A 32-bit program asking for Software\X sees
 * Software\Wow6432Node\X in a win64 prefix and Software\X in a win32 one. Windows paths read from the
 * registry become Unix paths below the prefix's dosdevices/<drive>: links.
 *
 * The file is outside input: a missing, unreadable, damaged or oversized file answers "no key", a line
 * that does not parse is skipped (as Wine skips it), and neither the file nor a line is read beyond a
 * fixed bound.
 */

#include "platform/Registry.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Files larger than this are not read.
inline constexpr qint64 kMaxRegistryFileBytes = 256LL * 1024 * 1024;
// Lines (a value with its continuation lines) longer than this are skipped.
inline constexpr qsizetype kMaxRegistryLineBytes = 32LL * 1024 * 1024;

enum class WineArch { Unknown, Win32, Win64 };

namespace WineReg {

// The key as it is stored in a prefix of the given architecture for the view of 32-bit programs:
// Software\X becomes Software\Wow6432Node\X in a win64 prefix. Doubled and trailing separators are
// dropped.
QString view32KeyPath(const QString &keyPath, WineArch arch);

// Undoes Wine's escapes in a quoted string or a key name: \\ \" \[ \] \a \b \t \n \v \f \r \e,
// octal \ooo (1 to 3 digits, \0 included) and \xhhhh (1 to 4 hex digits); any other escaped character
// stands for itself.
QString unescape(QStringView text);

// Reads a key below HKEY_LOCAL_MACHINE, as a 32-bit program sees it, from the text of a system.reg.
// Answers nothing when the text is no Wine registry file or has no such key. arch, when given,
// receives the architecture named by the "#arch=" line of the header (Unknown without one; such a
// prefix is read as win32).
std::optional<RegistryKey> readKeyFromText(const QByteArray &text, const QString &keyPath,
                                           WineArch *arch = nullptr,
                                           qsizetype maxLineBytes = kMaxRegistryLineBytes);

// The same from a file, read line by line under the bounds above. Answers nothing as well when the
// file is missing, is no regular file, cannot be read or is larger than maxBytes.
std::optional<RegistryKey> readKeyFromFile(const QString &systemReg, const QString &keyPath,
                                           qint64 maxBytes = kMaxRegistryFileBytes,
                                           qsizetype maxLineBytes = kMaxRegistryLineBytes);

} // namespace WineReg

class WineRegistry : public Registry {
public:
    // prefix: the Wine prefix folder (holding system.reg, dosdevices and drive_c).
    explicit WineRegistry(QString prefix);

    // $WINEPREFIX when set and not empty, else ~/.wine.
    static QString defaultPrefix();

    const QString &prefix() const { return prefix_; }

    std::optional<RegistryKey> readKey(const QString &keyPath) override;
    // "C:\Program Files (x86)\Vendor\Product\" becomes <prefix>/dosdevices/c:/Program Files (x86)/
    // Vendor/Product. A component missing under its exact name takes the entry of the folder that
    // matches without regard to case. "." and ".." are resolved as Windows resolves them (never above
    // the drive's root). Answers an empty text for anything that is no absolute drive path.
    QString localPath(const QString &windowsPath) override;
    // <prefix>/dosdevices/a: ... z: that lead to folders, in the order of their letters.
    QStringList driveFolders() override;

private:
    QString prefix_;
};
