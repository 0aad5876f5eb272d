// The reported file copy: one file from one folder into another, one log line about it, a Boolean.
#include "engine/LibFiles.h"
#include "engine/Engine.h"
#include "engine/Layout.h"
#include "engine/CfgFile.h"
#include "platform/FileOps.h"

namespace {

// A folder given with or without a trailing separator ('/' or '\\') becomes the folder and '/'.
QString folderPrefix(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder.left(folder.size() - 1) + QLatin1Char('/');
    return folder + QLatin1Char('/');
}

} // namespace

bool LibFiles::fileCopy(QString source, QString dest, const QString &sfilename, const QString &dfilename,
                        const QString &libname, QByteArray *sha256)
{
    const bool quiet = libname.isEmpty();
    source = folderPrefix(source);
    dest = folderPrefix(dest);

    // Names come from configuration files and folder listings: one that is not a plain file name never
    // forms a path, and counts as a file that is not there.
    if (!Cfg::isPlainFileName(sfilename) || !Cfg::isPlainFileName(dfilename) ||
        !FileOps::fileExists(source + sfilename)) {
        if (!quiet)
            engine_.typeLine(QStringLiteral("  ") + libname + sfilename + QStringLiteral(" not found!"));
        return false;
    }

    QByteArray sha;
    const bool ok = FileOps::copyFile(source + sfilename, dest + dfilename, sha256 ? &sha : nullptr);
    if (ok && sha256) {
        *sha256 = sha;
        hashes_.learn(dest + dfilename, sha);
    }
    if (quiet)
        return ok;
    if (ok) {
        engine_.typeLine(QStringLiteral("  ") + libname + sfilename + QStringLiteral(" has been copied"));
    } else {
        engine_.typeLine(QStringLiteral("  Could not copy ") + libname + sfilename + QStringLiteral(" !"));
        engine_.logWriteReason();
    }
    return ok;
}
