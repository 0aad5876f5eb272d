// At scale factors 1.5 and 2 (QT_SCALE_FACTOR, a HiDPI screen) the command pictures are painted at
// the screen's own resolution, as sharp as the text beside them: not a 32-pixel picture blown up.
// CTest runs this file once more under QT_SCALE_FACTOR=2 (test app_scale2).
#include "support/FormFixture.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <gtest/gtest.h>

namespace {

// The mean difference of two pictures of one size, over every channel of every pixel (0 to 255).
double difference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            for (int shift : {0, 8, 16, 24})
                sum += std::abs(int(x.pixel(col, row) >> shift & 0xff) - int(y.pixel(col, row) >> shift & 0xff));
    return sum / (4.0 * x.width() * x.height());
}

} // namespace

TEST(HiDpi, CommandPicturesAreDrawnAtTheScreensResolution)
{
    FormEnv fx;
    auto form = fx.makeForm();
    form->show();
    QApplication::processEvents();
    // The scale factors of HiDPI screens, and the one of the screen the window is on.
    QList<qreal> scales{1.5, 2.0};
    if (form->devicePixelRatioF() > 1.0)
        scales << form->devicePixelRatioF();
    for (QToolButton *item : form->ActionToolBar->findChildren<QToolButton *>()) {
        QAction *action = item->defaultAction();
        if (!action)
            continue;
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            for (qreal scale : scales) {
                SCOPED_TRACE(action->objectName().toStdString() + (mode == QIcon::Normal ? " normal " : " greyed ") +
                             std::to_string(scale));
                const QSize logical = item->iconSize();
                const QPixmap native = action->icon().pixmap(logical, scale, mode);
                const QSize physical(qRound(logical.width() * scale), qRound(logical.height() * scale));
                EXPECT_EQ(native.size(), physical);
                EXPECT_DOUBLE_EQ(native.devicePixelRatio(), scale);
                // The 1x picture blown up to the same size, as a bitmap-only picture would be shown.
                const QImage blownUp = action->icon()
                                           .pixmap(logical, 1.0, mode)
                                           .toImage()
                                           .scaled(physical, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                // Drawn afresh at the screen's resolution, it holds detail the blown-up picture lacks.
                EXPECT_GT(difference(native.toImage(), blownUp), 3.0) << difference(native.toImage(), blownUp);
            }
        }
    }
    // The window icon too (title bar, task bar).
    const QPixmap icon = form->windowIcon().pixmap(QSize(64, 64), 2.0);
    EXPECT_EQ(icon.size(), QSize(128, 128));
}
