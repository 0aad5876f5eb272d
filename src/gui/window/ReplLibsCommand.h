#pragma once
// The Replacement Libs command and the library check it shares with mE Libs: the handlers that turn
// their Sender into a command of the engine once, and the window's part of it (pages, availability).

#include "engine/state/Engine.h"

#include <QString>
#include <functional>

class ConfigPages;
class MeLibsPanel;
class QObject;
class Shell;

class ReplLibsCommand {
public:
    // pages: the window's configuration pages, made when first wanted.
    ReplLibsCommand(Shell &shell, std::function<ConfigPages &()> pages);

    void ReplLibsExecute(QObject *Sender);
    // Sender: the command's action (Replacement Libs or mE Libs).
    bool CheckLibs(QObject *Sender);
    bool CheckDirs(QObject *Sender);

private:
    // The commands as the engine's library check leaves them.
    void applyCommands(const Engine::Commands &next);
    Shell &shell_;
    Engine &engine_;
    std::function<ConfigPages &()> pages_;
};
