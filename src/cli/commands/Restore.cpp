// restore: what mE Libs does.
#include "cli/Runner.h"
#include "cli/Words.h"
#include "engine/Plan.h"

#include <optional>

namespace Cli::Run {

int restore(Runner &r)
{
    Engine &e = r.engine;
    std::optional<Family> asked;
    if (!r.o.args.isEmpty()) {
        asked = familyOf(r.o.args.first(), true);
        if (!asked) {
            r.face.error(QStringLiteral("unknown family '") + r.o.args.first() +
                         QStringLiteral("' (P18, P16enh or all)"));
            return Usage;
        }
    }
    if (!e.PackageInstalled) {
        r.say(QStringLiteral("Replacement libs are not installed: the mE libs are in force."));
        return Done;
    }
    if (!r.lock())
        return Refused;
    if (!e.readCfg(false))
        return r.finish(false);
    e.detect();
    // The families asked for that run replacement libs; one that runs its mE libs is left as it is.
    bool p18 = !e.MeLibsActiveP18 && (!asked || covers(*asked, Family::P18));
    bool p16 = !e.MeLibsActiveP16e && (!asked || covers(*asked, Family::P16enh));
    if (!p18 && !p16) {
        r.say(QStringLiteral("mE libs are in force in ") + familiesText(asked.value_or(Family::Both)) +
              QStringLiteral(": nothing to restore."));
        return Done;
    }
    const Family which = p18 && p16 ? Family::Both : (p18 ? Family::P18 : Family::P16enh);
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

} // namespace Cli::Run
