// remove: the removal of the package.
#include "cli/Runner.h"
#include "cli/Words.h"

namespace Cli::Run {

// The dry run takes the lock itself. The real run takes none here: removePackage reports Busy,
// which ends in the same Refused.
int remove(Runner &r)
{
    Engine &e = r.engine;
    if (r.o.dryRun) {
        if (!r.lock())
            return Refused;
        const QStringList plan = e.removalPlan();
        if (plan.isEmpty())
            r.say(QStringLiteral("Nothing to remove: replacement libs are not installed in ") +
                  e.compilerFolderText(e.state().InstDir) + QLatin1Char('.'));
        for (const QString &step : plan)
            r.dry(step);
        return Done;
    }
    // With nobody to answer, the question is reported as unanswered before anything is removed. An
    // empty plan goes on to removePackage.
    if (!r.face.canAsk() && !e.removalPlan().isEmpty())
        return r.unanswered(QStringLiteral("Remove the replacement libs package from ") +
                                e.compilerFolderText(e.state().InstDir) + QStringLiteral(" ?"),
                            QStringLiteral("Yes"));
    switch (e.removePackage()) {
    case Engine::Removal::Removed:
    // Finding nothing to remove counts as success, so the command can be run twice.
    case Engine::Removal::NothingThere: return r.finish(true);
    case Engine::Removal::Busy: r.face.printStatus(); return Refused;
    case Engine::Removal::Canceled:
    // A cancelled removal ends like a failed one, in finish(false) below.
    case Engine::Removal::Failed: break;
    }
    return r.finish(false);
}

} // namespace Cli::Run
