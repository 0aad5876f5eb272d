// apply: the project file's library set put in force through the window's commands, after a check
// that leaves a tree that matches as it is.
#include "cli/ProjectCheck.h"
#include "cli/Runner.h"
#include "cli/Words.h"
#include "engine/model/CfgFile.h"

#include <QJsonArray>

namespace Cli::Run {

int setup(Runner &r);

int apply(Runner &r)
{
    Engine &e = r.engine;
    const ProjectFile &p = *r.o.projectFile;
    // Checked first: a tree that matches is not touched, not even its record.
    const ProjectState state = compareWithProject(r);
    r.json[QStringLiteral("project")] = p.file;
    if (state.matches()) {
        r.say(QStringLiteral("Nothing to change: the compiler has the project's library set in force (") +
              projectSetText(r) + QStringLiteral(")."));
        r.json[QStringLiteral("changed")] = QJsonArray();
        return Done;
    }
    if (p.compiler && *p.compiler != e.state().Compiler) {
        r.face.error(state.differences.first().text());
        return Failed;
    }
    // The set-up or the upgrade the project needs must be one the distribution beside the program offers.
    if (state.setUpNeeded) {
        const QString offered = r.offeredVersion();
        const bool meets = p.packageMeets(offered);
        const bool newer = !e.state().PackageInstalled ||
                           Cfg::versionNumber(offered).value_or(0) > Cfg::versionNumber(e.state().RLver).value_or(0);
        if (!meets || !newer) {
            r.face.error(QStringLiteral("the project needs replacement libs ") +
                         (p.package.isEmpty() ? QStringLiteral("installed") : p.packageText()) +
                         QStringLiteral(", and the distribution beside the program offers ") +
                         (offered.isEmpty() ? QStringLiteral("none") : offered) +
                         (e.state().PackageInstalled
                              ? QStringLiteral(" (") + e.state().RLver + QStringLiteral(" are installed)")
                              : QString()));
            return Failed;
        }
        if (r.o.dryRun)
            r.dry((e.state().PackageInstalled ? QStringLiteral("upgrade replacement libs to ")
                                              : QStringLiteral("install replacement libs ")) +
                  offered + QStringLiteral(" (tarvix-cli setup)"));
        else {
            if (const int code = setup(r); code != Done)
                return code;
            // The set-up leaves the package and its lists as the next command finds them.
            e.CheckInstall();
            e.readCfg(false);
        }
    }
    QJsonArray applied;
    for (Family f : families()) {
        const ProjectFile::Set &set = p.set(f);
        if (!set.named || (!state.familiesOff.contains(f) && !state.setUpNeeded))
            continue;
        QString why;
        const auto choice = choiceOf(f, set.groups, set.exceptions, e.state().Compiler, &why);
        if (!choice) {
            r.face.error(why);
            return Failed;
        }
        if (r.o.dryRun && state.setUpNeeded) {
            r.dry((set.groups.isEmpty() ? QStringLiteral("leave the mE libs in force in ") + familyRow(f).name
                                        : QStringLiteral("put ") + set.groups.join(QLatin1Char(' ')) +
                                              QStringLiteral(" in force in ") + familyRow(f).name));
            continue;
        }
        const int code = Catalogue::hasChoice(*choice) ? activateFamily(r, f, *choice) : restoreFamilies(r, f);
        applied.append(familyRow(f).name);
        if (code != Done)
            return code;
    }
    r.json[QStringLiteral("families")] = applied;
    if (r.o.dryRun)
        return Done;
    // What the commands did is checked again, as check would.
    const ProjectState after = compareWithProject(r);
    if (!after.matches()) {
        for (const ProjectState::Difference &d : after.differences)
            r.face.error(d.text());
        r.face.error(QStringLiteral("the project's library set is not in force in full"));
        return Failed;
    }
    r.say(QStringLiteral("The compiler has the project's library set in force now (") + projectSetText(r) +
          QStringLiteral(")."));
    return Done;
}

} // namespace Cli::Run
