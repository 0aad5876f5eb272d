#pragma once
// The engine's test fixture: a scripted face and a compiler tree with the distribution as the build
// lays it out beside the program.
#include "engine/model/CfgFile.h"
#include "support/EngineTesting.h"
#include "engine/state/Engine.h"
#include "engine/model/Layout.h"
#include "platform/FileOps.h"
#include "support/Fixtures.h"
#include "support/TestTree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace EngineTests {

// A face that keeps what it is told and answers the questions it was told to expect, in order. A
// question it was not told to expect fails the test and is answered with Cancel.
class ScriptedFace : public Face {
public:
    struct Expected {
        QString text;
        MsgResult answer;
    };
    QStringList lines;
    QString statusLine;
    QList<Question> asked;
    std::deque<Expected> script;

    // Runs at each line, after it is kept: what a test does to the files at that point of a command.
    std::function<void(const QString &line)> onLine;

    void expect(const QString &text, MsgResult answer) { script.push_back({text, answer}); }
    void log(const QString &line) override
    {
        lines << line;
        if (onLine)
            onLine(line);
    }
    void status(const QString &text) override { statusLine = text; }
    QString currentStatus() const override { return statusLine; }
    // Runs at each question before it is answered: what the user does to the files while it is shown.
    std::function<void(const Question &q)> onAsk;

    MsgResult ask(const Question &q) override
    {
        asked << q;
        if (onAsk)
            onAsk(q);
        if (script.empty()) {
            ADD_FAILURE() << "unexpected question: " << q.text.toStdString();
            return MsgResult::Cancel;
        }
        const Expected e = script.front();
        script.pop_front();
        EXPECT_EQ(q.text.toStdString(), e.text.toStdString());
        return e.answer;
    }
    QString chooseFile(const OpenFileRequest &request) override
    {
        ADD_FAILURE() << "unexpected file choice: " << request.title.toStdString();
        return QString();
    }
};

inline const QString kInstallQuestion =
    QStringLiteral("Replacement libs are to be installed. Proceed?\r(Head the warning below!)");
inline const QString kShortcutQuestion = QStringLiteral("Do you wish to create a desktop shortcut\rto Tarvix program?");

// A compiler tree, and a program folder holding the distribution as the build lays it out.
struct EngineTree {
    QTemporaryDir root;
    QString prog = root.filePath(QStringLiteral("program"));
    QString inst = root.filePath(QStringLiteral("Mikro Elektronika/mikroPascal PRO for PIC"));
    QString desktop = root.filePath(QStringLiteral("Desktop"));
    QString state = root.filePath(QStringLiteral("state/tarvix"));
    ScriptedFace face;
    std::unique_ptr<Engine> engine;
    // The compiler's own files of each family library folder as the tree was made: name -> bytes.
    QMap<QString, QByteArray> stock[kMaxFamilies];

    // lastingLog: the engine keeps its lasting log in the state folder below the root.
    explicit EngineTree(bool lastingLog = false)
    {
        Fixtures::copyBuiltDistribution(prog);
        Fixtures::makeCompilerTree(inst, 0);
        for (Family f : families())
            noteStock(f);
        Environment env;
        env.programFolder = prog;
        env.configFolder = root.filePath(QStringLiteral("config"));
        env.desktopFolder = desktop;
        if (lastingLog)
            env.stateFolder = state;
        TestTree::mkdirs(desktop);
        engine = std::make_unique<Engine>(face, env);
        EngineTesting::state(*engine).SciezkaExe = prog;
        EngineTesting::state(*engine).CfgDir = prog;
        EngineTesting::state(*engine).InstDir = inst;
        EngineTesting::state(*engine).Compiler = 0;
    }
    Engine &operator*() { return *engine; }
    Engine *operator->() { return engine.get(); }
    QString lib(Family f, const QString &name) const { return Layout::join(Layout::familyLibDir(inst, f), name); }
    QString saved(Family f, const QString &name) const { return Layout::join(Layout::familyBackupDir(inst, f), name); }
    QString distLib(const QString &name) const { return Layout::join(prog, QStringLiteral("Libs/mP/P18/") + name); }

    // The set-up of a tree without the package: the installation check, the guard, the questions.
    void setUp(bool shortcut = false)
    {
        ASSERT_TRUE(engine->CheckInstall());
        ASSERT_FALSE(engine->state().PackageInstalled);
        ASSERT_TRUE(engine->lockTree());
        face.expect(kInstallQuestion, MsgResult::Yes);
        face.expect(kShortcutQuestion, shortcut ? MsgResult::Yes : MsgResult::No);
        ASSERT_TRUE(engine->checkDirs(Engine::LibCommand::ReplLibs));
        engine->unlockTree();
        ASSERT_TRUE(face.script.empty());
        face.lines.clear();
    }
    // The compiler's own files of a family library folder as they are now.
    void noteStock(Family f)
    {
        stock[int(f)].clear();
        for (const QString &name : QDir(Layout::familyLibDir(inst, f)).entryList(QDir::Files))
            stock[int(f)].insert(name, TestTree::readFile(Layout::join(Layout::familyLibDir(inst, f), name)));
    }
    // Every file of the compiler's own that a family's list names holds its own bytes again.
    void expectStockInForce(Family f)
    {
        for (const QString &name : Fixtures::stockEntriesIn(prog, cfgFileNameOf(f, 0)))
            EXPECT_EQ(TestTree::readFile(lib(f, name)), stock[int(f)].value(name)) << name.toStdString();
    }
};

} // namespace EngineTests
