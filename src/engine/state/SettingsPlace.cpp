#include "engine/state/SettingsPlace.h"
#include "engine/model/Layout.h"
#include "platform/SharedFile.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace Settings {

namespace {

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Why nothing can be written into a folder that exists.
QString folderProblem(const QString &folder, const struct stat &st)
{
    if (!S_ISDIR(st.st_mode))
        return QDir::toNativeSeparators(folder) + QStringLiteral(" is not a folder");
    QString reason;
    switch (SharedFile::canWriteIn(folder, &reason)) {
    case SharedFile::FolderWrite::Writable: return QString();
    case SharedFile::FolderWrite::ReadOnly: return QDir::toNativeSeparators(folder) + QStringLiteral(" is read-only");
    case SharedFile::FolderWrite::Refused: break;
    }
    return QDir::toNativeSeparators(folder) + QStringLiteral(": ") + reason;
}

} // namespace

QString writeProblem(const QString &file)
{
    if (file.isEmpty() || !QDir::isAbsolutePath(file) || file.startsWith(QLatin1Char(':')))
        return QStringLiteral("no folder for the settings file");
    struct stat st;
    const QByteArray native = QFile::encodeName(file);
    if (::stat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return QDir::toNativeSeparators(file) + QStringLiteral(" is a folder");
        if ((st.st_mode & S_IWUSR) == 0)
            return QDir::toNativeSeparators(file) + QStringLiteral(" is read-only");
    } else if (errno != ENOENT) {
        return QDir::toNativeSeparators(file) + QStringLiteral(": ") + systemReason(errno);
    }
    // The file is written beside itself and renamed over: its folder, or the nearest folder above it
    // that exists when folders are still to be made, must take new entries.
    QString folder = parentOf(file);
    while (::stat(QFile::encodeName(folder).constData(), &st) != 0) {
        if (errno != ENOENT)
            return QDir::toNativeSeparators(folder) + QStringLiteral(": ") + systemReason(errno);
        if (folder == QLatin1String("/"))
            return QStringLiteral("no folder for the settings file");
        folder = parentOf(folder);
    }
    return folderProblem(folder, st);
}

SettingsPlace place(const QString &programFolder, const QString &configFolder, bool installed)
{
    // Without a program folder there is no settings file.
    if (programFolder.isEmpty())
        return {};
    const QString own = programFolder.endsWith(QLatin1Char('/')) ? programFolder + Layout::kSettingsFile
                                                                 : Layout::join(programFolder, Layout::kSettingsFile);
    // The program folder itself is never made. An installation's folder is never written, even where
    // the user may write it (a prefix in the home folder, a program installed by root and run by root).
    if (!installed && QFileInfo(programFolder).isDir() && writeProblem(own).isEmpty())
        return {own, own, QString()};
    if (configFolder.isEmpty()) {
        if (installed)
            return {own, QString(), QStringLiteral("there is no home folder (HOME is not set)")};
        return {own, own, writeProblem(own)};
    }
    const QString user = Layout::join(Layout::join(configFolder, QStringLiteral("Tarvix")), Layout::kSettingsFile);
    return {QFileInfo::exists(user) ? user : own, user, writeProblem(user)};
}

bool write(const SettingsPlace &place, const QStringList &lines)
{
    // A read-only folder is not written into, also when the system would let root do it.
    if (place.writePath.isEmpty() || !writeProblem(place.writePath).isEmpty())
        return false;
    const QString folder = parentOf(place.writePath);
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return false;
    return writeTextFile(place.writePath, lines, TextEncoding::Utf8);
}

QString notWritableLine(const SettingsPlace &place)
{
    if (place.writePath.isEmpty())
        return QStringLiteral("No settings file can be written (") + place.problem +
               QStringLiteral("): the settings of this session will not be kept.");
    return QStringLiteral("The settings file ") + QDir::toNativeSeparators(place.writePath) +
           QStringLiteral(" cannot be written (") + place.problem +
           QStringLiteral("): the settings of this session will not be kept.");
}

void reportNotWritten(const SettingsPlace &place)
{
    QString reason = writeProblem(place.writePath);
    if (reason.isEmpty())
        reason = QStringLiteral("writing failed");
    const QByteArray text = (QStringLiteral("Tarvix: the settings file ") + QDir::toNativeSeparators(place.writePath) +
                             QStringLiteral(" could not be written (") + reason + QStringLiteral(")\n"))
                                .toLocal8Bit();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
}

} // namespace Settings
