#pragma once
// What the program sets up before its window exists: the resources, the visual style and the
// application title; and the look the window shares between its files (the fonts are in core/Fonts.h).

#include "gui/widgets/Fonts.h"

#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QWidget;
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

// The window's texts in the system's language (LC_ALL, LC_MESSAGES, LANG; LANGUAGE names the
// languages preferred), when the resources hold a translation into it (:/i18n/tarvix_<language>.qm).
// A C or POSIX locale, and a language without a translation, keep the English texts. The answer is
// whether a translation was installed.
bool installTranslations(QApplication &app);

// The desktop entry the window belongs to (its file name without ".desktop"), so that docks and task
// bars show the program's own icon and name; the installation writes the entry under this name.
inline const QString kDesktopFileName = QStringLiteral("org.olbrin.tarvix");

// SIGTERM, SIGINT and SIGHUP (a desktop session that logs out, Ctrl+C in a terminal) end the program as
// its close button does, so the settings are written as at any close. catchTerminationSignals, first
// thing in main, keeps such a signal until closeOnTerminationSignals names the window, which then
// closes; a message box that is open is answered with its escape button first.
void catchTerminationSignals();
void closeOnTerminationSignals(QWidget *window);

// The colours of the log pane, and of the help view shown in it.
extern const QString kLogPaneStyle;
extern const QString kHelpPaneStyle;
