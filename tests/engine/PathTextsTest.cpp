// The paths the engine names in its texts (the log, the status line, the questions) in the system's
// own form: with backslashes on Windows ("C:\Users\...\mikroPascal PRO for PIC"), never in the
// forward-slash form the program holds them in; on Linux as they are. Each case on a real tree.
#include "engine/state/Engine.h"
#include "engine/model/Layout.h"
#include "platform/FileOps.h"
#include "support/TestTree.h"
#include "engine/EngineTree.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace EngineTests;

namespace {

// Everything the engine said: each log line, the status line, each question.
QStringList textsOf(const ScriptedFace &face)
{
    QStringList out = face.lines;
    out << face.statusLine;
    for (const Question &q : face.asked)
        out << q.text;
    return out;
}

// The texts that hold the given part, one a line, for a failure's message.
std::string dump(const QStringList &texts) { return texts.join(QStringLiteral("\n--\n")).toStdString(); }

} // namespace

TEST(PathTexts, ThePathsOfTheTreeReadInTheSystemsForm)
{
    const struct Row {
        const char *name;
        // What the engine is asked to do on the tree; it fills in the paths the texts must name.
        std::function<void(EngineTree &, QStringList &expected)> run;
    } table[] = {
        {"a command on a tree whose library root is gone",
         [](EngineTree &t, QStringList &expected) {
             ASSERT_TRUE(QDir(Layout::usesDir(t.inst)).removeRecursively());
             EXPECT_FALSE(t->startCommand());
             expected << TestTree::shown(Layout::usesDir(t.inst)) + QStringLiteral(" path has not been found!");
         }},
        {"a set-up whose package list has a count below 0",
         [](EngineTree &t, QStringList &expected) {
             const QString list = Layout::packagesIni(t.inst);
             TestTree::writeFile(list, "[PackageCount]\r\nValue=-5\r\n[Packages]\r\n");
             ASSERT_TRUE(t->CheckInstall());
             ASSERT_TRUE(t->lockTree());
             t.face.expect(kInstallQuestion, MsgResult::Yes);
             EXPECT_FALSE(t->checkDirs(Engine::LibCommand::ReplLibs));
             t->unlockTree();
             expected << QStringLiteral("  Could not enter Morvane in ") + TestTree::shown(list) +
                             QStringLiteral(": its package count \"-5\" is not a number the program can use (it is "
                                            "below 0); the list was left as it is.");
         }},
        {"a set-up whose package list is read-only",
         [](EngineTree &t, QStringList &expected) {
             const QString list = Layout::packagesIni(t.inst);
             TestTree::writeFile(list, "[PackageCount]\r\nValue=0\r\n[Packages]\r\n");
             ASSERT_TRUE(QFile::setPermissions(list, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
             ASSERT_TRUE(t->CheckInstall());
             ASSERT_TRUE(t->lockTree());
             t.face.expect(kInstallQuestion, MsgResult::Yes);
             EXPECT_FALSE(t->checkDirs(Engine::LibCommand::ReplLibs));
             t->unlockTree();
             QFile::setPermissions(list, QFile::ReadOwner | QFile::WriteOwner);
             expected << QStringLiteral("  Could not write ") + TestTree::shown(list) + QStringLiteral(" !");
             // The system's reason follows the path ("Permission denied", "Access is denied").
             const QString reason = QStringLiteral("  Cannot write ") + TestTree::shown(list) + QStringLiteral(": ");
             const QStringList said = t.face.lines.filter(reason);
             ASSERT_EQ(said.size(), 1) << dump(t.face.lines);
             EXPECT_TRUE(said.first().startsWith(reason)) << said.first().toStdString();
             EXPECT_GT(said.first().size(), reason.size()) << said.first().toStdString();
             expected << said.first();
         }},
        {"the removal of the package",
         [](EngineTree &t, QStringList &expected) {
             t.setUp();
             t.face.expect(QStringLiteral("Remove the replacement libs package from\r") + TestTree::shown(t.inst) +
                               QStringLiteral(" ?\rThe mE libs of both families are restored first."),
                           MsgResult::Yes);
             EXPECT_EQ(int(t->removePackage()), int(Engine::Removal::Removed));
             expected << QStringLiteral("  marker ") +
                             TestTree::shown(Layout::join(Layout::p18Dir(t.inst), Layout::kMarkerFile)) +
                             QStringLiteral(" removed")
                      << QStringLiteral("  package folder ") + TestTree::shown(Layout::packageRoot(t.inst)) +
                             QStringLiteral(" removed")
                      << QStringLiteral("Replacement libs package has been removed from ") + TestTree::shown(t.inst) +
                             QStringLiteral(".\rmE libs are in force in P18 and P16enh. To install the package again "
                                            "click on 'Replacement Libs'.\rIf compiler is running then click Refresh "
                                            "in Library Manager.");
         }},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        EngineTree t;
        QStringList expected;
        row.run(t, expected);
        EXPECT_TRUE(t.face.script.empty()) << "every question was asked";
        const QStringList texts = textsOf(t.face);
        ASSERT_FALSE(expected.isEmpty());
        for (const QString &e : std::as_const(expected))
            EXPECT_TRUE(texts.contains(e)) << e.toStdString() << "\n-- said:\n" << dump(texts);
        // The tree's folder as the program holds it ("C:/Users/..." on Windows, "/tmp/..." on Linux).
        const QString held = t.inst;
        const QString native = QString(held).replace(QLatin1Char('/'), QLatin1Char('\\'));
        const QStringList naming = texts.filter(TestTree::shown(held));
        EXPECT_FALSE(naming.isEmpty()) << dump(texts);
#ifdef Q_OS_WIN
        // Every text that names a path of the tree names it with backslashes, none with a slash.
        EXPECT_TRUE(held.contains(QLatin1Char('/')) && held.at(1) == QLatin1Char(':')) << held.toStdString();
        EXPECT_TRUE(texts.filter(held).isEmpty()) << dump(texts.filter(held));
        EXPECT_EQ(naming, texts.filter(native));
        EXPECT_TRUE(texts.filter(native + QLatin1Char('/')).isEmpty()) << dump(texts.filter(native + QLatin1Char('/')));
#else
        // On Linux a text names the path as it is, with its slashes.
        EXPECT_TRUE(texts.filter(native).isEmpty()) << dump(texts.filter(native));
        EXPECT_FALSE(texts.filter(held).isEmpty()) << dump(texts);
#endif
    }
}
