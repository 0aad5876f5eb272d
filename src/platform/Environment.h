#pragma once
// What the main window receives from the outside world. main.cpp fills it with the real things; tests
// fill it with temporary folders, a test Wine prefix and scripted dialogs.

#include "platform/Dialogs.h"
#include "platform/Registry.h"

#include <QList>
#include <QRect>
#include <QString>
#include <memory>

struct Environment {
    QString programFolder; // the folder of the running program, without a trailing '/'
    std::shared_ptr<Registry> registry;
    QRect virtualDesktop; // the desktop that spans all monitors
    // The part of each screen that windows may take (the desktop's own panels left out), the primary
    // screen first. Empty: the virtual desktop is the one screen.
    QList<QRect> screens;
    std::shared_ptr<Dialogs> dialogs;
    QString desktopFolder; // where the desktop shortcut goes; empty when there is none
    QString configFolder;  // the user's configuration folder ($XDG_CONFIG_HOME, ~/.config);
                           // empty without a home folder
    QString winePrefix;    // $WINEPREFIX when set: the one Wine prefix the user chose
    // The folder of the lasting log ($XDG_STATE_HOME/tarvix, else ~/.local/state/tarvix); empty: no
    // lasting log (no home folder, and in tests unless they ask for one).
    QString stateFolder;
    // The program runs from an installation (cmake --install), not from a folder of its own: its live
    // settings belong in the user's configuration folder, and a desktop shortcut starts its launcher.
    bool installed = false;
    QString launcher; // the installation's launcher (<prefix>/bin/tarvix); may be empty
    // Where this program's windows put the lock files that tell a second window from the first (the
    // user's runtime folder); empty: no such files, every window opens where the settings say.
    QString windowSlotFolder;
};

// The environment of the real program (platform/SystemEnvironment.cpp, with the screens and dialogs of
// a display).
Environment makeSystemEnvironment();
// The same without a display: everything but the screens, the dialogs and the window slots
// (platform/CoreEnvironment.cpp, QtCore only). It needs the application object for the program folder.
Environment makeCoreEnvironment();

// The file `cmake --install` lays down beside the installed program, and only there: its presence tells
// an installation from the build's folder or a copy of the program. It names the launcher:
//   [Tarvix installation]
//   Launcher=/usr/local/bin/tarvix
inline const QString kInstallationFile = QStringLiteral("installation.ini");

struct Installation {
    bool installed = false;
    QString launcher; // empty when the file names none that exists
};
Installation installationOf(const QString &programFolder);

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config;
// empty when neither names one (no home folder), so that nothing is ever written below the root.
QString userConfigFolder(const QString &home, const QString &xdgConfigHome);
// The program's folder in the user's state folder: $XDG_STATE_HOME/tarvix when that is an absolute
// path, else $HOME/.local/state/tarvix; empty without a home folder.
QString userStateFolder(const QString &home, const QString &xdgStateHome);
