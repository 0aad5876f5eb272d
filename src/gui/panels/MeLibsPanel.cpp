// The mE Libs command: restores the stock libs of the family or families that run replacement libs,
// with the small panel that asks which when several do; and the versions the package keeps.
#include "gui/panels/MeLibsPanel.h"
#include "gui/widgets/Accessibility.h"
#include "gui/widgets/WindowText.h"
#include "gui/widgets/FamilyNames.h"
#include "gui/widgets/Fonts.h"
#include "gui/widgets/Shell.h"
#include "engine/state/Engine.h"
#include "gui/widgets/Widgets.h"
#include "gui/panels/VersionsDialog.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <utility>

namespace {

QFont tahomaFont(int pixels) { return TMainFormFonts::tahoma(pixels, true); }

// The buttons of the families and All stand in a row, one step apart; a family beyond the program's two
// widens the panel by a step.
constexpr int kButtonLeft = 19;
constexpr int kButtonStep = 74;
int extraWidth() { return kButtonStep * qMax(0, int(families().size()) - 2); }

} // namespace

MeLibsPanel::MeLibsPanel(Shell &shell, QWidget *parent)
    : PanelWithControlsOnDemand(parent), shell_(shell), engine_(shell.engine())
{
    setUpPanelFrame(this, QStringLiteral("Panel_mELibs"), QRect(188, 125, 245 + extraWidth(), 98));
    setLineWidth(2);
    // A screen reader meets the panel as the mE Libs command's dialog, with its question.
    Accessibility::present(this, QAccessible::Dialog, QStringLiteral("mE Libs"));
    setAccessibleDescription(WindowText::tr("Which mE libs to restore?"));

    // The same removal as a command of the window, whatever runs in the families.
    if (QWidget *window = parent ? parent->window() : nullptr) {
        RemovePackage = new QAction(WindowText::tr("Remove Package..."), window);
        RemovePackage->setObjectName(QStringLiteral("RemovePackage"));
        RemovePackage->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));
        RemovePackage->setShortcutContext(Qt::WindowShortcut);
        window->addAction(RemovePackage);
        connect(RemovePackage, &QAction::triggered, this, [this] {
            shell_.noticeOutsideChanges();
            RemovePackageExecute(RemovePackage);
        });
        // The versions the package keeps, whatever runs in the families.
        LibVersions = new QAction(WindowText::tr("Library Versions..."), window);
        LibVersions->setObjectName(QStringLiteral("LibVersions"));
        LibVersions->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
        LibVersions->setShortcutContext(Qt::WindowShortcut);
        window->addAction(LibVersions);
        connect(LibVersions, &QAction::triggered, this, [this] {
            shell_.noticeOutsideChanges();
            VersionsExecute(LibVersions);
        });
    }
}

void MeLibsPanel::buildControls()
{
    label1_ = new QLabel(WindowText::tr("Which mE libs to restore?"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setGeometry(12, 14, 221 + extraWidth(), 19);
    label1_->setAlignment(Qt::AlignCenter);
    label1_->setFont(tahomaFont(16));
    label1_->setStyleSheet(QStringLiteral("color: black;"));

    closeMark_ = new TClickLabel(QStringLiteral("x"), this);
    closeMark_->setObjectName(QStringLiteral("mELibsLab"));
    // Read as the button it is, and a Tab stop after the buttons (Escape closes the panel the same way).
    Accessibility::present(closeMark_, QAccessible::Button, WindowText::tr("Close"));
    closeMark_->setFocusPolicy(Qt::TabFocus);
    closeMark_->setGeometry(232 + extraWidth(), 2, 7, 16);
    closeMark_->setFont(tahomaFont(13));
    closeMark_->setCursor(Qt::PointingHandCursor);
    connect(closeMark_, &TClickLabel::clicked, this, [this] { mELibsLabClick(closeMark_); });

    auto makeButton = [this](const QString &name, const QString &caption, int left) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setGeometry(left, 48, 58, 30);
        b->setFont(tahomaFont(12));
        connect(b, &QPushButton::clicked, this, [this, b] { mElibsButtClick(b); });
        return b;
    };
    int left = kButtonLeft;
    for (Family f : families()) {
        familyButtons_[f] = makeButton(familyControlNames(f).stockButton, familyRow(f).name, left);
        left += kButtonStep;
    }
    allButton_ = makeButton(QStringLiteral("mElibsButtAll"), WindowText::tr("All"), left);
    // Below the buttons, in the panel's free strip: the removal of the whole package.
    removeButton_ = makeRemoveButton(QStringLiteral("mElibsButtRemove"), this);
    removeButton_->setGeometry(104 + extraWidth(), 79, 121, 16);
    connect(removeButton_, &QPushButton::clicked, this, [this] { mElibsButtRemoveClick(removeButton_); });
    // Beside it, under the first family's button: the versions the package keeps.
    versionsButton_ = new QPushButton(WindowText::tr("Versions..."), this);
    versionsButton_->setObjectName(QStringLiteral("mElibsButtVersions"));
    versionsButton_->setAccessibleName(WindowText::tr("Versions"));
    versionsButton_->setToolTip(WindowText::tr("The versions of each library that the package keeps: put one back as "
                                               "the saved mE lib (Ctrl+Shift+V)"));
    versionsButton_->setFlat(true);
    versionsButton_->setFont(tahomaFont(11));
    versionsButton_->setCursor(Qt::PointingHandCursor);
    versionsButton_->setGeometry(19, 79, 80, 16);
    // The strip below the three is only as high as a caption with its frame: the two small buttons do
    // without padding above and below it, so that their captions stand whole at every scale factor,
    // in the focus frame too, one pixel clear of the three and of the bevel.
    for (QPushButton *small : {versionsButton_, removeButton_})
        small->setStyleSheet(QStringLiteral("QPushButton { padding-top: 0px; padding-bottom: 0px; }"));
    connect(versionsButton_, &QPushButton::clicked, this, [this] { mElibsButtVersionsClick(versionsButton_); });
    // Escape closes the panel as its close mark does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { mELibsLabClick(closeMark_); });
    // The keyboard walks the buttons as they stand: the row, then the small ones from the left.
    QWidget *previous = nullptr;
    for (Family f : families()) {
        if (previous)
            setTabOrder(previous, familyButtons_[f]);
        previous = familyButtons_[f];
    }
    setTabOrder(previous, allButton_);
    setTabOrder(allButton_, versionsButton_);
    setTabOrder(versionsButton_, removeButton_);
    setTabOrder(removeButton_, closeMark_);
}

void MeLibsPanel::keyPressEvent(QKeyEvent *event)
{
    if (pressFocusedButton(this, event))
        return;
    PanelWithControlsOnDemand::keyPressEvent(event);
}

std::optional<FamilySet> MeLibsPanel::familiesOf(QObject *Sender) const
{
    if (Sender && Sender == allButton_)
        return FamilySet::all();
    for (Family f : families())
        if (Sender && Sender == familyButtons_[f])
            return f;
    return std::nullopt;
}

void MeLibsPanel::mELibsExecute(QObject *Sender) { mELibsExecuteFor(familiesOf(Sender)); }

void MeLibsPanel::mELibsExecuteFor(std::optional<FamilySet> which)
{
    QObject *command = shell_.command(Shell::Command::MeLibs);
    if (shell_.helpShown())
        shell_.closeHelp(command);
    // The library check always runs for the mE Libs command, whoever asked for the restore.
    if (!shell_.checkLibs(command))
        return;

    if (!which) {
        const FamilySet replaced = engine_.replacedFamilies();
        if (!replaced.isEmpty() && !replaced.isSingle()) {
            // Replacement libs in several families: the user chooses; the commands stay disabled. Each
            // button says what its restore would change.
            for (Family f : families())
                familyButton(f)->setToolTip(engine_.planRestore(f).summary());
            mElibsButtAll()->setToolTip(engine_.planRestore(FamilySet::all()).summary());
            show();
            raise();
            familyButton(families().first())->setFocus();
            return;
        }
        which = replaced.isEmpty() ? FamilySet::all() : replaced;
    }

    if (engine_.restoreStockLibs(*which))
        shell_.setCommandsEnabled(true, true, engine_.restoreRuleAllows(), true, true);
    else
        shell_.setCommandsEnabled(true, true, true, true, true);
    engine_.unlockTree();
    shell_.focusLog();
}

void MeLibsPanel::mElibsButtClick(QObject *Sender)
{
    const std::optional<FamilySet> which = familiesOf(Sender);
    if (!which)
        return;
    hide();
    mELibsExecuteFor(which);
}

QPushButton *MeLibsPanel::makeRemoveButton(const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(WindowText::tr("Remove package..."), parent);
    b->setObjectName(name);
    b->setToolTip(WindowText::tr("Restore the mE libs of both families and remove the replacement libs package "
                                 "from this compiler (Ctrl+Shift+Del)"));
    b->setFlat(true);
    b->setFont(tahomaFont(11));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

void MeLibsPanel::mElibsButtRemoveClick(QObject *Sender)
{
    hide();
    RemovePackageExecute(Sender);
}

void MeLibsPanel::RemovePackageExecute(QObject *Sender)
{
    // The window's command waits while another command of this window runs (the pages or a panel
    // open, the commands disabled); the panel's button is part of the mE Libs command.
    QObject *command = shell_.command(Shell::Command::InstPath);
    if (auto *action = qobject_cast<QAction *>(command); Sender == RemovePackage && action && !action->isEnabled())
        return;
    if (shell_.helpShown())
        shell_.closeHelp(command);
    shell_.setCommandsEnabled(false, false, false, false, false);
    engine_.removePackage();
    const bool installed = engine_.state().PackageInstalled && !engine_.state().UpgradeAvailable;
    shell_.setCommandsEnabled(true, true, installed && engine_.restoreRuleAllows(), true, true);
    shell_.focusLog();
}

void MeLibsPanel::mELibsLabClick(QObject *)
{
    hide();
    shell_.setCommandsEnabled(true, true, engine_.restoreRuleAllows(), true, true);
    engine_.unlockTree();
    shell_.focusLog();
}

void MeLibsPanel::mElibsButtVersionsClick(QObject *Sender)
{
    // The question of the panel gives way to the versions; the command goes on holding the tree.
    hide();
    VersionsExecute(Sender);
}

void MeLibsPanel::VersionsExecute(QObject *Sender)
{
    // The window's command waits while another command of this window runs; the panel's button is
    // part of the mE Libs command, whose guard the dialog takes over.
    QObject *command = shell_.command(Shell::Command::InstPath);
    auto *action = qobject_cast<QAction *>(command);
    if (Sender == LibVersions && action && !action->isEnabled())
        return;
    auto *meLibs = qobject_cast<QAction *>(shell_.command(Shell::Command::MeLibs));
    // mE Libs afterwards: as the window's command found it, or as the panel's close mark leaves it;
    // after a version was put back, offered in any case: its restore puts that version in force.
    bool meLibsAfter = Sender == LibVersions ? meLibs && meLibs->isEnabled() : engine_.restoreRuleAllows();
    if (shell_.helpShown())
        shell_.closeHelp(command);
    shell_.setCommandsEnabled(false, false, false, false, false);
    if (engine_.lockTree() && engine_.startCommand()) {
        VersionsDialog dialog(engine_, shell_.dialogParent());
        dialog.onPutBack = [this, &dialog, &meLibsAfter](Family f, const QString &name, const QByteArray &sha256) {
            bool held = true;
            if (putBackVersion(f, name, sha256, held))
                meLibsAfter = true;
            if (!held)
                dialog.reject();
        };
        dialog.placeOver(shell_.dialogParent());
        shell_.showLogNow();
        engine_.env().dialogs->runDialog(dialog);
    }
    engine_.unlockTree();
    shell_.setCommandsEnabled(true, true, meLibsAfter && engine_.state().PackageInstalled, true, true);
    shell_.focusLog();
}

bool MeLibsPanel::putBackVersion(Family f, const QString &name, const QByteArray &sha256, bool &held)
{
    // The engine's put back runs under the guard this command holds and lets it go at its end; the
    // dialog still shows the tree, so the guard is taken again at once (a refusal is said, and the
    // dialog closes).
    const bool done = engine_.putBackVersion(f, name, sha256);
    shell_.showLogNow();
    held = engine_.lockTree();
    return done;
}
