// Compiler discovery: the installation directory and version of the selected compiler from the
// registry, and the version refinement from the compiler's own UpdateVersion.ini.
#include "discovery/Discovery.h"

#include "core/Shell.h"
#include "discovery/InstDirPanel.h"
#include "core/Layout.h"
#include "platform/FileOps.h"
#include "platform/TextFile.h"

#include <QAction>
#include <QComboBox>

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

namespace {
const QString kNameSuffix = QStringLiteral(" PRO for PIC");
}

bool InstDirPanel::FindInstDir(QObject *)
{
    shell_.InstDir.clear();
    bool found = false;
    std::optional<RegistryKey> key;
    if (shell_.env().registry)
        key = shell_.env().registry->readKey(Discovery::registryKeyPath(shell_.Compiler));
    if (key && key->valueCount > 0) {
        if (key->defaultValue && !key->defaultValue->isEmpty()) {
            // The registry holds a Windows path; the program opens it where the platform keeps it.
            // A path that has no place here is no usable installation directory.
            const QString local = shell_.env().registry->localPath(*key->defaultValue);
            if (!local.isEmpty()) {
                shell_.InstDir = local;
                found = true;
            }
        }
        if (const auto version = key->value(QStringLiteral("Version")))
            shell_.Ver = Discovery::versionFromRegistry(*version);
        else
            shell_.Ver.clear();
    }
    if (found) {
        UpdateVer();
        QString nameText = kNameSuffix;
        if (!shell_.Ver.isEmpty())
            nameText += QStringLiteral(" (ver ") + shell_.Ver + QLatin1Char(')');
        shell_.typeLine(QStringLiteral("--- Found ") + shell_.CompilerName() + nameText + QStringLiteral(" installation path: ") +
                 shell_.compilerFolderText(shell_.InstDir));
        // Where the registry is one of several Wine prefixes, the log says which one held the key.
        if (const QString prefix = shell_.env().registry->foundIn(); !prefix.isEmpty())
            shell_.typeLine(QStringLiteral("--- Wine prefix: ") + prefix);
        shell_.setStatus(shell_.CompilerName() + nameText + QStringLiteral(" installation path: ") + shell_.compilerFolderText(shell_.InstDir) +
                  QLatin1Char('.') +
                  QLatin1Char('\r') +
                  QStringLiteral("In case of multiple installations another installation path may be chosen."));
        shell_.setCommandEnabled(Shell::Command::MeLibs, true);
        shell_.setCommandEnabled(Shell::Command::ReplLibs, true);
        static_cast<QAction *>(shell_.command(Shell::Command::InstPath))->setToolTip(QStringLiteral("Find another installation path"));
    } else {
        shell_.typeLine(shell_.CompilerName() + kNameSuffix + QStringLiteral(" installation path has not been found!"));
        shell_.setStatus(QStringLiteral("No installation path has been found!\rTry finding compiler installation path manually."));
        shell_.setCommandEnabled(Shell::Command::MeLibs, false);
        shell_.setCommandEnabled(Shell::Command::ReplLibs, false);
        static_cast<QAction *>(shell_.command(Shell::Command::InstPath))->setToolTip(QStringLiteral("Find installation path"));
    }
    return found;
}

void InstDirPanel::UpdateVer()
{
    // Without an installation directory there is no version file to look at (the path would name
    // the root folder).
    if (shell_.InstDir.isEmpty())
        return;
    QString candidate;
    const QString file = Layout::updateVersionIni(shell_.InstDir);
    if (FileOps::exists(file)) {
        // A version file that cannot be read gives no candidate, like one without a version line.
        if (const auto content = readTextFile(file)) {
            if (const auto value = keyValue(content->lines, QStringLiteral("version")))
                candidate = Discovery::versionFromUpdateFile(*value);
        }
    }
    if (Discovery::versionLess(shell_.Ver, candidate))
        shell_.Ver = candidate;
}

void InstDirPanel::CompilerCBChange(QObject *Sender)
{
    const int chosen = qobject_cast<QComboBox *>(shell_.command(Shell::Command::CompilerCB))->currentIndex();
    if (chosen < 0 || chosen == shell_.Compiler)
        return;
    if (chosen == 2) {
        shell_.messageBox(QStringLiteral("Replacement libs for mC PRO for PIC do not exist yet.\rSorry."), MsgKind::Information,
                   MsgButtons::Ok, 120);
        shell_.selectCompilerItem(shell_.Compiler);
        shell_.focusLog();
        return;
    }
    if (shell_.helpShown())
        shell_.closeHelp(Sender);
    shell_.Compiler = uint8_t(chosen);
    // The discovery drops the previous compiler's path whatever it finds.
    const bool found = FindInstDir(Sender);
    const bool fits = found && checkInstall && checkInstall(Sender);
    if (fits)
        shell_.LibList->clear();
    // The commands follow the rules of the start-up: mE Libs only where the package is installed and no
    // upgrade waits. A tree without the package has no stock libs to bring back.
    if (found)
        shell_.setCommandEnabled(Shell::Command::MeLibs, fits && shell_.PackageInstalled && !shell_.UpgradeAvailable);
}
