#include "platform/Shortcut.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#endif

namespace Shortcut {

QString escapeString(const QString &value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (QChar c : value) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

QString execArgument(const QString &argument)
{
    QString quoted = QStringLiteral("\"");
    for (QChar c : argument) {
        switch (c.unicode()) {
        case u'"':
        case u'`':
        case u'$':
        case u'\\':
            quoted += QLatin1Char('\\');
            quoted += c;
            break;
        case u'%':
            quoted += QStringLiteral("%%");
            break;
        default:
            quoted += c;
        }
    }
    quoted += QLatin1Char('"');
    return escapeString(quoted);
}

QString desktopEntry(const ShortcutSpec &spec)
{
    QString text = QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + escapeString(spec.name) + QLatin1Char('\n');
    if (!spec.description.isEmpty())
        text += QStringLiteral("Comment=") + escapeString(spec.description) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + execArgument(spec.target) + QLatin1Char('\n');
    if (!spec.startIn.isEmpty())
        text += QStringLiteral("Path=") + escapeString(spec.startIn) + QLatin1Char('\n');
    if (!spec.icon.isEmpty())
        text += QStringLiteral("Icon=") + escapeString(spec.icon) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    return text;
}

QString shortcutPath(const ShortcutSpec &spec)
{
#ifdef Q_OS_WIN
    return spec.folder + QLatin1Char('/') + spec.name + QStringLiteral(".lnk");
#else
    return spec.folder + QLatin1Char('/') + spec.name + QStringLiteral(".desktop");
#endif
}

#ifdef Q_OS_WIN

namespace {
std::wstring wide(const QString &path) { return QDir::toNativeSeparators(path).toStdWString(); }
} // namespace

bool create(const ShortcutSpec &spec)
{
    if (spec.folder.isEmpty() || !FileOps::dirExists(spec.folder) || spec.name.isEmpty())
        return false;
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool ok = false;
    IShellLinkW *link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void **>(&link)))) {
        const std::wstring target = wide(spec.target);
        link->SetPath(target.c_str());
        link->SetDescription(wide(spec.description).c_str());
        link->SetWorkingDirectory(wide(spec.startIn).c_str());
        link->SetIconLocation(target.c_str(), 0);
        IPersistFile *file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))) {
            // Saved under a temporary name first, then moved over the old shortcut in one step.
            const QString finalPath = shortcutPath(spec);
            const QString tempPath = spec.folder + QLatin1Char('/') + FileOps::kTempPrefix + spec.name +
                                     QStringLiteral(".lnk");
            if (SUCCEEDED(file->Save(wide(tempPath).c_str(), TRUE))) {
                ok = MoveFileExW(wide(tempPath).c_str(), wide(finalPath).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
                if (!ok)
                    DeleteFileW(wide(tempPath).c_str());
            }
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(init))
        CoUninitialize();
    return ok;
}

#else

bool create(const ShortcutSpec &spec)
{
    if (spec.folder.isEmpty() || !FileOps::dirExists(spec.folder) || spec.name.isEmpty())
        return false;
    const QString path = shortcutPath(spec);
    if (!FileOps::writeFileAtomically(path, desktopEntry(spec).toUtf8()))
        return false;
    // Desktop environments start only entries that are marked executable.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

#endif

} // namespace Shortcut
