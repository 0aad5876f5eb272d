// The three ways the program talks to its user: the log pane, the status line and message boxes; and
// the help view, which shows the help document in the log pane itself.
#include "app/TMainForm.h"
#include "platform/FileOps.h"
#include "platform/RtfReader.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {
const QString kLogStyle = QStringLiteral("QTextEdit#RichEdit { background: black; color: yellow; }");
const QString kHelpStyle = QStringLiteral("QTextEdit#RichEdit { background: white; color: black; }");
// The help document is read whole; a larger file is not a help text.
constexpr qint64 kMaxHelpBytes = 32 * 1024 * 1024;
} // namespace

void TMainForm::typeLine(const QString &st)
{
    QTextCursor cursor(RichEdit->document());
    cursor.movePosition(QTextCursor::End);
    if (!logEmpty_)
        cursor.insertBlock();
    cursor.insertText(st);
    logEmpty_ = false;
    // Keep the newest line in view and paint it now, so progress shows during long operations.
    RichEdit->verticalScrollBar()->setValue(RichEdit->verticalScrollBar()->maximum());
    RichEdit->viewport()->repaint();
    if (RichEdit->isVisible())
        RichEdit->setFocus();
}

void TMainForm::clearLog()
{
    RichEdit->clear();
    logEmpty_ = true;
}

QStringList TMainForm::logLines() const
{
    QStringList lines;
    if (logEmpty_ && !helpMode_)
        return lines;
    for (QTextBlock b = RichEdit->document()->begin(); b.isValid(); b = b.next())
        lines.append(b.text());
    return lines;
}

QString TMainForm::logText() const { return logLines().join(QLatin1Char('\n')); }

void TMainForm::setStatus(const QString &text)
{
    StatusLabel->setProperty("rawText", text);
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    StatusLabel->setText(shown);
}

QString TMainForm::statusText() const { return StatusLabel->property("rawText").toString(); }

MsgResult TMainForm::messageBox(const QString &text, MsgKind kind, MsgButtons buttons, int dx)
{
    MessageBoxRequest request;
    request.text = text;
    request.kind = kind;
    request.buttons = buttons;
    request.position = QPoint(MainLeft + dx, MainTop + 100);
    return Env.dialogs->messageBox(this, request);
}

void TMainForm::focusLog()
{
    if (RichEdit->isVisible())
        RichEdit->setFocus();
}

bool TMainForm::helpShown() const { return helpMode_; }

void TMainForm::HelpExecute(QObject *Sender)
{
    if (helpMode_) {
        RichEditDblClick(Sender);
        return;
    }
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QString helpPath = Layout::join(SciezkaExe, Layout::kHelpFile);
    if (!FileOps::exists(helpPath)) {
        typeLine(QStringLiteral("Cannot find the Help file!"));
        focusLog();
        return;
    }
    // A help file that exists but cannot be read (a folder, no permission, too large) is reported
    // like a missing one, and nothing changes.
    QFile file(helpPath);
    if (!FileOps::fileExists(helpPath) || !file.open(QIODevice::ReadOnly) || file.size() > kMaxHelpBytes) {
        typeLine(QStringLiteral("Cannot find the Help file!"));
        focusLog();
        return;
    }
    const QByteArray rtf = file.readAll();
    pREbuffer = logLines().join(QLatin1Char('\n'));
    helpMode_ = true;
    RichEdit->setStyleSheet(kHelpStyle);
    StatLabBuf = statusText();
    Help->setToolTip(QStringLiteral("Click to close Help window"));
    setStatus(QStringLiteral("To exit Help, double-click on Help window or press any button."));
    QTextDocument *doc = RichEdit->document();
    doc->clear();
    Rtf::read(rtf, doc);
    RichEdit->moveCursor(QTextCursor::Start);
    RichEdit->setFocus();
}

void TMainForm::RichEditDblClick(QObject *)
{
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!helpMode_)
        return;
    RichEdit->clear();
    helpMode_ = false;
    RichEdit->setStyleSheet(kLogStyle);
    RichEdit->document()->setDefaultFont(RichEdit->font());
    RichEdit->setCurrentCharFormat(QTextCharFormat());
    const QString saved = pREbuffer.value_or(QString());
    pREbuffer.reset();
    RichEdit->setPlainText(saved);
    logEmpty_ = saved.isEmpty();
    RichEdit->moveCursor(QTextCursor::End);
    Help->setToolTip(QString());
    setStatus(StatLabBuf);
    CompilerCB->setFocus();
    focusLog();
}
