// setup: the set-up or the upgrade, as Replacement Libs does it.
#include "cli/Runner.h"
#include "cli/Words.h"
#include "engine/Layout.h"

namespace Cli::Run {

int setup(Runner &r)
{
    Engine &e = r.engine;
    if (!r.lock())
        return Refused;
    if (e.PackageInstalled && !e.UpgradeAvailable) {
        r.say(QStringLiteral("Nothing to set up: replacement libs ") + e.RLver + QStringLiteral(" are installed."));
        return Done;
    }
    if (r.o.dryRun) {
        if (e.UpgradeAvailable) {
            r.dry(QStringLiteral("upgrade replacement libs from ") + e.RLver + QStringLiteral(" to ") +
                  r.offeredVersion() + QStringLiteral(" in ") + Layout::packageRoot(e.InstDir));
            if (e.readCfg(false))
                for (Family f : kFamilies)
                    if (!e.replacementsInForce(f, false).isEmpty())
                        r.dry(QStringLiteral("first restore the mE libs of ") + familyRow(f).name);
        } else {
            r.dry(QStringLiteral("install replacement libs ") + r.offeredVersion() + QStringLiteral(" from ") +
                  e.SciezkaExe + QStringLiteral(" into ") + Layout::packageRoot(e.InstDir));
            for (Family f : kFamilies)
                r.dry(QStringLiteral("save the mE libs of ") + familyRow(f).name + QStringLiteral(" into ") +
                      Layout::familyBackupDir(e.InstDir, f));
            r.dry(QStringLiteral("enter the package in ") + Layout::packagesIni(e.InstDir));
            if (r.o.shortcut)
                r.dry(QStringLiteral("make a desktop shortcut"));
        }
        return Done;
    }
    // Every set-up asks first whether to proceed: with nobody to answer, nothing is touched.
    if (!r.face.canAsk())
        return r.unanswered(e.UpgradeAvailable ? QStringLiteral("Replacement libs are about to be updated. Proceed?")
                                               : QStringLiteral("Replacement libs are to be installed. Proceed?"),
                            QStringLiteral("Yes"));
    const bool upgrade = e.UpgradeAvailable;
    const bool ok = e.checkDirs(Engine::LibCommand::ReplLibs);
    if (ok && upgrade) {
        // The window's pages would show the set in force before the upgrade: here it is said.
        for (Family f : kFamilies) {
            const QStringList groups = groupsInForce(e.carriedOver(f));
            if (!groups.isEmpty())
                r.say(QStringLiteral("In force in ") + familyRow(f).name + QStringLiteral(" before the upgrade: ") +
                      groups.join(QLatin1Char(' ')) + QStringLiteral(" (tarvix-cli activate ") + familyRow(f).name +
                      QLatin1Char(' ') + groups.join(QLatin1Char(' ')) + QLatin1Char(')'));
        }
    }
    return r.finish(ok);
}

} // namespace Cli::Run
