// restore: what mE Libs does.
#include "cli/Runner.h"
#include "cli/Words.h"
#include "engine/model/Plan.h"

#include <optional>

namespace Cli {

int restoreFamilies(Runner &r, std::optional<FamilySet> asked)
{
    Engine &e = r.engine;
    if (!e.state().PackageInstalled) {
        r.say(QStringLiteral("Replacement libs are not installed: the mE libs are in force."));
        r.putPlan(Plan());
        return Done;
    }
    if (!r.lock())
        return Refused;
    if (!e.readCfg(false))
        return r.finish(false);
    // Detection, the checks, the plan and the restore look at each file once (what the command writes
    // is looked at again).
    const Record::HashCache::Look look(e.libFiles().hashes());
    e.detect();
    // The families asked for that run replacement libs; one that runs its mE libs is left as it is.
    // --force restores the families asked for all the same, as mE Libs does when asked to.
    FamilySet which;
    for (Family f : families())
        if ((r.o.force || !e.stockActive(f)) && (!asked || asked->has(f)))
            which |= f;
    if (which.isEmpty()) {
        r.say(QStringLiteral("mE libs are in force in ") + familiesText(asked.value_or(FamilySet::all())) +
              QStringLiteral(": nothing to restore."));
        r.putPlan(Plan());
        return Done;
    }
    if (r.o.json || r.o.dryRun)
        r.putPlan(e.planRestore(which));
    if (r.o.dryRun) {
        const Plan plan = e.planRestore(which);
        r.say(terminalText(plan.summary()));
        for (const QString &line : plan.details())
            r.say(QStringLiteral("  ") + line);
        return Done;
    }
    if (!r.face.canAsk() && !e.libFiles().changedOverReplacement().isEmpty())
        return r.unanswered(terminalText(LibFiles::changedOverReplacementQuestion(r.changedTexts())),
                            QStringLiteral("No"));
    if (!r.face.canAsk() && !e.libFiles().changedStockLibs().isEmpty())
        return r.unanswered(terminalText(LibFiles::kChangedQuestion), QStringLiteral("Yes"));
    // The mE Libs command's check: changed mE libs are offered for saving before they are overwritten.
    if (!e.checkLibs(Engine::LibCommand::MeLibs).goOn)
        return r.finish(false);
    return r.finish(e.restoreStockLibs(which));
}

namespace Run {

int restore(Runner &r)
{
    std::optional<FamilySet> asked;
    if (!r.o.args.isEmpty())
        asked = familiesOf(r.o.args.first(), true);
    return restoreFamilies(r, asked);
}

} // namespace Run

} // namespace Cli
