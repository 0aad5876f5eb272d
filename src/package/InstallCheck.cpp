// What is installed in the compiler tree: whether it can take the package, whether the package is
// there, its version, and whether the program folder offers a newer one.
#include "package/ReplLibsCommand.h"
#include "config/ConfigPages.h"
#include "core/Layout.h"
#include "core/Shell.h"
#include "libfiles/LibFiles.h"
#include "libfiles/MeLibsPanel.h"
#include "core/CfgFile.h"
#include "platform/FileOps.h"

namespace {
// The version text of a configuration file; empty when the file has no version line or cannot be read.
QString installedVersionText(const QString &path)
{
    const std::optional<QStringList> lines = Cfg::readCfgFile(path);
    if (!lines)
        return QString();
    return Cfg::versionText(*lines).value_or(QString());
}
} // namespace

bool ReplLibsCommand::CheckInstall(QObject *)
{
    installStamp_ = installStamp();
    auto typeLine = [this](const QString &line) {
        if (!quietCheck_)
            shell_.typeLine(line);
    };
    shell_.PackageInstalled = false;
    shell_.UpgradeAvailable = false;
    // Without a path every name would start at the file-system root.
    if (shell_.InstDir.isEmpty() || !FileOps::dirExists(Layout::p18Dir(shell_.InstDir))) {
        // A compiler uninstalled under the package leaves the package without the compiler's library
        // root: said once, so that the empty log and the disabled commands do not stand unexplained.
        if (!shell_.InstDir.isEmpty() && FileOps::dirExists(Layout::packageRoot(shell_.InstDir)) &&
            !FileOps::dirExists(Layout::usesDir(shell_.InstDir)))
            typeLine(Layout::usesDir(shell_.InstDir) + QStringLiteral(" path has not been found!"));
        return false;
    }
    if (shell_.Compiler == 2) {
        typeLine(QStringLiteral("---mC PRO for PIC installation path: ") + shell_.compilerFolderText(shell_.InstDir));
        typeLine(QStringLiteral("Unfortunately, replacement libs for mC PRO for PIC do not exist yet :("));
        return false;
    }

    const QString pkg = Layout::packageRoot(shell_.InstDir);
    const QString mainName = shell_.CfgFileName(2);
    shell_.PackageInstalled = FileOps::dirExists(pkg) && FileOps::dirExists(Layout::backupP18(shell_.InstDir)) &&
                       FileOps::dirExists(Layout::replP18(shell_.InstDir)) &&
                       FileOps::fileExists(Layout::join(pkg, mainName));
    if (!shell_.PackageInstalled) {
        typeLine(QStringLiteral("To install replacement libs click on 'Replacement Libs'"));
        return true;
    }

    shell_.CfgDir = pkg;
    // A file that cannot be read counts as one without a version line.
    shell_.RLver = installedVersionText(Layout::join(shell_.CfgDir, mainName));

    QString offered;
    if (shell_.CfgDir != shell_.SciezkaExe && FileOps::fileExists(Layout::join(shell_.SciezkaExe, mainName))) {
        offered = installedVersionText(Layout::join(shell_.SciezkaExe, mainName));
        const std::optional<qint64> offeredNumber = Cfg::versionNumber(offered);
        const std::optional<qint64> installedNumber = Cfg::versionNumber(shell_.RLver);
        if (offeredNumber && installedNumber && *offeredNumber > *installedNumber)
            shell_.UpgradeAvailable = true;
    }

    if (shell_.RLver.isEmpty())
        typeLine(QStringLiteral("Replacement libs are installed") + QStringLiteral("."));
    else
        typeLine(QStringLiteral("Replacement libs are installed") + QStringLiteral(" - package version ") + shell_.RLver +
                 QStringLiteral("."));
    if (shell_.UpgradeAvailable)
        typeLine(QStringLiteral("To upgrade libraries to version ") + offered + QStringLiteral(" click on 'Replacement Libs'"));
    else
        typeLine(QStringLiteral("To check which replacement libs are active click on 'Replacement Libs'"));
    return true;
}

QString ReplLibsCommand::installStamp() const
{
    // What the installation check reads: the package tree's folders and main file, and the main file
    // beside the program, with their times, sizes and versions (on a file system that keeps 2-second
    // times another version of the same size may carry the same time).
    auto facts = [](const QString &path) {
        const auto f = FileOps::fileFacts(path);
        return f ? QString::number(f->mtime.toMSecsSinceEpoch()) + QLatin1Char(':') + QString::number(f->size) +
                       QLatin1Char(':') + installedVersionText(path)
                 : QStringLiteral("-");
    };
    const QString mainName = shell_.CfgFileName(2);
    return shell_.InstDir + QLatin1Char('|') + QString::number(shell_.Compiler) + QLatin1Char('|') +
           QString::number(FileOps::dirExists(Layout::backupP18(shell_.InstDir))) +
           QString::number(FileOps::dirExists(Layout::replP18(shell_.InstDir))) + QLatin1Char('|') +
           facts(Layout::join(Layout::packageRoot(shell_.InstDir), mainName)) + QLatin1Char('|') +
           facts(Layout::join(shell_.SciezkaExe, mainName));
}

void ReplLibsCommand::refreshInstallState()
{

    // Only a tree this window has looked at is looked at again, and only when it changed since: what
    // this window did itself (a set-up that stopped half way included) it knows already.
    if (!installStamp_ || installStamp_->section(QLatin1Char('|'), 0, 0) != shell_.InstDir || *installStamp_ == installStamp())
        return;
    const bool installed = shell_.PackageInstalled, upgrade = shell_.UpgradeAvailable;
    const QString version = shell_.RLver, cfgDir = shell_.CfgDir;
    quietCheck_ = true;
    CheckInstall(nullptr);
    quietCheck_ = false;
    // The lists loaded before belong to another state of the package: the next step loads them again.
    if (installed != shell_.PackageInstalled || upgrade != shell_.UpgradeAvailable || version != shell_.RLver || cfgDir != shell_.CfgDir) {
        shell_.LibList->clear();
        shell_.LibList16e->clear();
    }
}
