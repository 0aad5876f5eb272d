#pragma once
// The engine's face on a terminal: the log lines on standard output (standard error while the output
// is JSON), errors and questions on standard error, progress there too while it is a terminal; the
// status, the outcome of a command, on standard output when the command did what it was asked, on
// standard error when it failed. A question is answered with the
// recommended answer under --yes, asked on the terminal when standard input is one, and otherwise not
// answered at all: the face then gives the question's escape answer and remembers that an answer was
// needed, so the command stops and the program exits with 4.

#include "engine/model/Face.h"

#include <QHash>
#include <QStringList>
#include <cstdio>

struct CliStreams {
    std::FILE *out = stdout;
    std::FILE *err = stderr;
    std::FILE *in = stdin;
    bool interactive = false; // standard input is a terminal
    bool errTerminal = false; // standard error is a terminal (progress is shown there)
    bool outTerminal = false; // standard output is a terminal
};

class CliFace : public Face {
public:
    CliFace(const CliStreams &streams, bool yes) : io_(streams), yes_(yes) {}

    void log(const QString &line) override;
    void status(const QString &text) override { status_ = text; }
    QString currentStatus() const override { return status_; }
    MsgResult ask(const Question &question) override;
    // A question the command line's own options answered: said with the answer and what gave it.
    void answered(const Question &question) override;
    QString chooseFile(const OpenFileRequest &request) override;
    QString faceName() const override { return QStringLiteral("tarvix-cli"); }
    void notice(const QString &text) override;
    void working() override { progress(); }
    // The program's picture for a desktop shortcut (the window's own, kept in the program).
    QByteArray shortcutPicture() override;

    // Log lines go to standard error (the output is JSON), or nowhere (quiet).
    bool logToErr = false;
    bool quiet = false;
    // A question came that nobody could answer (no terminal, no --yes).
    bool needsAnswer() const { return needsAnswer_; }
    // Prints the status text, each of its lines: on standard output for a command that did what it was
    // asked (not when quiet), on standard error for one that failed.
    void printStatus(bool ok = false);
    void error(const QString &text);
    // What was said, for the JSON of the command: the log lines, the errors, the statuses printed.
    QStringList logged, errors, outcomes;
    // A counter of the work done on standard error, while it is a terminal and the log lines do not
    // show the work there already; cleared before anything else is written.
    void progress();
    void endProgress();
    // The answer a question would take now without asking: under --yes the recommended one; nothing when
    // the terminal decides or nobody can.
    bool answersAlone() const { return yes_; }
    bool canAsk() const { return yes_ || io_.interactive; }

private:
    CliStreams io_;
    bool yes_ = false;
    bool needsAnswer_ = false;
    QString status_;
    qint64 steps_ = 0, shownAt_ = 0;
    bool progressShown_ = false;
};

// A text of the engine for a terminal: its "\r" line breaks as new lines.
QString terminalText(const QString &text);
