// On a dark desktop (a dark palette such as qt6ct or a desktop's dark scheme gives the application
// before the program applies its visual style) every text of the window and of its panels stays
// readable: the real widgets are painted, and the text pixels of each are measured against their
// ground by the WCAG contrast ratio.
#include "gui/pages/ConfigPages.h"
#include "gui/panels/MeLibsPanel.h"
#include "gui/panels/VersionsDialog.h"
#include "gui/panels/InstDirPanel.h"
#include "gui/window/Startup.h"
#include "gui/pages/ConfigPage.h"
#include "gui/panels/ShellTreeView.h"
#include "support/FormFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>
#include <map>
#include <gtest/gtest.h>

namespace {

double channel(int v)
{
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb c)
{
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The dark palette of a dark desktop scheme.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2b), base(0x1e, 0x1e, 0x1e), text(0xf0, 0xf0, 0xf0);
    for (auto role : {QPalette::Window, QPalette::Button, QPalette::AlternateBase, QPalette::ToolTipBase})
        p.setColor(role, window);
    p.setColor(QPalette::Base, base);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
                      QPalette::BrightText, QPalette::HighlightedText})
        p.setColor(role, text);
    p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    p.setColor(QPalette::Light, QColor(0x45, 0x45, 0x45));
    p.setColor(QPalette::Midlight, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::Mid, QColor(0x25, 0x25, 0x25));
    p.setColor(QPalette::Dark, QColor(0x15, 0x15, 0x15));
    p.setColor(QPalette::Shadow, Qt::black);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    return p;
}

struct Measure {
    double ratio = 0; // contrast of the text colour against the ground
    int pixels = 0;   // pixels of the text area at 4.5:1 or more against the ground
};

// The ground is the commonest colour of the area; the text colour the one farthest from it.
Measure measure(const QImage &shot, const QRect &area)
{
    std::map<QRgb, int> counts;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[shot.pixel(x, y) | 0xff000000u];
    if (counts.empty())
        return {};
    QRgb ground = counts.begin()->first;
    for (const auto &[colour, n] : counts)
        if (n > counts[ground])
            ground = colour;
    Measure m;
    for (const auto &[colour, n] : counts) {
        const double c = contrast(colour, ground);
        m.ratio = std::max(m.ratio, c);
        if (c >= 4.5)
            m.pixels += n;
    }
    return m;
}

// The area of a widget that holds its text, in the window's coordinates.
QRect textArea(QWidget *w, QWidget *window)
{
    QRect local = w->rect();
    if (auto *cb = qobject_cast<QCheckBox *>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(cb);
        opt.text = cb->text();
        local = cb->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, cb);
    } else if (auto *rb = qobject_cast<QRadioButton *>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(rb);
        opt.text = rb->text();
        local = rb->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, rb);
    } else if (auto *gb = qobject_cast<QGroupBox *>(w)) {
        QStyleOptionGroupBox opt;
        opt.initFrom(gb);
        opt.text = gb->title();
        opt.subControls = QStyle::SC_GroupBoxLabel;
        local = gb->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, gb);
    } else if (auto *tb = qobject_cast<QToolButton *>(w)) {
        local = w->rect().adjusted(tb->iconSize().width() + 4, 3, -2, -3); // the caption beside the picture
    } else if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)) {
        local = w->rect().adjusted(4, 4, -4, -4); // inside the frame
    }
    return QRect(w->mapTo(window, local.topLeft()), local.size());
}

class DarkPaletteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sheet = qApp->styleSheet();
        palette = QApplication::palette();
        // The desktop's palette comes first; then the program applies its visual style.
        QApplication::setPalette(darkPalette());
        ScriptedDialogs dialogs;
        ASSERT_TRUE(applyVisualStyle(*qApp, dialogs));
        form = fe.makeForm();
        form->setStatus(
            QStringLiteral("Replacement libs have been successfully installed.\rChoose their configuration."));
        form->typeLine(QStringLiteral("A line of the log"));
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        form.reset();
        qApp->setStyleSheet(sheet);
        QApplication::setPalette(palette);
    }

    // Every text widget listed is readable in the window as it is painted now.
    void expectReadable(const QList<QWidget *> &widgets)
    {
        QApplication::processEvents();
        const QImage shot = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal dpr = form->grab().devicePixelRatio();
        for (QWidget *w : widgets) {
            SCOPED_TRACE(w->objectName().toStdString());
            ASSERT_TRUE(w->isVisible());
            const QRect area = textArea(w, form.get());
            const Measure m = measure(shot, QRect((area.topLeft() * dpr), area.size() * dpr));
            if (!w->isEnabled()) {
                // A greyed caption only has to stand out as greyed (WCAG leaves inactive controls out).
                EXPECT_GE(m.ratio, 2.0);
                continue;
            }
            EXPECT_GE(m.ratio, 4.5);
            EXPECT_GE(m.pixels, 12) << "too few text pixels stand out from the ground";
        }
    }

    FormEnv fe;
    std::unique_ptr<TMainForm> form;
    QString sheet;
    QPalette palette;
};

} // namespace

TEST_F(DarkPaletteTest, MainWindow)
{
    QList<QWidget *> widgets{form->StaticText1, form->CompilerCB, form->StatusLabel};
    // The command items, the disabled ones with their greyed captions too.
    for (QToolButton *item : form->ActionToolBar->findChildren<QToolButton *>())
        if (item->defaultAction())
            widgets << item;
    ASSERT_EQ(widgets.size(), 7);
    expectReadable(widgets);
    // The log pane: its lines on its own ground.
    const QImage shot = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QWidget *viewport = form->RichEdit->viewport();
    const QRect line(viewport->mapTo(form.get(), QPoint(0, 0)), QSize(viewport->width() - 4, 20));
    EXPECT_GE(measure(shot, line).ratio, 4.5);
}

TEST_F(DarkPaletteTest, FolderPanelTree)
{
    form->InstDirPanel->InstPathExecute(form->InstPath);
    ASSERT_TRUE(form->InstDirPanel->isVisible());
    QApplication::processEvents();
    QTreeView *tree = form->InstDirPanel->StShellTreeView1();
    // The selected folder in the middle, so that it is measured whole.
    tree->scrollTo(tree->currentIndex(), QAbstractItemView::PositionAtCenter);
    QApplication::processEvents();
    const QImage shot = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (qEnvironmentVariableIsSet("TARVIX_SHOT"))
        shot.save(qEnvironmentVariable("TARVIX_SHOT"));
    // Every item in view, the selected one on its highlight included, outside its picture.
    const int iconWidth = tree->iconSize().isValid()
                              ? tree->iconSize().width()
                              : tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
    int items = 0;
    bool selectedSeen = false;
    for (QModelIndex i = tree->indexAt(QPoint(4, 4)); i.isValid(); i = tree->indexBelow(i)) {
        QRect r = tree->visualRect(i);
        if (r.bottom() >= tree->viewport()->height())
            break;
        r.setLeft(r.left() + iconWidth + 6);
        r.setRight(std::min(r.right(), tree->viewport()->width() - 1));
        if (r.width() < 8)
            continue;
        const QRect area(tree->viewport()->mapTo(form.get(), r.topLeft()), r.size());
        SCOPED_TRACE(i.data().toString().toStdString());
        const Measure m = measure(shot, area);
        EXPECT_GE(m.ratio, 4.5);
        EXPECT_GE(m.pixels, 6);
        ++items;
        selectedSeen = selectedSeen || i == tree->currentIndex();
    }
    EXPECT_GE(items, 3);
    EXPECT_TRUE(selectedSeen);
    expectReadable({form->InstDirPanel->InstDirButtonOK(), form->InstDirPanel->InstDirButtonCancel()});
}

TEST_F(DarkPaletteTest, ConfigurationPages)
{
    form->PageControl1()->show();
    for (TConfigPage *page : {form->PageControl1()->page(Family::P18), form->PageControl1()->page(Family::P16enh)}) {
        form->PageControl1()->setCurrentWidget(page);
        QList<QWidget *> widgets{page->title,        page->delays,       page->eeprom,          page->system,
                                 page->strings,      page->math,         page->fpmath,          page->options,
                                 page->exceptions,   page->noExceptions, page->selectAllButton, page->clearAllButton,
                                 page->acceptButton, page->cancelButton};
        if (page->sysmE)
            widgets << page->sysmE;
        expectReadable(widgets);
    }
    // The tabs.
    QTabBar *bar = form->PageControl1()->tabBar();
    const QImage shot = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < bar->count(); ++i) {
        SCOPED_TRACE(i);
        const QRect r = bar->tabRect(i).adjusted(5, 5, -5, -3);
        EXPECT_GE(measure(shot, QRect(bar->mapTo(form.get(), r.topLeft()), r.size())).ratio, 4.5);
    }
}

TEST_F(DarkPaletteTest, StockLibsPanel)
{
    form->Panel_mELibs->show();
    form->Panel_mELibs->raise();
    expectReadable({form->Panel_mELibs->Label1(), form->Panel_mELibs->familyButton(Family::P18),
                    form->Panel_mELibs->familyButton(Family::P16enh), form->Panel_mELibs->mElibsButtAll(),
                    form->Panel_mELibs->mElibsButtVersions()});
    // The close mark is a single small letter.
    QApplication::processEvents();
    const QImage shot = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QWidget *x = form->Panel_mELibs->findChild<QLabel *>(QStringLiteral("mELibsLab"));
    ASSERT_NE(x, nullptr);
    EXPECT_GE(measure(shot, QRect(x->mapTo(form.get(), QPoint(0, 0)), x->size())).ratio, 4.5);
}

// The versions dialog is a window of its own: its texts and the headers of its lists on the grounds the
// style gives them.
TEST_F(DarkPaletteTest, VersionsDialog)
{
    VersionsDialog d(form->engine(), form.get());
    d.placeOver(form.get());
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QApplication::processEvents();
    const QImage shot = d.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = d.grab().devicePixelRatio();
    QList<QWidget *> widgets{d.VersionsFamilyCB(), d.VersionsNote(), d.VersionsButtClose(), d.VersionsButtPutBack()};
    widgets << d.findChild<QLabel *>(QStringLiteral("VersionsFamilyLabel"));
    for (QTreeWidget *list : {d.VersionsLibList(), d.VersionsList()})
        widgets << list->header()->viewport();
    for (QWidget *w : widgets) {
        ASSERT_NE(w, nullptr);
        SCOPED_TRACE(w->objectName().toStdString());
        const QRect area = textArea(w, &d);
        const Measure m = measure(shot, QRect(area.topLeft() * dpr, area.size() * dpr));
        EXPECT_GE(m.ratio, w->isEnabled() ? 4.5 : 2.0);
    }
    d.reject();
}
