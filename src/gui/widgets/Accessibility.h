#pragma once
// What assistive technology (a screen reader, through the desktop's accessibility bus) reads of the
// window where Qt's own reading of a control falls short: names without the blanks that widen a
// caption, panels that read as the dialogs or groups they are, decoration left out, and the close
// mark read as the button it is. The captions on screen stay as they are; only what is read changes.

#include <QAccessible>
#include <QString>

class QWidget;

namespace Accessibility {

// A shown text as a name: each line without the blanks around it, and without empty lines.
QString nameOfText(const QString &text);
// A caption as a name: as a text, and without the '&' that marks its mnemonic ("&&" stays one '&').
QString nameOfCaption(const QString &caption);

// The widget reads as role, under name (a panel as a dialog, a page as a group, the status line as a
// status bar), with what Qt reads of a plain widget otherwise; a clickable label (TClickLabel) read as
// a button can be pressed. For widgets without an interface of Qt's own (a plain widget, a frame, a
// tab widget, a label); set before the widget is first shown.
void present(QWidget *widget, QAccessible::Role role, const QString &name);

// The widget is left out of what its parent holds for assistive technology: decoration whose meaning
// a neighbour's name carries (the parentheses around a variant's box). Its parent reads as before,
// without it. Set before the parent is first shown.
void leaveOut(QWidget *widget);

} // namespace Accessibility
