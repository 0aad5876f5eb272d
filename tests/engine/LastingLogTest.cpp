// The lasting log: every line the engine logs, with the time, the face and the compiler tree, in the
// user's state folder; bounded by rotation; a log that cannot be written never stops the engine.
#include "engine/state/Engine.h"
#include "support/EngineTesting.h"
#include "engine/state/LastingLog.h"
#include "support/TestTree.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct QuietFace : Face {
    QString name = QStringLiteral("window");
    QStringList lines, notices;
    void log(const QString &line) override { lines << line; }
    void status(const QString &) override {}
    QString currentStatus() const override { return QString(); }
    MsgResult ask(const Question &q) override { return q.recommended; }
    QString chooseFile(const OpenFileRequest &) override { return QString(); }
    QString faceName() const override { return name; }
    void notice(const QString &text) override { notices << text; }
};

// A face that shows its lines later, together, as the window's log pane does; it hears each question.
struct WaitingFace : QuietFace {
    std::function<void()> onAsk;
    bool linesWait() const override { return true; }
    MsgResult ask(const Question &q) override
    {
        if (onAsk)
            onAsk();
        return q.recommended;
    }
};

QStringList logLines(const QString &path)
{
    QStringList out = QString::fromUtf8(TestTree::readFile(path)).split(QLatin1Char('\n'));
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

} // namespace

TEST(LastingLog, EveryEngineLineWithTimeFaceAndTree)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("state/tarvix"));
    for (const QString &faceName : {QStringLiteral("window"), QStringLiteral("tarvix-cli")}) {
        QuietFace face;
        face.name = faceName;
        Environment env;
        env.stateFolder = folder;
        Engine engine(face, env);
        engine.typeLine(QStringLiteral("before a tree"));
        EngineTesting::state(engine).InstDir = QStringLiteral("/home/u/.wine/drive_c/mP");
        engine.typeLine(QStringLiteral("Chosen files copied successfully."));
        engine.typeLine(QStringLiteral("two\rlines"));
        EXPECT_EQ(face.lines.size(), 3) << "the face gets every line as before";
        EXPECT_TRUE(face.notices.isEmpty());
    }
    const QStringList lines = logLines(folder + QStringLiteral("/tarvix.log"));
    ASSERT_EQ(lines.size(), 6);
    const QRegularExpression stamp(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d) )"));
    for (const QString &line : lines)
        EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
    auto rest = [](const QString &line) { return line.section(QLatin1Char(' '), 1); };
    EXPECT_EQ(rest(lines[0]), QStringLiteral("window [-] before a tree"));
    EXPECT_EQ(rest(lines[1]), QStringLiteral("window [/home/u/.wine/drive_c/mP] Chosen files copied successfully."));
    EXPECT_EQ(rest(lines[2]), QStringLiteral("window [/home/u/.wine/drive_c/mP] two\\rlines"));
    EXPECT_EQ(rest(lines[4]),
              QStringLiteral("tarvix-cli [/home/u/.wine/drive_c/mP] Chosen files copied successfully."));
}

// No folder's name and no text can begin a line of the log: a compiler folder (a Wine prefix named
// so) and texts holding line breaks, controls and backslashes give one line each, whose fields read
// back exactly. The folder named here would otherwise write a line that looks like an activation.
TEST(LastingLog, EveryFieldIsEscapedAndReadsBack)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("state/tarvix"));
    const QString fake = QStringLiteral("2026-01-01T00:00:00.000Z window [/x] Chosen replacement libs for P18 have "
                                        "been activated.");
    const QString tree = QStringLiteral("/home/u/.wine\n") + fake + QStringLiteral("\n/drive_c/mP] [a\\b");
    const struct {
        QString tree, text;
    } said[] = {
        {tree, QStringLiteral("Replacement libs are not installed yet.")},
        {QStringLiteral("/home/u/mP"), QStringLiteral("first\nsecond\r\nthird\rfourth")},
        {QStringLiteral("/home/u/mP"),
         QStringLiteral("C:\\mP\\Uses tab\there nul") + QChar(0) + QStringLiteral(" esc\x1B del\x7F nel") +
             QChar(0x85) + QStringLiteral(" ls") + QChar(0x2028) + QStringLiteral(" ps") + QChar(0x2029)},
        {QStringLiteral("/a\rb\tc"), QStringLiteral("\\n is not a line break")},
        {QString(), QStringLiteral("before a tree")},
    };
    QuietFace face;
    Environment env;
    env.stateFolder = folder;
    {
        Engine engine(face, env);
        for (const auto &s : said) {
            EngineTesting::state(engine).InstDir = s.tree;
            engine.typeLine(s.text);
        }
    }
    const QByteArray bytes = TestTree::readFile(folder + QStringLiteral("/tarvix.log"));
    EXPECT_EQ(bytes.count('\n'), qsizetype(std::size(said)));
    EXPECT_EQ(bytes.count('\r'), 0);
    const QStringList lines = logLines(folder + QStringLiteral("/tarvix.log"));
    ASSERT_EQ(lines.size(), qsizetype(std::size(said)));
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(QStringLiteral("have been activated.\n")));
    const QRegularExpression shape(QStringLiteral(R"(^(\S+) (\S+) \[([^\]]*)\] (.*)$)"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        const auto m = shape.match(lines[i]);
        ASSERT_TRUE(m.hasMatch());
        for (QChar c : lines[i])
            EXPECT_FALSE(c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) || c.unicode() == 0x2028 ||
                         c.unicode() == 0x2029)
                << "a control character U+" << std::hex << unsigned(c.unicode());
        EXPECT_EQ(LastingLog::unescape(m.captured(2)), QStringLiteral("window"));
        EXPECT_EQ(m.captured(3) == QLatin1String("-") ? QString() : LastingLog::unescape(m.captured(3)).value_or("?"),
                  said[i].tree);
        EXPECT_EQ(LastingLog::unescape(m.captured(4)), said[i].text);
    }
    // The forms as written.
    EXPECT_EQ(LastingLog::escape(QStringLiteral("a\\b\nc\rd\te") + QChar(1) + QChar(0x9F)),
              QStringLiteral("a\\\\b\\nc\\rd\\te\\x01\\x9F"));
    EXPECT_EQ(LastingLog::escape(QStringLiteral("/a]b"), true), QStringLiteral("/a\\x5Db"));
    EXPECT_EQ(LastingLog::escape(QStringLiteral("/a]b")), QStringLiteral("/a]b"));
    // A backslash that begins no escape is no field this program wrote.
    for (const char *bad : {"a\\", "a\\q", "\\x4", "\\xZZ", "\\u20"})
        EXPECT_FALSE(LastingLog::unescape(QString::fromLatin1(bad)).has_value()) << bad;
}

// Past its bound the log moves to tarvix.log.1 (and .1 to .2, .2 to .3; the oldest goes), and a new
// log begins with the line.
TEST(LastingLog, RotatesPastItsBound)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("tarvix"));
    const QString log = folder + QStringLiteral("/tarvix.log");
    const QByteArray full(LastingLog::kMaxBytes, 'x');
    TestTree::writeFile(log, full);
    for (int i = 1; i <= LastingLog::kKeptFiles; ++i)
        TestTree::writeFile(log + QLatin1Char('.') + QString::number(i), QByteArray::number(i));
    LastingLog lasting(folder, QStringLiteral("window"));
    EXPECT_TRUE(lasting.write(QStringLiteral("/t"), QStringLiteral("after the bound")));
    EXPECT_EQ(logLines(log).size(), 1);
    EXPECT_TRUE(logLines(log).first().endsWith(QStringLiteral(" window [/t] after the bound")));
    EXPECT_EQ(TestTree::readFile(log + QStringLiteral(".1")), full);
    EXPECT_EQ(TestTree::readFile(log + QStringLiteral(".2")), QByteArray("1"));
    EXPECT_EQ(TestTree::readFile(log + QStringLiteral(".3")), QByteArray("2"));
    EXPECT_FALSE(QFile::exists(log + QStringLiteral(".4")));
    // Below the bound it only grows.
    EXPECT_TRUE(lasting.write(QStringLiteral("/t"), QStringLiteral("next")));
    EXPECT_EQ(logLines(log).size(), 2);
    EXPECT_EQ(TestTree::readFile(log + QStringLiteral(".1")), full);
}

// A log that cannot be written (its folder would lie below a file): the engine goes on, the face gets
// every line, and hears of the lasting log once.
TEST(LastingLog, UnwritableLogIsSaidOnceAndStopsNothing)
{
    QTemporaryDir dir;
    TestTree::writeFile(dir.filePath(QStringLiteral("state")), "a file, not a folder\n");
    QuietFace face;
    Environment env;
    env.stateFolder = dir.filePath(QStringLiteral("state/tarvix"));
    Engine engine(face, env);
    for (int i = 0; i < 3; ++i)
        engine.typeLine(QStringLiteral("line ") + QString::number(i));
    EXPECT_EQ(face.lines.size(), 3);
    ASSERT_EQ(face.notices.size(), 1);
    EXPECT_TRUE(face.notices.first().startsWith(
        QStringLiteral("The lasting log cannot be written (") +
        TestTree::shown(dir.filePath(QStringLiteral("state/tarvix/tarvix.log"))) + QStringLiteral(": ")))
        << face.notices.first().toStdString();

    // Without a state folder (no home folder) nothing is written and nothing is said.
    QuietFace quiet;
    Engine none(quiet, Environment{});
    none.typeLine(QStringLiteral("line"));
    EXPECT_TRUE(quiet.notices.isEmpty());
}

// The lines of a face that shows them later wait in memory; when the user is asked, every line said
// before the question is in the file, in order, and when the engine goes the rest follow.
TEST(LastingLog, WaitingLinesAreKeptBeforeEachQuestionAndAtTheEnd)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("state/tarvix"));
    const QString log = folder + QStringLiteral("/tarvix.log");
    auto texts = [&] {
        QStringList out;
        for (const QString &line : logLines(log))
            out << line.section(QStringLiteral("] "), 1);
        return out;
    };
    QStringList said;
    QList<QStringList> atQuestions;
    {
        WaitingFace face;
        face.onAsk = [&] { atQuestions << texts(); };
        Environment env;
        env.stateFolder = folder;
        Engine engine(face, env);
        for (int question = 0; question < 2; ++question) {
            for (int i = 0; i < 500; ++i) {
                said << QStringLiteral("  replacement lib __Lib_%1_%2.mcl has been copied").arg(question).arg(i);
                engine.typeLine(said.constLast());
            }
            engine.messageBox(QStringLiteral("Proceed?"), MsgKind::Confirmation, MsgButtons::YesNo, 0);
        }
        said << QStringLiteral("last line, after the questions");
        engine.typeLine(said.constLast());
        engine.flushLastingLog();
        EXPECT_EQ(texts(), said) << "flushed by the face";
        said << QStringLiteral("said as the program ends");
        engine.typeLine(said.constLast());
        EXPECT_TRUE(face.notices.isEmpty());
    }
    ASSERT_EQ(atQuestions.size(), 2);
    EXPECT_EQ(atQuestions[0], said.mid(0, 500));
    EXPECT_EQ(atQuestions[1], said.mid(0, 1000));
    EXPECT_EQ(texts(), said);
}

// Lines written together rotate the log where lines written one by one would: the line that takes the
// file to its bound is the last one in it, the next begins the new file.
TEST(LastingLog, LinesWrittenTogetherRotateWhereSingleLinesWould)
{
    const QStringList lines = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third"),
                               QStringLiteral("fourth")};
    // How far below the bound the file starts: inside the first line, at the end of the first line, and
    // inside the second.
    for (const qint64 below : {qint64(10), qint64(0), qint64(-1)}) {
        SCOPED_TRACE(below);
        QList<QStringList> files[2]; // [one by one, together]: tarvix.log.1 and tarvix.log, without stamps
        for (int together = 0; together < 2; ++together) {
            QTemporaryDir dir;
            const QString folder = dir.filePath(QStringLiteral("tarvix"));
            const QString log = folder + QStringLiteral("/tarvix.log");
            // Each line is the stamp (29 bytes or 24 with "Z"), " window [/t] ", the text and '\n': its
            // length is taken from a line written alone.
            qint64 lineLength = 0;
            {
                QTemporaryDir probe;
                LastingLog measure(probe.path(), QStringLiteral("window"));
                ASSERT_TRUE(measure.write(QStringLiteral("/t"), lines[0]));
                lineLength = QFileInfo(probe.filePath(QStringLiteral("tarvix.log"))).size();
            }
            const qint64 start =
                below >= 0 ? LastingLog::kMaxBytes - lineLength + below : LastingLog::kMaxBytes - lineLength - 3;
            TestTree::writeFile(log, QByteArray(start - 1, 'x') + '\n');
            {
                LastingLog lasting(folder, QStringLiteral("window"));
                for (const QString &line : lines) {
                    ASSERT_TRUE(together ? lasting.add(QStringLiteral("/t"), line)
                                         : lasting.write(QStringLiteral("/t"), line));
                }
                ASSERT_TRUE(lasting.flush());
            }
            for (const QString &name : {log + QStringLiteral(".1"), log}) {
                QStringList texts;
                for (const QString &line : logLines(name))
                    texts << (line.startsWith(QLatin1Char('x')) ? QStringLiteral("(filler)")
                                                                : line.section(QStringLiteral("] "), 1));
                files[together] << texts;
            }
        }
        EXPECT_EQ(files[1], files[0]);
        ASSERT_EQ(files[0].size(), 2);
        EXPECT_EQ(files[0][0].size() + files[0][1].size(), lines.size() + 1);
        EXPECT_FALSE(files[0][0].size() == 1) << "the first file got lines before the bound";
    }
}

// Commands of any size: each one's first line, the line saying how many of its lines were left out
// and its outcome stay; the files kept hold at least the last kKeptCommands commands, each whole up to
// its bound, however many lines each wrote. Small commands are kept whole.
TEST(LastingLog, KeepsTheLastCommandsHoweverLongEachIs)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("tarvix"));
    const QString log = folder + QStringLiteral("/tarvix.log");
    const int commands = LastingLog::kKeptCommands + 6;
    const QString line =
        QStringLiteral("  replacement lib __Lib_Delays.mpas has been copied ") + QString(100, QLatin1Char('x'));
    const int many = int(2 * LastingLog::kMaxBytes / line.size()); // each big command writes 2 MiB
    {
        LastingLog lasting(folder, QStringLiteral("tarvix-cli"));
        for (int c = 0; c < commands; ++c) {
            const QString id = QStringLiteral("c%1").arg(c, 5, 10, QLatin1Char('0'));
            lasting.beginCommand(id, QStringLiteral("tarvix-cli setup --yes ") + QString::number(c));
            // Every other command is big.
            const int lines = c % 2 == 0 ? many : 3;
            for (int i = 0; i < lines; ++i)
                ASSERT_TRUE(lasting.add(QStringLiteral("/tree"), line));
            ASSERT_TRUE(lasting.endCommand(QStringLiteral("/tree"), QStringLiteral("outcome: exit 0")));
        }
    }
    QStringList all;
    for (int i = LastingLog::kKeptFiles; i >= 1; --i)
        all << logLines(log + QLatin1Char('.') + QString::number(i));
    all << logLines(log);
    qint64 bytes = 0;
    for (int i = 0; i <= LastingLog::kKeptFiles; ++i)
        bytes += QFileInfo(i == 0 ? log : log + QLatin1Char('.') + QString::number(i)).size();
    EXPECT_LE(bytes, (LastingLog::kKeptFiles + 1) * LastingLog::kMaxBytes + 64 * 1024);
    for (int c = commands - LastingLog::kKeptCommands; c < commands; ++c) {
        SCOPED_TRACE(c);
        const QString id = QStringLiteral(" tarvix-cli #c%1").arg(c, 5, 10, QLatin1Char('0'));
        QStringList mine;
        for (const QString &l : std::as_const(all))
            if (l.contains(id + QLatin1Char(' ')))
                mine << l.section(id + QLatin1Char(' '), 1);
        ASSERT_FALSE(mine.isEmpty());
        EXPECT_EQ(mine.first(), QStringLiteral("[/tree] tarvix-cli setup --yes ") + QString::number(c));
        EXPECT_EQ(mine.last(), QStringLiteral("outcome: exit 0"));
        if (c % 2 == 0) {
            EXPECT_TRUE(mine.at(mine.size() - 2)
                            .endsWith(QStringLiteral(" more lines of this command are left out of the "
                                                     "lasting log.")));
            EXPECT_GE(mine.size(), 100);
        } else {
            EXPECT_EQ(mine.size(), 5); // its first line, three lines, its outcome
        }
    }
}
