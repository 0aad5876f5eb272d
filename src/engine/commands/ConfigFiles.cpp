// Loading the two library configuration files of the selected compiler into LibList and LibList16e.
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
    const QString mainName = CfgFileName(2);
    const QString p16Name = CfgFileName(1);

    // A failed load leaves LibList empty, so that the next command loads the files again instead of
    // going on with a list that was refused.
    // Where the file was there and was refused, the box says why on a line of its own.
    QString why;
    auto fail = [this, &why](const QString &status) {
        LibList->clear();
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
    *LibList = std::move(*mainLines);
    const std::optional<QString> version = Cfg::versionText(*LibList);
    if (!version)
        return fail(mainFailure);

    // 4. The package version.
    RLver = *version;

    // 5. Older packages have no P16enh file; the P16enh list then holds nothing that belongs to
    //    another file.
    const std::optional<qint64> number = Cfg::versionNumber(RLver);
    if (!number || *number < Cfg::kFirstP16Version) {
        LibList16e->clear();
        return true;
    }

    // 6. The P16enh file lies beside the main file.
    std::optional<QStringList> p16Lines = Cfg::readCfgFile(Layout::join(folder, p16Name), &why);
    if (!p16Lines || Cfg::versionLineIndex(*p16Lines) < 0) {
        if (p16Lines)
            *LibList16e = std::move(*p16Lines);
        return fail(QStringLiteral("Failed to read P16_Enh libs configuration file ") + p16Name);
    }
    *LibList16e = std::move(*p16Lines);
    return true;
}
