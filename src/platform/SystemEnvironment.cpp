#include "platform/Environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

Environment makeSystemEnvironment()
{
    Environment env;
    QString folder = QCoreApplication::applicationDirPath();
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    env.programFolder = folder;
    env.registry = makeSystemRegistry();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        env.virtualDesktop = screen->virtualGeometry();
    env.dialogs = std::make_shared<QtDialogs>();
    env.desktopFolder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    env.configFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#ifndef Q_OS_WIN
    env.winePrefix = qEnvironmentVariable("WINEPREFIX");
#endif
    return env;
}
