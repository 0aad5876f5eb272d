// The environment of the window: the core environment with the screens, the dialogs and the window
// slots.
#include "platform/Environment.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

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

Environment makeSystemEnvironment()
{
    Environment env = makeCoreEnvironment();
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        env.virtualDesktop = primary->virtualGeometry();
        env.screens.append(primary->availableGeometry());
        for (QScreen *screen : QGuiApplication::screens())
            if (screen != primary)
                env.screens.append(screen->availableGeometry());
    }
    env.dialogs = std::make_shared<QtDialogs>();
    env.windowSlotFolder = windowSlotFolder();
    return env;
}
