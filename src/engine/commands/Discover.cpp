// Compiler discovery: the installation directory and version of the selected compiler from the
// registry, and the version refinement from the compiler's own UpdateVersion.ini.
#include "engine/model/Discovery.h"
#include "engine/state/Engine.h"

#include "engine/model/Layout.h"
#include "platform/FileOps.h"
#include "platform/TextFile.h"

namespace {
const QString kNameSuffix = QStringLiteral(" PRO for PIC");
}

bool Engine::findInstDir()
{
    InstDir.clear();
    bool found = false;
    std::optional<RegistryKey> key;
    if (env().registry)
        key = env().registry->readKey(Discovery::registryKeyPath(Compiler));
    if (key && key->valueCount > 0) {
        if (key->defaultValue && !key->defaultValue->isEmpty()) {
            // The registry holds a Windows path; the program opens it where the platform keeps it.
            // A path that has no place here is no usable installation directory.
            const QString local = env().registry->localPath(*key->defaultValue);
            if (!local.isEmpty()) {
                InstDir = local;
                found = true;
            }
        }
        if (const auto version = key->value(QStringLiteral("Version")))
            Ver = Discovery::versionFromRegistry(*version);
        else
            Ver.clear();
    }
    if (found) {
        UpdateVer();
        QString nameText = kNameSuffix;
        if (!Ver.isEmpty())
            nameText += QStringLiteral(" (ver ") + Ver + QLatin1Char(')');
        typeLine(QStringLiteral("--- Found ") + CompilerName() + nameText + QStringLiteral(" installation path: ") +
                 compilerFolderText(InstDir));
        // Where the registry is one of several Wine prefixes, the log says which one held the key.
        if (const QString prefix = env().registry->foundIn(); !prefix.isEmpty())
            typeLine(QStringLiteral("--- Wine prefix: ") + prefix);
        setStatus(CompilerName() + nameText + QStringLiteral(" installation path: ") + compilerFolderText(InstDir) +
                  QLatin1Char('.') + QLatin1Char('\r') +
                  QStringLiteral("In case of multiple installations another installation path may be chosen."));
    } else {
        typeLine(CompilerName() + kNameSuffix + QStringLiteral(" installation path has not been found!"));
        setStatus(
            QStringLiteral("No installation path has been found!\rTry finding compiler installation path manually."));
    }
    return found;
}

void Engine::UpdateVer()
{
    // Without an installation directory there is no version file to look at (the path would name
    // the root folder).
    if (InstDir.isEmpty())
        return;
    QString candidate;
    const QString file = Layout::updateVersionIni(InstDir);
    if (FileOps::exists(file)) {
        // A version file that cannot be read gives no candidate, like one without a version line.
        if (const auto content = readTextFile(file)) {
            if (const auto value = keyValue(content->lines, QStringLiteral("version")))
                candidate = Discovery::versionFromUpdateFile(*value);
        }
    }
    if (Discovery::versionLess(Ver, candidate))
        Ver = candidate;
}
