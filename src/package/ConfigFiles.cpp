// Loading the two library configuration files of the selected compiler into LibList and LibList16e.
#include "package/ReplLibsCommand.h"
#include "config/ConfigPages.h"
#include "core/Layout.h"
#include "core/Shell.h"
#include "libfiles/LibFiles.h"
#include "libfiles/MeLibsPanel.h"
#include "core/CfgFile.h"
#include "platform/FileOps.h"

#include <QFileInfo>

namespace {
const QString kCfgMissingBox = QStringLiteral("Libs configuration file missing or corrupt!");
constexpr int kCfgBoxDx = 160;
} // namespace

bool ReplLibsCommand::readCfg(bool install, QObject *)
{
    const QString mainName = shell_.CfgFileName(2);
    const QString p16Name = shell_.CfgFileName(1);

    // A failed load leaves LibList empty, so that the next command loads the files again instead of
    // going on with a list that was refused.
    auto fail = [this](const QString &status) {
        shell_.LibList->clear();
        shell_.setStatus(status);
        shell_.messageBox(kCfgMissingBox, MsgKind::Error, MsgButtons::Ok, kCfgBoxDx);
        return false;
    };
    const QString mainFailure = QStringLiteral("Failed to read libs configuration file ") + mainName;

    // 1. Find and read the main file.
    QString folder;
    std::optional<QStringList> mainLines;
    if (install) {
        // Set-up takes the files of the distribution beside the program, and nothing else.
        const QString path = Layout::join(shell_.SciezkaExe, mainName);
        if (FileOps::fileExists(path)) {
            folder = shell_.SciezkaExe;
            mainLines = Cfg::readCfgFile(path);
        }
    } else {
        if (!shell_.CfgDir.isEmpty() && FileOps::fileExists(Layout::join(shell_.CfgDir, mainName)))
            folder = shell_.CfgDir;
        else if (FileOps::fileExists(Layout::join(shell_.SciezkaExe, mainName)))
            folder = shell_.SciezkaExe;
        if (!folder.isEmpty()) {
            mainLines = Cfg::readCfgFile(Layout::join(folder, mainName));
            if (mainLines)
                shell_.CfgDir = folder;
        } else {
            OpenFileRequest request;
            request.title = QStringLiteral("Find configuration file ") + mainName;
            request.folder = shell_.SciezkaExe;
            request.fileName = mainName;
            request.filter = QStringLiteral("Configuration files|*.cfg|All files|*.*");
            const QString chosen = shell_.env().dialogs->openFile(shell_.dialogParent(), request);
            if (!chosen.isEmpty()) {
                shell_.CfgDir.clear();
                const QFileInfo info(chosen);
                // Only the file of the selected compiler will do, spelled exactly.
                if (info.fileName() == mainName) {
                    shell_.CfgDir = info.absolutePath();
                    folder = shell_.CfgDir;
                    mainLines = Cfg::readCfgFile(chosen);
                }
            }
        }
    }
    if (!mainLines)
        return fail(mainFailure);

    // 2. The main file must carry the version line.
    *shell_.LibList = std::move(*mainLines);
    const std::optional<QString> version = Cfg::versionText(*shell_.LibList);
    if (!version)
        return fail(mainFailure);

    // 4. The package version.
    shell_.RLver = *version;

    // 5. Older packages have no P16enh file; the P16enh list then holds nothing that belongs to
    //    another file.
    const std::optional<qint64> number = Cfg::versionNumber(shell_.RLver);
    if (!number || *number < Cfg::kFirstP16Version) {
        shell_.LibList16e->clear();
        return true;
    }

    // 6. The P16enh file lies beside the main file.
    std::optional<QStringList> p16Lines = Cfg::readCfgFile(Layout::join(folder, p16Name));
    if (!p16Lines || Cfg::versionLineIndex(*p16Lines) < 0) {
        if (p16Lines)
            *shell_.LibList16e = std::move(*p16Lines);
        return fail(QStringLiteral("Failed to read P16_Enh libs configuration file ") + p16Name);
    }
    *shell_.LibList16e = std::move(*p16Lines);
    return true;
}
