// init: the project file written from what is in force now.
#include "cli/ProjectFile.h"
#include "cli/Runner.h"
#include "cli/Words.h"
#include "platform/FileOps.h"

#include <QDir>

namespace Cli::Run {

// Builds a project file from the engine's state and the libraries detection finds, then writes it,
// or only shows it in a dry run. An existing file stops both unless --force is given.
int init(Runner &r)
{
    Engine &e = r.engine;
    const QString file = r.o.project.isEmpty() ? QDir::current().filePath(ProjectFile::kName) : r.o.project;
    // The file as the command's lines name it: in the system's form.
    const QString shown = QDir::toNativeSeparators(file);
    if (FileOps::fileExists(file) && !r.o.force) {
        r.face.error(shown + QStringLiteral(" is there already: tarvix-cli init --force writes over it"));
        return Failed;
    }
    ProjectFile p;
    p.compiler = e.state().Compiler;
    if (e.state().PackageInstalled && !e.state().RLver.isEmpty()) {
        p.package = e.state().RLver;
        p.packageAtLeast = true;
    }
    // The lists are read before detection, and detection is skipped when no package is installed
    // or the reading fails.
    const bool lists = e.state().PackageInstalled && e.readCfg(false);
    if (lists)
        e.detect();
    for (Family f : families()) {
        ProjectFile::Set &set = p.set(f);
        // Named even without groups: apply passes over a family that is not named, but takes a
        // named, empty one as a wish for mE libs.
        set.named = true;
        if (!lists)
            continue;
        // "--no-exceptions" is dropped by the dash test, leaving set.exceptions untouched;
        // choiceOf takes a missing value as no exceptions.
        for (const QString &word : groupsInForce(e.replacementsInForce(f))) {
            if (word == QLatin1String("--exceptions"))
                set.exceptions = true;
            else if (!word.startsWith(QLatin1Char('-')))
                set.groups << word;
        }
    }
    const QString text = projectFileText(p);
    r.json[QStringLiteral("project")] = shown;
    r.json[QStringLiteral("text")] = text;
    if (r.o.dryRun) {
        r.say(QStringLiteral("would write ") + shown + QStringLiteral(":"));
        for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            r.say(QStringLiteral("  ") + line);
        return Done;
    }
    if (!FileOps::writeFileAtomically(file, text.toUtf8())) {
        r.face.error(shown + QStringLiteral(" could not be written"));
        return Failed;
    }
    r.say(QStringLiteral("Written ") + shown + QStringLiteral(" (") + compilerNameOf(e.state().Compiler) +
          QStringLiteral(", what is in force now)."));
    return Done;
}

} // namespace Cli::Run
