// What is installed in the compiler tree: whether it can take the package, whether the package is
// there, its version, and whether the program folder offers a newer one.
#include "engine/state/Engine.h"
#include "engine/model/Layout.h"
#include "engine/model/CfgFile.h"
#include "platform/FileOps.h"

#include <QDir>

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

bool Engine::CheckInstall()
{
    installStamp_ = installStamp();
    auto typeLine = [this](const QString &line) {
        if (!quietCheck_)
            this->typeLine(line);
    };
    PackageInstalled = false;
    UpgradeAvailable = false;
    // Without a path every name would start at the file-system root.
    if (InstDir.isEmpty() || !FileOps::dirExists(Layout::p18Dir(InstDir))) {
        // A compiler uninstalled under the package leaves the package without the compiler's library
        // root: said once, so that the empty log and the disabled commands do not stand unexplained.
        if (!InstDir.isEmpty() && FileOps::dirExists(Layout::packageRoot(InstDir)) &&
            !FileOps::dirExists(Layout::usesDir(InstDir)))
            typeLine(QDir::toNativeSeparators(Layout::usesDir(InstDir)) + QStringLiteral(" path has not been found!"));
        return false;
    }
    if (!compiler().served) {
        typeLine(QStringLiteral("---mC PRO for PIC installation path: ") + compilerFolderText(InstDir));
        typeLine(QStringLiteral("Unfortunately, replacement libs for mC PRO for PIC do not exist yet :("));
        return false;
    }

    const QString pkg = Layout::packageRoot(InstDir);
    const QString mainName = CfgFileName(2);
    PackageInstalled = FileOps::dirExists(pkg) && FileOps::dirExists(Layout::backupP18(InstDir)) &&
                       FileOps::dirExists(Layout::replP18(InstDir)) && FileOps::fileExists(Layout::join(pkg, mainName));
    if (!PackageInstalled) {
        typeLine(QStringLiteral("To install replacement libs click on 'Replacement Libs'"));
        return true;
    }

    CfgDir = pkg;
    // A file that cannot be read counts as one without a version line.
    RLver = installedVersionText(Layout::join(CfgDir, mainName));

    QString offered;
    if (CfgDir != SciezkaExe && FileOps::fileExists(Layout::join(SciezkaExe, mainName))) {
        offered = installedVersionText(Layout::join(SciezkaExe, mainName));
        const std::optional<qint64> offeredNumber = Cfg::versionNumber(offered);
        const std::optional<qint64> installedNumber = Cfg::versionNumber(RLver);
        if (offeredNumber && installedNumber && *offeredNumber > *installedNumber)
            UpgradeAvailable = true;
    }

    if (RLver.isEmpty())
        typeLine(QStringLiteral("Replacement libs are installed") + QStringLiteral("."));
    else
        typeLine(QStringLiteral("Replacement libs are installed") + QStringLiteral(" - package version ") + RLver +
                 QStringLiteral("."));
    if (UpgradeAvailable)
        typeLine(QStringLiteral("To upgrade libraries to version ") + offered +
                 QStringLiteral(" click on 'Replacement Libs'"));
    else
        typeLine(QStringLiteral("To check which replacement libs are active click on 'Replacement Libs'"));
    return true;
}

QString Engine::installStamp() const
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
    const QString mainName = CfgFileName(2);
    return InstDir + QLatin1Char('|') + QString::number(Compiler) + QLatin1Char('|') +
           QString::number(FileOps::dirExists(Layout::backupP18(InstDir))) +
           QString::number(FileOps::dirExists(Layout::replP18(InstDir))) + QLatin1Char('|') +
           facts(Layout::join(Layout::packageRoot(InstDir), mainName)) + QLatin1Char('|') +
           facts(Layout::join(SciezkaExe, mainName));
}

void Engine::refreshInstallState()
{

    // Only a tree this window has looked at is looked at again, and only when it changed since: what
    // this window did itself (a set-up that stopped half way included) it knows already.
    if (!installStamp_ || installStamp_->section(QLatin1Char('|'), 0, 0) != InstDir || *installStamp_ == installStamp())
        return;
    const bool installed = PackageInstalled, upgrade = UpgradeAvailable;
    const QString version = RLver, cfgDir = CfgDir;
    quietCheck_ = true;
    CheckInstall();
    quietCheck_ = false;
    // The lists loaded before belong to another state of the package: the next step loads them again.
    if (installed != PackageInstalled || upgrade != UpgradeAvailable || version != RLver || cfgDir != CfgDir) {
        clearLists();
    }
}
