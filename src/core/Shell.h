#pragma once
// What a panel or a command may ask of the window it sits in, and nothing more: the log, the status
// line, message boxes, the program state, the configuration lists, the availability of the commands and
// the compiler tree's lock. The window (app/TMainForm) implements it and composes the panels; a panel
// holds a Shell & and so cannot reach another panel's controls.

#include "core/Family.h"
#include "core/ProgramState.h"
#include "platform/Dialogs.h"
#include "platform/Environment.h"

#include <QString>
#include <QStringList>
#include <memory>

class QObject;
class QWidget;

class Shell : public TProgramState {
public:
    virtual ~Shell() = default;

    virtual const Environment &env() const = 0;

    // ---- the log pane and the status line
    virtual void typeLine(const QString &st) = 0;
    virtual QStringList logLines() const = 0;
    // Puts every line typed so far into the log pane and paints it now (before the program waits).
    virtual void showLogNow() = 0;
    virtual void setStatus(const QString &text) = 0;   // replaces the status line; "\r" breaks the line
    virtual QString statusText() const = 0;
    // Shows a box at MainLeft + dx, MainTop + 100 and answers the button chosen.
    virtual MsgResult messageBox(const QString &text, MsgKind kind, MsgButtons buttons, int dx) = 0;
    // The same box with another default button: a question whose safe answer is not Yes.
    MsgResult askWithDefault(const QString &text, MsgKind kind, MsgButtons buttons, int dx, MsgResult defaultButton);
    // The help document shown in the log pane's place; closeHelp brings the log back.
    virtual bool helpShown() const = 0;
    virtual void closeHelp(QObject *Sender) = 0;
    virtual void focusLog() = 0;
    // The parent of the boxes and file dialogs a piece opens (the window).
    virtual QWidget *dialogParent() = 0;
    // Where the system refused a write: one log line naming the file or folder and the system's
    // reason, after the lines that reported the failure. Nothing when no refusal was recorded. With
    // forStatus, the next withWriteAdvice adds what the user can do.
    void logWriteReason(bool forStatus = true);
    // The status text with, when a refusal was logged since the last call, a line saying what the user
    // can do about it.
    QString withWriteAdvice(const QString &status);
    // What a restore or an activation left short of what it was asked (files left as they were for want
    // of a saved copy, files still holding replacement libs), said after the status of its failure.
    // withShortfall adds it to a status and forgets it.
    QStringList leftAsTheyWere, stillReplaced;
    QString withShortfall(const QString &status);
    // A compiler folder as the log and the status line name it: the path, and its Windows form in
    // brackets where the registry knows one ("/home/u/.wine/drive_c/mP (C:\mP)").
    QString compilerFolderText(const QString &path) const;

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
    // The restore rule: mE Libs is available exactly when not both families run stock libs.
    bool restoreRuleAllows() const { return !(MeLibsActiveP18 && MeLibsActiveP16e); }

    // ---- the compiler tree's lock, held by a library command from its start until it ends
    // lockTree answers false, having told the user, while another window's command holds it.
    virtual bool lockTree() = 0;
    virtual void unlockTree() = 0;
    virtual bool holdsTreeLock() const = 0;

    // ---- the settings file, written with the program state
    virtual void saveIni() = 0;

    // ---- program values beside the state
    QString CompilerName() const { return compilerNameOf(Compiler); }
    QString CfgFileName(int kind) const { return cfgFileNameOf(kind, Compiler); }
    // What tells the P18 and the P16enh family apart, so that each walk is written once.
    struct FamilyInfo {
        Family family;
        QStringList *list;          // LibList or LibList16e
        bool *stockActive;          // MeLibsActiveP18 or MeLibsActiveP16e
        QString heading;            // "   P18 family" / "   Enhanced family"
        QString name;               // "P18" / "P16enh"
    };
    FamilyInfo familyInfo(Family f);

    QString SciezkaExe;                               // the program folder
    std::unique_ptr<QStringList> LibList;             // main configuration file (P18)
    std::unique_ptr<QStringList> LibList16e;          // P16enh configuration file
    // The set in force before an upgrade, per family, shown once more on the pages after it.
    QStringList carriedOverP18, carriedOverP16e;

private:
    bool writeRefused_ = false; // a write refused by the system was logged (withWriteAdvice)
};
