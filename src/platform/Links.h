#pragma once
// What counts as a link where the program refuses to follow one (a removal never walks through one).

#include <QFileInfo>
#include <QString>

#ifdef Q_OS_WIN
#include <QDir>

#include <windows.h>
#endif

namespace Links {

// The name itself is a link: a symbolic link on Linux; on Windows every reparse point, a symbolic link
// and a junction alike (a shell link, .lnk, is a file of its own). A dangling link is a link too.
inline bool isLink(const QString &path)
{
#ifdef Q_OS_WIN
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    const DWORD attributes = GetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    return QFileInfo(path).isSymLink();
#endif
}

// Something has the name: a file, a folder or a link (a dangling one too).
inline bool nameTaken(const QString &path) { return QFileInfo::exists(path) || isLink(path); }

} // namespace Links
