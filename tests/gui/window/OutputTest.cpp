// The output channels: log pane, status line, message boxes (through the dialogs seam and the real Qt
// box) and the help view.
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "platform/RtfReader.h"
#include "support/FormFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTextTable>
#include <QTimer>
#include <QPointer>
#include <QTextBlock>
#include <QUrl>
#include <QImage>

#include <functional>
#include <optional>
#include <vector>
#include <ctime>
#include <gtest/gtest.h>

namespace {

const QByteArray kSmallHelp = R"({\rtf1\ansi{\fonttbl{\f0 Tahoma;}}\f0 {\b Tarvix help}\par Second line\par})";

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString helpPath(const FormEnv &fx) { return fx.programFolder + QStringLiteral("/MorvaneHelp.rtf"); }

// The window's visible output at one moment.
struct Snapshot {
    QStringList log;
    QString status;
    QString helpHint;
    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot(TMainForm &form) { return {form.logLines(), form.statusText(), form.Help->statusTip()}; }

// CPU time of this thread: the work done, whatever else the machine is doing meanwhile.
qint64 threadCpuNs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Records every paint of the log pane: when it happened and what the pane held at that moment.
class PaintRecorder : public QObject {
public:
    struct Frame {
        qint64 cpuNs;
        int lines;        // lines in the pane's document
        QString lastLine; // its last line
    };
    explicit PaintRecorder(TMainForm &form) : form_(form) { form.RichEdit->viewport()->installEventFilter(this); }
    ~PaintRecorder() override { form_.RichEdit->viewport()->removeEventFilter(this); }
    QList<Frame> frames;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            const QTextDocument *doc = form_.RichEdit->document();
            frames.append({threadCpuNs(), doc->isEmpty() ? 0 : doc->blockCount(), doc->lastBlock().text()});
        }
        return false;
    }

private:
    TMainForm &form_;
};

// The moments the program waits for its user, each brought about on the window.
struct UserWait {
    const char *name;
    bool box; // judged at the moment the box is shown
    std::function<void(TMainForm &)> wait;
};

std::vector<UserWait> userWaits(const std::shared_ptr<ScriptedDialogs> &watch)
{
    return {
        {"message box", true,
         [watch](TMainForm &f) {
             watch->answerNext(MsgResult::Yes);
             f.engine().messageBox(QStringLiteral("Proceed?"), MsgKind::Confirmation, MsgButtons::YesNo, 170);
         }},
        {"end of a command", false,
         [](TMainForm &f) {
             f.PageControl1()->ConfigButtCancelClick(f.PageControl1()->page(Family::P18)->cancelButton);
         }},
        // A loop that sleeps until its next event, as the main loop and a modal dialog's do.
        {"event loop", false,
         [](TMainForm &) {
             QEventLoop loop;
             QTimer::singleShot(20, &loop, &QEventLoop::quit);
             loop.exec();
         }},
    };
}

} // namespace

TEST(Output, TypeLineAppendsLines)
{
    FormEnv fx;
    auto form = fx.makeForm();
    form->clearLog();
    EXPECT_TRUE(form->logLines().isEmpty());
    form->typeLine(QString());
    EXPECT_EQ(form->logLines(), QStringList{QString()});
    form->typeLine(QStringLiteral("   P18 family"));
    form->typeLine(QStringLiteral("  __Lib_Delays.mpas"));
    EXPECT_EQ(form->logLines(),
              (QStringList{QString(), QStringLiteral("   P18 family"), QStringLiteral("  __Lib_Delays.mpas")}));
    EXPECT_EQ(form->logText(), QStringLiteral("\n   P18 family\n  __Lib_Delays.mpas"));
}

TEST(Output, TypeLineCostDoesNotGrowWithTheLog)
{
    FormEnv fx;
    auto form = fx.makeForm();
    form->show();
    QApplication::processEvents();
    auto timeFor = [&](int lines) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < lines; ++i)
            form->typeLine(QStringLiteral("  __Lib_MathDouble_no_exc.mcl copied %1").arg(i));
        return double(t.nsecsElapsed()) / lines;
    };
    timeFor(50);
    const double early = timeFor(200);
    form->clearLog();
    for (int i = 0; i < 5000; ++i)
        form->RichEdit->appendPlainText(QStringLiteral("filler line %1").arg(i));
    form->typeLine(QStringLiteral("x"));
    const double late = timeFor(200);
    // Generous: a cost that grows with the log length would be many times larger here.
    EXPECT_LT(late, early * 4 + 2e6) << "early " << early << " ns, late " << late << " ns";
}

// While a long command types line after line, the pane is painted at least every 50 ms of work, and
// each paint shows every line typed until then; in the end every line is there, in order.
TEST(Output, LongWorkShowsProgressAtLeastEvery50ms)
{
    FormEnv fx;
    auto form = fx.makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->clearLog();
    PaintRecorder recorder(*form);
    QStringList typed;
    QList<int> typedWhenPainted; // how many lines had been typed at each paint
    const qint64 start = threadCpuNs();
    const qint64 workNs = 600'000'000;
    for (int i = 0; threadCpuNs() - start < workNs; ++i) {
        // A copy's worth of work (0.3 ms), then its log line. (On Windows timed by the wall clock: under
        // Wine the thread's CPU clock moves in steps of 10 ms, which would make each line's work 10 ms.)
#ifdef Q_OS_WIN
        QElapsedTimer t;
        t.start();
        while (t.nsecsElapsed() < 300'000) {
        }
#else
        const qint64 t = threadCpuNs();
        while (threadCpuNs() - t < 300'000) {
        }
#endif
        const int framesBefore = int(recorder.frames.size());
        typed << QStringLiteral("  replacement lib __Lib_Work%1.mcl").arg(i, 5, 10, QLatin1Char('0'));
        form->typeLine(typed.constLast());
        for (int k = framesBefore; k < recorder.frames.size(); ++k)
            typedWhenPainted << int(typed.size());
    }
    const qint64 end = threadCpuNs();
    const QList<PaintRecorder::Frame> &frames = recorder.frames;
    ASSERT_GE(frames.size(), workNs / 50'000'000);
    // Far fewer paints than lines: the pane is painted by time, not once per line.
    EXPECT_LT(frames.size(), typed.size() / 4);
    qint64 last = start;
    for (int k = 0; k < frames.size(); ++k) {
        EXPECT_LE(frames[k].cpuNs - last, 50'000'000) << "paint " << k;
        last = frames[k].cpuNs;
        EXPECT_EQ(frames[k].lines, typedWhenPainted[k]) << "paint " << k;
        EXPECT_EQ(frames[k].lastLine, typed.at(typedWhenPainted[k] - 1)) << "paint " << k;
    }
    EXPECT_LE(end - last, 50'000'000);
    EXPECT_EQ(form->logLines(), typed);
    form->showLogNow();
    EXPECT_EQ(form->RichEdit->toPlainText(), typed.join(QLatin1Char('\n')));
}

// Wherever the program waits for the user, the pane has been painted with every line: a box, the end
// of a command, and the event loop (a panel shown, a command's handler done).
TEST(Output, PaneIsUpToDateWheneverTheUserIsWaitedFor)
{
    FormEnv fx;
    const std::shared_ptr<ScriptedDialogs> watch = fx.dialogs;
    auto form = fx.makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const std::vector<UserWait> waits = userWaits(watch);
    for (const auto &w : waits) {
        SCOPED_TRACE(w.name);
        form->clearLog();
        form->showLogNow();
        PaintRecorder recorder(*form);
        // Lines typed right after a paint wait for the next one.
        QStringList typed;
        for (int i = 0; i < 5; ++i) {
            typed << QStringLiteral("  line %1 before the wait").arg(i);
            form->typeLine(typed.constLast());
        }
        std::optional<PaintRecorder::Frame> atBox;
        watch->onBox = [&] {
            if (!recorder.frames.isEmpty())
                atBox = recorder.frames.constLast();
        };
        w.wait(*form);
        watch->onBox = nullptr;
        ASSERT_FALSE(recorder.frames.isEmpty());
        ASSERT_EQ(atBox.has_value(), w.box);
        const PaintRecorder::Frame &shown = w.box ? *atBox : recorder.frames.constLast();
        EXPECT_EQ(shown.lines, typed.size());
        EXPECT_EQ(shown.lastLine, typed.constLast());
        EXPECT_EQ(form->logLines(), typed);
        EXPECT_TRUE(watch->allAnswersUsed());
    }
}

// The lasting log keeps pace with the pane: whenever the user is waited for (a box, the end of a
// command, the event loop), every line typed so far is in the file, in order; and the lines typed while
// the window was hidden reach it no later than the pane.
TEST(Output, LastingLogHoldsEveryLineWheneverTheUserIsWaitedFor)
{
    FormEnv fx;
    fx.stateFolder = fx.path(QStringLiteral("state/tarvix"));
    const QString log = fx.stateFolder + QStringLiteral("/tarvix.log");
    auto kept = [&] {
        QStringList out;
        QFile file(log);
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray &line : file.readAll().split('\n'))
                if (!line.isEmpty())
                    out << QString::fromUtf8(line).section(QStringLiteral("] "), 1);
        return out;
    };
    const std::shared_ptr<ScriptedDialogs> watch = fx.dialogs;
    QStringList typed;
    {
        auto form = fx.makeForm();
        const QStringList before = kept(); // the start-up's lines may still wait
        QStringList hidden;
        for (int i = 0; i < 50; ++i) {
            hidden << QStringLiteral("hidden line %1").arg(i);
            form->engine().typeLine(hidden.constLast());
        }
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QApplication::processEvents();
        typed = kept();
        EXPECT_EQ(typed.mid(0, before.size()), before);
        EXPECT_EQ(typed.mid(typed.size() - hidden.size()), hidden);
        const std::vector<UserWait> waits = userWaits(watch);
        for (const auto &w : waits) {
            SCOPED_TRACE(w.name);
            form->showLogNow();
            for (int i = 0; i < 5; ++i) {
                typed << QStringLiteral("  line %1 before the %2").arg(i).arg(QLatin1String(w.name));
                form->engine().typeLine(typed.constLast());
            }
            std::optional<QStringList> atBox;
            watch->onBox = [&] { atBox = kept(); };
            w.wait(*form);
            watch->onBox = nullptr;
            ASSERT_EQ(atBox.has_value(), w.box);
            if (atBox)
                EXPECT_EQ(*atBox, typed);
            const QStringList now = kept();
            EXPECT_EQ(now.mid(0, typed.size()), typed);
            typed = now; // with what the command itself said
        }
        typed << QStringLiteral("said as the window closes");
        form->engine().typeLine(typed.constLast());
    }
    EXPECT_EQ(kept(), typed);
}

// Lines typed while the window is hidden are all there, in order, when it is shown.
TEST(Output, HiddenWindowKeepsEveryLine)
{
    FormEnv fx;
    auto form = fx.makeForm();
    form->clearLog();
    QStringList typed;
    for (int i = 0; i < 300; ++i) {
        typed << QStringLiteral("line %1").arg(i);
        form->typeLine(typed.constLast());
    }
    EXPECT_EQ(form->logLines(), typed);
    PaintRecorder recorder(*form);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QApplication::processEvents();
    ASSERT_FALSE(recorder.frames.isEmpty());
    EXPECT_EQ(recorder.frames.constFirst().lines, typed.size());
    EXPECT_EQ(recorder.frames.constFirst().lastLine, typed.constLast());
    EXPECT_EQ(form->RichEdit->toPlainText(), typed.join(QLatin1Char('\n')));
}

// With a screen reader listening, the log pane tells of its lines in batches: Qt announces each change
// of the pane's document as one text insertion, and each time the pane is brought up to date one
// change holds every line that waited, added at the end (one announcement per line made a long copy as
// slow to hear as to watch). Together the changes hold every line once, in order.
TEST(Output, EachBatchIsOneChangeOfThePane)
{
    FormEnv fx;
    auto form = fx.makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->clearLog();
    QTextDocument *doc = form->RichEdit->document();
    QStringList added; // the text each change added
    int elsewhere = 0; // changes that removed text or did not add at the end
    QObject::connect(doc, &QTextDocument::contentsChange, doc, [&](int from, int removed, int chars) {
        if (removed != 0 || from + chars != doc->characterCount() - 1) {
            ++elsewhere;
            return;
        }
        QTextCursor c(doc);
        c.setPosition(from);
        c.setPosition(from + chars, QTextCursor::KeepAnchor);
        added << c.selectedText().replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    });

    QStringList typed;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 1000; ++i) {
            typed << QStringLiteral("  replacement lib __Lib_Said%1.mcl has been copied")
                         .arg(typed.size(), 5, 10, QLatin1Char('0'));
            form->typeLine(typed.constLast());
        }
        form->showLogNow();
    }
    EXPECT_EQ(form->logLines(), typed);
    EXPECT_EQ(elsewhere, 0);
    ASSERT_FALSE(added.isEmpty());
    EXPECT_LT(added.size(), typed.size() / 50) << "changes: " << added.size();
    EXPECT_EQ(added.join(QString()), typed.join(QLatin1Char('\n')));
}

TEST(Output, MessageBoxesKeepTheirStartUpPlace)
{
    FormEnv fx;
    auto form = fx.makeForm();
    const struct {
        MsgKind kind;
        MsgButtons buttons;
        int dx;
        MsgResult answer;
    } boxes[] = {
        {MsgKind::Information, MsgButtons::Ok, 120, MsgResult::Ok},
        {MsgKind::Error, MsgButtons::Ok, 160, MsgResult::Ok},
        {MsgKind::Confirmation, MsgButtons::YesNoCancel, 80, MsgResult::Cancel},
        {MsgKind::Confirmation, MsgButtons::YesNo, 130, MsgResult::No},
        {MsgKind::Confirmation, MsgButtons::OkCancel, 116, MsgResult::Ok},
    };
    form->show();
    for (int round = 0; round < 2; ++round) {
        // The second round runs after the window has been moved: the places stay.
        if (round == 1) {
            form->move(600, 400);
            QApplication::processEvents();
        }
        for (const auto &b : boxes) {
            fx.dialogs->answerNext(b.answer);
            EXPECT_EQ(form->engine().messageBox(QStringLiteral("Text\rmore"), b.kind, b.buttons, b.dx), b.answer);
            const MessageBoxRequest &r = fx.dialogs->boxes.constLast().request;
            EXPECT_EQ(r.position, QPoint(189 + b.dx, 107 + 100)) << b.dx;
            EXPECT_EQ(r.kind, b.kind);
            EXPECT_EQ(r.buttons, b.buttons);
            EXPECT_EQ(r.text, QStringLiteral("Text\rmore"));
        }
    }
    EXPECT_EQ(form->engine().state().MainLeft, 189);
    EXPECT_EQ(form->engine().state().MainTop, 107);
    // Closing stores the new place.
    form->close();
    EXPECT_EQ(form->engine().state().MainLeft, form->x());
    EXPECT_EQ(form->engine().state().MainTop, form->y());
    EXPECT_EQ(form->engine().state().MainLeft, 600);
}

TEST(Output, BoxKindsAndButtonRules)
{
    EXPECT_EQ(msgKindTitle(MsgKind::Error), QStringLiteral("Error"));
    EXPECT_EQ(msgKindTitle(MsgKind::Information), QStringLiteral("Information"));
    EXPECT_EQ(msgKindTitle(MsgKind::Confirmation), QStringLiteral("Confirm"));
    const struct {
        MsgButtons set;
        MsgResult def, esc;
    } rules[] = {
        {MsgButtons::Ok, MsgResult::Ok, MsgResult::Ok},
        {MsgButtons::OkCancel, MsgResult::Ok, MsgResult::Cancel},
        {MsgButtons::YesNo, MsgResult::Yes, MsgResult::No},
        {MsgButtons::YesNoCancel, MsgResult::Yes, MsgResult::Cancel},
    };
    for (const auto &r : rules) {
        EXPECT_EQ(msgDefaultButton(r.set), r.def);
        EXPECT_EQ(msgEscapeButton(r.set), r.esc);
    }
}

// The real box, shown offscreen and answered by a timer as a user would.
TEST(QtDialogsBox, LooksAndAnswersAsTheProgramAsks)
{
    enum class How { Escape, Close, Enter };
    // clang-format off
    const struct {
        const char *name;
        MsgKind kind;
        MsgButtons buttons;
        How how;
        QStringList captions;
        QString defaultCaption;
        QMessageBox::Icon icon;
        MsgResult expected;
    } cases[] = {
        {"OK, Escape", MsgKind::Error, MsgButtons::Ok, How::Escape, {"OK"}, "OK", QMessageBox::Critical, MsgResult::Ok},
        {"OK Cancel, Escape", MsgKind::Confirmation, MsgButtons::OkCancel, How::Escape, {"OK", "Cancel"}, "OK",
         QMessageBox::Question, MsgResult::Cancel},
        {"Yes No, Escape", MsgKind::Confirmation, MsgButtons::YesNo, How::Escape, {"&Yes", "&No"}, "&Yes",
         QMessageBox::Question, MsgResult::No},
        {"Yes No Cancel, Escape", MsgKind::Confirmation, MsgButtons::YesNoCancel, How::Escape,
         {"&Yes", "&No", "Cancel"}, "&Yes", QMessageBox::Question, MsgResult::Cancel},
        {"Yes No, title bar close", MsgKind::Confirmation, MsgButtons::YesNo, How::Close, {"&Yes", "&No"}, "&Yes",
         QMessageBox::Question, MsgResult::No},
        {"OK, title bar close", MsgKind::Information, MsgButtons::Ok, How::Close, {"OK"}, "OK",
         QMessageBox::Information, MsgResult::Ok},
        {"Yes No Cancel, Enter", MsgKind::Confirmation, MsgButtons::YesNoCancel, How::Enter,
         {"&Yes", "&No", "Cancel"}, "&Yes", QMessageBox::Question, MsgResult::Yes},
    };
    // clang-format on
    static const QMap<MsgKind, QString> titles = {
        {MsgKind::Error, "Error"}, {MsgKind::Information, "Information"}, {MsgKind::Confirmation, "Confirm"}};
    QtDialogs dialogs;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        QTimer::singleShot(50, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                ADD_FAILURE() << "no box shown";
                return;
            }
            seen = true;
            EXPECT_EQ(box->windowTitle(), titles.value(c.kind));
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->text(), QStringLiteral("First\nSecond"));
            EXPECT_EQ(box->pos(), QPoint(309, 207));
            QStringList captions;
            for (QAbstractButton *b : box->buttons())
                captions << b->text();
            captions.sort();
            QStringList expected = c.captions;
            expected.sort();
            EXPECT_EQ(captions, expected);
            ASSERT_NE(box->defaultButton(), nullptr);
            EXPECT_EQ(box->defaultButton()->text(), c.defaultCaption);
            switch (c.how) {
            case How::Escape: QTest::keyClick(box, Qt::Key_Escape); break;
            case How::Enter: QTest::keyClick(box, Qt::Key_Return); break;
            case How::Close: box->close(); break;
            }
            // A box that did not close would block the test: close it by its escape button.
            QTimer::singleShot(500, [box = QPointer<QMessageBox>(box)] {
                if (box && box->isVisible())
                    box->done(0);
            });
        });
        MessageBoxRequest request;
        request.text = QStringLiteral("First\rSecond");
        request.kind = c.kind;
        request.buttons = c.buttons;
        request.position = QPoint(309, 207);
        const MsgResult result = dialogs.messageBox(nullptr, request);
        EXPECT_TRUE(seen);
        EXPECT_EQ(result, c.expected);
    }
}

TEST(HelpView, HelpTwiceRestoresLogStatusAndHint)
{
    FormEnv fx;
    writeFile(helpPath(fx), kSmallHelp);
    auto form = fx.makeForm();
    form->clearLog();
    form->typeLine(QStringLiteral("first line"));
    form->typeLine(QStringLiteral("   P18 family"));
    form->typeLine(QString());
    form->setStatus(QStringLiteral("Two lines.\rSecond one."));
    const Snapshot before = snapshot(*form);
    ASSERT_TRUE(before.helpHint.isEmpty());

    form->HelpExecute(form->Help);
    ASSERT_TRUE(form->helpShown());
    EXPECT_EQ(form->statusText(), QStringLiteral("To exit Help, double-click on Help window or press any button."));
    EXPECT_EQ(form->Help->statusTip(), QStringLiteral("Click to close Help window"));
    EXPECT_EQ(form->Help->toolTip(), QStringLiteral("Click to close Help window"));
    EXPECT_EQ(form->StatLabBuf, before.status);
    // The log waits, whole, in its hidden pane.
    EXPECT_EQ(form->RichEdit->toPlainText(), before.log.join(QLatin1Char('\n')));
    EXPECT_EQ(form->HelpView->toPlainText(), QStringLiteral("Tarvix help\nSecond line"));

    form->HelpExecute(form->Help);
    EXPECT_FALSE(form->helpShown());
    EXPECT_EQ(snapshot(*form), before);
    // The pane is back to plain log text; a new line follows the restored ones.
    form->typeLine(QStringLiteral("after"));
    EXPECT_EQ(form->logLines(), before.log + QStringList{QStringLiteral("after")});
    EXPECT_TRUE(form->RichEdit->document()->findBlockByNumber(0).charFormat().fontWeight() != QFont::Bold);
}

TEST(HelpView, EmptyLogAndStatusComeBackEmpty)
{
    FormEnv fx;
    writeFile(helpPath(fx), kSmallHelp);
    auto form = fx.makeForm();
    form->clearLog();
    form->setStatus(QString());
    form->HelpExecute(form->Help);
    ASSERT_TRUE(form->helpShown());
    form->RichEditDblClick(form->RichEdit);
    EXPECT_FALSE(form->helpShown());
    EXPECT_TRUE(form->logLines().isEmpty());
    EXPECT_TRUE(form->statusText().isEmpty());
    form->typeLine(QStringLiteral("only"));
    EXPECT_EQ(form->logLines(), QStringList{QStringLiteral("only")});
}

TEST(HelpView, DoubleClickLeavesHelpAndDoesNothingWithoutIt)
{
    FormEnv fx;
    writeFile(helpPath(fx), kSmallHelp);
    auto form = fx.makeForm();
    form->show();
    QApplication::processEvents();
    form->clearLog();
    form->typeLine(QStringLiteral("kept"));
    form->setStatus(QStringLiteral("status"));
    const Snapshot before = snapshot(*form);

    // Without the help view a double-click changes nothing.
    QTest::mouseDClick(form->RichEdit->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    form->RichEditDblClick(form->RichEdit);
    EXPECT_EQ(snapshot(*form), before);
    EXPECT_FALSE(form->helpShown());

    form->HelpExecute(form->Help);
    ASSERT_TRUE(form->helpShown());
    // The help view paints on white, in the log pane's place.
    EXPECT_TRUE(form->RichEdit->isHidden());
    EXPECT_EQ(form->HelpView->geometry(), form->RichEdit->geometry());
    const QImage shot = form->HelpView->viewport()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(shot.width() - 5, shot.height() - 5)), QColor(Qt::white));
    QTest::mouseDClick(form->HelpView->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_FALSE(form->helpShown());
    EXPECT_EQ(snapshot(*form), before);
    EXPECT_EQ(QApplication::focusWidget(), form->RichEdit);
}

TEST(HelpView, HelpFileOnlyFromTheProgramFolder)
{
    FormEnv fx;
    // A help file in the current directory is not the program's.
    QTemporaryDir elsewhere;
    writeFile(elsewhere.path() + QStringLiteral("/MorvaneHelp.rtf"), kSmallHelp);
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    auto form = fx.makeForm();
    form->clearLog();
    form->setStatus(QStringLiteral("unchanged"));
    form->HelpExecute(form->Help);
    QDir::setCurrent(oldCurrent);
    EXPECT_FALSE(form->helpShown());
    EXPECT_EQ(form->logLines(), QStringList{QStringLiteral("Cannot find the Help file!")});
    EXPECT_EQ(form->statusText(), QStringLiteral("unchanged"));
    EXPECT_TRUE(form->Help->statusTip().isEmpty());
}

TEST(HelpView, HelpFilesThatCannotBeShownChangeNothing)
{
    const struct {
        const char *name;
        std::function<void(const QString &path)> make;
    } cases[] = {
        {"a folder", [](const QString &p) { QDir().mkpath(p); }},
        {"no RTF", [](const QString &p) { writeFile(p, "This is plain text, not a help document."); }},
        {"empty", [](const QString &p) { writeFile(p, QByteArray()); }},
        {"too large",
         [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("{\\rtf1 ");
             ASSERT_TRUE(f.resize(17 * 1024 * 1024));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FormEnv fx;
        c.make(helpPath(fx));
        auto form = fx.makeForm();
        form->clearLog();
        form->typeLine(QStringLiteral("before"));
        form->setStatus(QStringLiteral("unchanged"));
        form->HelpExecute(form->Help);
        EXPECT_FALSE(form->helpShown());
        EXPECT_EQ(form->logLines(),
                  (QStringList{QStringLiteral("before"), QStringLiteral("Cannot read the Help file!")}));
        EXPECT_EQ(form->statusText(), QStringLiteral("unchanged"));
    }
}

TEST(HelpView, DamagedHelpDocumentShowsWhatCanBeRead)
{
    FormEnv fx;
    writeFile(helpPath(fx), "{\\rtf1 {\\b readable part\\par {{{{ \\'4");
    auto form = fx.makeForm();
    form->HelpExecute(form->Help);
    ASSERT_TRUE(form->helpShown());
    EXPECT_TRUE(form->HelpView->toPlainText().startsWith(QStringLiteral("readable part")));
    form->HelpExecute(form->Help);
    EXPECT_FALSE(form->helpShown());
}

TEST(HelpView, TheDistributedHelpText)
{
    QFile file(QStringLiteral(TARVIX_DIST_SOURCE "/MorvaneHelp.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QTextDocument doc;
    ASSERT_TRUE(Rtf::read(file.readAll(), &doc));
    const QString text = doc.toPlainText();
    for (const char *phrase : {"Installation Path", "Replacement Libs", "mE Libs", "Help", "Floating Point Math",
                               "String and Conversions", "math exceptions", "no exceptions", "mE-like",
                               "__Libs_Original", "__Libs_Replaced", "Active_Libs.pld", "Tarvix.ini"})
        EXPECT_TRUE(text.contains(QLatin1String(phrase))) << phrase;
    // Headings, a table, a link and the command pictures.
    int tables = 0, links = 0, images = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (QTextCursor(b).currentTable())
            ++tables;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            links += f.isAnchor() && f.anchorHref().startsWith(QLatin1String("https://"));
            images +=
                f.isImageFormat() &&
                !doc.resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name())).value<QImage>().isNull();
        }
    }
    EXPECT_GT(tables, 0);
    EXPECT_GT(links, 0);
    EXPECT_EQ(images, 5);
}

// A status text longer than the designed three lines (a compiler folder deep in a Wine prefix, with its
// Windows form) keeps its last sentence: the line grows upwards into the log pane, and a short text
// gives the room back.
TEST(Output, LongStatusTextKeepsItsLastSentence)
{
    FormEnv fx;
    auto form = fx.makeForm();
    form->show();
    const QRect logBefore = form->RichEdit->geometry();
    const QRect statusBefore = form->StatusLabel->geometry();
    const QString folder = QStringLiteral("/home/somebody/.local/share/bottles/bottles/Mikro Tools/drive_c/"
                                          "Program Files (x86)/Mikroelektronika/mikroPascal PRO for PIC");
    const QString last = QStringLiteral("In case of multiple installations another installation path may be chosen.");
    form->setStatus(QStringLiteral("mikroPascal PRO for PIC (ver 7.10) installation path: ") + folder +
                    QStringLiteral(" (C:\\Program Files (x86)\\Mikroelektronika\\mikroPascal PRO for PIC).\r") + last);
    const QLabel *status = form->StatusLabel;
    const int needed = status->fontMetrics()
                           .boundingRect(QRect(0, 0, status->width(), 10000), Qt::TextWordWrap, status->text())
                           .height();
    ASSERT_GT(needed, statusBefore.height()) << "the text must need more than the designed height";
    EXPECT_GE(status->height(), needed);
    EXPECT_EQ(status->geometry().bottom(), statusBefore.bottom());
    EXPECT_EQ(status->width(), statusBefore.width());
    EXPECT_LE(form->RichEdit->geometry().bottom(), status->geometry().top());
    EXPECT_EQ(form->RichEdit->geometry().top(), logBefore.top());
    EXPECT_TRUE(status->toolTip().endsWith(last));

    form->setStatus(QStringLiteral("Action abandoned."));
    EXPECT_EQ(status->geometry(), statusBefore);
    EXPECT_EQ(form->RichEdit->geometry(), logBefore);
}
