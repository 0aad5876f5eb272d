// The library commands as values: the answers a request gives reach no face, an answer left at Ask is
// put to the face, and the result says what the command did, said and logged.
#include "engine/commands/Commands.h"
#include "engine/model/Layout.h"
#include "engine/state/Engine.h"
#include "platform/FileOps.h"
#include "support/TestTree.h"
#include "engine/EngineTree.h"

#include <QDateTime>
#include <QDir>
#include <gtest/gtest.h>

using namespace EngineTests;
using Commands::Answer;

namespace {

Catalogue::PageChoice delays()
{
    Catalogue::PageChoice c;
    c.delays = true;
    return c;
}

// A set-up whose two questions the request answers.
Commands::Result setUpAnswered(EngineTree &t)
{
    EXPECT_TRUE(t->CheckInstall());
    t.face.lines.clear();
    Commands::SetUpRequest r;
    r.proceed = Answer::Yes;
    r.shortcut = Answer::No;
    return Commands::setUp(*t, r);
}

} // namespace

TEST(Commands, SetUpWithItsAnswersAsksNobody)
{
    EngineTree t;
    const Commands::Result r = setUpAnswered(t);
    EXPECT_TRUE(r.done);
    EXPECT_TRUE(t.face.asked.isEmpty()) << "a question reached the face";
    EXPECT_TRUE(t->state().PackageInstalled);
    EXPECT_FALSE(t->holdsTreeLock()) << "the command lets the tree go";
    // The result holds the lines the face was told during the command, in order, and the status it
    // ended on.
    EXPECT_EQ(r.log, t.face.lines);
    EXPECT_FALSE(r.log.isEmpty());
    EXPECT_EQ(r.status, t.face.statusLine);
    EXPECT_TRUE(QDir(t.desktop).entryList(QDir::Files).isEmpty()) << "no shortcut: the request said No";
}

TEST(Commands, AnAnswerLeftAtAskIsPutToTheFace)
{
    EngineTree t;
    ASSERT_TRUE(t->CheckInstall());
    t.face.expect(kInstallQuestion, MsgResult::Yes);
    Commands::SetUpRequest r;
    r.shortcut = Answer::No;
    EXPECT_TRUE(Commands::setUp(*t, r).done);
    ASSERT_EQ(t.face.asked.size(), 1);
    EXPECT_EQ(t.face.asked.first().topic, Engine::kSetUpTopic);
    EXPECT_TRUE(t.face.script.empty());
}

// An answer the face gave for a topic before the command (the command line's --shortcut) is the face's
// again after it; the request's own answers end with the command.
TEST(Commands, TheFacesOwnAnswersOutliveTheRequest)
{
    EngineTree t;
    t->answerInAdvance(Engine::kShortcutTopic, MsgResult::Yes, QStringLiteral("--shortcut"));
    const Commands::Result r = setUpAnswered(t);
    ASSERT_TRUE(r.done);
    const auto after = t->advanceAnswer(Engine::kShortcutTopic);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(int(after->first), int(MsgResult::Yes));
    EXPECT_EQ(after->second, QStringLiteral("--shortcut"));
    EXPECT_FALSE(t->advanceAnswer(Engine::kSetUpTopic).has_value());
}

// A stock lib of the compiler that changed since it was saved: what the request's answer to the
// changed-stock-libs question does to the saved copy and to the restore.
TEST(Commands, RestoreTakesTheChangedStockLibsAnswerOfItsRequest)
{
    const struct {
        Answer answer;
        bool done, savedAnew;
    } cases[] = {
        {Answer::Yes, true, true},
        {Answer::No, true, false},
        {Answer::Cancel, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.answer));
        EngineTree t;
        ASSERT_TRUE(setUpAnswered(t).done);
        Commands::ActivateRequest a;
        a.family = Family::P18;
        a.choice = delays();
        const Commands::ActivateResult activated = Commands::activate(*t, a);
        ASSERT_TRUE(activated.done) << activated.status.toStdString();
        EXPECT_FALSE(activated.restoredStock);
        const QString name = QStringLiteral("__Lib_Math.mcl");
        const QByteArray newer("stock P18 __Lib_Math.mcl of a newer compiler\n");
        const QByteArray old = TestTree::readFile(t.saved(Family::P18, name));
        TestTree::writeFile(t.lib(Family::P18, name), newer, QDateTime::currentDateTimeUtc().addSecs(-60));

        Commands::RestoreRequest r;
        r.families = Family::P18;
        r.changedStockLibs = c.answer;
        // Not saving them overwrites the compiler's changed copies: the request agrees to that too.
        r.overwrite = Answer::Yes;
        const Commands::RestoreResult restored = Commands::restore(*t, r);
        EXPECT_TRUE(t.face.asked.isEmpty()) << "a question reached the face";
        EXPECT_EQ(restored.done, c.done) << restored.status.toStdString();
        EXPECT_EQ(restored.restored, c.done ? FamilySet(Family::P18) : FamilySet());
        EXPECT_EQ(TestTree::readFile(t.saved(Family::P18, name)), c.savedAnew ? newer : old);
        if (c.done && !c.savedAnew)
            t.expectStockInForce(Family::P18);
        if (c.savedAnew)
            EXPECT_EQ(TestTree::readFile(t.lib(Family::P18, name)), newer);
        if (c.done)
            EXPECT_EQ(restored.status.section(QLatin1Char('\r'), 0, 0),
                      QStringLiteral("mE libs for P18 have been restored."));
    }
}

TEST(Commands, StatusSaysWhatIsInForceWritingNothing)
{
    EngineTree t;
    const Commands::StatusResult before = Commands::status(*t);
    EXPECT_FALSE(before.packageInstalled);
    EXPECT_EQ(before.stock, FamilySet::all());
    ASSERT_TRUE(setUpAnswered(t).done);
    Commands::ActivateRequest a;
    a.family = Family::P16enh;
    a.choice = delays();
    ASSERT_TRUE(Commands::activate(*t, a).done);

    const QStringList tree = TestTree::listFiles(t.inst);
    const Commands::StatusResult s = Commands::status(*t);
    EXPECT_TRUE(s.packageInstalled);
    EXPECT_TRUE(s.listsRead);
    EXPECT_EQ(s.stock, FamilySet(Family::P18));
    EXPECT_TRUE(s.inForce[Family::P18].isEmpty());
    EXPECT_FALSE(s.inForce[Family::P16enh].isEmpty());
    EXPECT_TRUE(s.changedStockLibs.isEmpty());
    EXPECT_EQ(TestTree::listFiles(t.inst), tree);
}

// The removal's question answered by the request: No leaves the package, Yes removes it and the
// compiler's tree holds its own files again.
TEST(Commands, RemoveTakesItsQuestionsAnswer)
{
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(int(answer));
        EngineTree t;
        const QStringList pristine = TestTree::listFiles(t.inst);
        ASSERT_TRUE(setUpAnswered(t).done);
        Commands::RemoveRequest r;
        r.proceed = answer;
        const Commands::RemoveResult removed = Commands::remove(*t, r);
        EXPECT_TRUE(t.face.asked.isEmpty());
        if (answer == Answer::No) {
            EXPECT_EQ(int(removed.outcome), int(Engine::Removal::Canceled));
            EXPECT_FALSE(removed.done);
            EXPECT_TRUE(FileOps::dirExists(Layout::packageRoot(t.inst)));
        } else {
            EXPECT_EQ(int(removed.outcome), int(Engine::Removal::Removed)) << removed.status.toStdString();
            EXPECT_TRUE(removed.done);
            EXPECT_EQ(TestTree::listFiles(t.inst), pristine);
        }
    }
}

// A write the system refuses travels in the result: the file and the system's reason, as the log said.
TEST(Commands, ARefusedWriteIsInTheResult)
{
    EngineTree t;
    ASSERT_TRUE(t->CheckInstall());
    const QString repl = Layout::replP18(t.inst);
    // The replacement libs' P18 folder goes away as the set-up starts to fill it.
    bool copying = false, removed = false;
    t.face.onLine = [&](const QString &line) {
        copying = copying || line == QStringLiteral("Copying replacement libs files...");
        if (copying && !removed && line == QStringLiteral("   P18 family"))
            removed = QDir(repl).removeRecursively();
    };
    Commands::SetUpRequest r;
    r.proceed = Answer::Yes;
    const Commands::Result result = Commands::setUp(*t, r);
    ASSERT_TRUE(removed);
    EXPECT_FALSE(result.done);
    ASSERT_EQ(result.refusedWrites.size(), 1);
    const FileOps::WriteFailure &refused = result.refusedWrites.first();
    EXPECT_TRUE(refused.path.startsWith(repl + QLatin1Char('/'))) << refused.path.toStdString();
    EXPECT_FALSE(refused.folder);
    EXPECT_EQ(refused.reason, QStringLiteral("No such file or directory"));
    EXPECT_TRUE(result.log.contains(QStringLiteral("  Cannot write ") + TestTree::shown(refused.path) +
                                    QStringLiteral(": ") + refused.reason));
}

// A look takes each file once while it runs, but a question put to the user ends what it took: the
// user may change the files while the question is shown.
TEST(Commands, AQuestionMakesALookTakeTheFilesAnew)
{
    EngineTree t;
    t.setUp();
    const QString lib = t.lib(Family::P18, QStringLiteral("__Lib_Math.mcl"));
    Record::HashCache &hashes = t->libFiles().hashes();
    const Record::HashCache::Look look(hashes);
    const auto before = hashes.stamp(lib);
    ASSERT_TRUE(before.has_value());
    TestTree::writeFile(lib, "changed behind the look's back, longer than before");
    EXPECT_EQ(hashes.stamp(lib), before) << "within a look a file is looked at once";
    t.face.onAsk = [&](const Question &) { TestTree::writeFile(lib, "changed while the question was shown"); };
    t.face.expect(QStringLiteral("Go on?"), MsgResult::Yes);
    EXPECT_EQ(t->messageBox(QStringLiteral("Go on?"), MsgKind::Confirmation, MsgButtons::YesNo, 100), MsgResult::Yes);
    const auto after = hashes.stamp(lib);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->size, qint64(qstrlen("changed while the question was shown")));
    // A question answered in advance puts nothing before the user: what the look took stands.
    t->answerInAdvance(QStringLiteral("test topic"), MsgResult::Yes, QStringLiteral("--yes"));
    TestTree::writeFile(lib, "x");
    EXPECT_EQ(t->messageBox(QStringLiteral("Again?"), MsgKind::Confirmation, MsgButtons::YesNo, 100,
                            QStringLiteral("test topic")),
              MsgResult::Yes);
    EXPECT_EQ(hashes.stamp(lib), after);
}
