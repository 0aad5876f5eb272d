// Loading the library configuration files of the selected compiler into the families' lists: the first
// family's file (the main file, which carries the package version) and beside it those of the others.
#include "engine/state/Engine.h"
#include "engine/model/Layout.h"
#include "engine/model/CfgFile.h"
#include "platform/FileOps.h"

#include <QFileInfo>

namespace {
const QString kCfgMissingBox = QStringLiteral("Libs configuration file missing or corrupt!");
constexpr int kCfgBoxDx = 160;
} // namespace

bool Engine::readCfg(bool install)
{
    const Family mainFamily = families().first();
    const QString mainName = cfgFileName(mainFamily);

    // A failed load leaves LibList empty, so that the next command loads the files again instead of
    // going on with a list that was refused.
    // Where the file was there and was refused, the box says why on a line of its own.
    QString why;
    auto fail = [this, &why, mainFamily](const QString &status) {
        lists_[mainFamily].clear();
        setStatus(status);
        messageBox(why.isEmpty() ? kCfgMissingBox : kCfgMissingBox + QLatin1Char('\r') + why, MsgKind::Error,
                   MsgButtons::Ok, kCfgBoxDx);
        return false;
    };
    const QString mainFailure = QStringLiteral("Failed to read libs configuration file ") + mainName;

    // 1. Find and read the main file.
    QString folder;
    std::optional<QStringList> mainLines;
    if (install) {
        // Set-up takes the files of the distribution beside the program, and nothing else.
        const QString path = Layout::join(SciezkaExe, mainName);
        if (FileOps::fileExists(path)) {
            folder = SciezkaExe;
            mainLines = Cfg::readCfgFile(path, &why);
        }
    } else {
        if (!CfgDir.isEmpty() && FileOps::fileExists(Layout::join(CfgDir, mainName)))
            folder = CfgDir;
        else if (FileOps::fileExists(Layout::join(SciezkaExe, mainName)))
            folder = SciezkaExe;
        if (!folder.isEmpty()) {
            mainLines = Cfg::readCfgFile(Layout::join(folder, mainName), &why);
            if (mainLines)
                CfgDir = folder;
        } else {
            OpenFileRequest request;
            request.title = QStringLiteral("Find configuration file ") + mainName;
            request.folder = SciezkaExe;
            request.fileName = mainName;
            request.filter = QStringLiteral("Configuration files|*.cfg|All files|*.*");
            flushLastingLog();
            const QString chosen = face_.chooseFile(request);
            if (!chosen.isEmpty()) {
                CfgDir.clear();
                const QFileInfo info(chosen);
                // Only the file of the selected compiler will do, spelled exactly.
                if (info.fileName() == mainName) {
                    CfgDir = info.absolutePath();
                    folder = CfgDir;
                    mainLines = Cfg::readCfgFile(chosen, &why);
                }
            }
        }
    }
    if (!mainLines)
        return fail(mainFailure);

    // 2. The main file must carry the version line.
    lists_[mainFamily] = std::move(*mainLines);
    const std::optional<QString> version = Cfg::versionText(lists_[mainFamily]);
    if (!version)
        return fail(mainFailure);

    // 4. The package version.
    RLver = *version;

    // 5. The other families' files lie beside the main file. Older packages have none for a family
    //    newer than they are; its list then holds nothing that belongs to another file.
    const std::optional<qint64> number = Cfg::versionNumber(RLver);
    for (Family f : families()) {
        if (f == mainFamily)
            continue;
        const FamilyRow &row = familyRow(f);
        if (!number || *number < row.firstVersion) {
            lists_[f].clear();
            continue;
        }
        const QString name = cfgFileName(f);
        std::optional<QStringList> lines = Cfg::readCfgFile(Layout::join(folder, name), &why);
        if (!lines || Cfg::versionLineIndex(*lines) < 0) {
            if (lines)
                lists_[f] = std::move(*lines);
            const QString folderName = row.libFolder.section(QLatin1Char('/'), -1);
            return fail(QStringLiteral("Failed to read ") + folderName + QStringLiteral(" libs configuration file ") +
                        name);
        }
        lists_[f] = std::move(*lines);
    }
    return true;
}
