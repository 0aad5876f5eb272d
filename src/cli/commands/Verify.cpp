// verify: every saved mE lib against the record, every library in force against the package, every
// version the store keeps against its hash.
#include "cli/Runner.h"
#include "cli/Words.h"
#include "engine/model/CfgFile.h"
#include "engine/model/Layout.h"
#include "platform/FileOps.h"

#include <QJsonArray>
#include <QJsonObject>

namespace Cli::Run {

int verify(Runner &r)
{
    Engine &e = r.engine;
    QJsonArray problems;
    int checked = 0;
    auto problem = [&](const QString &kind, Family f, const QString &name, const QString &what) {
        QJsonObject p;
        p[QStringLiteral("kind")] = kind;
        p[QStringLiteral("family")] = familyRow(f).name;
        p[QStringLiteral("name")] = name;
        p[QStringLiteral("problem")] = what;
        problems.append(p);
        if (!r.o.json)
            r.say(QStringLiteral("  ") + LibFiles::familyFolderText(f) + QLatin1Char('\\') + name +
                  QStringLiteral(": ") + what);
    };
    if (!e.state().PackageInstalled) {
        r.face.error(QStringLiteral("replacement libs are not installed: nothing to verify"));
        r.json[QStringLiteral("checked")] = 0;
        r.json[QStringLiteral("problems")] = QJsonArray();
        return Done;
    }
    e.readCfg(false);
    // A look: nothing is written, and each file is looked at (and read) once.
    const Record::HashCache::Look look(e.libFiles().hashes());
    Record::LibRecord &record = e.libFiles().record();
    // Every file is read: a size and a time never vouch for bytes here.
    const Record::OwnRule rule = e.libFiles().strictRule();
    // Without a whole record there is nothing to check the saved libs against: said, and a failure,
    // whatever else holds. What the store keeps is checked all the same.
    const auto load = e.libFiles().recordLoad();
    QString recordProblem;
    if (load != Record::LibRecord::Load::Read) {
        recordProblem = QStringLiteral("the package's record ") + Layout::recordFile(e.state().InstDir) +
                        (load == Record::LibRecord::Load::Missing   ? QStringLiteral(" is missing")
                         : load == Record::LibRecord::Load::Damaged ? QStringLiteral(" is damaged")
                                                                    : QStringLiteral(" cannot be read")) +
                        QStringLiteral(": the saved mE libs cannot be checked against a record");
        if (!r.o.json)
            r.say(QStringLiteral("The saved mE libs cannot be checked: ") + recordProblem + QLatin1Char('.'));
    }
    if (!r.o.json && recordProblem.isEmpty())
        r.say(QStringLiteral("Saved mE libs against the package's record:"));
    for (const Record::StockLib &s : recordProblem.isEmpty() ? record.stockLibs() : QList<Record::StockLib>()) {
        ++checked;
        const QString saved = Layout::join(Layout::familyBackupDir(e.state().InstDir, s.family), s.name);
        if (!FileOps::fileExists(saved))
            problem(QStringLiteral("saved"), s.family, s.name, QStringLiteral("the saved copy is missing"));
        else if (!rule.wholeSavedCopy(saved, s.family, s.name))
            problem(QStringLiteral("saved"), s.family, s.name,
                    QStringLiteral("the saved copy does not hold the bytes recorded"));
    }
    if (!r.o.json)
        r.say(QStringLiteral("Libraries in force:"));
    for (Family f : families()) {
        QStringList names = Cfg::stockEntries(e.list(f));
        for (const Record::StockLib &s : record.stockLibs())
            if (s.family == f)
                names << s.name;
        names.removeDuplicates();
        const QString libDir = Layout::familyLibDir(e.state().InstDir, f);
        for (const QString &name : std::as_const(names)) {
            const QString path = Layout::join(libDir, name);
            if (!Cfg::isPlainFileName(name) || !FileOps::fileExists(path))
                continue;
            ++checked;
            if (rule.kindOf(path, f, name) == Record::OwnRule::Kind::ChangedOther) {
                problem(QStringLiteral("inForce"), f, name,
                        QStringLiteral("changed by someone else: neither the saved mE lib nor the replacement lib "
                                       "put there"));
                continue;
            }
            if (rule.compilersOwn(path, f, name)) {
                if (record.stock(f, name) && !rule.equalsSavedStock(path, f, name))
                    problem(QStringLiteral("inForce"), f, name,
                            QStringLiteral("an mE lib that changed since it was saved"));
                continue;
            }
            const auto lib = rule.replacementIn(path, f);
            const QString packaged =
                lib ? Layout::join(Layout::familyReplDir(e.state().InstDir, f), lib->name) : QString();
            const auto sha = e.libFiles().hashes().sha256(path);
            if (!lib || !FileOps::fileExists(packaged) || e.libFiles().hashes().sha256(packaged) != sha)
                problem(QStringLiteral("inForce"), f, name,
                        QStringLiteral("a replacement lib whose bytes the installed package does not hold"));
        }
    }
    // Every version the store keeps holds the bytes it is kept under.
    int stored = 0;
    for (const Record::Kept &k : record.keptVersions()) {
        ++stored;
        if (e.libFiles().storedVersion(k.sha256).isEmpty())
            problem(QStringLiteral("kept"), k.family, k.name,
                    QStringLiteral("the version kept in the package's store is missing or damaged (") +
                        QString::fromLatin1(k.sha256.toHex().left(12)) + QLatin1Char(')'));
    }
    const bool ok = problems.isEmpty() && recordProblem.isEmpty();
    if (r.o.json) {
        QJsonObject &json = r.json;
        json[QStringLiteral("recordProblem")] = recordProblem;
        json[QStringLiteral("keptVersions")] = stored;
        json[QStringLiteral("checked")] = checked;
        json[QStringLiteral("problems")] = problems;
    } else {
        if (problems.isEmpty() && !recordProblem.isEmpty())
            r.say(QStringLiteral("No library checked is damaged, but the saved mE libs were not checked."));
        else
            r.say(ok ? QStringLiteral("All ") + QString::number(checked) + QStringLiteral(" libraries are whole.")
                     : QString::number(problems.size()) + QStringLiteral(" of ") + QString::number(checked) +
                           QStringLiteral(" libraries are not as they should be."));
    }
    return ok ? Done : Failed;
}

} // namespace Cli::Run
