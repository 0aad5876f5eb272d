#include "app/Startup.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFile>

bool applyVisualStyle(QApplication &app, Dialogs &dialogs, const QString &resource)
{
    QFile file(resource);
    QByteArray sheet;
    if (file.open(QIODevice::ReadOnly))
        sheet = file.readAll();
    if (sheet.trimmed().isEmpty()) {
        MessageBoxRequest request;
        request.text = QStringLiteral("Cannot apply the visual style \"Aqua Light Slate 1\".\r"
                                      "The program goes on with the default look.");
        request.kind = MsgKind::Error;
        request.buttons = MsgButtons::Ok;
        // No window exists yet: the box stands where the window will open.
        request.position = QPoint(189 + 160, 107 + 100);
        dialogs.messageBox(nullptr, request);
        return false;
    }
    app.setStyleSheet(QString::fromUtf8(sheet));
    return true;
}

void setApplicationTitle()
{
    QApplication::setApplicationName(QStringLiteral("Tarvix"));
    // Qt appends the display name to every caption on some desktops ("... — Tarvix"); the caption of
    // the window is complete as it is, so the display name is left empty.
    QApplication::setApplicationDisplayName(QString());
}
