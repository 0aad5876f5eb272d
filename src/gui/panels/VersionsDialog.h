#pragma once
// The versions of the libraries that the package keeps, family by family (LibFiles::versions), and the
// Put back that makes a kept version the saved mE lib, the one a restore brings back. The stock-libs
// panel opens it through the dialogs seam and holds the tree's guard while it is open
// (MeLibsPanel::VersionsExecute); the put back itself is the panel's handler.

#include "engine/model/Family.h"
#include "engine/state/LibFiles.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class Engine;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

class VersionsDialog : public QDialog {
    Q_OBJECT

public:
    // Made with the first family that holds kept versions shown (P18 when neither does).
    VersionsDialog(Engine &engine, QWidget *parent);

    // The controls keep their names as object names.
    QComboBox *VersionsFamilyCB() const { return family_; }
    QTreeWidget *VersionsLibList() const { return libs_; } // the libraries with kept versions
    QTreeWidget *VersionsList() const { return list_; }    // the versions of the library chosen
    QLabel *VersionsNote() const { return note_; }         // what Put back would do, or what it did
    QPushButton *VersionsButtPutBack() const { return putBack_; }
    QPushButton *VersionsButtClose() const { return close_; }

    // The panel's put back of a version of a family's library. The lists are read again afterwards,
    // the library and the version kept chosen; a handler that closed the dialog ends it.
    std::function<void(Family, const QString &, const QByteArray &)> onPutBack;

    // A family's libraries of which the package holds more than one version (the saved mE lib and a
    // kept one, or kept ones), in name order, each with the number of versions.
    struct Library {
        QString name;
        qsizetype versions = 0;
    };
    static QList<Library> librariesWithKeptVersions(Engine &engine, Family f);
    // The last column of a version: "saved mE lib", or why it was kept: "kept (changed)".
    static QString whatText(const LibFiles::Version &v);
    // A version's time as the list shows it (local time, to the second).
    static QString timeText(const QDateTime &time);

    Family family() const;
    void showFamily(Family f);
    QString library() const;                                // empty: none chosen
    std::optional<LibFiles::Version> chosenVersion() const; // the row chosen in the versions list
    // The size the dialog takes and its place: over the log pane of the window, on its screen, and
    // never larger than the free part of that screen.
    void placeOver(QWidget *window);

private:
    void fillLibraries(const QString &keep);
    void fillVersions(const QByteArray &keep);
    void updateNote();
    void putBackClicked();

    Engine &engine_;
    QComboBox *family_ = nullptr;
    QTreeWidget *libs_ = nullptr;
    QTreeWidget *list_ = nullptr;
    QLabel *note_ = nullptr;
    QPushButton *putBack_ = nullptr;
    QPushButton *close_ = nullptr;
    QList<LibFiles::Version> versions_; // of the library shown, in the rows' order
    QString outcome_;                   // the status of the last put back, shown until the choice changes
    bool filling_ = false;              // the lists are being filled: their signals are no choice
};
