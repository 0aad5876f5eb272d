#include "platform/Shortcut.h"
#include "platform/FileOps.h"
#include "platform/TextFile.h"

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
        case u'%': quoted += QStringLiteral("%%"); break;
        default: quoted += c;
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

bool create(const ShortcutSpec &spec, QString *problem)
{
    if (spec.folder.isEmpty() || !FileOps::dirExists(spec.folder) || spec.name.isEmpty()) {
        if (problem)
            *problem = spec.folder.isEmpty() ? QStringLiteral("No desktop folder is known")
                                             : QStringLiteral("Cannot write ") + shortcutPath(spec) +
                                                   QStringLiteral(": the desktop folder does not exist");
        return false;
    }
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
            const QString tempPath =
                spec.folder + QLatin1Char('/') + FileOps::kTempPrefix + spec.name + QStringLiteral(".lnk");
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
    if (!ok && problem)
        *problem = QStringLiteral("Cannot write ") + shortcutPath(spec);
    return ok;
}

#else

bool create(const ShortcutSpec &spec, QString *problem)
{
    auto fail = [problem](const QString &what) {
        if (problem)
            *problem = what;
        return false;
    };
    if (spec.folder.isEmpty())
        return fail(QStringLiteral("No desktop folder is known: HOME is not set"));
    if (spec.name.isEmpty())
        return fail(QStringLiteral("The shortcut has no name"));
    const QString path = shortcutPath(spec);
    // The system's own answer is the reason given: a desktop folder that does not exist, a read-only one.
    if (!FileOps::writeFileAtomically(path, desktopEntry(spec).toUtf8())) {
        const auto failure = FileOps::lastWriteFailure();
        FileOps::clearWriteFailure();
        return fail(QStringLiteral("Cannot write ") + (failure ? failure->path : path) + QStringLiteral(": ") +
                    (failure ? failure->reason : QStringLiteral("writing failed")));
    }
    // Desktop environments start only entries that are marked executable.
    QFile entry(path);
    if (!entry.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther))
        return fail(QStringLiteral("Cannot make ") + path + QStringLiteral(" executable: ") + entry.errorString());
    return true;
}

#endif

namespace {

// One shell word of a user-dirs.dirs line, from its start: a double-quoted text or a bare word, with
// backslash escapes undone.
QString shellWord(QStringView text)
{
    QString word;
    const bool quoted = text.startsWith(QLatin1Char('"'));
    for (qsizetype i = quoted ? 1 : 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            word += text[++i];
        } else if (quoted ? c == QLatin1Char('"') : (c.isSpace() || c == QLatin1Char('#'))) {
            break;
        } else {
            word += c;
        }
    }
    return word;
}

} // namespace

QString desktopFolderOfUserDirs(const QStringList &lines, const QString &home)
{
    QString found;
    const QLatin1String key("XDG_DESKTOP_DIR=");
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (!line.startsWith(key))
            continue;
        QString value = shellWord(QStringView(line).mid(key.size()));
        for (const QLatin1String var : {QLatin1String("${HOME}"), QLatin1String("$HOME")}) {
            if (value == var || value.startsWith(var + QLatin1Char('/'))) {
                value = home.isEmpty() ? QString() : home + value.mid(var.size());
                break;
            }
        }
        // As the shell reads the file, the last assignment counts.
        if (value.startsWith(QLatin1Char('/')))
            found = QDir::cleanPath(value);
        else
            found.clear();
    }
    return found;
}

QString desktopFolder(const QString &home, const QString &configFolder, const QString &desktopVariable)
{
    const QString validHome = home.startsWith(QLatin1Char('/')) ? QDir::cleanPath(home) : QString();
    QStringList named;
    if (!configFolder.isEmpty()) {
        if (const auto file = readTextFile(configFolder + QStringLiteral("/user-dirs.dirs"), 64 * 1024)) {
            const QString folder = desktopFolderOfUserDirs(file->lines, validHome);
            if (!folder.isEmpty())
                named << folder;
        }
    }
    if (desktopVariable.startsWith(QLatin1Char('/')))
        named << QDir::cleanPath(desktopVariable);
    if (!validHome.isEmpty() && validHome != QLatin1String("/"))
        named << validHome + QStringLiteral("/Desktop");
    for (const QString &folder : std::as_const(named))
        if (FileOps::dirExists(folder))
            return folder;
    return named.value(0);
}

} // namespace Shortcut
