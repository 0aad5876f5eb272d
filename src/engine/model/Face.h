#pragma once
// What the engine says, and the one interface it says it through: a log line, the status text, and a
// question with its buttons that the face answers. The texts are the engine's; a face shows them as it
// can: the window in its log pane, status line and message boxes, a terminal on its streams.

#include "platform/Dialogs.h"

#include <QByteArray>
#include <QString>
#include <optional>

// One question of the engine.
struct Question {
    QString text; // "\r" breaks the line
    MsgKind kind = MsgKind::Confirmation;
    MsgButtons buttons = MsgButtons::YesNo;
    MsgResult defaultButton = MsgResult::Yes; // the button Enter chooses
    // The answer the program recommends, which a face that answers for the user gives.
    MsgResult recommended = MsgResult::Yes;
    // Where the window puts the box: this far right of the window's left edge (and 100 below its top).
    int dx = 0;
    // What the question is about, for a request that gives the answer in advance (empty: no such name).
    QString topic;
    // The answer a command's request gave in advance, and what gave it ("--shortcut"): such a question
    // is not asked; the face is told of it (Face::answered).
    std::optional<MsgResult> decided;
    QString decidedBy;
};

class Face {
public:
    virtual ~Face() = default;
    // One line of the log. Every line the engine logs passes through Engine::typeLine to here.
    virtual void log(const QString &line) = 0;
    // The status text replaces the one before it; "\r" breaks the line.
    virtual void status(const QString &text) = 0;
    virtual QString currentStatus() const = 0;
    virtual MsgResult ask(const Question &question) = 0;
    // A question the request answered in advance (question.decided): a face that shows questions may
    // show it with its answer; nobody is asked.
    virtual void answered(const Question &) {}
    // A file the engine cannot find and the user may point at (a configuration file); empty: none.
    virtual QString chooseFile(const OpenFileRequest &request) = 0;
    // The picture of the desktop shortcut as PNG bytes; empty: the shortcut shows none.
    virtual QByteArray shortcutPicture() { return {}; }
    // Which face this is, as the lasting log names it: "window" or "tarvix-cli".
    virtual QString faceName() const { return QStringLiteral("window"); }
    // A word about the program itself rather than the libraries (the lasting log cannot be written):
    // the window shows it in its log, a terminal on its error stream.
    virtual void notice(const QString &text) { log(text); }
    // Whether the face keeps lines waiting and shows them later together (the window's log pane); such
    // a face calls Engine::flushLastingLog where it shows them, so the lasting log keeps pace with it.
    virtual bool linesWait() const { return false; }
    // A step of long work is done (a file copied or deleted): a face may show that the work goes on.
    virtual void working() {}
};
