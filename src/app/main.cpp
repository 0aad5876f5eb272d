#include "app/Startup.h"
#include "app/TMainForm.h"
#include "platform/Environment.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    catchTerminationSignals();
    QApplication app(argc, argv);
    Environment env = makeSystemEnvironment();
    // The visual style; if it cannot be applied, an error box says so and the default look stays.
    applyVisualStyle(app, *env.dialogs);
    setApplicationTitle();

    TMainForm MainForm(std::move(env));
    closeOnTerminationSignals(&MainForm);
    MainForm.show();
    return app.exec();
}
