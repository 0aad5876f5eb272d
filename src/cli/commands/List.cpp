// list: every compiler the registry knows, in every Wine prefix found, with the package's state there.
#include "cli/Runner.h"
#include "cli/Words.h"
#include "engine/model/Discovery.h"
#include "engine/model/Layout.h"
#include "platform/FileOps.h"
#include "platform/WineRegistry.h"

#include <QDir>
#include <QJsonArray>

namespace Cli::Run {

namespace {

// A face that says nothing: the look at each tree is not the user's business.
class SilentFace : public Face {
public:
    // Log lines are dropped here, so an engine given this face prints nothing.
    void log(const QString &) override {}
    // The text is kept, not shown, so that currentStatus gives back what was last set.
    void status(const QString &text) override { status_ = text; }
    QString currentStatus() const override { return status_; }
    // A question gets the answer the Escape button would give, so the look at a tree can't stop to
    // wait for the user.
    MsgResult ask(const Question &q) override { return msgEscapeButton(q.buttons); }
    QString chooseFile(const OpenFileRequest &) override { return QString(); }
    QString faceName() const override { return QStringLiteral("tarvix-cli"); }

private:
    QString status_;
};

// One registry to search, with the Wine prefix it belongs to. Both go into the environment of the
// engine that looks at each tree found through it.
struct Place {
    QString prefix; // empty on Windows: the registry
    std::shared_ptr<Registry> registry;
};

} // namespace

// Gathers the registries to search, asks each one for the three compiler keys and turns every key
// with a folder into one JSON object and one line of text. From the runner's engine only the
// environment is taken. Done is returned even when no compiler is found, so an empty list doesn't
// count as a failure.
int list(Runner &r)
{
    QList<Place> places;
#ifdef Q_OS_WIN
    places << Place{QString(), r.engine.env().registry};
#else
    QStringList prefixes;
    // The prefix from the environment goes in first and so is listed first. It is put in canonical
    // form because the duplicate test below compares paths as plain text.
    if (!r.engine.env().winePrefix.isEmpty() && WinePrefixes::isPrefix(r.engine.env().winePrefix))
        prefixes << FileOps::canonicalPath(r.engine.env().winePrefix);
    // A prefix already in the list is skipped, otherwise its compilers would be listed twice.
    for (const QString &p : WinePrefixes::find(QDir::homePath(), QString()))
        if (!prefixes.contains(p))
            prefixes << p;
    for (const QString &p : std::as_const(prefixes))
        places << Place{p, std::make_shared<WineRegistry>(p)};
#endif
    QJsonArray found;
    for (const Place &place : std::as_const(places)) {
        // The codes 0, 1 and 2 stand for the compilers; 2 is mikroC, which gets its own branch
        // below.
        for (uint8_t c = 0; c <= 2; ++c) {
            // The key's default value holds the install folder. A missing key, a key with no
            // default value and an empty one all mean there is nothing to list for this code.
            const auto key = place.registry->readKey(Discovery::registryKeyPath(c));
            if (!key || !key->defaultValue || key->defaultValue->isEmpty())
                continue;
            // The folder in local form. It may come out empty: then tree is false and the printed
            // line falls back to the registry's own text.
            const QString folder = place.registry->localPath(*key->defaultValue);
            // The tree looked at as a command would find it, by an engine of its own that says nothing
            // and keeps no log.
            SilentFace silent;
            // A copy, so the registry, prefix and state folder set below don't reach the runner's
            // own engine.
            Environment env = r.engine.env();
            env.registry = place.registry;
            env.winePrefix = place.prefix;
            env.stateFolder.clear();
            Engine e(silent, env);
            e.readIni();
            e.useInstallPath(folder, c);
            // Without a Version value the version is set empty, and the printed line leaves it out
            // unless UpdateVer fills it in.
            e.useVersion(key->value(QStringLiteral("Version"))
                             ? Discovery::versionFromRegistry(*key->value(QStringLiteral("Version")))
                             : QString());
            e.UpdateVer();
            // The empty test comes first so that no library path is built from an empty folder and
            // looked for on disk.
            const bool tree = !folder.isEmpty() && FileOps::dirExists(Layout::p18Dir(folder));
            QString state = QStringLiteral("no compiler tree there");
            QJsonObject byFamily;
            // Tested before CheckInstall, so for mikroC the engine is never asked about a package.
            if (tree && c == 2)
                state = QStringLiteral("no replacement libs for mikroC");
            else if (tree && e.CheckInstall()) {
                // For an installed version 5.1 with a newer one on offer this gives "replacement
                // libs 5.1 (upgrade offered)".
                state = e.state().PackageInstalled
                            ? QStringLiteral("replacement libs ") + e.state().RLver +
                                  (e.state().UpgradeAvailable ? QStringLiteral(" (upgrade offered)") : QString())
                            : QStringLiteral("replacement libs not installed");
                // The lists must be read before detect can run. If they can't be, the families
                // object stays empty and the text ends with the package version.
                if (e.state().PackageInstalled && e.readCfg(false)) {
                    const Engine::InForce inForce = e.detect();
                    QStringList parts;
                    // Each family adds its groups to the JSON and one part to the text; a family
                    // with no group in force reads "stock" in the text and has an empty array in
                    // the JSON.
                    for (Family f : families()) {
                        const QStringList groups = groupsInForce(inForce.of(f));
                        byFamily[familyRow(f).name] = QJsonArray::fromStringList(groups);
                        parts << familyRow(f).name + QLatin1Char(' ') +
                                     (groups.isEmpty() ? QStringLiteral("stock") : groups.join(QLatin1Char(' ')));
                    }
                    state += QStringLiteral(": ") + parts.join(QStringLiteral(", "));
                }
            }
            QJsonObject o;
            o[QStringLiteral("prefix")] = place.prefix;
            o[QStringLiteral("compiler")] = compilerNameOf(c);
            o[QStringLiteral("version")] = e.state().Ver;
            o[QStringLiteral("folder")] = QDir::toNativeSeparators(folder);
            o[QStringLiteral("windowsFolder")] = *key->defaultValue;
            o[QStringLiteral("compilerTree")] = tree;
            // Without a tree CheckInstall was not called, so the package fields are set to false
            // and empty whatever the state holds.
            o[QStringLiteral("packageInstalled")] = tree && e.state().PackageInstalled;
            o[QStringLiteral("packageVersion")] = tree && e.state().PackageInstalled ? e.state().RLver : QString();
            o[QStringLiteral("families")] = byFamily;
            o[QStringLiteral("state")] = state;
            found.append(o);
            r.say((place.prefix.isEmpty() ? QString() : place.prefix + QStringLiteral(": ")) + compilerNameOf(c) +
                  QStringLiteral(" PRO for PIC") +
                  (e.state().Ver.isEmpty() ? QString() : QLatin1Char(' ') + e.state().Ver) + QStringLiteral(" in ") +
                  (folder.isEmpty() ? *key->defaultValue : QDir::toNativeSeparators(folder)) + QStringLiteral(" - ") +
                  state);
        }
    }
    r.json[QStringLiteral("compilers")] = found;
    // The JSON has its empty array by now; this only words the reason for the user, telling no
    // prefix at all from prefixes without a compiler.
    if (found.isEmpty()) {
        QStringList searched;
        for (const Place &place : std::as_const(places))
            searched << place.prefix;
#ifdef Q_OS_WIN
        r.say(QStringLiteral("No compiler found in the registry."));
#else
        r.say(searched.isEmpty() ? QStringLiteral("No compiler found: no Wine prefix found below ") + QDir::homePath() +
                                       QLatin1Char('.')
                                 : QStringLiteral("No compiler found in the Wine prefixes ") +
                                       searched.join(QStringLiteral(", ")) + QLatin1Char('.'));
#endif
    }
    return Done;
}

} // namespace Cli::Run
