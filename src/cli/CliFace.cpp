// The terminal face: streams for the log and the status, the questions asked on the terminal or
// answered by --yes.
#include "cli/CliFace.h"
#include "cli/Words.h"

#include <QDateTime>
#include <QFile>

namespace {

using Cli::put;

// ask() builds its keys from the first letters of these words and matches typed answers against
// them, so the words within one button set must start with different letters.
QString buttonText(MsgResult r)
{
    switch (r) {
    case MsgResult::Ok: return QStringLiteral("OK");
    case MsgResult::Cancel: return QStringLiteral("Cancel");
    case MsgResult::Yes: return QStringLiteral("Yes");
    case MsgResult::No: return QStringLiteral("No");
    }
    return QString();
}

// The order here is the order in which the prompt of ask() shows the keys and names, and in which
// it tries a typed answer.
QList<MsgResult> buttonsOf(MsgButtons set)
{
    switch (set) {
    case MsgButtons::Ok: return {MsgResult::Ok};
    case MsgButtons::OkCancel: return {MsgResult::Ok, MsgResult::Cancel};
    case MsgButtons::YesNo: return {MsgResult::Yes, MsgResult::No};
    case MsgButtons::YesNoCancel: return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
    }
    return {MsgResult::Ok};
}

// Where a text of the engine tells the user to click something, the command to type instead, said on
// a line of its own after it.
QString typedInstead(const QString &text)
{
    // Matches the engine's English wording letter for letter, so a message reworded there loses
    // its hint without an error. The first match decides, and an empty result means no hint.
    if (text.contains(QLatin1String("To install replacement libs click on 'Replacement Libs'")) ||
        text.contains(QLatin1String("To install the package again click on 'Replacement Libs'")) ||
        (text.startsWith(QLatin1String("To upgrade libraries to version")) &&
         text.endsWith(QLatin1String("click on 'Replacement Libs'"))))
        return QStringLiteral("On the command line: tarvix-cli setup");
    if (text.contains(QLatin1String("To check which replacement libs are active click on 'Replacement Libs'")))
        return QStringLiteral("On the command line: tarvix-cli status");
    if (text.contains(QLatin1String("click on \"mE Libs\" button")))
        return QStringLiteral("On the command line: tarvix-cli restore (the question about changed libs comes first)");
    if (text.contains(QLatin1String("Try finding compiler installation path manually.")))
        return QStringLiteral(
            "On the command line: tarvix-cli --path DIR (the compiler folder) or --prefix DIR (its Wine "
            "prefix)");
    return QString();
}

} // namespace

QString terminalText(const QString &text)
{
    // The pair goes first: "a\r\nb" has to give one line break, and replacing the lone "\r" first
    // would give two.
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

void CliFace::log(const QString &line)
{
    // Recorded before the quiet test, so the JSON has the line even when nothing is printed. The
    // hint for the command line is printed but not recorded.
    logged << line;
    if (quiet)
        return;
    endProgress();
    const QString typed = typedInstead(line);
    put(logToErr ? io_.err : io_.out,
        line + QLatin1Char('\n') + (typed.isEmpty() ? QString() : typed + QLatin1Char('\n')));
}

void CliFace::notice(const QString &text)
{
    // Unlike a log line, a notice is printed even under quiet and is not recorded for the JSON.
    endProgress();
    put(io_.err, QStringLiteral("tarvix-cli: ") + text + QLatin1Char('\n'));
}

void CliFace::error(const QString &text)
{
    endProgress();
    // Kept with its line breaks already converted, the same text that goes to the terminal.
    errors << terminalText(text);
    put(io_.err, QStringLiteral("tarvix-cli: ") + terminalText(text) + QLatin1Char('\n'));
}

void CliFace::printStatus(bool ok)
{
    endProgress();
    // A command that set no status prints nothing and adds no empty entry to outcomes.
    if (status_.isEmpty())
        return;
    // Recorded before the early return below, so a silent success still reaches the JSON. A
    // failure is printed even under quiet.
    outcomes << terminalText(status_);
    // The JSON carries it; quiet says errors alone.
    if (ok && (quiet || logToErr))
        return;
    const QString typed = typedInstead(status_);
    put(ok && !logToErr ? io_.out : io_.err,
        terminalText(status_) + QLatin1Char('\n') + (typed.isEmpty() ? QString() : typed + QLatin1Char('\n')));
}

void CliFace::progress()
{
    // Counted even when nothing is shown, so the number on screen is the total of steps so far.
    ++steps_;
    // Only where somebody watches standard error and the log lines do not reach the same terminal.
    if (!io_.errTerminal || (!quiet && !logToErr && io_.outTerminal))
        return;
    // Redraws at most once in 100 ms: after a draw at 1000, a call at 1050 is skipped and one at
    // 1100 draws. shownAt_ starts at 0, so the first call draws at once.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - shownAt_ < 100)
        return;
    shownAt_ = now;
    progressShown_ = true;
    put(io_.err, QStringLiteral("\rtarvix-cli: working... ") + QString::number(steps_) + QStringLiteral(" steps "));
}

void CliFace::endProgress()
{
    // progressShown_ is set only after the terminal test in progress(), so the escape sequence
    // below stays out of a redirected standard error.
    if (!progressShown_)
        return;
    progressShown_ = false;
    // Back to the start of the line, then erase to its end, so that the next text does not run
    // into the counter.
    put(io_.err, QStringLiteral("\r\x1b[K"));
}

void CliFace::answered(const Question &q)
{
    // Falls back to the recommended answer when the question carries no decided one.
    put(io_.err, terminalText(q.text) + QStringLiteral("\n") + q.decidedBy + QStringLiteral(": ") +
                     buttonText(q.decided.value_or(q.recommended)) + QLatin1Char('\n'));
}

MsgResult CliFace::ask(const Question &q)
{
    endProgress();
    const QString text = terminalText(q.text);
    const QList<MsgResult> buttons = buttonsOf(q.buttons);
    // A box with OK alone tells and asks nothing.
    if (q.buttons == MsgButtons::Ok) {
        put(io_.err, text + QLatin1Char('\n'));
        return MsgResult::Ok;
    }
    if (yes_) {
        put(io_.err, text + QStringLiteral("\n--yes: ") + buttonText(q.recommended) + QLatin1Char('\n'));
        return q.recommended;
    }
    // needsAnswer_ stays set: once a question went unanswered, later ones get their escape answer
    // too instead of a prompt.
    if (!io_.interactive || needsAnswer_) {
        needsAnswer_ = true;
        put(io_.err, text +
                         QStringLiteral("\ntarvix-cli: this needs an answer and there is no terminal to ask on: "
                                        "run the command on a terminal, or with --yes to take the recommended "
                                        "answer (") +
                         buttonText(q.recommended) + QStringLiteral(").\n"));
        return msgEscapeButton(q.buttons);
    }
    // On the terminal: the buttons by their first letters, the default one in capitals.
    QStringList keys;
    // A yes/no question whose default is Yes shows "Y/n".
    for (MsgResult b : buttons) {
        const QString k = buttonText(b).left(1);
        keys << (b == q.defaultButton ? k.toUpper() : k.toLower());
    }
    QStringList names;
    for (MsgResult b : buttons)
        names << buttonText(b);
    // Asks again, text included, until an answer fits, an empty line takes the default or the
    // input ends.
    for (;;) {
        put(io_.err, text + QStringLiteral("\n[") + keys.join(QLatin1Char('/')) + QStringLiteral("] (") +
                         names.join(QStringLiteral(", ")) + QStringLiteral(") "));
        char buffer[256];
        if (!std::fgets(buffer, sizeof buffer, io_.in)) {
            // The terminal closed: nobody answers.
            put(io_.err, QStringLiteral("\n"));
            needsAnswer_ = true;
            return msgEscapeButton(q.buttons);
        }
        const QString answer = QString::fromLocal8Bit(buffer).trimmed().toLower();
        if (answer.isEmpty())
            return q.defaultButton;
        // The start of a word is enough: "y", "ye" and "yes" all give Yes, while "x" fits no
        // button and brings the question back.
        for (MsgResult b : buttons)
            if (buttonText(b).toLower().startsWith(answer))
                return b;
    }
}

QString CliFace::chooseFile(const OpenFileRequest &request)
{
    // A terminal program points at no file: the engine goes on as if the user closed the dialog.
    put(io_.err, QStringLiteral("tarvix-cli: ") + terminalText(request.title) + QStringLiteral(": not found\n"));
    return QString();
}

QByteArray CliFace::shortcutPicture()
{
    // The ":/" path is a Qt resource inside the program, so no installed file is needed. If it
    // cannot be opened the answer is an empty array.
    QFile picture(QStringLiteral(":/icons/tarvix.png"));
    return picture.open(QIODevice::ReadOnly) ? picture.readAll() : QByteArray();
}
