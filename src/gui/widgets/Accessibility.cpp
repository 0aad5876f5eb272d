#include "gui/widgets/Accessibility.h"
#include "gui/widgets/Widgets.h"

#include <QAccessibleWidget>
#include <QFocusFrame>
#include <QMenu>
#include <QVariant>
#include <QWidget>

namespace {

// The marks the interfaces below read: the role a widget reads as, a widget left out, and a parent
// that holds one.
const char *const kRole = "tarvixAccessibleRole";
const char *const kLeftOut = "tarvixAccessibleLeftOut";
const char *const kHoldsLeftOut = "tarvixAccessibleHoldsLeftOut";

// The child widgets Qt reads of a widget (no windows, no focus frames or menus, nothing of Qt's own
// machinery), but those left out.
QList<QWidget *> readChildren(const QWidget *widget)
{
    QList<QWidget *> children;
    for (QObject *o : widget->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow() || qobject_cast<QFocusFrame *>(w) || qobject_cast<QMenu *>(w) ||
            w->objectName() == QLatin1String("qt_rubberband") ||
            w->objectName() == QLatin1String("qt_qmainwindowextensionbutton") || w->property(kLeftOut).toBool())
            continue;
        children.append(w);
    }
    return children;
}

// A widget read as a role of its own, its children without those left out; a clickable label also
// offers the press a button has.
class Presented : public QAccessibleWidget {
public:
    Presented(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    int childCount() const override { return int(readChildren(widget()).size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> children = readChildren(widget());
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children.at(index))
                                                     : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(readChildren(widget()).indexOf(static_cast<QWidget *>(child->object())));
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (clickLabel())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &action) override
    {
        if (TClickLabel *label = clickLabel(); label && action == pressAction()) {
            if (label->isEnabled())
                label->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    TClickLabel *clickLabel() const { return qobject_cast<TClickLabel *>(widget()); }
};

QAccessibleInterface *presentedFactory(const QString &className, QObject *object)
{
    // Asked once for each class of the object, its own first: only that first question is answered.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    const QVariant role = widget->property(kRole);
    if (role.isValid())
        return new Presented(widget, QAccessible::Role(role.toInt()));
    if (widget->property(kHoldsLeftOut).toBool())
        return new Presented(widget, QAccessible::Client);
    return nullptr;
}

void installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(presentedFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

namespace Accessibility {

QString nameOfText(const QString &text)
{
    QStringList lines;
    for (const QString &line : QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')).split(QLatin1Char('\n')))
        if (const QString trimmed = line.trimmed(); !trimmed.isEmpty())
            lines.append(trimmed);
    return lines.join(QLatin1Char('\n'));
}

QString nameOfCaption(const QString &caption)
{
    QString stripped;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&'))
                stripped += caption.at(++i);
            continue;
        }
        stripped += caption.at(i);
    }
    return nameOfText(stripped);
}

void present(QWidget *widget, QAccessible::Role role, const QString &name)
{
    installFactory();
    widget->setProperty(kRole, int(role));
    widget->setAccessibleName(name);
}

void leaveOut(QWidget *widget)
{
    installFactory();
    widget->setProperty(kLeftOut, true);
    if (QWidget *parent = widget->parentWidget())
        parent->setProperty(kHoldsLeftOut, true);
}

} // namespace Accessibility
