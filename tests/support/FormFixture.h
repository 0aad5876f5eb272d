#pragma once
// A main window on temporary folders: a program folder, a desktop folder, scripted dialogs and a
// registry the test chooses (none by default: every lookup answers "no key").

#include "gui/window/TMainForm.h"
#include "support/ScriptedDialogs.h"

#include <QTemporaryDir>
#include <memory>

struct FormEnv {
    FormEnv();
    QTemporaryDir root;
    QString programFolder; // root/program
    QString desktopFolder; // root/desktop
    QString configFolder;  // root/config: the user's configuration folder (not made)
    QRect desktop{0, 0, 1920, 1080};
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<Registry> registry;
    QString winePrefix;  // what $WINEPREFIX would hold; empty: not set
    QString stateFolder; // the lasting log's folder; empty: no lasting log

    Environment env() const;
    // Creates the window (which runs its start-up) without showing it.
    std::unique_ptr<TMainForm> makeForm() const;
    QString path(const QString &relative) const { return root.path() + QLatin1Char('/') + relative; }
};
