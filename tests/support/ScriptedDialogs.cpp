#include "support/ScriptedDialogs.h"

#include <QDialog>
#include <gtest/gtest.h>

MsgResult ScriptedDialogs::messageBox(QWidget *, const MessageBoxRequest &request)
{
    if (onBox)
        onBox();
    if (boxAnswers.empty() && respond) {
        const MsgResult answer = respond(request);
        boxes.append({request, answer});
        return answer;
    }
    if (boxAnswers.empty()) {
        ADD_FAILURE() << "unexpected message box: " << request.text.toStdString();
        const MsgResult esc = msgEscapeButton(request.buttons);
        boxes.append({request, esc});
        return esc;
    }
    const MsgResult answer = boxAnswers.front();
    boxAnswers.pop_front();
    boxes.append({request, answer});
    return answer;
}

QString ScriptedDialogs::openFile(QWidget *, const OpenFileRequest &request)
{
    fileDialogs.append(request);
    if (fileAnswers.empty()) {
        ADD_FAILURE() << "unexpected open-file dialog: " << request.title.toStdString();
        return QString();
    }
    const QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

int ScriptedDialogs::runDialog(QDialog &dialog)
{
    dialogsRun.append(dialog.objectName());
    if (dialogScripts.empty()) {
        ADD_FAILURE() << "unexpected dialog: " << dialog.objectName().toStdString();
        return QDialog::Rejected;
    }
    const std::function<void(QDialog &)> script = std::move(dialogScripts.front());
    dialogScripts.pop_front();
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    script(dialog);
    if (dialog.isVisible()) {
        ADD_FAILURE() << "the script left the dialog open: " << dialog.objectName().toStdString();
        dialog.reject();
    }
    return dialog.result();
}

QString ScriptedDialogs::nextFolderAnswer()
{
    if (folderAnswers.empty())
        return QString();
    const QString answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
}

// The queue-only answer; the folder panel's tests link a definition that also falls back to the tree's
// own selection, which takes precedence over this one. (The Windows linker takes no weak definition:
// there each test program links one of the two, tests/Windows.cmake.)
#ifndef Q_OS_WIN
__attribute__((weak)) QString ScriptedDialogs::chosenFolder(TShellTreeView *) { return nextFolderAnswer(); }
#endif
