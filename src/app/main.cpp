#include "app/TMainForm.h"
#include "platform/Environment.h"

#include <QApplication>
#include <QFile>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Environment env = makeSystemEnvironment();

    // The visual style "Aqua Light Slate 1" travels inside the program; without it the default look stays.
    QFile style(QStringLiteral(":/style/AquaLightSlate1.qss"));
    if (style.open(QIODevice::ReadOnly)) {
        app.setStyleSheet(QString::fromUtf8(style.readAll()));
    } else {
        MessageBoxRequest request;
        request.text = QStringLiteral("Cannot apply the visual style \"Aqua Light Slate 1\".");
        request.kind = MsgKind::Error;
        request.buttons = MsgButtons::Ok;
        request.position = QPoint(189 + 160, 107 + 100);
        env.dialogs->messageBox(nullptr, request);
    }
    QApplication::setApplicationName(QStringLiteral("Tarvix"));
    QApplication::setApplicationDisplayName(QString());

    TMainForm MainForm(std::move(env));
    MainForm.show();
    return app.exec();
}
