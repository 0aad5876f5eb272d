#pragma once
// What the main window receives from the outside world. main.cpp fills it with the real things; tests
// fill it with temporary folders, a test Wine prefix and scripted dialogs.

#include "platform/Dialogs.h"
#include "platform/Registry.h"

#include <QRect>
#include <QString>
#include <memory>

struct Environment {
    QString programFolder;                // the folder of the running program, without a trailing '/'
    std::shared_ptr<Registry> registry;
    QRect virtualDesktop;                 // the desktop that spans all monitors
    std::shared_ptr<Dialogs> dialogs;
    QString desktopFolder;                // where the desktop shortcut goes
    QString configFolder;                 // the user's configuration folder ($XDG_CONFIG_HOME, ~/.config)
    QString winePrefix;                   // $WINEPREFIX when set: the one Wine prefix the user chose
};

// The environment of the real program.
Environment makeSystemEnvironment();
