// The versions of the libraries that the package keeps, and the Put back of one of them.
#include "gui/panels/VersionsDialog.h"
#include "gui/widgets/WindowText.h"
#include "gui/widgets/Fonts.h"
#include "engine/state/Engine.h"
#include "engine/model/Record.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Item data role that carries a version's full SHA-256 bytes on its row, because the column shows
// no more than the first 12 hex digits; chosenVersion matches on these bytes.
constexpr int kShaRole = Qt::UserRole;

// The designed size; a smaller screen gets a smaller dialog, down to what its layout needs.
constexpr QSize kDesigned(600, 220);

QString folderName(Family f, const QString &name) { return LibFiles::familyFolderText(f) + QLatin1Char('\\') + name; }

// Why a version was kept, in the words of its tooltip.
QString whyKept(const QString &what)
{
    if (what == QLatin1String("saved"))
        return WindowText::tr("Kept when another version became the saved mE lib.");
    if (what == QLatin1String("changed"))
        return WindowText::tr("Kept as it stood in force, changed by somebody else, before Tarvix overwrote it.");
    if (what == QLatin1String("in-force"))
        return WindowText::tr("Kept as it stood in force before Tarvix overwrote it.");
    if (what == QLatin1String("compiled"))
        return WindowText::tr("A compiled file that the set-up or Accept deleted, so that the compiler rebuilds it.");
    // A reason this function does not know still reaches the tooltip, in its raw form: "other"
    // reads "Kept (other).".
    return QStringLiteral("Kept (") + what + QStringLiteral(").");
}

// The list of the libraries asks for the width its columns take; on a small screen it gives way down
// to its minimum and scrolls.
class NamesList : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    // The layout takes the preferred width from here, so a new wanted_ has an effect once
    // updateGeometry makes the layout ask again. The height stays Qt's own.
    QSize sizeHint() const override { return QSize(wanted_, QTreeWidget::sizeHint().height()); }
    // The width of its columns as filled now (with room for a scroll bar), within reason.
    void fitToNames()
    {
        // The scroll bar's width is counted whether or not the bar is showing, so that its
        // appearance does not cover part of the last column.
        int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
        for (int column = 0; column < columnCount(); ++column)
            width += qMax(header()->sectionSizeHint(column), sizeHintForColumn(column));
        // Columns that add up to 90 pixels still ask for 150, and columns that add up to 320 ask
        // for 260 and scroll.
        wanted_ = qBound(150, width, 260);
        updateGeometry();
    }

private:
    int wanted_ = 200;
};

// Sets up a list the caller has already created and returns the same pointer, so that creation and
// set-up fit in one expression. Ownership stays with the parent widget given at creation.
QTreeWidget *makeList(QTreeWidget *list, const char *name, const QString &accessible, const QStringList &headers)
{
    list->setObjectName(QString::fromLatin1(name));
    list->setAccessibleName(accessible);
    list->setColumnCount(int(headers.size()));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Every column as wide as its texts, never cut short: a list too narrow for them scrolls.
    list->header()->setSectionsMovable(false);
    // A stretched last section would fill the view's spare width instead of following its contents
    // as the loop below asks.
    list->header()->setStretchLastSection(false);
    for (int column = 0; column < list->columnCount(); ++column)
        list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    return list;
}

} // namespace

// Builds the controls, connects them, and only then fills the lists through showFamily. The engine
// is held by reference, so it must outlive the dialog.
VersionsDialog::VersionsDialog(Engine &engine, QWidget *parent) : QDialog(parent), engine_(engine)
{
    setObjectName(QStringLiteral("VersionsDialog"));
    setWindowTitle(WindowText::tr("Library Versions"));
    setAccessibleName(WindowText::tr("Library Versions"));
    setModal(true);
    setFont(TMainFormFonts::tahoma(12));
    // The list headers in the window's colours, whatever the desktop's palette.
    setStyleSheet(QStringLiteral("QHeaderView { background: #e3e8ed; border: none; border-bottom: 1px solid #a9b7c6; }"
                                 "QHeaderView::section { background: #e3e8ed; color: #1e2833; border: none; "
                                 "border-right: 1px solid #a9b7c6; border-bottom: 1px solid #a9b7c6; "
                                 "padding: 1px 4px; }"));

    auto *familyLabel = new QLabel(WindowText::tr("&Family:"), this);
    familyLabel->setObjectName(QStringLiteral("VersionsFamilyLabel"));
    family_ = new QComboBox(this);
    family_->setObjectName(QStringLiteral("VersionsFamilyCB"));
    family_->setAccessibleName(WindowText::tr("Family"));
    family_->setToolTip(WindowText::tr("The device family whose libraries are listed"));
    // The family travels as item data, so family() and showFamily do not depend on the order of
    // the rows. The first item added becomes current, but no handler is connected yet.
    for (Family f : families())
        family_->addItem(familyRow(f).name, int(f));
    familyLabel->setBuddy(family_);

    // The lists name themselves in their headers.
    libs_ = makeList(new NamesList(this), "VersionsLibList", WindowText::tr("Libraries with kept versions"),
                     {WindowText::tr("Library"), WindowText::tr("Versions")});
    libs_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    libs_->setMinimumWidth(120);
    libs_->setToolTip(WindowText::tr("The libraries of which the package keeps more than one version"));
    list_ =
        makeList(new QTreeWidget(this), "VersionsList", WindowText::tr("Versions"),
                 {WindowText::tr("Time"), WindowText::tr("Bytes"), WindowText::tr("Version"), WindowText::tr("What")});
    list_->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    list_->setMinimumWidth(200);
    // Room for about four lines of text: with a line spacing of 15 pixels the minimum is 68.
    for (QTreeWidget *list : {libs_, list_})
        list->setMinimumHeight(4 * list->fontMetrics().lineSpacing() + 8);

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("VersionsNote"));
    note_->setAccessibleName(WindowText::tr("Note"));
    note_->setWordWrap(true);
    note_->setTextFormat(Qt::PlainText);
    note_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for two lines of the note, so that the buttons stay where they are whatever it says.
    note_->setMinimumHeight(2 * note_->fontMetrics().lineSpacing() + 2);

    auto makeButton = [this](const char *name, const QString &caption, const QString &tip) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(caption);
        b->setToolTip(tip);
        // The font is set before the caption is measured below, since bold text is wider. A
        // caption of 70 pixels gives a button of 90, one of 40 stays at the minimum of 80.
        b->setFont(TMainFormFonts::tahoma(12, true));
        b->setMinimumSize(qMax(80, b->fontMetrics().horizontalAdvance(caption) + 20), 26);
        return b;
    };
    putBack_ = makeButton("VersionsButtPutBack", WindowText::tr("Put back"),
                          WindowText::tr("Make the chosen version the saved mE lib, the one a restore brings back "
                                         "(the one saved now is kept)"));
    close_ = makeButton("VersionsButtClose", WindowText::tr("Close"), WindowText::tr("Close this list (Escape)"));
    // Enter closes, but on Put back itself (Tab to it, or a click).
    close_->setDefault(true);

    auto *top = new QHBoxLayout;
    top->addWidget(familyLabel);
    top->addWidget(family_);
    top->addStretch(1);
    auto *lists = new QHBoxLayout;
    lists->addWidget(libs_);
    lists->addWidget(list_, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(putBack_);
    buttons->addWidget(close_);
    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(10, 8, 10, 8);
    all->setSpacing(6);
    all->addLayout(top);
    all->addLayout(lists, 1);
    all->addWidget(note_);
    all->addLayout(buttons);

    setTabOrder(family_, libs_);
    setTabOrder(libs_, list_);
    setTabOrder(list_, putBack_);
    setTabOrder(putBack_, close_);

    // A choice by the user runs down the chain: family, libraries, versions, note. The last
    // outcome is dropped first, or updateNote would go on showing it for the new choice.
    connect(family_, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_)
            return;
        outcome_.clear();
        fillLibraries(QString());
    });
    // Clearing and refilling the list also changes its current item; filling_ keeps those changes
    // from starting a fill of the versions halfway through.
    connect(libs_, &QTreeWidget::currentItemChanged, this, [this] {
        if (filling_)
            return;
        outcome_.clear();
        fillVersions(QByteArray());
    });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] {
        if (filling_)
            return;
        outcome_.clear();
        updateNote();
    });
    connect(putBack_, &QPushButton::clicked, this, [this] { putBackClicked(); });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);

    // The first family with something to put back.
    Family first = families().front();
    // When no family has anything to put back, first stays the front of the table and the dialog
    // opens with empty lists and a note that says so.
    for (Family f : families())
        if (!librariesWithKeptVersions(engine_, f).isEmpty()) {
            first = f;
            break;
        }
    showFamily(first);
    resize(kDesigned);
}

// Takes the candidate names from the record of kept versions, then asks LibFiles for the versions
// of each to get the count that is shown.
QList<VersionsDialog::Library> VersionsDialog::librariesWithKeptVersions(Engine &engine, Family f)
{
    QStringList names;
    // A library with three kept versions has three entries in the record, yet must give one row.
    QSet<QString> seen;
    for (const Record::Kept &k : engine.libFiles().record().keptVersions())
        if (k.family == f && !seen.contains(k.name)) {
            seen.insert(k.name);
            names << k.name;
        }
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QList<Library> out;
    for (const QString &name : std::as_const(names)) {
        // The record alone does not decide: a name for which LibFiles now finds a single version
        // is left out, as there is no second one to choose.
        const qsizetype versions = engine.libFiles().versions(f, name).size();
        if (versions > 1)
            out.append({name, versions});
    }
    return out;
}

QString VersionsDialog::whatText(const LibFiles::Version &v)
{
    return v.current ? WindowText::tr("saved mE lib") : QStringLiteral("kept (") + v.what + QLatin1Char(')');
}

QString VersionsDialog::timeText(const QDateTime &time)
{
    // The list shows local time; the tooltip in fillVersions gives the same moment in UTC.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

Family VersionsDialog::family() const { return Family(family_->currentData().toInt()); }

// Chooses a family from code. A family that is not in the box changes nothing, not even the
// outcome shown.
void VersionsDialog::showFamily(Family f)
{
    const int index = family_->findData(int(f));
    if (index < 0)
        return;
    outcome_.clear();
    {
        // setCurrentIndex signals when the index changes but not when it stays the same. The
        // signal is therefore muted and the fill below called directly, so that the lists are read
        // once in either case.
        filling_ = true;
        family_->setCurrentIndex(index);
        filling_ = false;
    }
    fillLibraries(QString());
}

QString VersionsDialog::library() const
{
    const QTreeWidgetItem *item = libs_->currentItem();
    return item ? item->text(0) : QString();
}

// Finds the version by its hash rather than by its row number. The result is a copy, so it stays
// valid when versions_ is filled again, which putBackClicked relies on.
std::optional<LibFiles::Version> VersionsDialog::chosenVersion() const
{
    const QTreeWidgetItem *item = list_->currentItem();
    if (!item)
        return std::nullopt;
    const QByteArray sha = item->data(0, kShaRole).toByteArray();
    for (const LibFiles::Version &v : versions_)
        if (v.sha256 == sha)
            return v;
    return std::nullopt;
}

// Reads the libraries of the family again and chooses the one named keep, or the first row when
// keep is empty or no longer listed. It ends by filling the versions, so callers need not do so
// for the default choice.
void VersionsDialog::fillLibraries(const QString &keep)
{
    filling_ = true;
    libs_->clear();
    QTreeWidgetItem *chosen = nullptr;
    for (const Library &lib : librariesWithKeptVersions(engine_, family())) {
        auto *item = new QTreeWidgetItem(libs_, {lib.name, QString::number(lib.versions)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(0, folderName(family(), lib.name));
        // The first row is taken as the fallback, and a later match replaces it: with rows a, b, c
        // and keep "b", chosen goes from a to b and stays there.
        if (!chosen || lib.name == keep)
            chosen = item;
    }
    // With no rows chosen is null, library() is then empty, and fillVersions empties the other
    // list.
    libs_->setCurrentItem(chosen);
    // Wide enough for the longest name beside its count; the versions take the rest.
    static_cast<NamesList *>(libs_)->fitToNames();
    // A plain flag, not a count: fillVersions raises and lowers it again for its own list.
    filling_ = false;
    fillVersions(QByteArray());
}

// Shows the versions of the chosen library. An empty keep chooses the saved one; otherwise the
// version with that hash is chosen, or the first row if none has it.
void VersionsDialog::fillVersions(const QByteArray &keep)
{
    filling_ = true;
    list_->clear();
    const QString name = library();
    // The copy behind the rows is replaced together with them, since chosenVersion looks up a
    // row's hash here.
    versions_ = name.isEmpty() ? QList<LibFiles::Version>() : engine_.libFiles().versions(family(), name);
    QTreeWidgetItem *chosen = nullptr;
    QFont bold = list_->font();
    bold.setBold(true);
    for (const LibFiles::Version &v : std::as_const(versions_)) {
        // The 32 bytes of a SHA-256 give 64 hex digits: the column takes the first 12, the tooltip
        // all of them.
        const QString hex = QString::fromLatin1(v.sha256.toHex());
        auto *item = new QTreeWidgetItem(list_, {timeText(v.time), QString::number(v.size), hex.left(12), whatText(v)});
        item->setData(0, kShaRole, v.sha256);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setFont(2, TMainFormFonts::courierNew(12));
        if (v.current)
            item->setFont(3, bold);
        const QString tip = (v.current ? QStringLiteral("The saved mE lib: the version a restore of ") +
                                             familyRow(family()).name + QStringLiteral(" brings back.")
                                       : whyKept(v.what)) +
                            QStringLiteral("\nSHA-256 ") + hex + QStringLiteral("\nLast written ") +
                            v.time.toUTC().toString(Qt::ISODate) + QStringLiteral("\nHeld in ") + v.where;
        // Tooltips belong to a single column of an item, so the text is set on each to show
        // wherever the pointer rests on the row.
        for (int column = 0; column < list_->columnCount(); ++column)
            item->setToolTip(column, tip);
        // The saved one is chosen first: Put back waits until the user chooses another.
        if (!chosen || (keep.isEmpty() ? v.current : v.sha256 == keep))
            chosen = item;
    }
    list_->setCurrentItem(chosen);
    filling_ = false;
    // The selection signals were muted during the fill, so the note and the button are brought up
    // to date here.
    updateNote();
}

// Sets the button and the note from the present choice. An outcome comes before the other texts,
// then the case of no library, then that of no version, then the saved or the kept version.
void VersionsDialog::updateNote()
{
    const std::optional<LibFiles::Version> v = chosenVersion();
    // Done before the early returns, so that the button follows the choice even while an outcome
    // is shown.
    putBack_->setEnabled(v && !v->current);
    if (!outcome_.isEmpty()) {
        note_->setText(outcome_);
        return;
    }
    const QString familyName = familyRow(family()).name;
    if (library().isEmpty()) {
        note_->setText(QStringLiteral("The package keeps no other version of a ") + familyName +
                       QStringLiteral(" library."));
        return;
    }
    const QString text = folderName(family(), library());
    if (!v)
        note_->setText(QStringLiteral("Choose a version of ") + text + QLatin1Char('.'));
    else if (v->current)
        note_->setText(QStringLiteral("The saved mE lib of ") + text + QStringLiteral(", the one a restore of ") +
                       familyName + QStringLiteral(" brings back. Choose a kept version to put it back."));
    else
        note_->setText(QStringLiteral("Put back makes this version the saved mE lib of ") + text +
                       QStringLiteral(" (the one saved now is kept); a restore of ") + familyName +
                       QStringLiteral(" then puts it in force."));
}

// Hands the chosen version to the handler, then reads both lists again and shows the engine's
// status as the outcome.
void VersionsDialog::putBackClicked()
{
    const std::optional<LibFiles::Version> v = chosenVersion();
    // The button is disabled for the first two cases; the last covers a dialog on which no handler
    // was set.
    if (!v || v->current || !onPutBack)
        return;
    const Family f = family();
    const QString name = library();
    onPutBack(f, name, v->sha256);
    if (!isVisible())
        return;
    // The lists as the put back left them, the same library and version chosen, and what it did.
    QString outcome = engine_.statusText();
    // A status of two parts divided by a carriage return reads as one line, which the label wraps
    // where it needs to.
    outcome.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // This fill chooses the saved version by default, so the fill after it is needed to choose the
    // version just put back by its hash. The order matters, as fillVersions reads the library
    // chosen here.
    fillLibraries(name);
    fillVersions(v->sha256);
    // Neither fill clears outcome_, so the text stands until the user chooses something else or
    // showFamily runs.
    outcome_ = outcome;
    updateNote();
    // If the version is now the saved one, Put back has been disabled and cannot hold the keyboard
    // focus; the list takes it.
    list_->setFocus();
}

// Sizes the dialog, then moves it. Without a window it is sized for the primary screen and its
// position is left alone.
void VersionsDialog::placeOver(QWidget *window)
{
    QScreen *screen = window ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // The layout's minimum is applied again after the cut to the screen and so wins over it. A
    // free area 480 wide allows 472 of the designed 600; if the layout needs 500, the width is
    // 500.
    QSize size = kDesigned.expandedTo(minimumSizeHint());
    // The window manager's frame and title bar take a little of the free area.
    if (area.isValid())
        size = size.boundedTo(area.size() - QSize(8, 40)).expandedTo(minimumSizeHint());
    resize(size);
    if (!window)
        return;
    // Over the log pane, below the toolbar, centred on the window; inside the free area of its screen.
    const QRect frame = window->frameGeometry();
    // Centred on the frame, with the top 48 pixels below the top of the window's contents: a frame
    // centred at 960 and a width of 600 put the left edge at 660.
    QPoint place(frame.center().x() - size.width() / 2, window->mapToGlobal(QPoint(0, 48)).y());
    if (area.isValid()) {
        // With a free area from 0 to 1919 and a width of 600 the left edge may go up to 1312,
        // which leaves the 8 pixels for the frame. qMax keeps the upper limit from falling below
        // the lower one, which qBound requires, when the dialog is wider than the area.
        place.setX(qBound(area.left(), place.x(), qMax(area.left(), area.right() + 1 - size.width() - 8)));
        place.setY(qBound(area.top(), place.y(), qMax(area.top(), area.bottom() + 1 - size.height() - 40)));
    }
    move(place);
}
