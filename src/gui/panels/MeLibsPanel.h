#pragma once
// The mE Libs command: restores the stock libs of the family or families that run replacement libs,
// with the small panel that asks which when both do; and the versions of the libraries the package
// keeps, with the Put back of one of them (VersionsDialog).

#include "gui/widgets/Widgets.h"
#include "engine/model/Family.h"

#include <optional>

class Engine;
class QAction;
class QByteArray;
class QLabel;
class QPushButton;
class Shell;
class TClickLabel;

class MeLibsPanel : public PanelWithControlsOnDemand {
    Q_OBJECT

public:
    // Builds the panel, hidden, inside parent. Its controls are made when the panel is first shown or
    // one of them is first wanted (most starts never open it); they keep their names as object names.
    MeLibsPanel(Shell &shell, QWidget *parent);

    QLabel *Label1() { return made(label1_); }
    TClickLabel *mELibsLab() { return made(closeMark_); } // the close mark
    QPushButton *mElibsButtP18() { return made(p18Button_); }
    QPushButton *mElibsButtP16e() { return made(p16Button_); }
    QPushButton *mElibsButtAll() { return made(allButton_); } // also the selector that names both families
    // Removal of the package: the panel's small button below the three, and the window's command
    // (Ctrl+Shift+Del) that runs it from any state.
    QPushButton *mElibsButtRemove() { return made(removeButton_); }
    QAction *RemovePackage = nullptr;
    // The versions the package keeps: the panel's small button beside the removal, and the window's
    // command (Ctrl+Shift+V) that opens them while no other command runs.
    QPushButton *mElibsButtVersions() { return made(versionsButton_); }
    QAction *LibVersions = nullptr;

    // Sender: the command's action, or a button of the panel.
    void mELibsExecute(QObject *Sender);
    // The mE Libs command for a family, or Both; nothing: the command itself, which restores the family
    // that runs replacement libs, or asks which when both do.
    void mELibsExecuteFor(std::optional<FamilySet> which);
    void mElibsButtP18Click(QObject *Sender);
    void mElibsButtP16eClick(QObject *Sender);
    void mElibsButtAllClick(QObject *Sender);
    void mELibsLabClick(QObject *Sender);
    void mElibsButtRemoveClick(QObject *Sender);
    // The small flat button that starts the removal, as the panel and the pages show it.
    static QPushButton *makeRemoveButton(const QString &name, QWidget *parent);
    // The removal of the package (Engine::removePackage), and the commands afterwards.
    void RemovePackageExecute(QObject *Sender);
    void mElibsButtVersionsClick(QObject *Sender);
    // The versions of the libraries the package keeps (VersionsDialog), run through the dialogs seam.
    // The tree's guard is held from the start until the dialog closes (taken over from the panel when
    // its button opened it); each Put back runs Engine::putBackVersion, which lets the guard go at its
    // end, and takes it again for the dialog.
    void VersionsExecute(QObject *Sender);

private:
    void buildControls() override;
    // Put back from the versions dialog (Engine::putBackVersion), true when that version is the saved mE
    // lib; held says whether the tree is held again for the dialog (a refusal is said).
    bool putBackVersion(Family f, const QString &name, const QByteArray &sha256, bool &held);

    Shell &shell_;
    Engine &engine_;
    QLabel *label1_ = nullptr;
    TClickLabel *closeMark_ = nullptr;
    QPushButton *p18Button_ = nullptr;
    QPushButton *p16Button_ = nullptr;
    QPushButton *allButton_ = nullptr;
    QPushButton *removeButton_ = nullptr;
    QPushButton *versionsButton_ = nullptr;
};
