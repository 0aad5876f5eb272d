// The configuration pages on PageControl1, one for each family, and the handlers of their buttons and boxes.
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "gui/widgets/Accessibility.h"
#include "gui/widgets/Fonts.h"
#include "gui/widgets/Widgets.h"
#include "gui/widgets/Shell.h"
#include "engine/state/Engine.h"
#include "gui/panels/MeLibsPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>

ConfigPages::ConfigPages(Shell &shell, QWidget *parent) : QTabWidget(parent), shell_(shell), engine_(shell.engine())
{
    setObjectName(QStringLiteral("PageControl1"));
    setGeometry(132, 56, 360, 240);
    setFont(TMainFormFonts::tahoma(16, true));
    hide();
    // A screen reader meets the pages as the Replacement Libs command's dialog.
    Accessibility::present(this, QAccessible::Dialog, QStringLiteral("Replacement Libs"));

    for (Family f : families()) {
        auto *p = new TConfigPage(f, this);
        pages_[f] = p;
        addTab(p, familyRow(f).name);
        connect(p->selectAllButton, &QPushButton::clicked, this, [this, p] { ConfigButtAllClick(p->selectAllButton); });
        connect(p->clearAllButton, &QPushButton::clicked, this, [this, p] { ConfigButtNoneClick(p->clearAllButton); });
        connect(p->cancelButton, &QPushButton::clicked, this, [this, p] { ConfigButtCancelClick(p->cancelButton); });
        connect(p->acceptButton, &QPushButton::clicked, this, [this, p] { ConfigButtAcceptClick(p->acceptButton); });
        // Every mark that changes the choice of a page changes the preview.
        for (QAbstractButton *b : p->findChildren<QAbstractButton *>())
            if (b->isCheckable())
                connect(b, &QAbstractButton::toggled, this, [this] { showPreview(); });
    }
    setCurrentIndex(0);

    ConfigButtRemove = MeLibsPanel::makeRemoveButton(QStringLiteral("ConfigButtRemove"), this);
    ConfigButtRemove->setAutoDefault(false);
    setCornerWidget(ConfigButtRemove, Qt::TopRightCorner);
    connect(ConfigButtRemove, &QPushButton::clicked, this, [this] { ConfigButtRemoveClick(ConfigButtRemove); });
    // Escape leaves the pages as the Cancel button of the page shown does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (TConfigPage *p = currentPage())
            p->cancelButton->click();
    });
    // Only a page the user can see is switched by the user; the command flow picks the page before it
    // shows the page control.
    connect(this, &QTabWidget::currentChanged, this, [this] {
        if (isVisible()) {
            PageControl1Change(this);
            showPreview();
        }
    });
    noteShownChoices();
}

namespace {

// Two choices hold the same marks: every box and radio button as the user sets them (whether String
// and Conversions takes part is the program's, not a mark).
bool sameMarks(const Catalogue::PageChoice &a, const Catalogue::PageChoice &b)
{
    return a.delays == b.delays && a.eeprom == b.eeprom && a.system == b.system && a.strings == b.strings &&
           a.math == b.math && a.fpmath == b.fpmath && a.mElike == b.mElike && a.mathExceptions == b.mathExceptions;
}

} // namespace

void ConfigPages::noteShownChoices()
{
    for (Family f : families())
        shown_[f] = page(f)->choice();
}

bool ConfigPages::holdsUsersChoice(Family f) const
{
    if (!engine_.carriedOver(f).isEmpty())
        return true;
    return !sameMarks(page(f)->choice(), shown_[f]);
}

bool ConfigPages::event(QEvent *event)
{
    // The pages themselves shown (not the window around them coming back): the marks they open on.
    if (event->type() == QEvent::ShowToParent)
        noteShownChoices();
    return QTabWidget::event(event);
}

void ConfigPages::keyPressEvent(QKeyEvent *event)
{
    // What the pages' own controls leave: Enter on the button beside the tabs presses it, Enter on the
    // tabs presses Accept of the page shown, its default button.
    if (pressFocusedButton(this, event))
        return;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (TConfigPage *p = currentPage(); p && p->acceptButton->isEnabled() && p->acceptButton->isVisible()) {
            event->accept();
            if (!event->isAutoRepeat())
                p->acceptButton->click();
            return;
        }
    }
    QTabWidget::keyPressEvent(event);
}

void ConfigPages::showEvent(QShowEvent *event)
{
    QTabWidget::showEvent(event);
    // The pages open on the status of the command that opened them.
    previewBase_ = engine_.statusText();
    previewShown_.clear();
    showPreview();
}

void ConfigPages::showPreview()
{
    const TConfigPage *shown = currentPage();
    if (!isVisible() || !shown)
        return;
    const Family f = shown->family();
    // A status set since the last preview (a command's own text while the pages stay shown) is kept.
    if (!previewShown_.isEmpty() && engine_.statusText() != previewShown_)
        previewBase_ = engine_.statusText();
    // The note of a command that runs unguarded stays the last line: the status line puts it there.
    const QString note = QLatin1Char('\r') + Engine::kUnguardedNote;
    if (previewBase_.endsWith(note))
        previewBase_.chop(note.size());
    const QString preview = engine_.planAccept(f, page(f)->choice()).summary();
    engine_.setStatus(previewBase_.isEmpty() ? preview : previewBase_ + QLatin1Char('\r') + preview);
    previewShown_ = engine_.statusText();
}

void ConfigPages::ConfigButtAllClick(QObject *Sender)
{
    if (const std::optional<Family> f = familyOf(Sender))
        page(*f)->selectAll();
}

// Detection clears the pages while they are hidden; the focus moves only when the pages are shown.
void ConfigPages::ConfigButtNoneClick(QObject *Sender)
{
    if (const std::optional<Family> f = familyOf(Sender))
        page(*f)->clearAll(!isHidden());
}

void ConfigPages::ConfigButtCancelClick(QObject *)
{
    hide();
    engine_.unlockTree();
    // The set in force before an upgrade is not offered again once the pages are cancelled.
    engine_.clearCarriedOver();
    shell_.setCommandsEnabled(true, true, engine_.restoreRuleAllows(), true, true);
    if (const FamilySet stock = engine_.stockFamilies(); !stock.isEmpty()) {
        engine_.setStatus(QStringLiteral("Replacement libs activation has been cancelled.\rmE libraries for ") +
                          familiesText(stock) + QStringLiteral(" are active"));
    } else {
        engine_.setStatus(QStringLiteral("No change to active replacement libraries configuration."));
    }
    shell_.focusLog();
}

void ConfigPages::ConfigButtRemoveClick(QObject *Sender)
{
    // The pages hold the tree and the commands; they let go of both as Cancel does, then the removal
    // asks its own question.
    ConfigButtCancelClick(Sender);
    shell_.removePackage(Sender);
}

void ConfigPages::PageControl1Change(QObject *)
{
    if (TConfigPage *p = currentPage())
        p->options->setFocus();
}

TConfigPage *ConfigPages::page(Family f) const { return pages_[f]; }

TConfigPage *ConfigPages::currentPage() const { return qobject_cast<TConfigPage *>(currentWidget()); }

std::optional<Family> ConfigPages::familyOf(QObject *Sender) const
{
    for (QObject *o = Sender; o; o = o->parent())
        if (auto *p = qobject_cast<TConfigPage *>(o); p && p == page(p->family()))
            return p->family();
    return std::nullopt;
}

std::optional<Family> ConfigPages::familyOfSelector(QObject *Sender) const
{
    for (Family f : families())
        if (Sender && Sender == page(f)->acceptButton)
            return f;
    return std::nullopt;
}
