#pragma once
// The dialogs double: answers from queues and records every box it was asked to show. A box that the
// test did not tell it to expect fails the test.

#include "platform/Dialogs.h"

#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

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

    MsgResult messageBox(QWidget *parent, const MessageBoxRequest &request) override;
    QString openFile(QWidget *parent, const OpenFileRequest &request) override;
    QString chosenFolder(TShellTreeView *tree) override;

    QList<RecordedBox> boxes;           // every box shown, in order
    QList<OpenFileRequest> fileDialogs; // every open-file dialog shown
    std::deque<MsgResult> boxAnswers;
    // Answers a box when the queue is empty (a test that decides as the boxes come); without it such a
    // box fails the test.
    std::function<MsgResult(const MessageBoxRequest &)> respond;
    std::deque<QString> fileAnswers;
    std::deque<QString> folderAnswers;
    // Runs, when set, as each box is shown (before it is answered).
    std::function<void()> onBox;
    // Answers not used by the end of a test are a failure too; call this to check.
    bool allAnswersUsed() const { return boxAnswers.empty() && fileAnswers.empty() && folderAnswers.empty(); }
};
