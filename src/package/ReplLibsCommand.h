#pragma once
// The Replacement Libs command and what it shares with the others: the configuration files, the
// installation check, the library check at the start of the library commands, and the set-up of the
// package (first installation or upgrade, with the desktop shortcut).

#include <QString>
#include <optional>

class ConfigPages;
class LibFiles;
class MeLibsPanel;
class QObject;
class Shell;

class ReplLibsCommand {
public:
    ReplLibsCommand(Shell &shell, LibFiles &files, ConfigPages &pages, MeLibsPanel &stockPanel)
        : shell_(shell), files_(files), pages_(pages), stockPanel_(stockPanel) {}

    bool readCfg(bool install, QObject *Sender);
    bool CheckInstall(QObject *Sender);
    void ReplLibsExecute(QObject *Sender);
    // Sender: the command's action (Replacement Libs or mE Libs).
    bool CheckLibs(QObject *Sender);
    bool CheckDirs(QObject *Sender);
    // The desktop shortcut to the installed copy of the program (to the launcher of an installed
    // program); problem receives the file and the system's reason when it cannot be made.
    bool createShortcut(QString *problem = nullptr);
    // Before an upgrade replaces the package: the families that run replacement libs of the installed
    // package get their stock libs back (after the question about changed stock libs, when there are
    // any), and the set in force is remembered for the pages. False when the upgrade must not go on.
    bool restoreStockForUpgrade(QObject *Sender);
    // Reads the installation state from disk again, without a log line, before a command acts: another
    // window may have set the package up, upgraded or switched it. A state that changed drops the
    // loaded configuration lists.
    void refreshInstallState();
    void noteOwnInstallState() { installStamp_ = installStamp(); }
    // The Cancel of the pages, run when the command stops before they open.
    void closePagesKeepingCarriedSet(QObject *Sender);

private:
    Shell &shell_;
    LibFiles &files_;
    ConfigPages &pages_;
    MeLibsPanel &stockPanel_;
    bool quietCheck_ = false;   // the installation check writes no log line
    // What the installation check last saw of the compiler tree, or what this window's own set-up left.
    std::optional<QString> installStamp_;
    QString installStamp() const;
};
