#pragma once
// What the program sets up before its window exists: the resources, the visual style and the
// application title; and the look the window shares between its files.

#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class Dialogs;

// The visual style "Aqua Light Slate 1" in the resources.
inline const QString kVisualStyleResource = QStringLiteral(":/style/AquaLightSlate1.qss");

// Applies the style sheet of the visual style to the application. When it cannot be read, an error box
// says so (through the dialogs) and the application keeps its default look; the answer is then false.
bool applyVisualStyle(QApplication &app, Dialogs &dialogs, const QString &resource = kVisualStyleResource);

// The light palette that goes with the visual style; applyVisualStyle gives it to the application.
QPalette visualStylePalette();

// The application title "Tarvix". Window captions are shown as the window sets them, without the
// application's name appended.
void setApplicationTitle();

// The colours of the log pane, and of the help view shown in it.
extern const QString kLogPaneStyle;
extern const QString kHelpPaneStyle;

namespace TMainFormFonts {
QFont tahoma(int pixels, bool bold = false);
QFont courierNew(int pixels);
} // namespace TMainFormFonts
