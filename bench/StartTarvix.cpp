// The program's start-up, as main.cpp does it, up to the first painted window. The program folder is
// given as the first argument (the real program takes its own folder).
#include "FirstPaint.h"
#include "gui/window/Startup.h"
#include "gui/window/TMainForm.h"
#include "platform/Environment.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Environment env = makeSystemEnvironment();
    if (argc > 1)
        env.programFolder = QString::fromLocal8Bit(argv[1]);
    applyVisualStyle(app, *env.dialogs);
    setApplicationTitle();

    TMainForm MainForm(std::move(env));
    // What the start-up found, so that the bench can tell a real start from one that failed early.
    FirstPaint stamp(&MainForm, [&MainForm] {
        const QStringList lines = MainForm.logLines();
        std::printf("log: %s | status: %s\n", qPrintable(lines.join(QStringLiteral(" / "))),
                    qPrintable(MainForm.statusText().replace(QLatin1Char('\r'), QLatin1Char(' '))));
    });
    MainForm.show();
    return app.exec();
}
