#include "gui/window/CommandLine.h"
#include "gui/window/Startup.h"
#include "gui/window/TMainForm.h"
#include "platform/Environment.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // --help and --version answer before anything needs a display.
    if (const int status = handleCommandLine(argc, argv); status >= 0)
        return status;
    catchTerminationSignals();
    QApplication app(argc, argv);
    Environment env = makeSystemEnvironment();
    // The visual style; if it cannot be applied, an error box says so and the default look stays.
    applyVisualStyle(app, *env.dialogs);
    setApplicationTitle();
    installTranslations(app);

    TMainForm MainForm(std::move(env));
    closeOnTerminationSignals(&MainForm);
    MainForm.show();
    return app.exec();
}
