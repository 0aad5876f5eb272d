// The registry key of each compiler and the rules of its version texts.
#include "engine/model/Discovery.h"
#include "engine/model/ProgramState.h"

#include <QRegularExpression>

namespace Discovery {

QString registryKeyPath(uint8_t compiler)
{
    return QStringLiteral("SOFTWARE\\mikroElektronika\\") + compilerNameOf(compiler) + QStringLiteral(" PRO for PIC");
}

QString versionFromRegistry(const QString &value)
{
    if (value.size() < 2)
        return value;
    return value.left(1) + QLatin1Char('.') + value.mid(1, 2);
}

QString versionFromUpdateFile(const QString &value)
{
    if (value.size() <= 4)
        return QString();
    if (value.at(3) == QLatin1Char('.'))
        return value.left(1) + QLatin1Char('.') + value.at(2) + value.at(4);
    return value.left(1) + QLatin1Char('.') + value.at(2) + value.at(3);
}

bool versionLess(const QString &a, const QString &b)
{
    // QString's case-sensitive order compares UTF-16 code units, a prefix before the longer text.
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

} // namespace Discovery
