// The three ways the program talks to its user: the log pane, the status line and message boxes; and
// the help view, which shows the help document in the log pane itself.
#include "gui/widgets/Accessibility.h"
#include "gui/window/Startup.h"
#include "gui/widgets/WindowText.h"
#include "gui/window/TMainForm.h"
#include "engine/model/EngineText.h"
#include "platform/FileOps.h"
#include "platform/RtfReader.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {
// While lines come, the log pane is painted at least this often (ms); well under the 50 ms in which a
// user still sees steady progress.
constexpr qint64 kLogPaintInterval = 30;

// The help document is read whole; a larger file is no help text.
constexpr qint64 kMaxHelpBytes = 16 * 1024 * 1024;

// Reads the help document: nothing when it is no regular file, cannot be read, is too large or is
// not an RTF document.
std::optional<QByteArray> readHelpDocument(const QString &path)
{
    if (!FileOps::fileExists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxHelpBytes)
        return std::nullopt;
    QByteArray bytes = file.read(kMaxHelpBytes + 1);
    if (bytes.size() > kMaxHelpBytes || !Rtf::isRtf(bytes))
        return std::nullopt;
    return bytes;
}
} // namespace

void TMainForm::typeLine(const QString &st)
{
    // The line waits until the pane is next brought up to date: painting a line costs far more than
    // the copy it reports, so the pane is painted by elapsed time (every kLogPaintInterval while lines
    // come) and whenever the program waits for the user (showLogNow's callers, and the event loop).
    // The pane shows the line in the user's language; the lasting log has had it as the engine said it.
    pendingLog_.append(EngineText::translated(st));
    // Before the window is shown nobody sees the pane: the lines wait for the window's first paint
    // (or for showLogNow), and lines the start-up clears again are never laid out.
    if (!isVisible())
        return;
    if (!logShown_.isValid() || logShown_.elapsed() >= kLogPaintInterval)
        showLogNow();
    else if (RichEdit->isVisible() && !openPanel())
        RichEdit->setFocus();
}

void TMainForm::showLogNow() { flushLog(true); }

void TMainForm::flushLog(bool paintNow)
{
    // The lasting log gets the lines no later than the pane does.
    engine_.flushLastingLog();
    // The clock runs from the last paint that brought lines: the first line after a quiet spell is
    // painted at once.
    if (pendingLog_.isEmpty())
        return;
    logShown_.start();
    // One insertion for the whole batch; each '\n' starts a new line.
    QTextCursor cursor(RichEdit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText((paneEmpty_ ? QString() : QStringLiteral("\n")) + pendingLog_.join(QLatin1Char('\n')));
    paneEmpty_ = false;
    pendingLog_.clear();
    // Keep the newest line in view.
    QScrollBar *bar = RichEdit->verticalScrollBar();
    bar->setValue(bar->maximum());
    if (RichEdit->isVisible()) {
        if (paintNow)
            RichEdit->viewport()->repaint();
        // An open panel keeps the keyboard: the log it covers does not take it.
        if (!openPanel())
            RichEdit->setFocus();
    }
}

void TMainForm::clearLog()
{
    engine_.flushLastingLog(); // lines cleared before they were shown are still kept
    pendingLog_.clear();
    logShown_.invalidate(); // the first line of a fresh log is painted at once
    RichEdit->clear();
    paneEmpty_ = true;
}

QStringList TMainForm::logLines() const
{
    // While the help view is shown, the pane shows the help document.
    QStringList lines;
    const QTextDocument *doc = helpMode_ ? HelpView->document() : RichEdit->document();
    if (!paneEmpty_ || helpMode_)
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            lines.append(b.text());
    return helpMode_ ? lines : lines + pendingLog_;
}

QString TMainForm::logText() const { return logLines().join(QLatin1Char('\n')); }

void TMainForm::setStatus(const QString &requested)
{
    // Over an open panel the status line never falls silent: it says what the panel asks.
    QString text = requested;
    if (text.isEmpty())
        if (QWidget *panel = openPanel())
            text = panelQuestion(panel);
    // While a command runs unguarded, the status line says so under whatever the command says.
    if (engine_.runsUnguarded() && !text.endsWith(Engine::kUnguardedNote))
        text += (text.isEmpty() ? QString() : QStringLiteral("\r")) + Engine::kUnguardedNote;
    StatusLabel->setProperty("rawText", text);
    // The status text stays as the engine said it (statusText); the line shows it in the user's language.
    QString shown = EngineText::translated(text);
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A screen reader hears a change once, as a change of the status bar's name (QLabel says its own
    // text changed only while it has no name, so the name changes first, or last when it empties).
    const QString name = Accessibility::nameOfText(shown);
    if (!name.isEmpty() && name != StatusLabel->accessibleName())
        StatusLabel->setAccessibleName(name);
    StatusLabel->setText(shown);
    if (name != StatusLabel->accessibleName())
        StatusLabel->setAccessibleName(name);
    StatusLabel->setToolTip(shown);
    const int before = StatusLabel->height();
    fitStatusHeight();
    if (StatusLabel->height() != before)
        layOutPanes();
}

void TMainForm::fitStatusHeight()
{
    // The line keeps its designed height; a text that needs more (a long compiler folder with its
    // Windows form) takes the room from the bottom of the log pane rather than losing its last sentence.
    // Laying out a long text is the costly part, and the window asks after every resize and status:
    // the last measure stands while the text, width and font are the same.
    if (StatusLabel->text() != statusFit_.text || StatusLabel->width() != statusFit_.width ||
        StatusLabel->font() != statusFit_.font) {
        statusFit_.text = StatusLabel->text();
        statusFit_.width = StatusLabel->width();
        statusFit_.font = StatusLabel->font();
        statusFit_.needed = StatusLabel->fontMetrics()
                                .boundingRect(QRect(0, 0, statusFit_.width, 10000), Qt::TextWordWrap, statusFit_.text)
                                .height();
    }
    const int height = qBound(kStatusHeight, statusFit_.needed + 2, 3 * kStatusHeight);
    if (height != StatusLabel->height())
        StatusLabel->setFixedHeight(height);
}

QString TMainForm::statusText() const { return StatusLabel->property("rawText").toString(); }

MsgResult TMainForm::ask(const Question &question)
{
    MessageBoxRequest request;
    request.text = EngineText::translated(question.text);
    request.kind = question.kind;
    request.buttons = question.buttons;
    if (question.defaultButton != msgDefaultButton(question.buttons))
        request.defaultButton = question.defaultButton;
    // The window position of the start-up, not where the window has been moved since.
    request.position = QPoint(engine_.state().MainLeft + question.dx, engine_.state().MainTop + 100);
    // The user reads the log while the box waits for the answer.
    showLogNow();
    return engine_.env().dialogs->messageBox(this, request);
}

void TMainForm::focusLog()
{
    QWidget *pane = helpMode_ ? static_cast<QWidget *>(HelpView) : RichEdit;
    if (pane->isVisible())
        pane->setFocus();
}

bool TMainForm::helpShown() const { return helpMode_; }

void TMainForm::HelpExecute(QObject *Sender)
{
    if (helpMode_) {
        RichEditDblClick(Sender);
        return;
    }
    showLogNow();
    if (isVisible())
        repaint();
    // Only the program folder holds the help document; a relative folder would name the current one.
    const QString helpPath = QDir::isAbsolutePath(engine_.state().SciezkaExe)
                                 ? Layout::join(engine_.state().SciezkaExe, Layout::kHelpFile)
                                 : QString();
    if (helpPath.isEmpty() || !FileOps::exists(helpPath)) {
        typeLine(QStringLiteral("Cannot find the Help file!"));
        focusLog();
        return;
    }
    // A help document that is there but cannot be shown (a folder, unreadable, too large, no RTF)
    // changes nothing either.
    const std::optional<QByteArray> rtf = readHelpDocument(helpPath);
    if (!rtf) {
        typeLine(QStringLiteral("Cannot read the Help file!"));
        focusLog();
        return;
    }
    // The log stays in its pane, hidden behind the help view.
    buildHelpView();
    helpMode_ = true;
    StatLabBuf = statusText();
    Help->setToolTip(WindowText::tr("Click to close Help window"));
    Help->setStatusTip(WindowText::tr("Click to close Help window"));
    setStatus(QStringLiteral("To exit Help, double-click on Help window or press any button."));
    HelpView->clear();
    Rtf::read(*rtf, HelpView->document());
    HelpView->moveCursor(QTextCursor::Start);
    HelpView->setVisible(!RichEdit->isHidden());
    RichEdit->hide();
    HelpView->ensureCursorVisible();
    HelpView->setFocus();
}

void TMainForm::RichEditDblClick(QObject *)
{
    showLogNow();
    if (isVisible())
        repaint();
    if (!helpMode_)
        return;
    helpMode_ = false;
    RichEdit->setVisible(!HelpView->isHidden());
    HelpView->hide();
    HelpView->clear();
    RichEdit->moveCursor(QTextCursor::End);
    RichEdit->ensureCursorVisible();
    Help->setToolTip(QString());
    Help->setStatusTip(QString());
    setStatus(StatLabBuf);
    CompilerCB->setFocus();
    focusLog();
}
