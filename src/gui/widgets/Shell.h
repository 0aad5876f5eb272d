#pragma once
// What a panel or a command may ask of the window it sits in, and nothing more: the log pane as shown,
// the help view, the keyboard focus, the availability of the commands and the parent of its boxes. The
// program state and every library operation belong to the engine (engine/Engine.h), which a panel holds
// beside this. The window (app/TMainForm) implements it and composes the panels; a panel holds a
// Shell & and so cannot reach another panel's controls.

#include "engine/model/Family.h"

#include <QString>
#include <QStringList>

class Engine;
class QObject;
class QWidget;

class Shell {
public:
    virtual ~Shell() = default;

    // The engine the window drives.
    virtual Engine &engine() = 0;

    // ---- the log pane
    virtual QStringList logLines() const = 0;
    // Puts every line typed so far into the log pane and paints it now (before the program waits).
    virtual void showLogNow() = 0;
    // The help document shown in the log pane's place; closeHelp brings the log back.
    virtual bool helpShown() const = 0;
    virtual void closeHelp(QObject *Sender) = 0;
    virtual void focusLog() = 0;
    // The parent of the boxes and file dialogs a piece opens (the window).
    virtual QWidget *dialogParent() = 0;

    // ---- the commands' availability
    enum class Command { InstPath, ReplLibs, MeLibs, Help, CompilerCB };
    // The control of a command: its action, or the compiler selector; the Sender of its handler.
    virtual QObject *command(Command c) const = 0;
    virtual void setCommandEnabled(Command c, bool on) = 0;
    // Enables or disables the four commands and the compiler selector together.
    virtual void setCommandsEnabled(bool instPath, bool replLibs, bool meLibs, bool help, bool compilerCB) = 0;
    // Enables InstPath, ReplLibs, Help and CompilerCB, mE Libs by the restore rule, and focuses the log.
    virtual void enableCommandsAfterPage() = 0;
    // Selects an item of the compiler selector without running its change handler.
    virtual void selectCompilerItem(int index) = 0;
    // While no command runs: what another window or program changed in the compiler tree since this
    // window last looked (the package set up, upgraded or removed, the families switched) is read
    // again, and mE Libs offered as it now stands. Run when the window is activated and before each
    // command.
    virtual void noticeOutsideChanges() = 0;

    // ---- the library commands, as another panel starts them
    // The library check at the start of Replacement Libs or mE Libs (Sender: the command's action).
    virtual bool checkLibs(QObject *Sender) = 0;
    // The mE Libs command for a family, or Both (Accept with nothing chosen while replacement libs run).
    virtual void runMeLibsFor(FamilySet which) = 0;
    // The removal of the package (Sender: the control that asked for it); the commands are available
    // again afterwards as the removal leaves them.
    virtual void removePackage(QObject *Sender) = 0;
};
