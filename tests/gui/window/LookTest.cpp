// The window as it is painted, in the program's visual style: no button of the stock-libs panel is cut
// off, by the panel's bevel, by a neighbour or by its own frame, and the status line takes the window's
// width. CTest runs this file once more under QT_SCALE_FACTOR=2 (test app_look_scale2).
#include "gui/window/Startup.h"
#include "gui/panels/MeLibsPanel.h"
#include "support/FormFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The program's visual style for one test.
struct StyleApplied {
    QString before = qApp->styleSheet();
    QPalette palette = QApplication::palette();
    StyleApplied()
    {
        ScriptedDialogs dialogs;
        applyVisualStyle(*qApp, dialogs);
    }
    ~StyleApplied()
    {
        qApp->setStyleSheet(before);
        QApplication::setPalette(palette);
    }
};

std::string describe(const QRect &r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Where the button's style draws its caption, in the state it is in now (focused, default, hovered...).
QRect captionRect(QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    if (button->isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
}

// The button whole inside the panel's bevel, clear of every other button, and its caption whole inside
// the frame its style draws, in the state the button is in now.
void expectWhole(QPushButton *button, QWidget *panel, const QList<QPushButton *> &buttons)
{
    SCOPED_TRACE(button->objectName().toStdString() + (button->hasFocus() ? " focused" : ""));
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(panel->contentsRect().contains(button->geometry()))
        << describe(button->geometry()) << " in " << describe(panel->contentsRect());
    for (QPushButton *other : buttons)
        if (other != button)
            EXPECT_FALSE(button->geometry().intersects(other->geometry())) << other->objectName().toStdString();
    // What the style asks for its caption, frame and padding included.
    const QSize hint = button->sizeHint();
    EXPECT_LE(hint.width(), button->width());
    EXPECT_LE(hint.height(), button->height());
    const QRect caption = captionRect(button);
    const QFontMetrics metrics = button->fontMetrics();
    EXPECT_GE(caption.height(), metrics.height()) << describe(caption);
    EXPECT_GE(caption.width(), metrics.horizontalAdvance(button->text())) << describe(caption);
    EXPECT_TRUE(button->rect().contains(caption)) << describe(caption);
}

} // namespace

TEST(Look, NoButtonOfTheStockLibsPanelIsClipped)
{
    StyleApplied style;
    FormEnv fx;
    auto form = fx.makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    MeLibsPanel *panel = form->Panel_mELibs;
    panel->show();
    QApplication::processEvents();
    const QList<QPushButton *> buttons = panel->findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 5);
    // As the panel opens, and with each button in turn holding the keyboard (a frame of its own).
    for (QPushButton *button : buttons)
        expectWhole(button, panel, buttons);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    for (QPushButton *button : buttons) {
        button->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(button->hasFocus());
        expectWhole(button, panel, buttons);
    }
}

// The status line reaches across the window as wide as it is: a long text takes fewer lines in a wider
// window and as many as before once the window is back at its designed size. The text's own line
// breaks stay.
TEST(Look, StatusLineReflowsWithTheWindowsWidth)
{
    StyleApplied style;
    FormEnv fx;
    auto form = fx.makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QString folder = QStringLiteral("/home/somebody/.wine/drive_c/Program Files (x86)/Mikroelektronika/"
                                          "mikroPascal PRO for PIC");
    form->setStatus(QStringLiteral("mikroPascal PRO for PIC (ver 7.60) installation path: ") + folder +
                    QStringLiteral(" (C:\\Program Files (x86)\\Mikroelektronika\\mikroPascal PRO for PIC)."
                                   "\rIn case of multiple installations another installation path may be chosen."));
    QLabel *status = form->StatusLabel;
    auto lines = [status] {
        const QRect needed =
            status->fontMetrics().boundingRect(QRect(0, 0, status->width(), 10000), Qt::TextWordWrap, status->text());
        return needed.height() / status->fontMetrics().lineSpacing();
    };
    const QSize designed = form->size();
    const int designedLines = lines();
    ASSERT_GE(designedLines, 3) << "the text must need more than two lines at the designed width";
    const int designedHeight = status->height();

    const struct {
        int width;
        bool fewer;
    } widths[] = {{designed.width() + 1000, true}, {designed.width(), false}};
    for (const auto &w : widths) {
        SCOPED_TRACE(w.width);
        form->resize(w.width, designed.height());
        QApplication::processEvents();
        const QSize client = form->centralWidget()->size();
        EXPECT_EQ(status->geometry().left(), 8);
        EXPECT_EQ(status->width(), client.width() - 16);
        EXPECT_EQ(status->geometry().bottom(), client.height() - 49 + 40);
        if (w.fewer) {
            EXPECT_LT(lines(), designedLines);
            // The two sentences stay on lines of their own.
            EXPECT_GE(lines(), 2);
            EXPECT_LE(status->height(), designedHeight);
        } else {
            EXPECT_EQ(lines(), designedLines);
            EXPECT_EQ(status->height(), designedHeight);
        }
        // The log pane ends where the status line begins.
        EXPECT_LE(form->RichEdit->geometry().bottom(), status->geometry().top());
    }
}
