/*
 * Turns a left-button release inside the label into clicked; releasing outside it emits nothing.
 */
#include "core/Widgets.h"

#include <QMouseEvent>

void TClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
