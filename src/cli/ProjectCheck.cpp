// The compiler tree against the project file, by bytes.
#include "cli/ProjectCheck.h"
#include "cli/Runner.h"
#include "cli/Words.h"
#include "engine/commands/Conformance.h"
#include "engine/state/LibFiles.h"
#include "engine/model/ProgramState.h"

namespace Cli {

// Measures the compiler tree against the project file and words what differs. compareWithProject
// goes from the whole to the parts: the compiler, the package, its configuration files, then the
// libraries of the families the file names. A mismatch becomes a Difference, while setUpNeeded and
// familiesOff sum up what has to be put right. A package that is not installed, or configuration
// files that cannot be read, end the comparison early. Both functions that take a Runner
// dereference its projectFile untested, so a project file must have been read before.
QString ProjectState::Difference::text() const
{
    if (name.isEmpty())
        return (family.isEmpty() ? QString() : family + QStringLiteral(": ")) + what;
    const auto f = familyOf(family);
    return (f ? LibFiles::familyFolderText(*f) : family) + QLatin1Char('\\') + name + QLatin1Char(' ') + what;
}

// Groups delays and math with exceptions give "P18: delays math with exceptions"; an empty list
// gives "P18: mE libs".
QString projectSetText(Runner &r)
{
    QStringList parts;
    for (Family f : families()) {
        const ProjectFile::Set &set = r.o.projectFile->set(f);
        if (set.named)
            parts << familyRow(f).name + QStringLiteral(": ") +
                         (set.groups.isEmpty() ? QStringLiteral("mE libs")
                                               : set.groups.join(QLatin1Char(' ')) +
                                                     (set.exceptions ? QStringLiteral(" with exceptions") : QString()));
    }
    return parts.isEmpty() ? QStringLiteral("no family named") : parts.join(QStringLiteral("; "));
}

ProjectState compareWithProject(Runner &r)
{
    Engine &e = r.engine;
    const ProjectFile &p = *r.o.projectFile;
    ProjectState state;
    auto differ = [&state](const QString &family, const QString &name, const QString &what) {
        state.differences << ProjectState::Difference{family, name, what};
    };
    // Another compiler does not end the comparison: the sets below are chosen for the compiler of
    // the tree, not for the one named.
    if (p.compiler && *p.compiler != e.state().Compiler)
        differ(QString(), QString(),
               QStringLiteral("the project names ") + compilerNameOf(*p.compiler) +
                   QStringLiteral(", the compiler here is ") + e.CompilerName());
    bool anyGroups = false;
    for (Family f : families())
        anyGroups = anyGroups || (p.set(f).named && !p.set(f).groups.isEmpty());
    if (!e.state().PackageInstalled) {
        // Without the package every family runs its mE libs: only a family with groups differs.
        if (anyGroups || !p.package.isEmpty()) {
            state.setUpNeeded = true;
            differ(QString(), QString(), QStringLiteral("replacement libs are not installed"));
        }
        for (Family f : families())
            if (p.set(f).named && !p.set(f).groups.isEmpty()) {
                state.familiesOff << f;
                differ(familyRow(f).name, QString(),
                       QStringLiteral("mE libs are in force, the project wants ") +
                           p.set(f).groups.join(QLatin1Char(' ')));
            }
        // The installed version and the configuration files belong to a package, so without one
        // there is nothing further to compare.
        return state;
    }
    if (!p.packageMeets(e.state().RLver)) {
        state.setUpNeeded = true;
        differ(QString(), QString(),
               QStringLiteral("replacement libs ") + e.state().RLver +
                   QStringLiteral(" are installed, the project needs ") + p.packageText());
    }
    if (!e.readCfg(false)) {
        differ(QString(), QString(), QStringLiteral("the package's configuration files cannot be read"));
        return state;
    }
    // A named object, so that it lasts until the function returns and spans detect() and the loop
    // over the families.
    const Record::HashCache::Look look(e.libFiles().hashes());
    e.detect();
    for (Family f : families()) {
        const ProjectFile::Set &set = p.set(f);
        if (!set.named)
            continue;
        QString why;
        const auto choice = choiceOf(f, set.groups, set.exceptions, e.state().Compiler, &why);
        // Without a choice there is no set to compare with: the reason becomes the difference and
        // the family stays out of familiesOff.
        if (!choice) {
            differ(familyRow(f).name, QString(), why);
            continue;
        }
        const Conformance::Result result = Conformance::of(e, f, *choice);
        for (const Conformance::Difference &d : result.differences)
            differ(familyRow(f).name, d.name, d.what);
        if (!result.matches()) {
            // matches() of ProjectState looks at the differences alone, so a result that fails
            // without naming a file still has to leave one.
            if (result.differences.isEmpty())
                differ(familyRow(f).name, QString(), QStringLiteral("the set cannot be put in force in full"));
            state.familiesOff << f;
        }
    }
    return state;
}

} // namespace Cli
