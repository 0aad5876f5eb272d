#include "package/TreeLock.h"
#include "app/TMainForm.h"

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
    const QByteArray key = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex();
    return folder + QStringLiteral("/Tarvix/tree-") + QString::fromLatin1(key) + QStringLiteral(".lock");
}

} // namespace TreeLock

bool TMainForm::lockTree()
{
    const QString path = TreeLock::lockFilePath(InstDir);
    if (treeLock_ && treeLock_->fileName() == path)
        return true;   // this window's command goes on (the panel's buttons, Accept with nothing chosen)
    treeLock_.reset();
    // Without a tree there is nothing to guard (the command stops on the missing folder); without a
    // folder for the lock the command runs unguarded, as it would on a system without locks.
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return true;
    auto lock = std::make_unique<QLockFile>(path);
    // Only a dead holder makes a lock stale: pages may stay open for as long as the user likes.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        treeLock_ = std::move(lock);
        return true;
    }
    if (lock->error() != QLockFile::LockFailedError)
        return true;
    typeLine(QStringLiteral("Another Tarvix window is working on the libraries in ") + InstDir);
    setStatus(QStringLiteral("Another Tarvix window is working on the libraries of this compiler.\r"
                             "Finish or cancel its command first, then try again."));
    messageBox(QStringLiteral("Another Tarvix window is working on the libraries of this compiler.\r"
                              "Finish or cancel its command first, then try again."),
               MsgKind::Information, MsgButtons::Ok, 170);
    return false;
}

void TMainForm::unlockTree() { treeLock_.reset(); }
