// put-back: a kept version made the saved mE lib.
#include "cli/Runner.h"
#include "cli/Words.h"

#include <optional>

namespace Cli::Run {

// Finds the one kept version whose hash starts with the digits given and has the engine make it
// the saved mE lib. The lock is taken before the versions are read, for a dry run too.
int putBack(Runner &r)
{
    Engine &e = r.engine;
    // Needs three arguments, the first a name familyOf knows, as its result is used without a test
    // here.
    const Family f = *familyOf(r.o.args.at(0));
    const QString &name = r.o.args.at(1);
    const QString &prefix = r.o.args.at(2);
    if (!r.lock())
        return Refused;
    std::optional<LibFiles::Version> found;
    int matches = 0;
    // The whole list is gone through to count the matches, not just to find the first. With hashes
    // starting 3fa1 and 3fb2, "3f" matches two and "3fa" one. toHex writes lower-case digits and
    // the comparison minds the case.
    for (const LibFiles::Version &v : e.libFiles().versions(f, name))
        if (QString::fromLatin1(v.sha256.toHex()).startsWith(prefix)) {
            found = v;
            ++matches;
        }
    const QString text = LibFiles::familyFolderText(f) + QLatin1Char('\\') + name;
    // Past this test found holds a value, which both the dry run and the real one rely on.
    if (matches != 1) {
        r.face.error(matches == 0
                         ? QStringLiteral("the package keeps no version ") + prefix + QStringLiteral(" of ") + text +
                               QStringLiteral(" (tarvix-cli versions lists them)")
                         : QStringLiteral("more than one version of ") + text + QStringLiteral(" starts with ") +
                               prefix + QStringLiteral(": give more digits"));
        return Failed;
    }
    if (r.o.dryRun) {
        r.dry(found->current
                  ? QStringLiteral("change nothing: that version is the saved mE lib of ") + text
                  : QStringLiteral("make version ") + QString::fromLatin1(found->sha256.toHex().left(12)) +
                        QStringLiteral(" the saved mE lib of ") + text + QStringLiteral(" (the saved one kept)"));
        return Done;
    }
    e.unlockTree();
    // The full hash is handed over, not the digits typed, so the engine gets exactly the version
    // matched above.
    return r.finish(e.putBackVersion(f, name, found->sha256));
}

} // namespace Cli::Run
