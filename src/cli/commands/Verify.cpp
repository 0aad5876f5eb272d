// verify: every saved mE lib against the record, every library in force against the package, every
// version the store keeps against its hash (the engine's Commands::verify), said on the terminal.
#include "cli/Runner.h"
#include "cli/Words.h"
#include "engine/commands/Commands.h"

#include <QJsonArray>
#include <QJsonObject>

namespace Cli::Run {

// Has the engine do the checking, then reports its result as JSON or as text. In both forms
// whole() decides between Done and Failed.
int verify(Runner &r)
{
    const Commands::VerifyResult v = Commands::verify(r.engine);
    // No package is not a failure: the message goes out through the face's error, but Done is
    // returned, and the JSON says 0 checked with no problems.
    if (!v.packageInstalled) {
        r.face.error(QStringLiteral("replacement libs are not installed: nothing to verify"));
        r.json[QStringLiteral("checked")] = 0;
        r.json[QStringLiteral("problems")] = QJsonArray();
        return Done;
    }
    QJsonArray problems;
    for (const Commands::VerifyResult::Problem &p : v.problems) {
        QJsonObject o;
        o[QStringLiteral("kind")] = p.kind;
        o[QStringLiteral("family")] = familyRow(p.family).name;
        o[QStringLiteral("name")] = p.name;
        o[QStringLiteral("problem")] = p.what;
        problems.append(o);
    }
    // The JSON run ends here, so none of the text below is said.
    if (r.o.json) {
        QJsonObject &json = r.json;
        json[QStringLiteral("recordProblem")] = v.recordProblem;
        json[QStringLiteral("keptVersions")] = v.keptVersions;
        json[QStringLiteral("checked")] = v.checked;
        json[QStringLiteral("problems")] = problems;
        return v.whole() ? Done : Failed;
    }
    auto say = [&r](const Commands::VerifyResult::Problem &p) {
        r.say(QStringLiteral("  ") + LibFiles::familyFolderText(p.family) + QLatin1Char('\\') + p.name +
              QStringLiteral(": ") + p.what);
    };
    if (!v.recordProblem.isEmpty())
        r.say(QStringLiteral("The saved mE libs cannot be checked: ") + v.recordProblem + QLatin1Char('.'));
    else
        r.say(QStringLiteral("Saved mE libs against the package's record:"));
    // The problems are gone through twice, here for the kind "saved" and below for every other
    // kind. Each is said once, and a new kind would land under the libraries in force.
    for (const auto &p : v.problems)
        if (p.kind == QLatin1String("saved"))
            say(p);
    r.say(QStringLiteral("Libraries in force:"));
    for (const auto &p : v.problems)
        if (p.kind != QLatin1String("saved"))
            say(p);
    // With no problem found but the record unusable, saying that all libraries are whole would
    // claim too much, so this case is worded by itself.
    if (v.problems.isEmpty() && !v.recordProblem.isEmpty())
        r.say(QStringLiteral("No library checked is damaged, but the saved mE libs were not checked."));
    else
        r.say(v.whole() ? QStringLiteral("All ") + QString::number(v.checked) + QStringLiteral(" libraries are whole.")
                        : QString::number(v.problems.size()) + QStringLiteral(" of ") + QString::number(v.checked) +
                              QStringLiteral(" libraries are not as they should be."));
    return v.whole() ? Done : Failed;
}

} // namespace Cli::Run
