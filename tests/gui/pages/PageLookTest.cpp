// How the pages look: every caption fits its control in the fonts the machine has. With
// TARVIX_PAGE_SHOTS set to a folder, pictures of the window showing each page are saved there.
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "ConfigFixture.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>

using namespace ConfigTest;

namespace {

// The width a button needs for its caption: check boxes and radio buttons their indicator and
// caption, push buttons the caption with a small margin on each side.
int neededWidth(const QAbstractButton *b)
{
    if (qobject_cast<const QPushButton *>(b))
        return b->fontMetrics().horizontalAdvance(b->text()) + 8;
    return b->sizeHint().width();
}

} // namespace

TEST(PageLook, CaptionsFitTheirControls)
{
    // The program's own visual style, as the program applies it.
    QFile style(QStringLiteral(":/style/AquaLightSlate1.qss"));
    ASSERT_TRUE(style.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
    struct Restore {
        ~Restore() { qApp->setStyleSheet(QString()); }
    } restore;

    FormEnv fe;
    auto form = fe.makeForm();
    form->show();
    form->PageControl1()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QApplication::processEvents();
    for (TConfigPage *page : {form->PageControl1()->page(Family::P18), form->PageControl1()->page(Family::P16enh)}) {
        form->PageControl1()->setCurrentWidget(page);
        QApplication::processEvents();
        for (QAbstractButton *b : page->panel->findChildren<QAbstractButton *>()) {
            SCOPED_TRACE(b->objectName().toStdString());
            EXPECT_LE(neededWidth(b), b->width()) << b->text().toStdString();
            EXPECT_LE(b->fontMetrics().height(), b->height());
        }
        for (QLabel *l : page->panel->findChildren<QLabel *>()) {
            SCOPED_TRACE(l->objectName().toStdString());
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text().trimmed()), l->width()) << l->text().toStdString();
        }
        // The frame's title stays inside the frame.
        QGroupBox *g = page->options;
        EXPECT_LE(g->fontMetrics().horizontalAdvance(g->title()) + 8, g->width());
        // The controls stay on the panel, and the panel fits the page.
        for (QWidget *w : page->panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(page->panel->rect().contains(w->geometry())) << w->objectName().toStdString();
        // Neighbours on the System line do not overlap.
        if (page->sysmE) {
            EXPECT_LE(page->system->geometry().right(), page->openParen->x());
            EXPECT_LE(page->openParen->geometry().right(), page->sysmE->x());
            EXPECT_LE(page->sysmE->geometry().right(), page->closeParen->x());
        }
        EXPECT_LE(page->panel->width(), page->width());
        EXPECT_LE(page->panel->height(), page->height());
    }

    const QString shots = qEnvironmentVariable("TARVIX_PAGE_SHOTS");
    if (shots.isEmpty())
        return;
    form->activateWindow();
    for (auto [sheet, file] : {std::pair{form->PageControl1()->page(Family::P18), "pages-p18.png"},
                               std::pair{form->PageControl1()->page(Family::P16enh), "pages-p16enh.png"}}) {
        form->PageControl1()->setCurrentWidget(sheet);
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        QTest::qWait(100);
        EXPECT_TRUE(form->grab().save(shots + QLatin1Char('/') + QLatin1String(file)));
    }
}
