// check: whether the compiler tree has the project file's library set in force, library by library.
#include "cli/ProjectCheck.h"
#include "cli/Runner.h"

#include <QJsonArray>

namespace Cli::Run {

// Compares the tree with the project once and reports the result twice, as JSON values and as
// lines of text, without changing a library itself. The exit status carries the answer too: Done
// for a match, Failed for any difference. The project file must have been read before, as it is
// dereferenced untested.
int check(Runner &r)
{
    const ProjectState state = compareWithProject(r);
    QJsonArray differences;
    for (const ProjectState::Difference &d : state.differences) {
        QJsonObject o;
        o[QStringLiteral("family")] = d.family;
        o[QStringLiteral("name")] = d.name;
        o[QStringLiteral("what")] = d.what;
        differences.append(o);
    }
    // Filled in before the branch, so a match also gives the JSON its keys, with an empty list of
    // differences.
    r.json[QStringLiteral("project")] = r.o.projectFile->file;
    r.json[QStringLiteral("matches")] = state.matches();
    r.json[QStringLiteral("differences")] = differences;
    if (state.matches()) {
        r.say(QStringLiteral("The compiler has the project's library set in force (") + projectSetText(r) +
              QStringLiteral(")."));
        return Done;
    }
    r.say(QStringLiteral("The compiler does not have the project's library set in force (") + projectSetText(r) +
          QStringLiteral("; ") + r.o.projectFile->file + QStringLiteral("):"));
    for (const ProjectState::Difference &d : state.differences)
        r.say(QStringLiteral("  ") + d.text());
    r.say(QStringLiteral("tarvix-cli apply puts it in force."));
    return Failed;
}

} // namespace Cli::Run
