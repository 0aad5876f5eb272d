/*
 * Turns mouse and key events into clicks, on a label and on the focused button of a panel, and
 * gives panels a common raised frame. The label's mouse and key handlers both end in its clicked
 * signal. One shared test decides what counts as Enter, for the label and for the panel's buttons
 * alike.
 */
#include "gui/widgets/Widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QRadioButton>

namespace {

// Keypad Enter arrives with KeypadModifier set, so that bit is masked out first; Shift+Return
// keeps its Shift bit and fails.
bool isEnterKey(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

void TClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // After a press the label gets the release even from outside its area, so dragging off before
    // letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void TClickLabel::keyPressEvent(QKeyEvent *event)
{
    if (isEnterKey(event) || (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier)) {
        event->accept();
        // Repeats of a held key are accepted but click nothing, so they do not travel on to the
        // parent.
        if (!event->isAutoRepeat())
            click();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TClickLabel::paintEvent(QPaintEvent *event)
{
    // AutoText counts as plain only when mightBeRichText finds no markup; rich text needs QLabel's
    // own drawing.
    if (textFormat() != Qt::PlainText && !(textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()))) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    QStyleOption option;
    option.initFrom(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int flags = QStyle::visualAlignment(layoutDirection(), alignment()) |
                      (layoutDirection() == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    style()->drawItemText(&painter, area, flags, option.palette, isEnabled(), text(), foregroundRole());
}

bool pressFocusedButton(QWidget *within, QKeyEvent *event)
{
    if (!isEnterKey(event))
        return false;
    auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    // Check boxes and radio buttons leave Enter to their panel's default button.
    if (!button || qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button) ||
        !within->isAncestorOf(button) || !button->isEnabled() || !button->isVisible())
        return false;
    event->accept();
    if (!event->isAutoRepeat())
        button->click();
    return true;
}

void setUpPanelFrame(QFrame *panel, const QString &name, const QRect &place)
{
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    // A child widget is see-through by default; without the fill, what lies beneath would show
    // through the panel.
    panel->setAutoFillBackground(true);
    panel->setGeometry(place);
    panel->hide();
}
