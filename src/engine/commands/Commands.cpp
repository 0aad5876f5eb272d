// The library commands as values: a request in, a result out, the engine's steps in between.
#include "engine/commands/Commands.h"

#include <QHash>

namespace Commands {

namespace {

// A question's button for an answer given in advance.
MsgResult buttonFor(const QString &topic, Answer a)
{
    if (topic == Engine::kNothingChosenTopic)
        return a == Answer::Yes ? MsgResult::Ok : MsgResult::Cancel;
    switch (a) {
    case Answer::Yes: return MsgResult::Yes;
    case Answer::No: return MsgResult::No;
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
            if (answer == Answer::Ask)
                continue;
            before_.insert(topic, engine_.advanceAnswer(topic));
            engine_.answerInAdvance(topic, buttonFor(topic, answer), QStringLiteral("the request"));
        }
        engine_.collectLines(&result_.log);
    }
    ~Run()
    {
        engine_.unlockTree();
        engine_.collectLines(nullptr);
        for (auto it = before_.constBegin(); it != before_.constEnd(); ++it) {
            if (it.value())
                engine_.answerInAdvance(it.key(), it.value()->first, it.value()->second);
            else
                engine_.forgetAdvanceAnswer(it.key());
        }
        result_.status = engine_.statusText();
    }
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

private:
    Engine &engine_;
    Result &result_;
    QHash<QString, std::optional<std::pair<MsgResult, QString>>> before_;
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
    case Engine::Accept::KeepPages:
    case Engine::Accept::Stopped: return result;
    case Engine::Accept::RestoreStock:
        result.restoredStock = true;
        result.done = engine.restoreStockLibs(request.family);
        return result;
    case Engine::Accept::Go: break;
    }
    result.done = engine.finishAccept(request.family, request.choice);
    return result;
}

Plan planActivate(Engine &engine, const ActivateRequest &request)
{
    return engine.planAccept(request.family, request.choice);
}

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

} // namespace Commands
