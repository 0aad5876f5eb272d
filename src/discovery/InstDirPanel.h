#pragma once
// The folder panel of the Installation Path command: a folder tree, a path field and OK / Cancel, shown
// over the log pane while the user chooses the compiler's installation folder.

#include <QFrame>

class QCheckBox;
class QLineEdit;
class QPushButton;
class Engine;
class Shell;
class TShellTreeView;

class InstDirPanel : public QFrame {
    Q_OBJECT

public:
    // Builds the panel, hidden, inside parent; the controls keep their names as object names.
    InstDirPanel(Shell &shell, QWidget *parent);

    TShellTreeView *StShellTreeView1 = nullptr;
    QPushButton *InstDirButtonOK = nullptr;
    QPushButton *InstDirButtonCancel = nullptr;
    QCheckBox *InstDirHidden = nullptr;   // lists hidden folders (Ctrl+H)
    QLineEdit *InstDirPathEdit = nullptr; // a Linux path or a Windows path of the current prefix
    QString TempPath;                     // the starting folder, then the chosen one

    void InstPathExecute(QObject *Sender);
    void InstDirButtonOKClick(QObject *Sender);
    void InstDirButtonCancelClick(QObject *Sender);
    // Enter in the path field: selects the folder it names in the tree and makes OK the next Enter.
    // False, with the reason in the status line, when it names none; the panel never closes on it.
    bool InstDirPathEditReturn(QObject *Sender);

    // The installation path and version of the selected compiler from the registry; false, with the
    // commands that need a tree disabled, when none is found.
    bool FindInstDir(QObject *Sender);
    // The version from the compiler's own UpdateVersion.ini where it is the later one.
    void UpdateVer();
    // The compiler selector: another compiler is looked for in the registry.
    void CompilerCBChange(QObject *Sender);

private:
    Shell &shell_;
    Engine &engine_;
    // While the panel is open the status line says what it asks; the text before it comes back when
    // the panel closes without a result of its own.
    QString statusBefore_;
    bool ownsStatus_ = false;
};
