#pragma once
// The desktop shortcut to a program. On Linux a desktop entry "<name>.desktop" (executable, as desktop
// environments want it before they start it); on Windows a shell link "<name>.lnk". Both are written
// whole or not at all.

#include <QString>
#include <QStringList>

struct ShortcutSpec {
    QString folder;      // where the shortcut goes (the user's desktop folder)
    QString name;        // file name of the shortcut without extension, also its title
    QString description; // its comment or description
    QString target;      // the program it starts
    QString startIn;     // the working folder of the program
    QString icon;        // picture file (Linux); Windows takes icon 0 of the target. Empty: none
};

namespace Shortcut {

// A desktop-entry string value: backslash, newline, tab and carriage return written as escapes.
QString escapeString(const QString &value);
// One argument of an Exec line: quoted, with '"', '`', '$' and '\\' escaped inside the quotes, and
// '%' doubled (field codes); the string escapes come on top of that.
QString execArgument(const QString &argument);
// The whole desktop entry, every line ended by '\n'.
QString desktopEntry(const ShortcutSpec &spec);
// The file the shortcut is written to.
QString shortcutPath(const ShortcutSpec &spec);

// Creates (or replaces) the shortcut. False when it could not be written; nothing half-written stays,
// and problem (when given) receives what the log says of it: the file and the system's reason
// ("Cannot write /home/u/Desktop/Tarvix.desktop: No such file or directory").
bool create(const ShortcutSpec &spec, QString *problem = nullptr);

// The user's desktop folder, as the desktop names it: XDG_DESKTOP_DIR of <configFolder>/user-dirs.dirs
// ("$HOME/Schreibtisch" or an absolute path), else the XDG_DESKTOP_DIR variable (desktopVariable),
// else <home>/Desktop. The first of them that is a folder; when none is, the first one named, so that a
// failure names the folder the desktop expects. Empty when nothing names one (no home folder).
QString desktopFolder(const QString &home, const QString &configFolder, const QString &desktopVariable);
// The value of XDG_DESKTOP_DIR in the text of a user-dirs.dirs file, with $HOME put in; empty when the
// file names none (or only a relative path, or $HOME without a home folder).
QString desktopFolderOfUserDirs(const QStringList &lines, const QString &home);

} // namespace Shortcut
