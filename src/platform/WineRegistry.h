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
#include <span>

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
std::optional<RegistryKey> readKeyFromText(const QByteArray &text, const QString &keyPath, WineArch *arch = nullptr,
                                           qsizetype maxLineBytes = kMaxRegistryLineBytes);

// The same from a file, read line by line under the bounds above. Answers nothing as well when the
// file is missing, is no regular file, cannot be read or is larger than maxBytes.
std::optional<RegistryKey> readKeyFromFile(const QString &systemReg, const QString &keyPath,
                                           qint64 maxBytes = kMaxRegistryFileBytes,
                                           qsizetype maxLineBytes = kMaxRegistryLineBytes);

} // namespace WineReg

// Where Wine keeps prefixes on a user's machine.
namespace WinePrefixes {

// A folder counts as a Wine prefix when it holds system.reg and dosdevices.
bool isPrefix(const QString &folder);

// A place below the home folder that find() searches: the prefixes directly inside folder (relative to
// the home folder; "" for the home folder itself) whose names match pattern.
struct Place {
    const char *folder;
    const char *pattern;
};
// The places in the order find() searches them (the program's --help names them).
std::span<const Place> places();

// The prefixes a user may have, in the order they are searched: the one winePrefixEnv names alone when
// it is not empty (whatever the folder holds); otherwise home/.wine, the other home/.wine* folders,
// home/.local/share/wineprefixes/* (winetricks), and the prefix folders of the Wine front-ends:
// PlayOnLinux/PlayOnMac home/.PlayOnLinux/wineprefix/*, Bottles home/.local/share/bottles/bottles/*
// and its Flatpak home/.var/app/com.usebottles.bottles/data/bottles/bottles/*, CrossOver
// home/.cxoffice/*. Only folders that count as prefixes, by name within each place, canonical, each
// once.
QStringList find(const QString &home, const QString &winePrefixEnv);

// The prefixes of this user: find() with the home folder and $WINEPREFIX.
QStringList ofUser();

// How a prefix is named to the user: its path with the home folder written as "~".
QString displayName(const QString &prefix, const QString &home);

} // namespace WinePrefixes

// The registry of the Wine prefixes a user has. A key is taken from the first prefix that holds it;
// that prefix becomes the current one, in which Windows paths are placed.
class WineRegistry : public Registry {
public:
    // prefix: the Wine prefix folder (holding system.reg, dosdevices and drive_c).
    explicit WineRegistry(QString prefix);
    // Several prefixes, searched in this order; the first is current until a key is found.
    explicit WineRegistry(QStringList prefixes);

    // $WINEPREFIX when set and not empty, else ~/.wine.
    static QString defaultPrefix();

    // The current prefix.
    const QString &prefix() const { return prefix_; }

    std::optional<RegistryKey> readKey(const QString &keyPath) override;
    QString foundIn() const override { return foundIn_; }
    // "C:\Program Files (x86)\Vendor\Product\" becomes the canonical path of <prefix>/dosdevices/c:/
    // Program Files (x86)/Vendor/Product, that is <prefix>/drive_c/Program Files (x86)/Vendor/Product.
    // A component missing under its exact name takes the entry of the folder that matches without
    // regard to case. "." and ".." are resolved as Windows resolves them (never above the drive's
    // root). Answers an empty text for anything that is no absolute drive path.
    QString localPath(const QString &windowsPath) override;
    // The same in the prefix that holds nearPath, or in the current prefix when none does.
    QString localPathNear(const QString &windowsPath, const QString &nearPath) override;
    // The Windows form of a path, as a program in the prefix that holds it (else in the current one)
    // sees it: the drive whose folder holds the path most closely.
    QString windowsPath(const QString &localPath) override;
    // <prefix>/dosdevices/a: ... z: that lead to folders, in the order of their letters, for every
    // prefix.
    QList<DriveFolder> drives() override;

private:
    QString prefixHolding(const QString &path) const;
    QString prefix_;
    QStringList prefixes_;
    QString foundIn_;
};
