#include "core/Shell.h"

QString Shell::compilerFolderText(const QString &path) const
{
    const QString windows = env().registry ? env().registry->windowsPath(path) : QString();
    return windows.isEmpty() ? path : path + QStringLiteral(" (") + windows + QLatin1Char(')');
}
