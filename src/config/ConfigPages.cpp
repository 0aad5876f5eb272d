// The two configuration pages on PageControl1 and the handlers of their buttons and boxes.
#include "app/TMainForm.h"
#include "config/ConfigPage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>

void TMainForm::buildConfigPages()
{
    PageP18 = new TConfigPage(Family::P18, PageControl1);
    PageEnh = new TConfigPage(Family::P16enh, PageControl1);
    TabSheetP18 = PageP18;
    TabSheetEnh = PageEnh;
    PageControl1->addTab(PageP18, QStringLiteral("P18"));
    PageControl1->addTab(PageEnh, QStringLiteral("P16enh"));
    PageControl1->setCurrentWidget(PageP18);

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
    // Escape leaves the pages as the Cancel button of the page shown does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), PageControl1);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        (PageControl1->currentWidget() == TabSheetEnh ? ConfigButtCancelEnh : ConfigButtCancel)->click();
    });
    // Only a page the user can see is switched by the user; the command flow picks the page before it
    // shows the page control.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (PageControl1->isVisible())
            PageControl1Change(PageControl1);
    });
}

// The box rules run by themselves on every change of a mark; these handlers run a rule for the mark
// the box has now.
void TMainForm::ConfigCBsystemClick(QObject *) { PageP18->systemRule(ConfigCBsystem->isChecked()); }
void TMainForm::ConfigCBfpmathClick(QObject *) { PageP18->fpmathRule(ConfigCBfpmath->isChecked()); }
void TMainForm::ConfigCBfpmathEnhClick(QObject *) { PageEnh->fpmathRule(ConfigCBfpmathEnh->isChecked()); }
void TMainForm::ConfigCBmathClick(QObject *) { PageP18->mathRule(ConfigCBmath->isChecked()); }
void TMainForm::ConfigCBmathEnhClick(QObject *) { PageEnh->mathRule(ConfigCBmathEnh->isChecked()); }
void TMainForm::ConfigCBstringsClick(QObject *) { PageP18->stringsRule(ConfigCBstrings->isChecked()); }
void TMainForm::ConfigCBstringsEnhClick(QObject *) { PageEnh->stringsRule(ConfigCBstringsEnh->isChecked()); }

void TMainForm::ConfigButtAllClick(QObject *) { PageP18->selectAll(); }
void TMainForm::ConfigButtAllEnhClick(QObject *) { PageEnh->selectAll(); }

// Detection clears the pages while they are hidden; the focus moves only when the pages are shown.
void TMainForm::ConfigButtNoneClick(QObject *) { PageP18->clearAll(!PageControl1->isHidden()); }
void TMainForm::ConfigButtNoneEnhClick(QObject *) { PageEnh->clearAll(!PageControl1->isHidden()); }

void TMainForm::ConfigButtCancelClick(QObject *)
{
    PageControl1->hide();
    unlockTree();
    // The set in force before an upgrade is not offered again once the pages are cancelled.
    carriedOverP18.clear();
    carriedOverP16e.clear();
    setCommandsEnabled(true, true, restoreRuleAllows(), true, true);
    if (MeLibsActiveP18 || MeLibsActiveP16e) {
        const QString families = MeLibsActiveP18 && MeLibsActiveP16e ? QStringLiteral("P18 and P16enh")
                                 : MeLibsActiveP18                   ? QStringLiteral("P18")
                                                                     : QStringLiteral("P16enh");
        setStatus(QStringLiteral("Replacement libs activation has been cancelled.\rmE libraries for ") + families +
                  QStringLiteral(" are active"));
    } else {
        setStatus(QStringLiteral("No change to active replacement libraries configuration."));
    }
    focusLog();
}

void TMainForm::ConfigButtCancelEnhClick(QObject *Sender) { ConfigButtCancelClick(Sender); }

void TMainForm::PageControl1Change(QObject *)
{
    if (PageControl1->currentWidget() == TabSheetP18)
        ConfigRG->setFocus();
    else
        ConfigRGEnh->setFocus();
}
