#pragma once
// The library files of the compiler tree: the reported copy of one file, the backup and restore of the
// stock libs, the detection of changed stock libs and the installation of the package. Everything it
// says goes to the log through the shell.

#include "core/Family.h"
#include "libfiles/StockLibs.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QObject;
class Shell;

class LibFiles {
public:
    explicit LibFiles(Shell &shell) : shell_(shell) {}
    Shell &shell() const { return shell_; }

    // What the window passes in: the selector that names both families (mElibsButtAll), and the family a
    // selector names alone (ConfigButtAccept, ConfigButtAcceptEnh).
    QObject *bothSelector = nullptr;
    std::function<std::optional<Family>(QObject *Sender)> familyOfSelector;

    bool fileCopy(QString source, QString dest, const QString &sfilename, const QString &dfilename,
                  const QString &libname);
    // Backs the stock libs up (restore false: both families) or restores them (the families the
    // selector Sender names).
    bool mELibscopy(bool restore, QObject *Sender);
    bool mELibsChanged(const QString &lext, QObject *Sender);
    bool MorvaneInstall(QObject *Sender);
    // Every replacement lib of the package tree and of the distribution beside the program.
    StockLibs::ReplacementIndex replacementIndex() const;
    // The stock libs of a family library folder that differ from their saved copy in bytes and are no
    // replacement lib (a new compiler version, or a stock lib edited by the user).
    struct StockLibRef {
        Family family;
        QString entry;
    };
    QList<StockLibRef> changedStockLibs(const StockLibs::ReplacementIndex &replacements);
    // Saves these stock libs, each under the backup rule, with the family headings; true when all were.
    bool saveStockLibs(const QList<StockLibRef> &libs, const StockLibs::ReplacementIndex &replacements);
    // The question about changed stock libs, and the status after it was not answered Yes.
    static const QString kChangedQuestion;
    static const QString kChangedCanceledStatus;

private:
    Shell &shell_;
};
