#pragma once
// Where the settings file lives. Beside the program when the program runs from a folder of its own that
// takes the file (the build's dist/ folder, a copy in a home folder, the copy in a compiler's package
// folder). An installed program (cmake --install, any prefix), and one whose folder cannot take the
// file, keeps the live settings in the user's configuration folder, <config>/Tarvix/Tarvix.ini, and
// reads the program folder's Tarvix.ini only as the defaults of a first start: a reinstall never
// replaces a user's settings, and one user's settings never reach another.

#include <QString>
#include <QStringList>

struct SettingsPlace {
    QString readPath;  // the file read at start-up (it may not exist)
    QString writePath; // the file written at close
    QString problem;   // empty when writePath can be written; otherwise why it cannot
};

namespace Settings {

// The settings file of a program folder, with the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config; empty when there is none) as the place for an installed program and for a program folder
// that cannot take it. A user file that does not exist yet leaves the program folder's file (the
// distribution's defaults) to be read. Without a configuration folder such a program writes no file
// at all: writePath is empty and problem says why.
SettingsPlace place(const QString &programFolder, const QString &configFolder, bool installed);

// Why a file cannot be written (created or replaced through a temporary file in its folder, folders
// above it made as needed): empty when it can. A folder or file whose owner-write permission is cleared
// counts as read-only, also for root.
QString writeProblem(const QString &file);

// Writes the settings lines to place.writePath (UTF-8, whole or not at all), making the user's
// configuration folder first when it is missing.
bool write(const SettingsPlace &place, const QStringList &lines);
// The log line of a settings file that cannot be written; said at start-up, while the log is shown.
QString notWritableLine(const SettingsPlace &place);
// At close the window is going: a settings file that could not be written is reported on stderr.
void reportNotWritten(const SettingsPlace &place);

} // namespace Settings
