#pragma once
// The window's own texts (captions, tooltips, the panels' labels) are translated in one context,
// "WindowText": WindowText::tr("Accept"). The texts of the log pane, the status line and the message
// boxes are the engine's and are translated where the window shows them (engine/model/EngineText.h).

#include <QCoreApplication>

class WindowText {
    Q_DECLARE_TR_FUNCTIONS(WindowText)
};
