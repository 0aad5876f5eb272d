// The environment of a real program, apart from what needs a display (screens, dialogs, window
// slots): the program folder, the registry, the user's folders, the installation.
#include "platform/Environment.h"
#include "platform/FileOps.h"
#include "platform/Shortcut.h"
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <shlobj.h>
#include <windows.h>
#endif

namespace {

#ifdef Q_OS_WIN
// A drive's path ("C:/...") or a share's ("//server/share/..."), not a resource's.
bool absolute(const QString &path) { return QDir::isAbsolutePath(path) && !path.startsWith(QLatin1Char(':')); }

// A known folder of the user (FOLDERID_Desktop, FOLDERID_RoamingAppData, FOLDERID_LocalAppData) as the
// shell names it, in Qt's form; empty when the shell knows none.
QString knownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        folder = QDir::cleanPath(QDir::fromNativeSeparators(QString::fromWCharArray(path)));
    CoTaskMemFree(path);
    return folder;
}
#else
bool absolute(const QString &path) { return path.startsWith(QLatin1Char('/')); }
#endif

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
    // The desktop as the shell names it; the settings of an installed program (or of one whose folder is
    // read-only) in %APPDATA%\Tarvix\, which roams with the user; the lasting log in
    // %LOCALAPPDATA%\Tarvix\, which stays on the machine.
    env.desktopFolder = knownFolder(FOLDERID_Desktop);
    env.configFolder = knownFolder(FOLDERID_RoamingAppData);
    if (const QString local = knownFolder(FOLDERID_LocalAppData); !local.isEmpty())
        env.stateFolder = local + QStringLiteral("/Tarvix");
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
