// The mE Libs command: restores the stock libs of the family or families that run replacement libs,
// with the small panel that asks which when both do.
#include "app/TMainForm.h"
#include "core/Fonts.h"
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

// Panel_mELibs must exist before this runs. The controls and the shortcut made here are its
// children, so they show, hide and are deleted with it.
void TMainForm::buildStockLibsPanel()
{
    Label1 = new QLabel(QStringLiteral("Which mE libs to restore?"), Panel_mELibs);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 14, 221, 19);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(tahomaFont(16));
    Label1->setStyleSheet(QStringLiteral("color: black;"));

    mELibsLab = new TClickLabel(QStringLiteral("x"), Panel_mELibs);
    mELibsLab->setObjectName(QStringLiteral("mELibsLab"));
    mELibsLab->setAccessibleName(QStringLiteral("Close"));
    mELibsLab->setGeometry(232, 2, 7, 16);
    mELibsLab->setFont(tahomaFont(13));
    mELibsLab->setCursor(Qt::PointingHandCursor);
    connect(mELibsLab, &TClickLabel::clicked, this, [this] { mELibsLabClick(mELibsLab); });

    auto makeButton = [this](const char *name, const QString &caption, int left) {
        auto *b = new QPushButton(caption, Panel_mELibs);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, 48, 58, 30);
        b->setFont(tahomaFont(12));
        return b;
    };
    // With a width of 58, the left edges 19, 93 and 167 leave gaps of 16 between the buttons (19 +
    // 58 + 16 = 93).
    mElibsButtP18 = makeButton("mElibsButtP18", QStringLiteral("P18"), 19);
    mElibsButtP16e = makeButton("mElibsButtP16e", QStringLiteral("P16enh"), 93);
    mElibsButtAll = makeButton("mElibsButtAll", QStringLiteral("All"), 167);
    // Escape closes the panel as its close mark does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), Panel_mELibs);
    // Escape acts only while the keyboard focus is on the panel or one of its children, so
    // elsewhere in the window the key keeps its other uses.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { mELibsLabClick(mELibsLab); });
    connect(mElibsButtP18, &QPushButton::clicked, this, [this] { mElibsButtP18Click(mElibsButtP18); });
    connect(mElibsButtP16e, &QPushButton::clicked, this, [this] { mElibsButtP16eClick(mElibsButtP16e); });
    connect(mElibsButtAll, &QPushButton::clicked, this, [this] { mElibsButtAllClick(mElibsButtAll); });
}

// Sender decides the families. The mELibs action lets the two active flags choose, or opens the
// panel when neither is set; another sender is taken as the choice itself, which is how the
// panel's buttons come back in here.
void TMainForm::mELibsExecute(QObject *Sender)
{
    if (helpShown())
        RichEditDblClick(Sender);
    // The library check always runs for the mE Libs command, whoever asked for the restore.
    if (!CheckLibs(mELibs))
        return;

    // From here on selector is only a token for the families: ConfigButtAccept stands for P18,
    // ConfigButtAcceptEnh for P16enh and mElibsButtAll for both.
    QObject *selector = Sender;
    if (Sender == mELibs) {
        if (!MeLibsActiveP18 && !MeLibsActiveP16e) {
            // Replacement libs in both families: the user chooses; the commands stay disabled.
            Panel_mELibs->show();
            Panel_mELibs->raise();
            // Focus inside the panel is also what makes its Escape shortcut work.
            mElibsButtP18->setFocus();
            return;
        }
        // A flag that is false marks a family running replacement libs. With P18 false and P16e
        // true, the selector is ConfigButtAccept and P18 alone is restored; with both true, both
        // families are copied again.
        if (!MeLibsActiveP18)
            selector = ConfigButtAccept;
        else if (!MeLibsActiveP16e)
            selector = ConfigButtAcceptEnh;
        else
            selector = mElibsButtAll;
    }

    typeLine(QStringLiteral("Copying mE libs to compiler \"Uses\" directory..."));
    if (mELibscopy(true, selector)) {
        QString family;
        if (selector && selector == ConfigButtAccept)
            family = QStringLiteral("for P18 ");
        else if (selector && selector == ConfigButtAcceptEnh)
            family = QStringLiteral("for P16enh ");
        else if (selector && selector == mElibsButtAll)
            family = QStringLiteral("for P18 and P16enh ");
        typeLine(QStringLiteral("All files copied successfully."));
        setStatus(QStringLiteral("mE libs ") + family + QStringLiteral("have been restored.") + QStringLiteral("\r") +
                  QStringLiteral("If compiler is running then click Refresh in Library Manager."));
        // After a failure the command is enabled whatever the rule says, so that the restore can
        // be tried again.
        mELibs->setEnabled(restoreRuleAllows());
    } else {
        typeLine(QStringLiteral("Failure!"));
        setStatus(withWriteAdvice(QStringLiteral("Fatal error - could not restore all mE libs!")));
        mELibs->setEnabled(true);
    }
    InstPath->setEnabled(true);
    ReplLibs->setEnabled(true);
    Help->setEnabled(true);
    CompilerCB->setEnabled(true);
    // Success and failure both end here. The return that leaves the panel open skips this, so a
    // button's restore or mELibsLabClick has to do it later.
    unlockTree();
    focusLog();
}

// The panel goes first, since the restore writes to the log and ends by focusing it. Passing a
// selector other than mELibs keeps the panel from opening again.
void TMainForm::mElibsButtP18Click(QObject *)
{
    Panel_mELibs->hide();
    mELibsExecute(ConfigButtAccept);
}

void TMainForm::mElibsButtP16eClick(QObject *)
{
    Panel_mELibs->hide();
    mELibsExecute(ConfigButtAcceptEnh);
}

void TMainForm::mElibsButtAllClick(QObject *)
{
    Panel_mELibs->hide();
    mELibsExecute(mElibsButtAll);
}

// Leaves without copying, yet must give back what a finished restore does: the commands, the tree
// and the log's focus.
void TMainForm::mELibsLabClick(QObject *)
{
    Panel_mELibs->hide();
    setCommandsEnabled(true, true, restoreRuleAllows(), true, true);
    unlockTree();
    focusLog();
}
