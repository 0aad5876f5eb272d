/*
 * Turns a ShortcutSpec into a shortcut on disk, and reads shortcuts and desktop settings back. On
 * Linux desktopEntry builds the text from the escaping helpers; create writes it over whatever has
 * the name, while createNew goes through makeNew, which prepares the whole file first and gives it
 * its name last. On Windows both share save, which has COM write a shell link under a temporary
 * name and then moves it into place. markedTree and madeFor depend on the exact lines desktopEntry
 * writes, so the two sides have to change together. desktopFolder supplies the folder a caller
 * puts into the spec.
 */
#include "platform/Shortcut.h"
#include "platform/FileOps.h"
#include "platform/Links.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "platform/win/Win32Reason.h"
#endif

namespace Shortcut {

// Works one character at a time, so the backslash of an escape just written is never escaped
// again. unescapeString undoes it.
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

// Reads from left to right and consumes two characters for each escape. A doubled backslash
// followed by n therefore gives a backslash and the letter n; replacing the escapes one kind after
// another would make a newline of it.
QString unescapeString(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is; this test also
        // keeps the ++i below inside the text.
        if (value.at(i) != QLatin1Char('\\') || i + 1 == value.size()) {
            out += value.at(i);
            continue;
        }
        switch (value.at(++i).unicode()) {
        case u'n': out += QLatin1Char('\n'); break;
        case u't': out += QLatin1Char('\t'); break;
        case u'r': out += QLatin1Char('\r'); break;
        case u's': out += QLatin1Char(' '); break;
        // Covers the doubled backslash, which gives one, and unknown escapes, which lose the
        // backslash and keep the character.
        default: out += value.at(i);
        }
    }
    return out;
}

// Two layers of escaping in a fixed order: first the quoting of the Exec line, then the string
// escapes over the result. One backslash in the argument becomes two inside the quotes and four in
// the file; a dollar sign ends up behind two backslashes. A reader undoes the layers in the
// opposite order.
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
        // A single percent sign would start a field code such as %f, so "100%" is written as
        // "100%%".
        case u'%': quoted += QStringLiteral("%%"); break;
        default: quoted += c;
        }
    }
    quoted += QLatin1Char('"');
    // Runs over the finished quoted text, because the backslashes added above need the string
    // escapes as well.
    return escapeString(quoted);
}

// Optional keys are left out when their field is empty, while Name and Exec are written in every
// case. The values pass through escapeString, so a newline in a field cannot start a line of its
// own.
QString desktopEntry(const ShortcutSpec &spec)
{
    // The group header has to stay the first line: markedTree and madeFor reject a file whose
    // first line is anything else.
    QString text = QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + escapeString(spec.name) + QLatin1Char('\n');
    if (!spec.description.isEmpty())
        text += QStringLiteral("Comment=") + escapeString(spec.description) + QLatin1Char('\n');
    // The target alone, without arguments. madeFor compares this whole line with one it builds
    // through execArgument, so another spelling here would stop it from recognising entries that
    // carry no tree.
    text += QStringLiteral("Exec=") + execArgument(spec.target) + QLatin1Char('\n');
    if (!spec.startIn.isEmpty())
        text += QStringLiteral("Path=") + escapeString(spec.startIn) + QLatin1Char('\n');
    if (!spec.icon.isEmpty())
        text += QStringLiteral("Icon=") + escapeString(spec.icon) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    if (!spec.windowClass.isEmpty())
        text += QStringLiteral("StartupWMClass=") + escapeString(spec.windowClass) + QLatin1Char('\n');
    if (!spec.tree.isEmpty())
        text += QStringLiteral("X-Tarvix-Tree=") + escapeString(spec.tree) + QLatin1Char('\n');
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

// The desktop folder, made when it does not exist (a profile whose desktop was removed, a folder the
// shell names that nobody made yet): the folder alone, never its parent. False with the system's reason
// when it is not a folder afterwards.
bool desktopFolderMade(const QString &folder, QString *problem)
{
    if (FileOps::dirExists(folder))
        return true;
    // The second look at the folder covers another process making it between the first check and
    // this call.
    if (CreateDirectoryW(wide(folder).c_str(), nullptr) || FileOps::dirExists(folder))
        return true;
    const DWORD error = GetLastError();
    if (problem)
        *problem = QStringLiteral("Cannot create the desktop folder ") + QDir::toNativeSeparators(folder) +
                   QStringLiteral(": ") + Win32::reason(error);
    return false;
}

// Common path of create and createNew. replace decides whether an existing file is overwritten or
// reported as Taken. problem is filled only for Failed.
Made save(const ShortcutSpec &spec, bool replace, QString *problem)
{
    if (spec.folder.isEmpty() || spec.name.isEmpty()) {
        if (problem)
            *problem = spec.folder.isEmpty() ? QStringLiteral("No desktop folder is known")
                                             : QStringLiteral("The shortcut has no name");
        return Made::Failed;
    }
    if (!desktopFolderMade(spec.folder, problem))
        return Made::Failed;
    // S_FALSE, for a thread that has COM already, counts as success too and needs its own
    // CoUninitialize. When the thread runs in another mode the call fails, COM stays usable as it
    // was set up, and there is nothing to undo.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool ok = false, taken = false;
    // The system's reason for the first step that failed.
    HRESULT failure = S_OK;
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
            // Saved under a temporary name first, then moved over the old shortcut (or into a free
            // name) in one step.
            const QString finalPath = shortcutPath(spec);
            // In the same folder as the final file, so that the move stays a rename within one
            // volume.
            const QString tempPath =
                spec.folder + QLatin1Char('/') + FileOps::kTempPrefix + spec.name + QStringLiteral(".lnk");
            const HRESULT saved = file->Save(wide(tempPath).c_str(), TRUE);
            if (SUCCEEDED(saved)) {
                // Without MOVEFILE_REPLACE_EXISTING the move itself fails when the name is in use,
                // so createNew needs no separate check beforehand. MOVEFILE_WRITE_THROUGH makes
                // the call return only once the move has reached the disk.
                ok = MoveFileExW(wide(tempPath).c_str(), wide(finalPath).c_str(),
                                 (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH) != 0;
                if (!ok) {
                    // Fetched before DeleteFileW, which may set another last error.
                    const DWORD error = GetLastError();
                    taken = !replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS);
                    // Brought into the form Save returns, so one FormatMessageW call below can put
                    // either kind of failure into words.
                    failure = HRESULT_FROM_WIN32(error);
                    DeleteFileW(wide(tempPath).c_str());
                }
            } else {
                failure = saved;
                DeleteFileW(wide(tempPath).c_str());
            }
            file->Release();
        }
        link->Release();
    }
    // Comes after both interfaces are released, since they must not be used once COM is shut down
    // for the thread. Only an initialisation that succeeded is paired.
    if (SUCCEEDED(init))
        CoUninitialize();
    // Not an error for the caller: it returns before problem is touched.
    if (taken)
        return Made::Taken;
    if (!ok && problem) {
        *problem = QStringLiteral("Cannot write ") + QDir::toNativeSeparators(shortcutPath(spec));
        wchar_t *text = nullptr;
        // A reason follows the path only where the save or the move recorded one.
        if (failure != S_OK &&
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, DWORD(failure), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr) &&
            text) {
            QString reason = QString::fromWCharArray(text).trimmed();
            // The system's sentences end with a full stop, which is cut off so the reason can end
            // a log line like the other messages.
            while (reason.endsWith(QLatin1Char('.')))
                reason.chop(1);
            *problem += QStringLiteral(": ") + reason;
        }
        // FORMAT_MESSAGE_ALLOCATE_BUFFER had the system allocate the text, and LocalFree is the
        // matching release.
        if (text)
            LocalFree(text);
    }
    return ok ? Made::Made : Made::Failed;
}

} // namespace

// With replace set, save cannot answer Taken, so anything but Made is a failure whose reason is in
// problem.
bool create(const ShortcutSpec &spec, QString *problem) { return save(spec, true, problem) == Made::Made; }

Made createNew(const ShortcutSpec &spec, QString *problem) { return save(spec, false, problem); }

#else

namespace {

// The desktop folder, made when it does not exist yet (a fresh account, a desktop that made none): the
// folder alone, never its parent. False with the system's reason when it is not a folder afterwards.
bool desktopFolderMade(const QString &folder, QString *problem)
{
    if (FileOps::dirExists(folder))
        return true;
    const QByteArray path = QFile::encodeName(folder);
    // mkdir makes one level only, so a missing parent ends in ENOENT. EEXIST is success when a
    // folder is there, as when another process made it meanwhile, but stays a failure when a plain
    // file has the name.
    if (::mkdir(path.constData(), 0755) == 0 || (errno == EEXIST && FileOps::dirExists(folder)))
        return true;
    const int error = errno;
    if (problem)
        *problem = QStringLiteral("Cannot create the desktop folder ") + folder + QStringLiteral(": ") +
                   FileOps::systemReason(error);
    return false;
}

} // namespace

// Replaces an existing entry of that name. The text goes through the atomic write first and the
// file gets its executable bits afterwards; makeNew does it the other way round, setting the mode
// before the file has its name.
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
    // desktopFolderMade has filled problem already, so the result is passed on without fail, which
    // would overwrite the reason.
    if (!desktopFolderMade(spec.folder, problem))
        return false;
    const QString path = shortcutPath(spec);
    // The system's own answer is the reason given: a desktop folder that does not exist, a read-only one.
    if (!FileOps::writeFileAtomically(path, desktopEntry(spec).toUtf8())) {
        // FileOps keeps the last write failure outside this call. It is fetched here and then
        // cleared, so that it is not left behind for a later caller. Without a record the message
        // falls back to the shortcut's path and a general reason.
        const auto failure = FileOps::lastWriteFailure();
        FileOps::clearWriteFailure();
        return fail(QStringLiteral("Cannot write ") + (failure ? failure->path : path) + QStringLiteral(": ") +
                    (failure ? failure->reason : QStringLiteral("writing failed")));
    }
    // Desktop environments start only entries that are marked executable.
    QFile entry(path);
    // The same rights as the 0755 makeNew sets: all for the owner, read and execute for the
    // others.
    if (!entry.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther))
        return fail(QStringLiteral("Cannot make ") + path + QStringLiteral(" executable: ") + entry.errorString());
    return true;
}

namespace {

QByteArray native(const QString &path) { return QFile::encodeName(path); }

// A file without a name in the folder (O_TMPFILE), or where the file system has none, a temporary file
// of ours in it (its name in temp); -1 when neither can be made.
int openUnnamed(const QString &folder, QByteArray &temp, bool named)
{
    temp.clear();
    // temp tells the caller which kind of file it got: empty means the file has no name, otherwise
    // it holds the name to link from and to remove.
    if (!named) {
        const int fd = ::open(native(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0755);
        // These three errors mean that the kernel or the file system has no O_TMPFILE, and lead on
        // to the named file. Others, such as a folder that may not be written to, would hit the
        // named file as well, so -1 goes back with errno intact.
        if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return fd;
    }
    temp = native(folder + QLatin1Char('/') + FileOps::kTempPrefix + QStringLiteral("shortcut-XXXXXX"));
    // mkostemp replaces the six X in the buffer itself, so afterwards temp holds the real name. It
    // creates the file for the owner alone, which is why makeNew sets the mode itself.
    return ::mkostemp(temp.data(), O_CLOEXEC);
}

// write may take fewer bytes than asked, so the loop goes on from done until all are out. A call
// interrupted by a signal is repeated; a result of zero counts as failure, as it would otherwise
// loop forever.
bool writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Does the work of createNew. named false tries a file without a name first, true goes straight to
// a temporary file with one. The function calls itself at most once, since the second call passes
// true and then temp is not empty.
Made makeNew(const ShortcutSpec &spec, QString *problem, bool named)
{
    auto fail = [problem](const QString &what) {
        if (problem)
            *problem = what;
        return Made::Failed;
    };
    if (spec.folder.isEmpty())
        return fail(QStringLiteral("No desktop folder is known: HOME is not set"));
    if (spec.name.isEmpty())
        return fail(QStringLiteral("The shortcut has no name"));
    if (!desktopFolderMade(spec.folder, problem))
        return Made::Failed;
    const QString path = shortcutPath(spec);
    auto systemFailure = [&](int error) {
        return fail(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + FileOps::systemReason(error));
    };
    // An early answer that saves the writing. It decides nothing finally: the name can still be
    // taken until the link below, which reports that itself.
    if (nameTaken(path))
        return Made::Taken;
    // Written whole and executable (desktop environments start only such entries) before it has the
    // name; it takes the name only where nothing has it, in one step.
    QByteArray temp;
    const int fd = openUnnamed(spec.folder, temp, named);
    // On failure there is nothing to clean up, so this returns before closer exists.
    if (fd < 0)
        return systemFailure(errno);
    // Cleans up on every return from here on: it closes the file and removes the temporary name.
    // After a successful link that leaves the shortcut's own name as the only one; a file that
    // never had a name vanishes with the close. temp is held by reference, so clearing it later
    // switches the removal off.
    struct Closer {
        int fd;
        const QByteArray &temp;
        ~Closer()
        {
            ::close(fd);
            if (!temp.isEmpty())
                ::unlink(temp.constData());
        }
    } closer{fd, temp};
    // fchmod sets the mode exactly, whereas the mode given to open is reduced by the umask and
    // mkostemp grants less.
    if (!writeAll(fd, desktopEntry(spec).toUtf8()) || ::fchmod(fd, 0755) != 0)
        return systemFailure(errno);
    const QByteArray target = native(path);
    int linked;
    if (temp.isEmpty()) {
        // A file without a name is reached through its descriptor, for example /proc/self/fd/7.
        // That entry is a link, and AT_SYMLINK_FOLLOW makes linkat give the name to the open file
        // behind it, not to the entry in /proc.
        const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
        linked = ::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW);
    } else {
        linked = ::link(temp.constData(), target.constData());
    }
    if (linked == 0)
        return Made::Made;
    // Kept at once, because the calls below can change errno.
    const int error = errno;
    // Creating a hard link never replaces anything and does not follow a link at the new name, so
    // a broken link there leads to Taken as well.
    if (error == EEXIST)
        return Made::Taken;
    // No /proc to name the file by: once more through a temporary file with a name.
    if (temp.isEmpty() && (error == ENOENT || error == EACCES || error == EPERM))
        return makeNew(spec, problem, true);
    // A file system without hard links (a FAT desktop): the name is looked at once more just before
    // the temporary file is renamed to it.
    if (!temp.isEmpty() && (error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS)) {
        // Needed because rename, unlike link, would replace a file that has the name.
        if (nameTaken(path))
            return Made::Taken;
        if (::rename(temp.constData(), target.constData()) == 0) {
            // The temporary name is gone after the rename, so closer has only the descriptor left
            // to close.
            temp.clear();
            return Made::Made;
        }
    }
    return systemFailure(error);
}

} // namespace

Made createNew(const ShortcutSpec &spec, QString *problem) { return makeNew(spec, problem, false); }

#endif

bool nameTaken(const QString &path) { return Links::nameTaken(path); }

// The first line with the key wins. An entry whose key has no text after the equals sign gives an
// empty string, not nothing; madeFor treats that as marked, but for no tree.
std::optional<QString> markedTree(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return std::nullopt;
#else
    if (Links::isLink(path))
        return std::nullopt;
    const auto content = readTextFile(path, 1024 * 1024);
    // value(0) is an empty string for an empty file, so that is turned away here too. The header
    // must match exactly; a comment or blank line before it makes the file no desktop entry for
    // this check.
    if (!content || content->lines.value(0) != QLatin1String("[Desktop Entry]"))
        return std::nullopt;
    const QLatin1String key("X-Tarvix-Tree=");
    for (const QString &line : content->lines) {
        if (line.startsWith(QLatin1Char('[')) && line != QLatin1String("[Desktop Entry]"))
            break; // another group: the key belongs to the entry's own
        if (line.startsWith(key))
            return unescapeString(line.mid(key.size()));
    }
    return std::nullopt;
#endif
}

bool madeFor(const QString &path, const QString &tree, const QString &markless, const QStringList &madeHere)
{
    // Holds on both systems: a path that is now a link, or no longer a file, is not ours even when
    // madeHere lists it.
    if (path.isEmpty() || Links::isLink(path) || !FileOps::fileExists(path))
        return false;
#ifdef Q_OS_WIN
    Q_UNUSED(tree);
    Q_UNUSED(markless);
    // Compares the paths as text, so path has to be spelled as it was when it was put into the
    // list.
    return madeHere.contains(path);
#else
    Q_UNUSED(madeHere);
    // A mark settles the matter either way. An entry marked for another tree is refused here, even
    // if its Exec line would match markless.
    if (const auto marked = markedTree(path))
        return !tree.isEmpty() && *marked == tree;
    const auto content = readTextFile(path, 1024 * 1024);
    if (!content || content->lines.value(0) != QLatin1String("[Desktop Entry]") || markless.isEmpty())
        return false;
    // The whole line must be equal. For markless /opt/t that is Exec="/opt/t"; the same program
    // followed by an argument does not match, nor does an unquoted path.
    return content->lines.contains(QStringLiteral("Exec=") + execArgument(markless));
#endif
}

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
            // The variable must be the whole value or be followed by a slash, so $HOMEDIR/x is not
            // taken for $HOME. With home /home/u, $HOME/Schreibtisch becomes /home/u/Schreibtisch.
            if (value == var || value.startsWith(var + QLatin1Char('/'))) {
                // Without a home the value becomes empty, fails the test for a leading slash below
                // and so clears what an earlier line had set.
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

// Collects the candidates in order of preference and checks only afterwards which exist, so the
// first one named is still at hand when none does.
QString desktopFolder(const QString &home, const QString &configFolder, const QString &desktopVariable)
{
    // A relative home counts as none, both for $HOME in the file and for the default folder.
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
    // A home of / gives no default folder; joined as below it would read //Desktop.
    if (!validHome.isEmpty() && validHome != QLatin1String("/"))
        named << validHome + QStringLiteral("/Desktop");
    for (const QString &folder : std::as_const(named))
        if (FileOps::dirExists(folder))
            return folder;
    // Empty when the list is, which create and createNew answer with "No desktop folder is known".
    return named.value(0);
}

} // namespace Shortcut
