#pragma once
// The dialogs double: answers from queues and records every box it was asked to show. A box that the
// test did not tell it to expect fails the test.

#include "platform/Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

class QDialog;

struct RecordedBox {
    MessageBoxRequest request;
    MsgResult answer;
};

class ScriptedDialogs : public Dialogs {
public:
    // Expect one more box and answer it with this button.
    void answerNext(MsgResult answer) { boxAnswers.push_back(answer); }
    // Expect one more open-file dialog and answer it with this path ("" = cancelled).
    void chooseFileNext(const QString &path) { fileAnswers.push_back(path); }
    // The next folder the folder tree reports as chosen. Without one the tree's own selection counts.
    void chooseFolderNext(const QString &path) { folderAnswers.push_back(path); }
    // Expect one more dialog of the program's own and drive it with this script: the dialog is shown
    // (not modal) while the script runs, and the script must close it (a button, Escape).
    void driveNextDialog(std::function<void(QDialog &)> script) { dialogScripts.push_back(std::move(script)); }

    MsgResult messageBox(QWidget *parent, const MessageBoxRequest &request) override;
    QString openFile(QWidget *parent, const OpenFileRequest &request) override;
    QString chosenFolder(TShellTreeView *tree) override;
    // The next folder answer, taken from the queue; empty when none is queued.
    QString nextFolderAnswer();
    int runDialog(QDialog &dialog) override;

    QList<RecordedBox> boxes;           // every box shown, in order
    QList<OpenFileRequest> fileDialogs; // every open-file dialog shown
    std::deque<MsgResult> boxAnswers;
    // Answers a box when the queue is empty (a test that decides as the boxes come); without it such a
    // box fails the test.
    std::function<MsgResult(const MessageBoxRequest &)> respond;
    std::deque<QString> fileAnswers;
    std::deque<QString> folderAnswers;
    QStringList dialogsRun; // the object name of every dialog of the program's own, in order
    std::deque<std::function<void(QDialog &)>> dialogScripts;
    // Runs, when set, as each box is shown (before it is answered).
    std::function<void()> onBox;
    // Answers not used by the end of a test are a failure too; call this to check.
    bool allAnswersUsed() const
    {
        return boxAnswers.empty() && fileAnswers.empty() && folderAnswers.empty() && dialogScripts.empty();
    }
};
