#include "platform/Environment.h"
#include "platform/FileOps.h"
#include "platform/Shortcut.h"
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool absolute(const QString &path) { return path.startsWith(QLatin1Char('/')); }

// The user's runtime folder for the window slots: $XDG_RUNTIME_DIR, else a folder of the user's own in
// the temporary folder. A folder that is not the user's own (or is a link) is not used.
QString windowSlotFolder()
{
#ifdef Q_OS_WIN
    return QDir::tempPath() + QStringLiteral("/Tarvix");
#else
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder = absolute(runtime)
                               ? runtime + QStringLiteral("/tarvix")
                               : QDir::tempPath() + QStringLiteral("/tarvix-") + QString::number(::getuid());
    const QByteArray native = QFile::encodeName(folder);
    ::mkdir(native.constData(), 0700);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return QString();
    return folder;
#endif
}

} // namespace

QString userConfigFolder(const QString &home, const QString &xdgConfigHome)
{
    if (absolute(xdgConfigHome))
        return QDir::cleanPath(xdgConfigHome);
    if (absolute(home) && QDir::cleanPath(home) != QLatin1String("/"))
        return QDir::cleanPath(home) + QStringLiteral("/.config");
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

Environment makeSystemEnvironment()
{
    Environment env;
    QString folder = QCoreApplication::applicationDirPath();
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    env.programFolder = folder;
    env.registry = makeSystemRegistry();
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        env.virtualDesktop = primary->virtualGeometry();
        env.screens.append(primary->availableGeometry());
        for (QScreen *screen : QGuiApplication::screens())
            if (screen != primary)
                env.screens.append(screen->availableGeometry());
    }
    env.dialogs = std::make_shared<QtDialogs>();
#ifdef Q_OS_WIN
    env.desktopFolder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    env.configFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#else
    // Without a home folder the settings have no place of the user's own: Qt would answer "/.config".
    const QString home = qEnvironmentVariable("HOME");
    env.configFolder = userConfigFolder(home, qEnvironmentVariable("XDG_CONFIG_HOME"));
    env.desktopFolder = Shortcut::desktopFolder(home, env.configFolder, qEnvironmentVariable("XDG_DESKTOP_DIR"));
    env.winePrefix = qEnvironmentVariable("WINEPREFIX");
#endif
    const Installation installation = installationOf(env.programFolder);
    env.installed = installation.installed;
    env.launcher = installation.launcher;
    env.windowSlotFolder = windowSlotFolder();
    return env;
}
