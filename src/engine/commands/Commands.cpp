// The library commands as values: a request in, a result out, the engine's steps in between.
#include "engine/commands/Commands.h"
#include "engine/model/CfgFile.h"
#include "engine/model/Layout.h"
#include "platform/FileOps.h"

#include <QHash>

namespace Commands {

namespace {

// A question's button for an answer given in advance.
MsgResult buttonFor(const QString &topic, Answer a)
{
    // beginAccept asks this question with OK and Cancel buttons and takes whatever is not Ok as a
    // cancel. So Yes has to become Ok here, and No ends in Cancel.
    if (topic == Engine::kNothingChosenTopic)
        return a == Answer::Yes ? MsgResult::Ok : MsgResult::Cancel;
    switch (a) {
    case Answer::Yes: return MsgResult::Yes;
    case Answer::No: return MsgResult::No;
    // Run skips Ask before it calls this function, so in practice the Cancel below answers only
    // for Cancel.
    case Answer::Cancel:
    case Answer::Ask: break;
    }
    return MsgResult::Cancel;
}

// One command's run: the answers its request gives, its log lines collected, and afterwards the
// answers of the face that were there before, the collection ended and the tree's guard let go.
class Run {
public:
    Run(Engine &engine, Result &result, std::initializer_list<std::pair<QString, Answer>> answers)
        : engine_(engine), result_(result)
    {
        for (const auto &[topic, answer] : answers) {
            // Ask leaves the topic alone, so an answer already set on the engine stays in force
            // during the command.
            if (answer == Answer::Ask)
                continue;
            // The earlier answer has to be read before it is replaced. A topic may stand only once
            // in the list: a second entry would save the request's own answer as the earlier one.
            before_.insert(topic, engine_.advanceAnswer(topic));
            engine_.answerInAdvance(topic, buttonFor(topic, answer), QStringLiteral("the request"));
        }
        // The engine keeps the address of the log until the destructor passes nullptr, so the
        // result must be declared before the Run and outlive it.
        engine_.collectLines(&result_.log);
        refusalsBefore_ = engine_.writeRefusals().size();
    }
    ~Run()
    {
        // Early returns come through here as well, so a command that stops halfway also gives up
        // the tree and its answers. Lines are still collected while the tree is unlocked.
        engine_.unlockTree();
        engine_.collectLines(nullptr);
        for (auto it = before_.constBegin(); it != before_.constEnd(); ++it) {
            // An empty value means that no answer was set before. It has to be forgotten, or the
            // request's answer would go on answering the same question in later commands.
            if (it.value())
                engine_.answerInAdvance(it.key(), it.value()->first, it.value()->second);
            else
                engine_.forgetAdvanceAnswer(it.key());
        }
        result_.status = engine_.statusText();
        // The engine's list runs on from one command to the next, so only its tail belongs to this
        // one. With 3 refusals at the start and 5 now, mid(3) gives the last 2.
        result_.refusedWrites = engine_.writeRefusals().mid(refusalsBefore_);
    }
    // A copy would run the destructor a second time and end the collection while the other Run is
    // still at work.
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

private:
    Engine &engine_;
    Result &result_;
    // Holds only the topics this request answered; a topic left at Ask has no entry, which differs
    // from an entry with an empty value.
    QHash<QString, std::optional<std::pair<MsgResult, QString>>> before_;
    qsizetype refusalsBefore_ = 0;
};

} // namespace

Result setUp(Engine &engine, const SetUpRequest &request)
{
    Result result;
    Run run(engine, result,
            {{Engine::kSetUpTopic, request.proceed},
             {Engine::kUpgradeTopic, request.proceed},
             {Engine::kShortcutTopic, request.shortcut},
             {Engine::kChangedStockTopic, request.changedStockLibs},
             {Engine::kChangedOverReplacementTopic, request.changedOverReplacement}});
    result.done = engine.checkLibs(Engine::LibCommand::ReplLibs).goOn;
    return result;
}

// Runs the steps in a fixed order: checkLibs, then beginAccept to settle the questions, then
// either the restore or finishAccept, which does the copying.
ActivateResult activate(Engine &engine, const ActivateRequest &request)
{
    ActivateResult result;
    Run run(engine, result,
            {{Engine::kSetUpTopic, request.proceed},
             {Engine::kUpgradeTopic, request.proceed},
             {Engine::kChangedStockTopic, request.changedStockLibs},
             {Engine::kChangedOverReplacementTopic, request.changedOverReplacement},
             {Engine::kNothingChosenTopic, request.nothingChosen}});
    if (!engine.checkLibs(Engine::LibCommand::ReplLibs).goOn)
        return result;
    switch (engine.beginAccept(request.family, request.choice)) {
    // A request has no pages to keep open, so KeepPages ends the command just as Stopped does.
    case Engine::Accept::KeepPages:
    case Engine::Accept::Stopped: return result;
    case Engine::Accept::RestoreStock:
        // Set before the restore runs: it tells which way the command went, while done tells
        // whether that worked. A request without a choice, with nothingChosen at Yes and
        // replacements in force, arrives here.
        result.restoredStock = true;
        result.done = engine.restoreStockLibs(request.family);
        return result;
    case Engine::Accept::Go: break;
    }
    // Go also covers a request without a choice for a family already on its stock libs;
    // finishAccept then copies nothing, reports that and returns true.
    result.done = engine.finishAccept(request.family, request.choice);
    return result;
}

// Only the family and the choice count here. No Run is made, so the answers in the request are not
// used and no log is collected.
Plan planActivate(Engine &engine, const ActivateRequest &request)
{
    return engine.planAccept(request.family, request.choice);
}

// Narrows the request to the families that are not on stock libs. Asked for two with one already
// on stock, it gives the other; with both on stock it gives both back, so the restore still runs
// for them.
FamilySet restoreTakes(Engine &engine, FamilySet asked)
{
    FamilySet which;
    for (Family f : asked.families())
        if (!engine.stockActive(f))
            which |= f;
    return which.isEmpty() ? asked : which;
}

RestoreResult restore(Engine &engine, const RestoreRequest &request)
{
    RestoreResult result;
    Run run(engine, result,
            {{Engine::kChangedStockTopic, request.changedStockLibs},
             {Engine::kChangedOverReplacementTopic, request.changedOverReplacement},
             {Engine::kOverwriteStockTopic, request.overwrite}});
    if (!engine.checkLibs(Engine::LibCommand::MeLibs).goOn)
        return result;
    const FamilySet which = restoreTakes(engine, request.families);
    result.done = engine.restoreStockLibs(which);
    // Filled only on success; after a failure the result does not name the families that were
    // tried.
    if (result.done)
        result.restored = which;
    return result;
}

RemoveResult remove(Engine &engine, const RemoveRequest &request)
{
    RemoveResult result;
    Run run(engine, result,
            {{Engine::kRemovalTopic, request.proceed},
             {Engine::kChangedStockTopic, request.changedStockLibs},
             {Engine::kChangedOverReplacementTopic, request.changedOverReplacement}});
    result.outcome = engine.removePackage();
    // Nothing to remove counts as done too, since the state asked for already holds; outcome keeps
    // the two cases apart.
    result.done = result.outcome == Engine::Removal::Removed || result.outcome == Engine::Removal::NothingThere;
    return result;
}

StatusResult status(Engine &engine)
{
    StatusResult s;
    engine.refreshInstallState();
    s.packageInstalled = engine.state().PackageInstalled;
    s.upgradeAvailable = engine.state().UpgradeAvailable;
    s.packageVersion = engine.state().RLver;
    // Every family counts as stock until detection has run, so the early returns below hand back
    // the full set. listsRead is set only after them and tells a detected answer from this
    // starting value.
    for (Family f : families())
        s.stock |= f;
    if (!s.packageInstalled)
        return s;
    // Looking writes nothing and says nothing; a list that cannot be read is said by its box.
    if (!engine.listsLoaded() && !engine.readCfg(false))
        return s;
    s.listsRead = true;
    const Engine::InForce found = engine.detect();
    s.inForce = found.inForce;
    s.stock = engine.stockFamilies();
    s.changedOverReplacement = found.changedOverReplacement;
    s.changedStockLibs = engine.libFiles().changedStockLibs();
    return s;
}

// Gathers problems instead of stopping at the first, in three passes: the saved copies against the
// record, the files in the family folders, then the versions in the store. An uninstalled package
// returns before all of them.
VerifyResult verify(Engine &e)
{
    VerifyResult v;
    v.packageInstalled = e.state().PackageInstalled;
    if (!v.packageInstalled)
        return v;
    auto problem = [&v](const QString &kind, Family f, const QString &name, const QString &what) {
        v.problems << VerifyResult::Problem{kind, f, name, what};
    };
    e.readCfg(false);
    // A look: nothing is written, and each file is looked at (and read) once.
    const Record::HashCache::Look look(e.libFiles().hashes());
    Record::LibRecord &record = e.libFiles().record();
    // Every file is read: a size and a time never vouch for bytes here.
    const Record::OwnRule rule = e.libFiles().strictRule();
    // Without a whole record there is nothing to check the saved libs against: said, and a failure,
    // whatever else holds. What the store keeps is checked all the same.
    const auto load = e.libFiles().recordLoad();
    if (load != Record::LibRecord::Load::Read)
        v.recordProblem = QStringLiteral("the package's record ") + Layout::recordFile(e.state().InstDir) +
                          (load == Record::LibRecord::Load::Missing   ? QStringLiteral(" is missing")
                           : load == Record::LibRecord::Load::Damaged ? QStringLiteral(" is damaged")
                                                                      : QStringLiteral(" cannot be read")) +
                          QStringLiteral(": the saved mE libs cannot be checked against a record");
    // Without a readable record this loop gets an empty list and only this pass is skipped.
    for (const Record::StockLib &s : v.recordProblem.isEmpty() ? record.stockLibs() : QList<Record::StockLib>()) {
        ++v.checked;
        const QString saved = Layout::join(Layout::familyBackupDir(e.state().InstDir, s.family), s.name);
        if (!FileOps::fileExists(saved))
            problem(QStringLiteral("saved"), s.family, s.name, QStringLiteral("the saved copy is missing"));
        else if (!rule.wholeSavedCopy(saved, s.family, s.name))
            problem(QStringLiteral("saved"), s.family, s.name,
                    QStringLiteral("the saved copy does not hold the bytes recorded"));
    }
    for (Family f : families()) {
        QStringList names = Cfg::stockEntries(e.list(f));
        for (const Record::StockLib &s : record.stockLibs())
            if (s.family == f)
                names << s.name;
        // A lib can stand in both the list and the record. With A and B listed and B and C
        // recorded, the names become A, B, C, so B is counted and reported once.
        names.removeDuplicates();
        const QString libDir = Layout::familyLibDir(e.state().InstDir, f);
        for (const QString &name : std::as_const(names)) {
            const QString path = Layout::join(libDir, name);
            // The name is tested before the disk is touched, so a name that is no plain file name
            // is never looked up. A file absent from the family folder is no problem here and is
            // not counted.
            if (!Cfg::isPlainFileName(name) || !FileOps::fileExists(path))
                continue;
            ++v.checked;
            if (rule.kindOf(path, f, name) == Record::OwnRule::Kind::ChangedOther) {
                problem(QStringLiteral("inForce"), f, name,
                        QStringLiteral("changed by someone else: neither the saved mE lib nor the replacement lib "
                                       "put there"));
                continue;
            }
            // The compiler's own file is a problem only if the record has an entry for it and the
            // bytes differ from the saved ones; without an entry it passes.
            if (rule.compilersOwn(path, f, name)) {
                if (record.stock(f, name) && !rule.equalsSavedStock(path, f, name))
                    problem(QStringLiteral("inForce"), f, name,
                            QStringLiteral("an mE lib that changed since it was saved"));
                continue;
            }
            // What is left should be a replacement. Activation copies it under the stock name, so
            // its packaged file is found by lib->name: X placed as Y is compared with X in the
            // replacement folder.
            const auto lib = rule.replacementIn(path, f);
            const QString packaged =
                lib ? Layout::join(Layout::familyReplDir(e.state().InstDir, f), lib->name) : QString();
            const auto sha = e.libFiles().hashes().sha256(path);
            // The test for lib comes first because packaged is empty without it.
            if (!lib || !FileOps::fileExists(packaged) || e.libFiles().hashes().sha256(packaged) != sha)
                problem(QStringLiteral("inForce"), f, name,
                        QStringLiteral("a replacement lib whose bytes the installed package does not hold"));
        }
    }
    // Every version the store keeps holds the bytes it is kept under.
    for (const Record::Kept &k : record.keptVersions()) {
        ++v.keptVersions;
        // An empty answer from the store is the sign of failure. The message shows the first 12
        // hex digits, 6 bytes of the hash, to tell versions of one lib apart.
        if (e.libFiles().storedVersion(k.sha256).isEmpty())
            problem(QStringLiteral("kept"), k.family, k.name,
                    QStringLiteral("the version kept in the package's store is missing or damaged (") +
                        QString::fromLatin1(k.sha256.toHex().left(12)) + QLatin1Char(')'));
    }
    return v;
}

} // namespace Commands
