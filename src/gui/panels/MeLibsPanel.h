#pragma once
// The mE Libs command: restores the stock libs of the family or families that run replacement libs,
// with the small panel that asks which when several do (a button for each family of the table, and
// All); and the versions of the libraries the package
// keeps, with the Put back of one of them (VersionsDialog).

#include "gui/widgets/Widgets.h"
#include "engine/model/Family.h"

#include <optional>

class Engine;
class QAction;
class QByteArray;
class QKeyEvent;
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
    // The button of a family (mElibsButtP18, mElibsButtP16e), in the table's order from the left.
    QPushButton *familyButton(Family f) { return made(familyButtons_[f]); }
    QPushButton *mElibsButtAll() { return made(allButton_); } // also the selector that names every family
    // Removal of the package: the panel's small button below the others, and the window's command
    // (Ctrl+Shift+Del) that runs it from any state.
    QPushButton *mElibsButtRemove() { return made(removeButton_); }
    QAction *RemovePackage = nullptr;
    // The versions the package keeps: the panel's small button beside the removal, and the window's
    // command (Ctrl+Shift+V) that opens them while no other command runs.
    QPushButton *mElibsButtVersions() { return made(versionsButton_); }
    QAction *LibVersions = nullptr;

    // Sender: the command's action, or a button of the panel.
    void mELibsExecute(QObject *Sender);
    // The mE Libs command for a family, or several; nothing: the command itself, which restores the
    // family that runs replacement libs, or asks which when several do.
    void mELibsExecuteFor(std::optional<FamilySet> which);
    // A family's button or All: the restore of what Sender names.
    void mElibsButtClick(QObject *Sender);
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

protected:
    // Return or Enter on a focused button presses it, as Space does; the panel has no default button.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls() override;
    // Put back from the versions dialog (Engine::putBackVersion), true when that version is the saved mE
    // lib; held says whether the tree is held again for the dialog (a refusal is said).
    bool putBackVersion(Family f, const QString &name, const QByteArray &sha256, bool &held);

    Shell &shell_;
    Engine &engine_;
    QLabel *label1_ = nullptr;
    TClickLabel *closeMark_ = nullptr;
    FamilyMap<QPushButton *> familyButtons_;
    QPushButton *allButton_ = nullptr;
    // The families Sender names: a family's button its family, All every family.
    std::optional<FamilySet> familiesOf(QObject *Sender) const;
    QPushButton *removeButton_ = nullptr;
    QPushButton *versionsButton_ = nullptr;
};
