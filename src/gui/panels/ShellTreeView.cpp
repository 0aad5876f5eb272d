/*
 * Shows a tree of folders that is read from disk piece by piece and can be opened at a given path.
 * Parents own their nodes, and a model index carries the pointer of its node, which stays good
 * until a model reset frees it. A folder is listed when the view fetches it or when a path is
 * walked through it; both ways meet in one listing step that marks the node as read. The view sets
 * the top folders, turns a path into an index through the model, then expands down to that index
 * and selects it.
 */
#include "gui/panels/ShellTreeView.h"
#include "gui/widgets/WindowText.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <algorithm>

// Indexes point straight at nodes, so a node must keep its address: the vectors hold unique_ptr,
// and moving their elements leaves the nodes in place. The row must equal the node's position in
// its parent's children, or in the tops when parent is null, because indexOf() builds indexes from
// it without searching.
struct TShellFolderModel::Node {
    QString name;
    QString path;
    QString label; // top nodes only
    Node *parent = nullptr;
    int row = 0;
    bool listed = false;
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

// An empty name gives the folder with its closing slash, which indexForPath() uses as a prefix:
// "/home" gives "/home/", while "/" stays "/".
QString childPath(const QString &parent, const QString &name)
{
    return parent.endsWith(QLatin1Char('/')) ? parent + name : parent + QLatin1Char('/') + name;
}

// A drive's root on Windows ("C:/"), which keeps its slash.
bool driveRoot(const QString &path)
{
#ifdef Q_OS_WIN
    return path.size() == 3 && path.at(0).isLetter() && path.at(1) == QLatin1Char(':') &&
           path.at(2) == QLatin1Char('/');
#else
    Q_UNUSED(path);
    // Without drives, a path such as "C:/x" counts as relative, and indexForPath() refuses it.
    return false;
#endif
}

// Names and paths as the file system tells them apart: without regard to case on Windows.
#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kNameCase = Qt::CaseSensitive;
#endif

// Folder names in the order a file manager shows them: letter case ignored, then by code.
bool nameLess(const QString &a, const QString &b)
{
    // The second comparison separates "Src" from "src", so two different names do not tie and
    // childNamed() finds one definite place for an insertion.
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

// "/a//b/" -> "/a/b"; the root stays "/" (and a drive's root "C:/").
QString cleanSlashes(const QString &path)
{
    QString out;
    out.reserve(path.size());
    for (QChar c : path) {
        if (c == QLatin1Char('/') && out.endsWith(QLatin1Char('/')))
            continue;
        out.append(c);
    }
    // The root is spared by the size test, a drive's root by driveRoot().
    while (out.size() > 1 && out.endsWith(QLatin1Char('/')) && !driveRoot(out))
        out.chop(1);
    return out;
}

} // namespace

TShellFolderModel::TShellFolderModel(QObject *parent) : QAbstractItemModel(parent) {}

// Defined here because destroying the unique_ptrs needs the complete Node, which the header only
// declares.
TShellFolderModel::~TShellFolderModel() = default;

void TShellFolderModel::setTops(const QList<Top> &tops)
{
    // The reset comes before the old nodes are freed, since views still hold indexes that point at
    // them.
    beginResetModel();
    tops_.clear();
    for (const Top &t : tops) {
        auto node = std::make_unique<Node>();
        node->path = cleanSlashes(t.path);
        node->name = node->path;
        node->label = t.label;
        node->row = int(tops_.size());
        tops_.push_back(std::move(node));
    }
    endResetModel();
}

void TShellFolderModel::setShowHidden(bool show)
{
    if (show == showHidden_)
        return;
    beginResetModel();
    showHidden_ = show;
    for (const auto &t : tops_) {
        // The tops stay and their subtrees go; with listed cleared, the next fetch reads the
        // folder under the new filter.
        t->children.clear();
        t->listed = false;
    }
    endResetModel();
}

QList<TShellFolderModel::Top> TShellFolderModel::tops() const
{
    QList<Top> out;
    for (const auto &n : tops_)
        out.append({n->path, n->label});
    return out;
}

TShellFolderModel::Node *TShellFolderModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : nullptr;
}

QModelIndex TShellFolderModel::indexOf(Node *node) const
{
    return node ? createIndex(node->row, 0, node) : QModelIndex();
}

QModelIndex TShellFolderModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return row < int(tops_.size()) ? createIndex(row, 0, tops_[size_t(row)].get()) : QModelIndex();
    Node *p = nodeOf(parent);
    if (!p || row >= int(p->children.size()))
        return QModelIndex();
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex TShellFolderModel::parent(const QModelIndex &child) const
{
    Node *n = nodeOf(child);
    // A top node has a null parent, for which indexOf() gives the invalid index that Qt takes as
    // the root.
    return n ? indexOf(n->parent) : QModelIndex();
}

int TShellFolderModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    if (!parent.isValid())
        return int(tops_.size());
    Node *n = nodeOf(parent);
    // Counts the rows known so far, so an unlisted folder gives 0 although hasChildren() says
    // true; the view fetches on that difference.
    return n ? int(n->children.size()) : 0;
}

int TShellFolderModel::columnCount(const QModelIndex &) const { return 1; }

QVariant TShellFolderModel::data(const QModelIndex &index, int role) const
{
    Node *n = nodeOf(index);
    if (!n)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: return n->parent ? n->name : n->label;
    case Qt::ToolTipRole: return n->path;
    case Qt::DecorationRole: {
        const bool drive = !n->parent && n->label.startsWith(QLatin1String("Drive "));
        // Each icon is fetched at its first use and kept, so painting further rows does not ask
        // the provider again.
        QIcon &icon = drive ? driveIcon_ : folderIcon_;
        if (icon.isNull())
            icon = QFileIconProvider().icon(drive ? QFileIconProvider::Drive : QFileIconProvider::Folder);
        return icon;
    }
    default: return QVariant();
    }
}

bool TShellFolderModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return !tops_.empty();
    Node *n = nodeOf(parent);
    // Until a folder is listed it may hold folders.
    return n && (!n->listed || !n->children.empty());
}

bool TShellFolderModel::canFetchMore(const QModelIndex &parent) const
{
    Node *n = nodeOf(parent);
    return n && !n->listed;
}

void TShellFolderModel::fetchMore(const QModelIndex &parent)
{
    if (Node *n = nodeOf(parent))
        list(n);
}

void TShellFolderModel::list(Node *node)
{
    if (node->listed)
        return;
    // Set before any signal goes out, so that a view calling back into fetchMore() finds the work
    // taken. A folder that yields no names is marked too, and is not read again until a reset.
    node->listed = true;
    QDir::Filters filters = QDir::Dirs | QDir::NoDotAndDotDot;
    if (showHidden_)
        filters |= QDir::Hidden;
    QStringList names = QDir(node->path).entryList(filters, QDir::NoSort);
    std::sort(names.begin(), names.end(), nameLess);
    if (names.isEmpty()) {
        // The expand mark goes away.
        const QModelIndex idx = indexOf(node);
        emit dataChanged(idx, idx);
        return;
    }
    // The children are empty here, since they are added only after listing. The last row is
    // inclusive: three names announce rows 0 to 2.
    beginInsertRows(indexOf(node), 0, int(names.size()) - 1);
    for (const QString &name : std::as_const(names)) {
        auto child = std::make_unique<Node>();
        child->name = name;
        child->path = childPath(node->path, name);
        child->parent = node;
        child->row = int(node->children.size());
        node->children.push_back(std::move(child));
    }
    endInsertRows();
}

TShellFolderModel::Node *TShellFolderModel::childNamed(Node *node, const QString &name)
{
    // Listing first keeps a later fetch from adding the same folders a second time beside the one
    // inserted below.
    list(node);
    for (const auto &c : node->children)
        if (c->name.compare(name, kNameCase) == 0)
            return c.get();
    // A folder the listing leaves out (a hidden one) joins the tree when a path leads through it.
    const QString path = childPath(node->path, name);
    // "." and ".." are directories to the file system, so without this test they would become
    // nodes of the tree.
    if (name == QLatin1String(".") || name == QLatin1String("..") || !QFileInfo(path).isDir())
        return nullptr;
    // The first child that sorts after the name marks the place. With "bin" and "src" listed,
    // ".git" goes in at row 0, and the loop below moves the others to rows 1 and 2.
    auto pos = std::find_if(node->children.begin(), node->children.end(),
                            [&name](const std::unique_ptr<Node> &c) { return nameLess(name, c->name); });
    const int row = int(pos - node->children.begin());
    beginInsertRows(indexOf(node), row, row);
    auto child = std::make_unique<Node>();
    child->name = name;
    child->path = path;
    child->parent = node;
    Node *raw = child.get();
    node->children.insert(pos, std::move(child));
    // The rows must be right before endInsertRows(), when views begin to ask for indexes again.
    for (size_t i = size_t(row); i < node->children.size(); ++i)
        node->children[i]->row = int(i);
    endInsertRows();
    return raw;
}

QModelIndex TShellFolderModel::indexForPath(const QString &path)
{
    const QString clean = cleanSlashes(path);
    if (!clean.startsWith(QLatin1Char('/')) && !driveRoot(clean.left(3)))
        return QModelIndex();
    // The top folder that holds the path most closely.
    Node *top = nullptr;
    for (const auto &t : tops_) {
        // The added slash keeps "/home/me" from claiming "/home/media". For "/home/me/src" both
        // "/" and "/home/me" hold the path, and the longer one wins.
        const bool holds = t->path == QLatin1String("/") || clean.compare(t->path, kNameCase) == 0 ||
                           clean.startsWith(childPath(t->path, QString()), kNameCase);
        if (holds && (!top || t->path.size() > top->path.size()))
            top = t.get();
    }
    if (!top)
        return QModelIndex();
    // For a top folder itself the start lies past the end, so rest is empty and the loop leaves
    // node at the top. Under "/", the path "/usr/lib" leaves "usr/lib".
    const QString rest = clean.mid(childPath(top->path, QString()).size());
    Node *node = top;
    for (const QString &part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        Node *next = childNamed(node, part);
        // A missing part ends the walk at the deepest folder reached, which is what the caller
        // gets.
        if (!next)
            break;
        node = next;
    }
    return indexOf(node);
}

QString TShellFolderModel::pathOf(const QModelIndex &index) const
{
    Node *n = nodeOf(index);
    return n ? n->path : QString();
}

TShellTreeView::TShellTreeView(QWidget *parent) : QTreeView(parent), model_(new TShellFolderModel(this))
{
    setModel(model_);
    setHeaderHidden(true);
    setIndentation(19);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The column takes the width of its widest folder name once the tree is shown (showEvent): measuring
    // every name of a tree nobody sees would only slow down the program's start.
    header()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With no extra folders this still fills in the standard tops, so a new tree is not empty.
    setExtraTops(QStringList());
}

void TShellTreeView::showEvent(QShowEvent *event)
{
    // The mode is set at the first showing and found in place at later ones.
    if (header()->sectionResizeMode(0) != QHeaderView::ResizeToContents)
        header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    QTreeView::showEvent(event);
}

void TShellTreeView::setExtraTops(const QStringList &folders)
{
    QList<TShellFolderModel::Top> extra;
    for (const QString &f : folders) {
        const QString name = QFileInfo(f).fileName();
        // A folder named like a drive, such as "c:", is labelled "Drive C:"; others show their own
        // name.
        const bool drive = name.size() == 2 && name.at(1) == QLatin1Char(':');
        extra.append({f, drive ? QStringLiteral("Drive ") + name.toUpper() : name});
    }
    setExtraTops(extra);
}

void TShellTreeView::setExtraTops(const QList<TShellFolderModel::Top> &folders)
{
#ifdef Q_OS_WIN
    // Each drive of the system.
    QList<TShellFolderModel::Top> tops;
    for (const QFileInfo &drive : QDir::drives())
        tops.append({drive.absolutePath(), WindowText::tr("Drive ") + drive.absolutePath().left(2).toUpper()});
#else
    QList<TShellFolderModel::Top> tops{{QStringLiteral("/"), WindowText::tr("File system")}};
#endif
    const QString home = QDir::homePath();
    // A home of "/" would repeat the root node.
    if (home != QLatin1String("/") && QFileInfo(home).isDir())
        tops.append({home, WindowText::tr("Home")});
    for (const auto &f : folders) {
        if (QFileInfo(f.path).isDir())
            tops.append(f);
    }
    model_->setTops(tops);
}

void TShellTreeView::setShowHidden(bool show)
{
    // Read before the model changes, because a reset drops the selection along with the nodes.
    // Selecting the path again lists the way down to it, and childNamed() brings back a hidden
    // folder on that way even when hidden ones are no longer listed.
    const QString selected = selectedPath();
    model_->setShowHidden(show);
    if (!selected.isEmpty())
        selectPath(selected);
}

QStringList TShellTreeView::topPaths() const
{
    QStringList out;
    for (const auto &t : model_->tops())
        out.append(t.path);
    return out;
}

bool TShellTreeView::selectPath(const QString &path)
{
    // This may insert rows on the way, so the index is taken once that is done. An invalid result
    // leaves the present selection alone.
    const QModelIndex idx = model_->indexForPath(path);
    if (!idx.isValid())
        return false;
    for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent())
        expand(p);
    setCurrentIndex(idx);
    selectionModel()->select(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(idx);
    return true;
}

QString TShellTreeView::selectedPath() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // One column and single selection mean that the first index is the whole selection.
    return selected.isEmpty() ? QString() : model_->pathOf(selected.constFirst());
}
