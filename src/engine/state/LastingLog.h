#pragma once
// The log that stays after the program ends: every line the engine logs, with the date and time, the
// face that ran it (the window or tarvix-cli) and the compiler tree, appended to
// $XDG_STATE_HOME/tarvix/tarvix.log (~/.local/state/tarvix/tarvix.log when unset). The file is kept to a
// bounded size: past kMaxBytes it becomes tarvix.log.1 (the one before that tarvix.log.2, and so on up
// to kKeptFiles), and a new tarvix.log begins.
//
// Lines may wait in memory and go to the file together (add, then flush): a set-up of thousands of
// libraries logs thousands of lines, and one append per line would cost a system call each. Each line
// keeps the time it was added at. Several programs may write the file at once: each flush is one append
// of whole lines per file, and the rotation is done under an advisory lock on the file. A log that cannot
// be written never stops a command: the first failure is reported once to the caller (problem()), and
// the lines go on to the face as before.
//
// A line of the file is one line of the engine, whatever its fields hold:
//   <date and time> <face> [<compiler folder, or - before there is one>] <text>
// Every field is escaped, so that nothing in a folder's name or a text (a Wine prefix whose name holds a
// line break) can end the line or begin another: a backslash is written "\\", a line feed "\n", a
// carriage return "\r" (the line breaks of a status-like text), a tab "\t", every other control
// character (U+0000-U+001F, U+007F, U+0080-U+009F) "\xHH" with its code in two upper-case hex digits,
// and the line and paragraph separators U+2028 and U+2029 "\u2028" and "\u2029". In the compiler
// folder a ']' is written "\x5D" too, so that the folder ends at the first ']'. Every escape begins with
// a backslash and a backslash begins nothing else: the line reads back exactly (unescape).
//
// A command of tarvix-cli is a run of lines of its own (beginCommand ... endCommand): a short id that
// every line of it carries in place of the compiler folder, the folder written where it changes (the
// command's first line, which names the command, its arguments and where its target came from), and an
// outcome line at its end:
//   <date and time> <face> #<id> [<compiler folder>] <text>
//   <date and time> <face> #<id> <text>
// A command keeps at most kMaxCommandBytes of the file: past that its lines are counted instead, and one
// line before the outcome says how many were left out. So the files kept hold at least the last
// kKeptCommands commands however many lines each wrote.

#include "platform/SharedFile.h"

#include <QString>
#include <optional>

class LastingLog {
public:
    // A field as the file holds it (see above); inFolder: the compiler folder's field, where ']' is
    // escaped too.
    static QString escape(const QString &field, bool inFolder = false);
    // The text of an escaped field; nothing when it holds a backslash that begins no escape.
    static std::optional<QString> unescape(const QString &field);

    static constexpr qint64 kMaxBytes = 1024 * 1024;
    static constexpr int kKeptFiles = 3; // tarvix.log.1 .. tarvix.log.3 besides tarvix.log
    static constexpr qint64 kMaxCommandBytes = 128 * 1024;
    static constexpr int kKeptCommands = 20;
    // The rotated files alone (each at least kMaxBytes) hold that many commands at their bound, with room
    // for their first, last and outcome lines.
    static_assert(kKeptCommands * (kMaxCommandBytes + 8 * 1024) <= kKeptFiles * kMaxBytes);
    // Past this many bytes waiting, the caller flushes whatever its face does (a bound on the memory).
    static constexpr qsizetype kMaxWaitingBytes = 64 * 1024;

    // folder: the user's state folder's tarvix folder (Environment::stateFolder); empty: the log is off.
    // face: "window" or "tarvix-cli".
    LastingLog(const QString &folder, const QString &face);
    ~LastingLog(); // flushes what waits
    LastingLog(const LastingLog &) = delete;
    LastingLog &operator=(const LastingLog &) = delete;

    QString path() const { return path_; }
    // Appends one line for the tree (empty: no compiler folder yet). False when it could not be written;
    // the first such failure leaves its reason in problem().
    bool write(const QString &tree, const QString &line);
    // Adds one line, stamped now, to the lines waiting for flush(). False when the log is off or failed.
    bool add(const QString &tree, const QString &line);
    // Appends the waiting lines to the file (rotating it where a line reaches the bound, as write does).
    // False when they could not be written; they are dropped then, and problem() says why.
    bool flush();
    qsizetype waitingBytes() const { return waiting_.size(); }
    // The lines from here on are those of one command: its id (a few letters and digits) and its first
    // line's text, written before its first line (or at its end, when it wrote none).
    void beginCommand(const QString &id, const QString &text);
    // The command's last line, its outcome, written whatever its bound; the command ends. False when it
    // could not be written.
    bool endCommand(const QString &tree, const QString &outcome);
    // Set by the first failure and kept: "<path>: <the system's reason>".
    const QString &problem() const { return problem_; }
    // Whether the failure was reported already (the face says so once).
    bool problemReported() const { return problemReported_; }
    void noteProblemReported() { problemReported_ = true; }

private:
    bool problemReported_ = false;
    QString path_;
    QString face_;
    QString problem_;
    AppendFile file_;
    bool failed_ = false;
    qint64 size_ = 0;    // the file's size as this program knows it
    qint64 second_ = -1; // the second whose text the stamp starts with
    QString secondText_, offsetText_;
    QByteArray waiting_; // whole lines, each ending in '\n'
    struct Command {
        QString id, text;
        bool begun = false; // its first line is written
        QString tree;       // the compiler folder last written on its lines
        qint64 bytes = 0;   // what its lines took of the file
        qint64 leftOut = 0; // the lines past its bound
    };
    std::optional<Command> command_;
    QString stamp();
    // One line of the command, its first line before it, the folder where it changed.
    void addCommandLine(const QString &tree, const QString &line, bool bounded);
    bool open();
    void rotateIfFull();
    void fail(const QString &reason);
};
