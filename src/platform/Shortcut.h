#pragma once
// The desktop shortcut to a program. On Linux a desktop entry "<name>.desktop" (executable, as desktop
// environments want it before they start it); on Windows a shell link "<name>.lnk". Both are written
// whole or not at all.
//
// A desktop entry made for a compiler tree carries the tree in the key X-Tarvix-Tree: by it a shortcut
// this program made for that tree is told from the user's own file of the same name and from the
// shortcut made for another tree (a shell link carries no such mark; the caller keeps the paths of
// the ones it made).

#include <QString>
#include <QStringList>
#include <optional>

struct ShortcutSpec {
    QString folder;      // where the shortcut goes (the user's desktop folder)
    QString name;        // file name of the shortcut without extension, also its title
    QString description; // its comment or description
    QString target;      // the program it starts
    QString startIn;     // the working folder of the program
    QString icon;        // picture file (Linux); Windows takes icon 0 of the target. Empty: none
    QString tree;        // the compiler tree it is made for (Linux: X-Tarvix-Tree). Empty: none
    QString windowClass; // the class of the program's window (Linux: StartupWMClass). Empty: none
};

namespace Shortcut {

// A desktop-entry string value: backslash, newline, tab and carriage return written as escapes.
QString escapeString(const QString &value);
// The value such an escaped string stands for ("\\s" a blank too, as the Desktop Entry rules say).
QString unescapeString(const QString &value);
// One argument of an Exec line: quoted, with '"', '`', '$' and '\\' escaped inside the quotes, and
// '%' doubled (field codes); the string escapes come on top of that.
QString execArgument(const QString &argument);
// The whole desktop entry, every line ended by '\n'.
QString desktopEntry(const ShortcutSpec &spec);
// The file the shortcut is written to.
QString shortcutPath(const ShortcutSpec &spec);

// Creates (or replaces) the shortcut. A desktop folder that does not exist yet is made first, as the
// desktop would make it (only the folder itself: its parent, the home folder, must be there). False
// when it could not be written; nothing half-written stays, and problem (when given) receives what the
// log says of it: the file and the system's reason ("Cannot write /home/u/Desktop/Tarvix.desktop:
// Permission denied", "Cannot create the desktop folder /home/u/Desktop: No such file or directory").
bool create(const ShortcutSpec &spec, QString *problem = nullptr);
// Creates the shortcut only where nothing has its name: Taken, with nothing written, where a file, a
// folder or a link (a broken one too) has it, also one that came meanwhile (the shortcut enters its
// folder whole under a name that must be free). Failed as create fails.
enum class Made { Made, Taken, Failed };
Made createNew(const ShortcutSpec &spec, QString *problem = nullptr);
// Whether anything has the name (a file, a folder, a link, a broken one too).
bool nameTaken(const QString &path);

// The compiler tree a desktop entry names in X-Tarvix-Tree: nothing when path is no regular file (a
// link is not followed), is no desktop entry, or names none; always nothing on Windows.
std::optional<QString> markedTree(const QString &path);
// Whether path is a shortcut this program made for the compiler tree tree: a desktop entry (a regular
// file, not a link) whose X-Tarvix-Tree is tree, or, where it carries no X-Tarvix-Tree (one made before
// shortcuts carried it), whose Exec starts markless alone. On Windows, where a shell link carries no
// mark: whether madeHere, the paths of the shortcuts made for the tree, lists it and it is a file.
bool madeFor(const QString &path, const QString &tree, const QString &markless, const QStringList &madeHere);

// The user's desktop folder, as the desktop names it: XDG_DESKTOP_DIR of <configFolder>/user-dirs.dirs
// ("$HOME/Schreibtisch" or an absolute path), else the XDG_DESKTOP_DIR variable (desktopVariable),
// else <home>/Desktop. The first of them that is a folder; when none is, the first one named, so that a
// failure names the folder the desktop expects. Empty when nothing names one (no home folder).
QString desktopFolder(const QString &home, const QString &configFolder, const QString &desktopVariable);
// The value of XDG_DESKTOP_DIR in the text of a user-dirs.dirs file, with $HOME put in; empty when the
// file names none (or only a relative path, or $HOME without a home folder).
QString desktopFolderOfUserDirs(const QStringList &lines, const QString &home);

} // namespace Shortcut
