#pragma once
// The folder panel of the Installation Path command: a folder tree, a path field and OK / Cancel, shown
// over the log pane while the user chooses the compiler's installation folder.

#include "gui/widgets/Widgets.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class Engine;
class Shell;
class TShellTreeView;

class InstDirPanel : public PanelWithControlsOnDemand {
    Q_OBJECT

public:
    // Builds the panel, hidden, inside parent. Its controls are made when the panel is first shown or
    // one of them is first wanted: most starts never open the panel, and its folder tree (with the font
    // face its header measured in before the window was shown) took about 7 % of the start-up's work.
    // The controls keep their names as object names.
    InstDirPanel(Shell &shell, QWidget *parent);

    TShellTreeView *StShellTreeView1() { return made(tree_); }
    QPushButton *InstDirButtonOK() { return made(okButton_); }
    QPushButton *InstDirButtonCancel() { return made(cancelButton_); }
    QCheckBox *InstDirHidden() { return made(hiddenBox_); }  // lists hidden folders (Ctrl+H)
    QLineEdit *InstDirPathEdit() { return made(pathEdit_); } // a Linux path or a Windows path of the current prefix
    QString TempPath;                                        // the starting folder, then the chosen one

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
    void buildControls() override;

    Shell &shell_;
    Engine &engine_;
    // While the panel is open the status line says what it asks; the text before it comes back when
    // the panel closes without a result of its own.
    QString statusBefore_;
    bool ownsStatus_ = false;
    TShellTreeView *tree_ = nullptr;
    QPushButton *okButton_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
    QCheckBox *hiddenBox_ = nullptr;
    QLineEdit *pathEdit_ = nullptr;
};
