// The mE Libs command: restores the stock libs of the family or families that run replacement libs,
// with the small panel that asks which when both do.
#include "libfiles/MeLibsPanel.h"
#include "core/Fonts.h"
#include "core/Shell.h"
#include "core/Widgets.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

namespace {

QFont tahomaFont(int pixels) { return TMainFormFonts::tahoma(pixels, true); }

} // namespace

// The shell is kept by reference, so it must outlive the panel. The controls are created with this
// as parent, so Qt deletes them with it.
MeLibsPanel::MeLibsPanel(Shell &shell, QWidget *parent) : QFrame(parent), shell_(shell)
{
    setUpPanelFrame(this, QStringLiteral("Panel_mELibs"), QRect(188, 125, 245, 98));
    setLineWidth(2);

    Label1 = new QLabel(QStringLiteral("Which mE libs to restore?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 14, 221, 19);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(tahomaFont(16));
    Label1->setStyleSheet(QStringLiteral("color: black;"));

    mELibsLab = new TClickLabel(QStringLiteral("x"), this);
    mELibsLab->setObjectName(QStringLiteral("mELibsLab"));
    mELibsLab->setAccessibleName(QStringLiteral("Close"));
    mELibsLab->setGeometry(232, 2, 7, 16);
    mELibsLab->setFont(tahomaFont(13));
    mELibsLab->setCursor(Qt::PointingHandCursor);
    connect(mELibsLab, &TClickLabel::clicked, this, [this] { mELibsLabClick(mELibsLab); });

    // Buttons share top, height and a width of 58, and only left varies: 19, 93 and 167 leave gaps
    // of 16, and the last ends at 225 of the panel's 245.
    auto makeButton = [this](const char *name, const QString &caption, int left) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, 48, 58, 30);
        b->setFont(tahomaFont(12));
        return b;
    };
    mElibsButtP18 = makeButton("mElibsButtP18", QStringLiteral("P18"), 19);
    mElibsButtP16e = makeButton("mElibsButtP16e", QStringLiteral("P16enh"), 93);
    mElibsButtAll = makeButton("mElibsButtAll", QStringLiteral("All"), 167);
    // Escape closes the panel as its close mark does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut fires only while the panel or one of its children has the focus, so Escape
    // pressed elsewhere in the window is left alone.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { mELibsLabClick(mELibsLab); });
    connect(mElibsButtP18, &QPushButton::clicked, this, [this] { mElibsButtP18Click(mElibsButtP18); });
    connect(mElibsButtP16e, &QPushButton::clicked, this, [this] { mElibsButtP16eClick(mElibsButtP16e); });
    connect(mElibsButtAll, &QPushButton::clicked, this, [this] { mElibsButtAllClick(mElibsButtAll); });
}

// Runs in up to two passes. A press of the command either settles the selector from the active
// flags or opens the panel and returns; a panel button then calls in again with its own selector,
// which skips the choice but repeats the library check.
void MeLibsPanel::mELibsExecute(QObject *Sender)
{
    if (shell_.helpShown())
        shell_.closeHelp(Sender);
    // The library check always runs for the mE Libs command, whoever asked for the restore.
    if (!checkLibs || !checkLibs(command))
        return;

    QObject *selector = Sender;
    if (Sender == command) {
        if (!shell_.MeLibsActiveP18 && !shell_.MeLibsActiveP16e) {
            // Replacement libs in both families: the user chooses; the commands stay disabled.
            show();
            raise();
            // Focus has to move into the panel, or the Escape shortcut would not respond until the
            // user clicked there.
            mElibsButtP18->setFocus();
            return;
        }
        // At least one flag is set here. With P18 false and P16e true only P18 is restored; with
        // both true there is nothing to narrow down, so both families are copied again.
        if (!shell_.MeLibsActiveP18)
            selector = selectorP18;
        else if (!shell_.MeLibsActiveP16e)
            selector = selectorP16e;
        else
            selector = mElibsButtAll;
    }

    shell_.typeLine(QStringLiteral("Copying mE libs to compiler \"Uses\" directory..."));
    // An unset copyStockLibs takes the failure branch, since calling an empty std::function would
    // throw.
    if (copyStockLibs && copyStockLibs(true, selector)) {
        QString family;
        // The null test matters because the selectors start as nullptr: a null sender would
        // otherwise match an unset selectorP18 and be reported as P18. An unmatched selector
        // leaves family empty, giving "mE libs have been restored."
        if (selector && selector == selectorP18)
            family = QStringLiteral("for P18 ");
        else if (selector && selector == selectorP16e)
            family = QStringLiteral("for P16enh ");
        else if (selector && selector == mElibsButtAll)
            family = QStringLiteral("for P18 and P16enh ");
        shell_.typeLine(QStringLiteral("All files copied successfully."));
        shell_.setStatus(QStringLiteral("mE libs ") + family + QStringLiteral("have been restored.") + QStringLiteral("\r") +
                  QStringLiteral("If compiler is running then click Refresh in Library Manager."));
        shell_.setCommandsEnabled(true, true, shell_.restoreRuleAllows(), true, true);
    } else {
        shell_.typeLine(QStringLiteral("Failure!"));
        shell_.setStatus(shell_.withWriteAdvice(shell_.withShortfall(QStringLiteral("Fatal error - could not restore all mE libs!"))));
        shell_.setCommandsEnabled(true, true, true, true, true);
    }
    // Reached after success and failure alike, but not when the check refuses or the panel opens.
    shell_.unlockTree();
    shell_.focusLog();
}

void MeLibsPanel::mElibsButtP18Click(QObject *)
{
    // The panel goes first, so it is no longer shown while the check and the copy run.
    hide();
    mELibsExecute(selectorP18);
}

void MeLibsPanel::mElibsButtP16eClick(QObject *)
{
    hide();
    mELibsExecute(selectorP16e);
}

void MeLibsPanel::mElibsButtAllClick(QObject *)
{
    hide();
    mELibsExecute(mElibsButtAll);
}

void MeLibsPanel::mELibsLabClick(QObject *)
{
    hide();
    // Closing copies nothing, so the commands left disabled while the panel was open must be
    // enabled here.
    shell_.setCommandsEnabled(true, true, shell_.restoreRuleAllows(), true, true);
    shell_.unlockTree();
    shell_.focusLog();
}
