/*
 * Derives the path of a compiler tree's lock file, in the user's runtime folder or else the
 * temporary one; it only builds the name and neither creates the folder nor takes the lock.
 */
#include "package/TreeLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace TreeLock {

QString lockFilePath(const QString &instDir)
{
    if (instDir.isEmpty())
        return QString();
    const QString canonical = QFileInfo(instDir).canonicalFilePath();
    if (canonical.isEmpty())
        return QString();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // The hash gives a fixed 40-digit name, free of the path's separators.
    const QByteArray key = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex();
    return folder + QStringLiteral("/Tarvix/tree-") + QString::fromLatin1(key) + QStringLiteral(".lock");
}

} // namespace TreeLock
