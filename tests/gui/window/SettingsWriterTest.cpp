// The settings writer never stores a value that would read back other than it was: a value holding a
// line break (or a character UTF-8 cannot hold) is left out, so that the next start falls back as for a
// setting never stored instead of taking a path cut short; every other value reads back whole.
#include "engine/model/Layout.h"
#include "support/EngineTesting.h"
#include "platform/TextFile.h"
#include "support/FormFixture.h"

#include <gtest/gtest.h>

namespace {

// Resets what start-up set, so that readIni starts from the values of a fresh program.
void resetState(TMainForm &f)
{
    EngineTesting::state(f.engine()).CfgDir.clear();
    EngineTesting::state(f.engine()).InstDir.clear();
    EngineTesting::state(f.engine()).Ver.clear();
    EngineTesting::state(f.engine()).RLver.clear();
    EngineTesting::state(f.engine()).Compiler = 0;
}

} // namespace

TEST(SettingsWriter, AValueIsStoredWholeOrNotAtAll)
{
    const QChar lone = QChar(0xD800);
    const struct {
        const char *name;
        QString instDir;
        bool stored;
    } cases[] = {
        {"plain path", QStringLiteral("/home/u/.wine/drive_c/mikroPascal PRO for PIC"), true},
        {"'=' and letters beyond ASCII", QStringLiteral("/opt/a=b/Ĺódź ünd ß"), true},
        {"line feed", QStringLiteral("/home/u/one\n/two"), false},
        {"carriage return", QStringLiteral("/home/u/one\r/two"), false},
        {"CR LF that would add a setting", QStringLiteral("/home/u/x\r\nCfgDir=/evil"), false},
        {"line feed at the end", QStringLiteral("/home/u/x\n"), false},
        {"lone surrogate", QStringLiteral("/home/u/") + lone + QStringLiteral("x"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FormEnv fe;
        {
            auto f = fe.makeForm();
            EngineTesting::state(f->engine()).InstDir = c.instDir;
            EngineTesting::state(f->engine()).CfgDir = QStringLiteral("/cfg");
            EngineTesting::state(f->engine()).Compiler = 1;
            EngineTesting::state(f->engine()).Ver = QStringLiteral("7.10");
            EngineTesting::state(f->engine()).RLver = QStringLiteral("1.11");
            f->engine().saveIni();
        }
        const auto content = readTextFile(Layout::join(fe.programFolder, Layout::kSettingsFile));
        ASSERT_TRUE(content.has_value());
        // Every line of the file is one of the writer's own.
        for (const QString &line : content->lines)
            EXPECT_TRUE(line.isEmpty() || line == QStringLiteral("Tarvix parameters:") ||
                        QStringList({"MainLeft", "MainTop", "CfgDir", "InstDir", "Compiler", "Ver", "RLver"})
                            .contains(line.section(QLatin1Char('='), 0, 0)))
                << line.toStdString();

        auto f = fe.makeForm();
        resetState(*f);
        EXPECT_TRUE(f->readIni()) << "the numbers are still read";
        EXPECT_EQ(f->engine().state().InstDir, c.stored ? c.instDir : QString())
            << f->engine().state().InstDir.toStdString();
        EXPECT_EQ(f->engine().state().CfgDir, QStringLiteral("/cfg"));
        EXPECT_EQ(int(f->engine().state().Compiler), 1);
        EXPECT_EQ(f->engine().state().Ver, QStringLiteral("7.10"));
        EXPECT_EQ(f->engine().state().RLver, QStringLiteral("1.11"));
    }
}
