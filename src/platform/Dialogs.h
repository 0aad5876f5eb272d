#pragma once
// The dialogs seam: every message box, the open-file dialog, the folder tree's chosen path and the
// program's own dialogs go through one object, so that tests can script the answers and record what was
// asked.

#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>

class QDialog;
class QWidget;
class TShellTreeView;

enum class MsgKind { Error, Information, Confirmation };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

// One message box as the program asks for it.
struct MessageBoxRequest {
    QString text; // the text; a "\r" breaks the line
    MsgKind kind = MsgKind::Information;
    MsgButtons buttons = MsgButtons::Ok;
    QPoint position; // top-left corner on the screen
    // The button Enter chooses; unset: msgDefaultButton of the set.
    std::optional<MsgResult> defaultButton;
};

QString msgKindTitle(MsgKind kind);         // "Error", "Information", "Confirm"
MsgResult msgDefaultButton(MsgButtons set); // OK in the sets with OK, Yes in the sets with Yes
MsgResult msgEscapeButton(MsgButtons set);  // Cancel, else No, else OK

// The open-file dialog for text files.
struct OpenFileRequest {
    QString title;
    QString folder;   // initial folder
    QString fileName; // the file name field
    QString filter;   // "Configuration files|*.cfg|All files|*.*"
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows a modal box and answers the button chosen.
    virtual MsgResult messageBox(QWidget *parent, const MessageBoxRequest &request) = 0;
    // Answers the chosen file's full path, or an empty text when the user cancelled.
    virtual QString openFile(QWidget *parent, const OpenFileRequest &request) = 0;
    // The file-system path of the folder chosen in the folder tree (empty when the selection is no
    // file-system folder).
    virtual QString chosenFolder(TShellTreeView *tree) = 0;
    // Runs a dialog of the program's own (made and filled by its caller) until it closes, modal over
    // its parent, and answers its result (QDialog::Accepted or Rejected). A double that shows no
    // dialogs answers Rejected (0), closed without a choice.
    virtual int runDialog(QDialog &dialog)
    {
        (void)dialog;
        return 0;
    }
};

// The real dialogs: Qt message boxes and file dialogs, the tree's own selection.
class QtDialogs : public Dialogs {
public:
    MsgResult messageBox(QWidget *parent, const MessageBoxRequest &request) override;
    QString openFile(QWidget *parent, const OpenFileRequest &request) override;
    QString chosenFolder(TShellTreeView *tree) override;
    int runDialog(QDialog &dialog) override;
};
