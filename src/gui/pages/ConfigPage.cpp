#include "gui/pages/ConfigPage.h"
#include "gui/widgets/Accessibility.h"
#include "gui/widgets/WindowText.h"
#include "engine/model/EngineText.h"
#include "gui/widgets/FamilyNames.h"
#include "gui/widgets/Fonts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

QFont tahoma(int pixels, bool bold = false) { return TMainFormFonts::tahoma(pixels, bold); }

// The control's own enabled flag, whatever its parents say.
bool ownEnabled(const QWidget *w) { return w->isEnabledTo(w->parentWidget()); }

const char *const kOptionsHint = QT_TRANSLATE_NOOP("WindowText", "Read documentation about the exception mechanism");

} // namespace

TConfigPage::TConfigPage(Family family, QWidget *parent) : QWidget(parent), family_(family)
{
    const FamilyControlNames names = familyControlNames(family);
    const bool mElike = familyRow(family).mElikeSystem;
    auto named = [&names](QObject *o, const char *base) { o->setObjectName(QString::fromLatin1(base) + names.suffix); };

    setObjectName(names.sheet);
    // A screen reader meets each page as a group named after its family, as its tab is.
    Accessibility::present(this, QAccessible::Grouping, familyRow(family).name);

    panel = new QWidget(this);
    panel->setObjectName(names.panel);
    panel->setGeometry(0, 0, 352, 206);
    panel->setFont(tahoma(11));

    title = new QLabel(WindowText::tr("Configuration of replacement libraries"), panel);
    title->setObjectName(names.title);
    title->setGeometry(24, 12, 311, 19);
    title->setFont(tahoma(16, true));
    title->setStyleSheet(QStringLiteral("color: black;"));

    auto box = [&](const char *base, const QString &caption, QRect r) {
        auto *cb = new QCheckBox(caption, panel);
        named(cb, base);
        cb->setGeometry(r);
        cb->setChecked(true);
        return cb;
    };
    using Groups::Group;
    auto caption = [](Group g) { return EngineText::translated(Groups::groupRow(g).name); };
    delays = box("ConfigCBdelays", caption(Group::Delays), QRect(24, 48, 97, 17));
    eeprom = box("ConfigCBEEPROM", caption(Group::EEPROM), QRect(24, 71, 97, 17));
    system = box("ConfigCBsystem", caption(Group::System), QRect(24, 94, 60, 17));
    if (mElike) {
        openParen = new QLabel(QStringLiteral("( "), panel);
        named(openParen, "ConfigLln");
        openParen->setGeometry(88, 95, 7, 13);
        sysmE = box("ConfigCBsysmE", WindowText::tr("mE-like"), QRect(98, 94, 54, 17));
        sysmE->setToolTip(WindowText::tr("Uncheck only if not deeper than one-level pointer function calls are used"));
        closeParen = new QLabel(QStringLiteral(")"), panel);
        named(closeParen, "ConfigLpn");
        closeParen->setGeometry(156, 95, 4, 13);
        // Read as one label: the box names its variant, and the parentheses are not read on their own.
        sysmE->setAccessibleName(QStringLiteral("System (mE-like)"));
        Accessibility::leaveOut(openParen);
        Accessibility::leaveOut(closeParen);
    }
    strings = box("ConfigCBstrings", caption(Group::Strings), QRect(24, 127, 145, 17));
    math = box("ConfigCBmath", caption(Group::Math), QRect(24, 150, 97, 17));
    fpmath = box("ConfigCBfpmath", caption(Group::FPMath), QRect(24, 173, 129, 17));

    options = new QGroupBox(WindowText::tr(" Math Libs options "), panel);
    named(options, "ConfigRG");
    options->setGeometry(204, 119, 127, 73);
    options->setToolTip(WindowText::tr(kOptionsHint));
    options->setAccessibleName(Accessibility::nameOfCaption(options->title())); // without the blanks around it

    // The two radio buttons lie on the panel over the frame; being the panel's only radio buttons they
    // form one exclusive pair.
    exceptions = new QRadioButton(WindowText::tr("math exceptions"), panel);
    named(exceptions, "ConfigRB1");
    exceptions->setGeometry(218, 143, 99, 17);
    exceptions->setToolTip(WindowText::tr(kOptionsHint));
    noExceptions = new QRadioButton(WindowText::tr("no exceptions"), panel);
    named(noExceptions, "ConfigRB2");
    noExceptions->setGeometry(218, 166, 99, 17);
    noExceptions->setChecked(true);

    auto button = [&](const char *base, const QString &caption, QRect r, bool large) {
        auto *b = new QPushButton(caption, panel);
        named(b, base);
        b->setGeometry(r);
        if (large)
            b->setFont(tahoma(12, true));
        b->setAutoDefault(true); // Enter on a focused button presses that button
        return b;
    };
    selectAllButton = button("ConfigButtAll", WindowText::tr("Select All"), QRect(204, 49, 58, 25), false);
    clearAllButton = button("ConfigButtNone", WindowText::tr("Clear All"), QRect(204, 83, 58, 25), false);
    acceptButton = button("ConfigButtAccept", WindowText::tr("Accept"), QRect(275, 44, 58, 30), true);
    acceptButton->setDefault(true);
    cancelButton = button("ConfigButtCancel", WindowText::tr("Cancel"), QRect(275, 83, 58, 30), true);

    // toggled is emitted on every change of the mark and never when it is set to the value it has.
    if (sysmE)
        connect(system, &QCheckBox::toggled, this, &TConfigPage::systemRule);
    connect(fpmath, &QCheckBox::toggled, this, &TConfigPage::fpmathRule);
    connect(math, &QCheckBox::toggled, this, &TConfigPage::mathRule);
    connect(strings, &QCheckBox::toggled, this, &TConfigPage::stringsRule);
}

void TConfigPage::fitToCaptions()
{
    // The places are made for Tahoma; in a wider face a box grows to its caption instead of clipping it.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{delays, eeprom, system, sysmE, strings, math,
                                                                       fpmath, exceptions, noExceptions}) {
        if (b && b->sizeHint().width() > b->width())
            b->resize(b->sizeHint().width(), b->height());
    }
    if (sysmE) {
        // "System ( mE-like )": the parenthesis and mE-like keep their gaps when System grows.
        const int shift = qMax(0, system->x() + system->width() + 4 - openParen->x());
        openParen->move(openParen->x() + shift, openParen->y());
        sysmE->move(sysmE->x() + shift, sysmE->y());
        closeParen->move(qMax(closeParen->x() + shift, sysmE->x() + sysmE->width() + 4), closeParen->y());
    }
    // The radio buttons stay inside their frame.
    const int right = qMax(exceptions->x() + exceptions->width(), noExceptions->x() + noExceptions->width()) + 8;
    if (right > options->x() + options->width())
        options->resize(right - options->x(), options->height());
}

void TConfigPage::systemRule(bool checked)
{
    if (!sysmE)
        return;
    if (checked) {
        sysmE->setEnabled(true);
        sysmE->setChecked(true);
    } else {
        sysmE->setEnabled(false);
    }
}

void TConfigPage::fpmathRule(bool checked)
{
    if (checked) {
        if (!strings->isChecked())
            strings->setChecked(true);
        exceptions->setEnabled(true);
        noExceptions->setEnabled(true);
    } else if (!math->isChecked()) {
        exceptions->setEnabled(false);
        noExceptions->setEnabled(false);
    }
}

void TConfigPage::mathRule(bool checked)
{
    if (checked) {
        if (!ownEnabled(exceptions))
            setExceptions(false);
        exceptions->setEnabled(true);
        noExceptions->setEnabled(true);
    } else if (strings->isChecked()) {
        strings->setChecked(false);
    } else if (!fpmath->isChecked()) {
        exceptions->setEnabled(false);
        noExceptions->setEnabled(false);
    }
}

void TConfigPage::stringsRule(bool checked)
{
    if (checked) {
        if (!math->isChecked())
            math->setChecked(true);
    } else if (fpmath->isChecked()) {
        fpmath->setChecked(false);
    }
}

void TConfigPage::selectAll()
{
    delays->setChecked(true);
    eeprom->setChecked(true);
    system->setChecked(true);
    fpmath->setChecked(true);
    setExceptions(false);
    options->setFocus();
}

void TConfigPage::clearAll(bool moveFocus)
{
    delays->setChecked(false);
    eeprom->setChecked(false);
    system->setChecked(false);
    strings->setChecked(false);
    math->setChecked(false);
    if (moveFocus)
        options->setFocus();
}

void TConfigPage::setExceptions(bool exceptionsSelected)
{
    // Checking one button of the exclusive pair clears the other; unchecking the checked one would be
    // refused, so the selection is always made by checking.
    if (exceptionsSelected)
        exceptions->setChecked(true);
    else
        noExceptions->setChecked(true);
}

QCheckBox *TConfigPage::box(Groups::Group g) const
{
    switch (g) {
    case Groups::Group::Delays: return delays;
    case Groups::Group::EEPROM: return eeprom;
    case Groups::Group::System: return system;
    case Groups::Group::Strings: return strings;
    case Groups::Group::Math: return math;
    case Groups::Group::FPMath: return fpmath;
    }
    return nullptr;
}

Catalogue::PageChoice TConfigPage::choice() const
{
    Catalogue::PageChoice c;
    c.delays = delays->isChecked();
    c.eeprom = eeprom->isChecked();
    c.system = system->isChecked();
    c.strings = strings->isChecked();
    c.math = math->isChecked();
    c.fpmath = fpmath->isChecked();
    c.stringsEnabled = ownEnabled(strings);
    c.mElike = sysmE && sysmE->isChecked();
    c.mathExceptions = exceptions->isChecked();
    return c;
}

void TConfigPage::showEvent(QShowEvent *event)
{
    // The controls are polished by now, so their size hints are those of the style in use.
    fitToCaptions();
    QWidget::showEvent(event);
}

void TConfigPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange && isVisible())
        fitToCaptions();
    QWidget::changeEvent(event);
}

void TConfigPage::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (acceptButton->isEnabled() && acceptButton->isVisible()) {
            acceptButton->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}
