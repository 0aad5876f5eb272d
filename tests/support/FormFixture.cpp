/*
 * Lays out a temporary folder tree and builds main windows on it; makeForm() reads the fields
 * through env() at each call, so a test sets them before it creates the window.
 */
#include "support/FormFixture.h"

#include <QDir>

FormEnv::FormEnv()
{
    programFolder = root.path() + QStringLiteral("/program");
    desktopFolder = root.path() + QStringLiteral("/desktop");
    configFolder = root.path() + QStringLiteral("/config");
    QDir().mkpath(programFolder);
    QDir().mkpath(desktopFolder);
}

Environment FormEnv::env() const
{
    Environment e;
    e.programFolder = programFolder;
    e.registry = registry;
    e.virtualDesktop = desktop;
    e.dialogs = dialogs;
    e.desktopFolder = desktopFolder;
    e.configFolder = configFolder;
    e.winePrefix = winePrefix;
    e.stateFolder = stateFolder;
    return e;
}

std::unique_ptr<TMainForm> FormEnv::makeForm() const { return std::make_unique<TMainForm>(env()); }
