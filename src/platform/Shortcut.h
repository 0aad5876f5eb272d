#pragma once
// The desktop shortcut to a program. On Linux a desktop entry "<name>.desktop" (executable, as desktop
// environments want it before they start it); on Windows a shell link "<name>.lnk". Both are written
// whole or not at all.

#include <QString>

struct ShortcutSpec {
    QString folder;        // where the shortcut goes (the user's desktop folder)
    QString name;          // file name of the shortcut without extension, also its title
    QString description;   // its comment or description
    QString target;        // the program it starts
    QString startIn;       // the working folder of the program
    QString icon;          // picture file (Linux); Windows takes icon 0 of the target. Empty: none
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

// Creates (or replaces) the shortcut. False when it could not be written; nothing half-written stays.
bool create(const ShortcutSpec &spec);

} // namespace Shortcut
