// The environment of a real program, apart from what needs a display (screens, dialogs, window
// slots): the program folder, the registry, the user's folders, the installation.
#include "platform/Environment.h"
#include "platform/FileOps.h"
#include "platform/Shortcut.h"
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

bool absolute(const QString &path) { return path.startsWith(QLatin1Char('/')); }

} // namespace

QString userConfigFolder(const QString &home, const QString &xdgConfigHome)
{
    if (absolute(xdgConfigHome))
        return QDir::cleanPath(xdgConfigHome);
    if (absolute(home) && QDir::cleanPath(home) != QLatin1String("/"))
        return QDir::cleanPath(home) + QStringLiteral("/.config");
    return QString();
}

QString userStateFolder(const QString &home, const QString &xdgStateHome)
{
    if (absolute(xdgStateHome))
        return QDir::cleanPath(xdgStateHome) + QStringLiteral("/tarvix");
    if (absolute(home) && QDir::cleanPath(home) != QLatin1String("/"))
        return QDir::cleanPath(home) + QStringLiteral("/.local/state/tarvix");
    return QString();
}

Installation installationOf(const QString &programFolder)
{
    Installation result;
    if (programFolder.isEmpty())
        return result;
    const QString file = programFolder + QLatin1Char('/') + kInstallationFile;
    if (!FileOps::fileExists(file))
        return result;
    result.installed = true;
    if (const auto content = readTextFile(file, 64 * 1024)) {
        if (const auto launcher = keyValue(content->lines, QStringLiteral("Launcher")))
            if (absolute(*launcher) && FileOps::fileExists(*launcher))
                result.launcher = *launcher;
    }
    return result;
}

Environment makeCoreEnvironment()
{
    Environment env;
    QString folder = QCoreApplication::applicationDirPath();
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    env.programFolder = folder;
    env.registry = makeSystemRegistry();
#ifdef Q_OS_WIN
    env.desktopFolder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    env.configFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#else
    // Without a home folder the settings have no place of the user's own: Qt would answer "/.config".
    const QString home = qEnvironmentVariable("HOME");
    env.configFolder = userConfigFolder(home, qEnvironmentVariable("XDG_CONFIG_HOME"));
    env.desktopFolder = Shortcut::desktopFolder(home, env.configFolder, qEnvironmentVariable("XDG_DESKTOP_DIR"));
    env.winePrefix = qEnvironmentVariable("WINEPREFIX");
    env.stateFolder = userStateFolder(home, qEnvironmentVariable("XDG_STATE_HOME"));
#endif
    const Installation installation = installationOf(env.programFolder);
    env.installed = installation.installed;
    env.launcher = installation.launcher;
    return env;
}
