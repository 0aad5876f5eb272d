// activate: what Accept on a family's page does.
#include "cli/Runner.h"
#include "cli/Words.h"
#include "engine/commands/Conformance.h"
#include "engine/model/Plan.h"

namespace Cli {

int activateFamily(Runner &r, Family family, const Catalogue::PageChoice &choice)
{
    Engine &e = r.engine;
    if (!e.state().PackageInstalled) {
        r.face.error(QStringLiteral("replacement libs are not installed: run tarvix-cli setup first"));
        return Failed;
    }
    if (e.state().UpgradeAvailable) {
        r.face.error(QStringLiteral("replacement libs ") + r.offeredVersion() +
                     QStringLiteral(" are offered: run tarvix-cli setup first, as Replacement Libs would"));
        return Failed;
    }
    if (!r.lock())
        return Refused;
    if (!e.readCfg(false))
        return r.finish(false);
    // The checks, the plan and the activation look at each file once (what the command writes is
    // looked at again).
    const Record::HashCache::Look look(e.libFiles().hashes());
    const QString name = familyRow(family).name;
    const bool stock = e.replacementsInForce(family).isEmpty();
    const bool chosen = Catalogue::hasChoice(choice);
    if (r.o.dryRun && !chosen && stock) {
        r.say(QStringLiteral("Nothing would change: mE libs are in force in ") + name + QLatin1Char('.'));
        r.putPlan(Plan());
        return Done;
    }
    // What is in force already is left as it is, byte for byte: the dry run and the real run say so
    // alike, and change nothing. --force copies it all the same, as Accept does.
    if (!r.o.force && chosen && Conformance::of(e, family, choice).matches()) {
        r.say(QStringLiteral("Nothing to change: ") +
              groupsInForce(e.replacementsInForce(family)).join(QLatin1Char(' ')) + QStringLiteral(" in force in ") +
              name +
              QStringLiteral(" already, every library as the package has it (--force copies them all the same)."));
        r.putPlan(Plan());
        return Done;
    }
    // The plan the activation itself would carry out, taken with its writes switched off: what a dry
    // run says, and what the JSON names.
    const Plan plan = r.o.json || r.o.dryRun ? e.planAccept(family, choice) : Plan();
    if (r.o.json || r.o.dryRun)
        r.putPlan(plan);
    if (r.o.dryRun) {
        r.say(terminalText(plan.summary()));
        for (const QString &line : plan.details())
            r.say(QStringLiteral("  ") + line);
        return Done;
    }
    // The questions the window asks before anything changes: with nobody to answer them, nothing is
    // touched.
    if (!r.face.canAsk()) {
        if (!e.libFiles().changedOverReplacement().isEmpty())
            return r.unanswered(terminalText(LibFiles::changedOverReplacementQuestion(r.changedTexts())),
                                QStringLiteral("No"));
        const bool changed = !e.libFiles().changedStockLibs().isEmpty();
        if (changed || (!chosen && !stock))
            return r.unanswered(changed ? terminalText(LibFiles::kChangedQuestion)
                                        : QStringLiteral("No replacement lib for ") + name +
                                              QStringLiteral(" was chosen. Do you wish to activate mE libs?"),
                                changed ? QStringLiteral("Yes") : QStringLiteral("OK"));
    }
    // The window's library check of Replacement Libs: the tree, the configuration files, detection, and
    // changed mE libs offered for saving first.
    if (!e.checkLibs(Engine::LibCommand::ReplLibs).goOn)
        return r.finish(false);
    switch (e.beginAccept(family, choice)) {
    case Engine::Accept::KeepPages: return r.finish(false);
    case Engine::Accept::RestoreStock: return r.finish(e.restoreStockLibs(family));
    case Engine::Accept::Stopped: return r.finish(false);
    case Engine::Accept::Go: break;
    }
    return r.finish(e.finishAccept(family, choice));
}

namespace Run {

int activate(Runner &r)
{
    const auto family = familyOf(r.o.args.first());
    QString problem;
    const auto choice =
        family ? choiceOf(*family, r.o.args.mid(1), r.o.exceptions, r.engine.state().Compiler, &problem) : std::nullopt;
    if (!family || !choice) {
        r.face.error(family
                         ? problem
                         : QStringLiteral("unknown family '") + r.o.args.first() + QStringLiteral("' (P18 or P16enh)"));
        return Usage;
    }
    return activateFamily(r, *family, *choice);
}

} // namespace Run

} // namespace Cli
