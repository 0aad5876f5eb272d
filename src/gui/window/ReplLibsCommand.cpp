// The Replacement Libs command, and the library check it shares with the mE Libs command.
#include "gui/window/ReplLibsCommand.h"
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "gui/widgets/Shell.h"
#include "engine/state/Engine.h"

#include <QAction>
#include <QCheckBox>
#include <QTabWidget>
#include <optional>
#include <utility>

ReplLibsCommand::ReplLibsCommand(Shell &shell, std::function<ConfigPages &()> pages)
    : shell_(shell), engine_(shell.engine()), pages_(std::move(pages))
{}

void ReplLibsCommand::ReplLibsExecute(QObject *Sender)
{
    shell_.closeHelp(Sender);
    if (!CheckLibs(shell_.command(Shell::Command::ReplLibs)))
        return;
    ConfigPages &pages = pages_();
    // The command opens on the first family's page.
    TConfigPage *first = pages.page(families().first());
    pages.setCurrentWidget(first);
    pages.show();
    // mikroC has no String and Conversions replacements.
    first->strings->setEnabled(engine_.compiler().stringsGroup);
    // What Accept would do with String and Conversions as it takes part now.
    pages.showPreview();
    // The keyboard starts on the page's first box.
    first->delays->setFocus();
}

bool ReplLibsCommand::CheckLibs(QObject *Sender)
{
    std::optional<Engine::LibCommand> command;
    if (Sender && Sender == shell_.command(Shell::Command::ReplLibs))
        command = Engine::LibCommand::ReplLibs;
    else if (Sender && Sender == shell_.command(Shell::Command::MeLibs))
        command = Engine::LibCommand::MeLibs;
    if (!command) {
        // No library command asked: the tree is looked at, and nothing goes on.
        if (engine_.lockTree()) {
            engine_.refreshInstallState();
            CheckDirs(Sender);
        }
        engine_.unlockTree();
        applyCommands(Engine::Commands{true, std::nullopt, std::nullopt, true, true});
        shell_.focusLog();
        return false;
    }
    // Once the command holds the tree, the commands are out of reach until it ends.
    const Engine::LibCheck check =
        engine_.checkLibs(*command, [this] { shell_.setCommandsEnabled(false, false, false, false, false); });
    if (check.inForce) {
        ConfigPages &pages = pages_();
        pages.showDetected(*check.inForce);
        if (*command == Engine::LibCommand::ReplLibs)
            pages.showCarriedOverSet();
    }
    applyCommands(check.commands);
    if (!check.goOn)
        shell_.focusLog();
    return check.goOn;
}

void ReplLibsCommand::applyCommands(const Engine::Commands &next)
{
    const std::pair<Shell::Command, std::optional<bool>> commands[] = {{Shell::Command::InstPath, next.instPath},
                                                                       {Shell::Command::ReplLibs, next.replLibs},
                                                                       {Shell::Command::MeLibs, next.meLibs},
                                                                       {Shell::Command::Help, next.help},
                                                                       {Shell::Command::CompilerCB, next.compilerCB}};
    for (const auto &[c, on] : commands)
        if (on)
            shell_.setCommandEnabled(c, *on);
}
