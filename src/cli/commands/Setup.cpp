// setup: the set-up or the upgrade, as Replacement Libs does it.
#include "cli/Runner.h"

#include <QDir>
#include "cli/Words.h"
#include "engine/model/Layout.h"

namespace Cli::Run {

// Sets up the package or upgrades it, depending on the engine's state. The order matters: lock,
// nothing-to-do test, dry run, question, and only then the work in checkDirs.
int setup(Runner &r)
{
    Engine &e = r.engine;
    if (!r.lock())
        return Refused;
    // Past this point there are two cases left: an upgrade is available, or the package is not
    // installed. The rest tells them apart by UpgradeAvailable alone.
    if (e.state().PackageInstalled && !e.state().UpgradeAvailable) {
        r.say(QStringLiteral("Nothing to set up: replacement libs ") + e.state().RLver +
              QStringLiteral(" are installed."));
        return Done;
    }
    if (r.o.dryRun) {
        if (e.state().UpgradeAvailable) {
            r.dry(QStringLiteral("upgrade replacement libs from ") + e.state().RLver + QStringLiteral(" to ") +
                  r.offeredVersion() + QStringLiteral(" in ") +
                  QDir::toNativeSeparators(Layout::packageRoot(e.state().InstDir)));
            // Only families with replacement libs in force get a restore step. If the lists can't
            // be read these steps are left out and the dry run still ends with Done.
            if (e.readCfg(false))
                for (Family f : families())
                    if (!e.replacementsInForce(f, false).isEmpty())
                        r.dry(QStringLiteral("first restore the mE libs of ") + familyRow(f).name);
        } else {
            r.dry(QStringLiteral("install replacement libs ") + r.offeredVersion() + QStringLiteral(" from ") +
                  QDir::toNativeSeparators(e.state().SciezkaExe) + QStringLiteral(" into ") +
                  QDir::toNativeSeparators(Layout::packageRoot(e.state().InstDir)));
            // Unlike the upgrade's restore steps, a first set-up names every family, as each one's
            // mE libs are saved.
            for (Family f : families())
                r.dry(QStringLiteral("save the mE libs of ") + familyRow(f).name + QStringLiteral(" into ") +
                      QDir::toNativeSeparators(Layout::familyBackupDir(e.state().InstDir, f)));
            r.dry(QStringLiteral("enter the package in ") +
                  QDir::toNativeSeparators(Layout::packagesIni(e.state().InstDir)));
            if (r.o.shortcut)
                r.dry(QStringLiteral("make a desktop shortcut"));
        }
        return Done;
    }
    // Every set-up asks first whether to proceed: with nobody to answer, nothing is touched.
    if (!r.face.canAsk())
        return r.unanswered(e.state().UpgradeAvailable
                                ? QStringLiteral("Replacement libs are about to be updated. Proceed?")
                                : QStringLiteral("Replacement libs are to be installed. Proceed?"),
                            QStringLiteral("Yes"));
    // Copied before checkDirs runs: the set-up may change the state, and the report below must
    // still know that this was an upgrade.
    const bool upgrade = e.state().UpgradeAvailable;
    // This call does the work; its result alone decides how the command ends.
    const bool ok = e.checkDirs(Engine::LibCommand::ReplLibs);
    if (ok && upgrade) {
        // The window's pages would show the set in force before the upgrade: here it is said.
        for (Family f : families()) {
            // The groups are said with the command that activates them again. For the groups math
            // and strings the line ends in "activate", the family's name and "math strings". A
            // family with none in force gets no line.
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
