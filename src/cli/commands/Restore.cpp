// restore: what mE Libs does.
#include "cli/Runner.h"
#include "cli/Words.h"
#include "engine/Plan.h"

#include <optional>

namespace Cli {

int restoreFamilies(Runner &r, std::optional<Family> asked)
{
    Engine &e = r.engine;
    if (!e.PackageInstalled) {
        r.say(QStringLiteral("Replacement libs are not installed: the mE libs are in force."));
        r.putPlan(Plan());
        return Done;
    }
    if (!r.lock())
        return Refused;
    if (!e.readCfg(false))
        return r.finish(false);
    e.detect();
    // The families asked for that run replacement libs; one that runs its mE libs is left as it is.
    // --force restores the families asked for all the same, as mE Libs does when asked to.
    bool p18 = (r.o.force || !e.MeLibsActiveP18) && (!asked || covers(*asked, Family::P18));
    bool p16 = (r.o.force || !e.MeLibsActiveP16e) && (!asked || covers(*asked, Family::P16enh));
    if (!p18 && !p16) {
        r.say(QStringLiteral("mE libs are in force in ") + familiesText(asked.value_or(Family::Both)) +
              QStringLiteral(": nothing to restore."));
        r.putPlan(Plan());
        return Done;
    }
    const Family which = p18 && p16 ? Family::Both : (p18 ? Family::P18 : Family::P16enh);
    if (r.o.json || r.o.dryRun)
        r.putPlan(e.planRestore(which));
    if (r.o.dryRun) {
        const Plan plan = e.planRestore(which);
        r.say(terminalText(plan.summary()));
        for (const QString &line : plan.details())
            r.say(QStringLiteral("  ") + line);
        return Done;
    }
    if (!r.face.canAsk() && !e.libFiles->changedOverReplacement().isEmpty())
        return r.unanswered(terminalText(LibFiles::changedOverReplacementQuestion(r.changedTexts())),
                            QStringLiteral("No"));
    if (!r.face.canAsk() && !e.libFiles->changedStockLibs().isEmpty())
        return r.unanswered(terminalText(LibFiles::kChangedQuestion), QStringLiteral("Yes"));
    // The mE Libs command's check: changed mE libs are offered for saving before they are overwritten.
    if (!e.checkLibs(Engine::LibCommand::MeLibs).goOn)
        return r.finish(false);
    return r.finish(e.restoreStockLibs(which));
}

namespace Run {

int restore(Runner &r)
{
    std::optional<Family> asked;
    if (!r.o.args.isEmpty())
        asked = familyOf(r.o.args.first(), true);
    return restoreFamilies(r, asked);
}

} // namespace Run

} // namespace Cli
