// The two configuration pages on PageControl1 and the handlers of their buttons and boxes.
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "gui/widgets/Fonts.h"
#include "gui/widgets/Shell.h"
#include "engine/state/Engine.h"
#include "gui/panels/MeLibsPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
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

    PageP18 = new TConfigPage(Family::P18, this);
    PageEnh = new TConfigPage(Family::P16enh, this);
    TabSheetP18 = PageP18;
    TabSheetEnh = PageEnh;
    addTab(PageP18, QStringLiteral("P18"));
    addTab(PageEnh, QStringLiteral("P16enh"));
    setCurrentWidget(PageP18);

    ConfigCBdelays = PageP18->delays;
    ConfigCBEEPROM = PageP18->eeprom;
    ConfigCBsystem = PageP18->system;
    ConfigCBsysmE = PageP18->sysmE;
    ConfigCBstrings = PageP18->strings;
    ConfigCBmath = PageP18->math;
    ConfigCBfpmath = PageP18->fpmath;
    ConfigRG = PageP18->options;
    ConfigRB1 = PageP18->exceptions;
    ConfigRB2 = PageP18->noExceptions;
    ConfigButtAll = PageP18->selectAllButton;
    ConfigButtNone = PageP18->clearAllButton;
    ConfigButtAccept = PageP18->acceptButton;
    ConfigButtCancel = PageP18->cancelButton;

    ConfigCBdelaysEnh = PageEnh->delays;
    ConfigCBEEPROMEnh = PageEnh->eeprom;
    ConfigCBsystemEnh = PageEnh->system;
    ConfigCBstringsEnh = PageEnh->strings;
    ConfigCBmathEnh = PageEnh->math;
    ConfigCBfpmathEnh = PageEnh->fpmath;
    ConfigRGEnh = PageEnh->options;
    ConfigRB1Enh = PageEnh->exceptions;
    ConfigRB2Enh = PageEnh->noExceptions;
    ConfigButtAllEnh = PageEnh->selectAllButton;
    ConfigButtNoneEnh = PageEnh->clearAllButton;
    ConfigButtAcceptEnh = PageEnh->acceptButton;
    ConfigButtCancelEnh = PageEnh->cancelButton;

    connect(ConfigButtAll, &QPushButton::clicked, this, [this] { ConfigButtAllClick(ConfigButtAll); });
    connect(ConfigButtAllEnh, &QPushButton::clicked, this, [this] { ConfigButtAllEnhClick(ConfigButtAllEnh); });
    connect(ConfigButtNone, &QPushButton::clicked, this, [this] { ConfigButtNoneClick(ConfigButtNone); });
    connect(ConfigButtNoneEnh, &QPushButton::clicked, this, [this] { ConfigButtNoneEnhClick(ConfigButtNoneEnh); });
    connect(ConfigButtCancel, &QPushButton::clicked, this, [this] { ConfigButtCancelClick(ConfigButtCancel); });
    connect(ConfigButtCancelEnh, &QPushButton::clicked, this,
            [this] { ConfigButtCancelEnhClick(ConfigButtCancelEnh); });
    connect(ConfigButtAccept, &QPushButton::clicked, this, [this] { ConfigButtAcceptClick(ConfigButtAccept); });
    connect(ConfigButtAcceptEnh, &QPushButton::clicked, this,
            [this] { ConfigButtAcceptEnhClick(ConfigButtAcceptEnh); });
    ConfigButtRemove = MeLibsPanel::makeRemoveButton(QStringLiteral("ConfigButtRemove"), this);
    ConfigButtRemove->setAutoDefault(false);
    setCornerWidget(ConfigButtRemove, Qt::TopRightCorner);
    connect(ConfigButtRemove, &QPushButton::clicked, this, [this] { ConfigButtRemoveClick(ConfigButtRemove); });
    // Escape leaves the pages as the Cancel button of the page shown does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this,
            [this] { (currentWidget() == TabSheetEnh ? ConfigButtCancelEnh : ConfigButtCancel)->click(); });
    // Only a page the user can see is switched by the user; the command flow picks the page before it
    // shows the page control.
    connect(this, &QTabWidget::currentChanged, this, [this] {
        if (isVisible()) {
            PageControl1Change(this);
            showPreview();
        }
    });
    // Every mark that changes the choice of a page changes the preview.
    for (TConfigPage *p : {PageP18, PageEnh})
        for (QAbstractButton *b : p->findChildren<QAbstractButton *>())
            if (b->isCheckable())
                connect(b, &QAbstractButton::toggled, this, [this] { showPreview(); });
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
    shownP18_ = PageP18->choice();
    shownEnh_ = PageEnh->choice();
}

bool ConfigPages::holdsUsersChoice(Family f) const
{
    if (!engine_.carriedOver(f).isEmpty())
        return true;
    return !sameMarks(page(f)->choice(), f == Family::P18 ? shownP18_ : shownEnh_);
}

bool ConfigPages::event(QEvent *event)
{
    // The pages themselves shown (not the window around them coming back): the marks they open on.
    if (event->type() == QEvent::ShowToParent)
        noteShownChoices();
    return QTabWidget::event(event);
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
    if (!isVisible())
        return;
    const Family f = currentWidget() == TabSheetEnh ? Family::P16enh : Family::P18;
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

void ConfigPages::ConfigButtAllClick(QObject *) { PageP18->selectAll(); }
void ConfigPages::ConfigButtAllEnhClick(QObject *) { PageEnh->selectAll(); }

// Detection clears the pages while they are hidden; the focus moves only when the pages are shown.
void ConfigPages::ConfigButtNoneClick(QObject *) { PageP18->clearAll(!isHidden()); }
void ConfigPages::ConfigButtNoneEnhClick(QObject *) { PageEnh->clearAll(!isHidden()); }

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

void ConfigPages::ConfigButtCancelEnhClick(QObject *Sender) { ConfigButtCancelClick(Sender); }

void ConfigPages::ConfigButtRemoveClick(QObject *Sender)
{
    // The pages hold the tree and the commands; they let go of both as Cancel does, then the removal
    // asks its own question.
    ConfigButtCancelClick(Sender);
    shell_.removePackage(Sender);
}

void ConfigPages::PageControl1Change(QObject *)
{
    if (currentWidget() == TabSheetP18)
        ConfigRG->setFocus();
    else
        ConfigRGEnh->setFocus();
}

TConfigPage *ConfigPages::page(Family f) const { return f == Family::P18 ? PageP18 : PageEnh; }

std::optional<Family> ConfigPages::familyOfSelector(QObject *Sender) const
{
    if (Sender && Sender == ConfigButtAccept)
        return Family::P18;
    if (Sender && Sender == ConfigButtAcceptEnh)
        return Family::P16enh;
    return std::nullopt;
}
