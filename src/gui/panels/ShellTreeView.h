#pragma once
// The folder tree of the Installation Path panel: a tree of folders only, whose top nodes are the
// file system's root, the user's home folder and the drive folders of every Wine prefix found, each
// labelled with its prefix. Hidden folders are listed on request. It selects a folder by path, expanding the tree down
// to it, and reports the path of the selected folder.
//
// The folders are listed when a node is first expanded, in one step on the GUI thread, so that a
// selection by path is in place as soon as selectPath() returns.

#include <QAbstractItemModel>
#include <QIcon>
#include <QStringList>
#include <QTreeView>
#include <memory>
#include <vector>

// The folder model behind the tree: several top folders, each with its folders below it.
class TShellFolderModel : public QAbstractItemModel {
    Q_OBJECT
public:
    struct Top {
        QString path;  // the folder as the program names it (no trailing '/', "/" for the root)
        QString label; // the name shown
    };

    explicit TShellFolderModel(QObject *parent = nullptr);
    ~TShellFolderModel() override;

    void setTops(const QList<Top> &tops);
    QList<Top> tops() const;

    // Whether folders whose names begin with "." are listed; changing it lists every folder anew.
    void setShowHidden(bool show);
    bool showHidden() const { return showHidden_; }

    // The node of a folder, listing the folders on the way; the nearest existing folder above it
    // when it does not exist, an invalid index when no top folder holds it.
    QModelIndex indexForPath(const QString &path);
    // The folder of a node; empty for an invalid index.
    QString pathOf(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(Node *node) const;
    void list(Node *node);
    Node *childNamed(Node *node, const QString &name);

    std::vector<std::unique_ptr<Node>> tops_;
    bool showHidden_ = false;
    // The pictures of a folder and a drive, made once: the icon provider reads them anew every time.
    mutable QIcon folderIcon_, driveIcon_;
};

class TShellTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TShellTreeView(QWidget *parent = nullptr);

    // The top nodes: the root, the home folder and the given extra folders (Wine drives) that exist.
    void setExtraTops(const QStringList &folders);
    // The same with the names the tree shows for the extra folders ("Drive C: (~/.wine)").
    void setExtraTops(const QList<TShellFolderModel::Top> &folders);
    // Lists hidden folders too, or not; the selected folder stays selected where it still shows.
    void setShowHidden(bool show);
    QStringList topPaths() const;

    // Selects the folder (or the nearest existing folder above it), expanding the tree down to it and
    // scrolling it into view. False when no folder of the tree holds the path.
    bool selectPath(const QString &path);
    // The path of the selected folder; empty when nothing is selected.
    QString selectedPath() const;

    TShellFolderModel *folderModel() const { return model_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    TShellFolderModel *model_;
};
