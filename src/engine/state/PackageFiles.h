#pragma once
// What the package provably made in a compiler tree, and the one walker that deletes that and nothing
// else: the removal, the undoing of a set-up that did not finish and the clean-up of temporary files at
// the start of a command all go through here.
//
// The rule. Only regular files and folders inside the compiler tree count, reached from the compiler
// folder without following a symbolic link (the compiler folder itself may be reached through links:
// a prefix's dosdevices/c:, a linked prefix). Of those, the package's are:
//   - in each replacement folder the files the record lists as replacement libs of that family, the
//     marker and (P18) __Lib_Button.mcl; in each stock backup folder the files the record lists as
//     saved stock libs of that family, and the marker; __Lib_Button.mcl in the package's Uses folder;
//   - in the store folder the files named by 64 lower-case hex digits whose bytes hash to that name;
//   - at the package root the record, the created-list and the removal's mark;
//   - every file and folder the set-up's created-list names (Layout::createdNote);
//   - a temporary file of ours (FileOps::kTempPrefix) in a folder of the package's;
//   - for a package set up by an older version, whose created-list does not begin with kCreatedHeading,
//     also its layout: the package's folders, and at the package root and in its help and examples
//     folders the files whose names the distribution beside the program or the configuration files
//     name (and the program, settings, help and picture files the set-up writes there).
// Anything else (a link, whatever a link leads to, a file nobody recorded, a user's own file) is left
// where it is and named. A folder goes only when it is the package's and empty.

#include "engine/model/Record.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class Engine;

namespace PackageFiles {

// The first line of a created-list written by this version's set-up: a list that begins with it names
// every file and folder the set-up created below the compiler folder.
inline const QString kCreatedHeading =
    QStringLiteral("Tarvix created-list 2: every file and folder below the compiler folder the set-up created");

// A path below the compiler folder as the created-list names it ("Packages/Morvane/help"); empty when
// the path does not lie below the compiler folder.
QString relativePath(const QString &instDir, const QString &path);

// The folder at the path below the compiler folder, reached from it without following a link (not
// open when a step is missing, no folder, or a link).
FileOps::FolderBelow reachFolder(const QString &instDir, const QString &path);
// The first symbolic link on the way from the compiler folder down to the path (the path itself
// included), as a path; empty when there is none.
QString linkOnTheWay(const QString &instDir, const QString &path);
// What stands at the path below the compiler folder, reached without a link (a link on the way: Link).
FileOps::FolderBelow::Kind kindBelow(const QString &instDir, const QString &path);

// Whether the package is there: its folder, reached without a link, holds its record, its created-list
// or the removal's mark, or one of its stock backup or replacement folders.
bool packageThere(const QString &instDir);

// Deletes the temporary files of ours that a killed program left in the package's folders and in the
// family library folders, each reached without a link.
void removeTempFiles(const QString &instDir);

class Rule {
public:
    // A regular file at the rule path rel, standing under name in folder, is the package's.
    bool fileIsOurs(const QString &rel, const FileOps::FolderBelow &folder, const QString &name) const;
    bool folderIsOurs(const QString &rel) const { return folders_.contains(rel); }
    // Whether the folder at rel may hold something of the package's: it is one of its folders, or lies
    // on the way to one, or to a file the rule names.
    bool mayHoldOurs(const QString &rel) const { return holders_.contains(rel); }
    // The package was set up by an older version and is known by its layout as well.
    bool byLayout() const { return byLayout_; }

    void addFile(const QString &rel);
    void addFolder(const QString &rel);
    void addName(const QString &folderRel, const QString &name);
    void setStore(const QString &rel);
    void setByLayout(bool on) { byLayout_ = on; }

private:
    QSet<QString> files_, folders_, holders_;
    QHash<QString, QSet<QString>> names_; // folder -> names of the package's files in it
    QString store_;
    bool byLayout_ = false;
    void addWay(const QString &rel);
};

// The rule for the tree the engine works on: the record it holds, the created-list's lines, and for a
// package of an older version its layout.
Rule ruleFor(Engine &engine, const QStringList &createdLines);
// The created-list of the tree as it stands (empty when there is none or it cannot be read).
QStringList createdLines(const QString &notePath);

// A thing left in place, and why.
struct Left {
    QString path;
    QString why;
    QString line() const
    {
        return QStringLiteral("  left in place: ") + QDir::toNativeSeparators(path) + QStringLiteral(" (") + why +
               QLatin1Char(')');
    }
};

// One folder of the tree looked at once, below it everything the rule allows noted, and then deleted
// in the order the caller asks for. What is not the package's is noted as left and never touched; a
// folder that can hold nothing of the package's is not looked into.
class Sweep {
public:
    // The folder at path (below the compiler folder, reached without a link); rulePath names it for the
    // rule (its own relative path, or the one it had before it was renamed aside).
    Sweep(const QString &instDir, const QString &path, const QString &rulePath, Rule rule);
    // The folder was reached (no link on the way, a folder there).
    bool reached() const { return !folders_.empty() && folders_.front().isOpen(); }
    using Select = std::function<bool(const QString &rulePath, bool folder)>;
    // Deletes what select takes of what the rule allows: the files, then the package's folders that
    // are empty then, deepest first. The path that could not be deleted (its failure recorded), or
    // nothing.
    std::optional<QString> remove(const Select &select);
    // Deletes the folder itself when it is the package's and empty. False when it stays.
    bool removeStart();
    // The folder holds these names and nothing else.
    bool holdsOnly(const QStringList &names) const;
    bool stillThere() const;
    // How many files and folders remove deleted.
    int removedCount() const;
    // What is not the package's: the things found, and the folders not the package's that stay.
    QList<Left> left() const;
    const Rule &rule() const { return rule_; }
    const QString &rulePath() const { return rulePath_; }
    // Called after each file remove deleted (a face shows that long work goes on).
    std::function<void()> onStep;

private:
    struct Item {
        int parent = 0; // index into folders_
        int self = -1;  // a folder's own index into folders_
        QString name, path, rule;
        bool folder = false;
        bool ours = false;
        bool gone = false;
        int depth = 0;
    };
    QString inst_, path_, rulePath_;
    Rule rule_;
    std::vector<FileOps::FolderBelow> folders_;
    QList<Item> items_;
    QList<Left> found_;
    void look(int folder, const QString &rulePath, int depth);
};

// What stood when a first set-up began.
struct SetUpStart {
    bool recordThere = false;  // the record
    bool noteThere = false;    // the created-list
    bool listedBefore = false; // the package's entry in the package list
};
SetUpStart setUpStart(const QString &instDir);
// Undoes a first set-up that did not finish: the package's entry comes out of the package list again
// when the set-up put it there (the list goes when the set-up made it and it enters nothing else), the
// paths it noted as created go (each file, and each folder with what the rule finds of the package's in
// it, when it is empty then), the record and the created-list when it made them. Each thing it cannot
// remove and each thing not the package's it finds there is logged.
struct SetUpUndone {
    int removed = 0; // things of the set-up's removed (files, folders, the package's entry)
    int failed = 0;  // things of the set-up's that could not be removed
    int left = 0;    // things not the package's found in its folders and left
};
SetUpUndone undoSetUp(Engine &engine, const QStringList &noted, const SetUpStart &start);

} // namespace PackageFiles
