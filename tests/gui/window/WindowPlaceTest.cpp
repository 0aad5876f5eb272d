// Where the window opens: wholly on the free part of the screen it belongs to (a desktop panel left
// out), smaller than designed only where the screen is smaller, and a second window apart from the
// first. CTest runs the screen tests once more on a 1024 x 700 screen at scale factor 2 (app_small_screen).
#include "gui/window/WindowPlace.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"
#include "gui/pages/ConfigPages.h"
#include "gui/panels/InstDirPanel.h"
#include "gui/panels/MeLibsPanel.h"

#include <QApplication>
#include <QScreen>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

std::string str(const QRect &r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The settings file of a program folder with a window place.
void writePlace(const FormEnv &fe, int left, int top)
{
    TestTree::writeFile(fe.programFolder + QStringLiteral("/Tarvix.ini"),
                        TestTree::crlf({QStringLiteral("MainLeft=%1").arg(left), QStringLiteral("MainTop=%1").arg(top),
                                        QStringLiteral("Compiler=0")}));
}

} // namespace

TEST(WindowPlace, FitMovesAndShrinksIntoTheArea)
{
    const QSize minimum(260, 200);
    const QRect screen(0, 0, 1920, 1080);
    const QRect belowPanel(0, 30, 1920, 1050); // a desktop panel along the top edge
    const QRect small(0, 0, 512, 350);         // 1024 x 700 at scale factor 2
    const struct {
        const char *name;
        QRect frame, area, fitted;
    } cases[] = {
        {"inside: unchanged", {189, 107, 629, 393}, screen, {189, 107, 629, 393}},
        {"off the right edge: moved left", {1800, 107, 629, 393}, screen, {1291, 107, 629, 393}},
        {"off the bottom: moved up", {189, 900, 629, 393}, screen, {189, 687, 629, 393}},
        {"behind a panel at the top: moved down", {189, 5, 629, 393}, belowPanel, {189, 30, 629, 393}},
        {"larger than the screen: shrunk, at its top-left corner", {189, 107, 629, 393}, small, {0, 0, 512, 350}},
        {"wider only: shrunk in width", {40, 10, 629, 300}, small, {0, 10, 512, 300}},
        {"never below the smallest size", {0, 0, 629, 393}, {0, 0, 200, 150}, {0, 0, 260, 200}},
        {"no area known: unchanged", {189, 107, 629, 393}, {}, {189, 107, 629, 393}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(str(WindowPlace::fit(c.frame, c.area, minimum)), str(c.fitted));
    }
}

TEST(WindowPlace, TheScreenThatHoldsMostOfTheWindow)
{
    const QRect left(0, 0, 1920, 1050), right(1920, 0, 1280, 1024);
    EXPECT_EQ(WindowPlace::areaFor({1400, 100, 629, 393}, {left, right}), left);
    EXPECT_EQ(WindowPlace::areaFor({1800, 100, 629, 393}, {left, right}), right);
    // A place on no screen (a monitor no longer there) belongs to the first, the primary screen.
    EXPECT_EQ(WindowPlace::areaFor({5000, 100, 629, 393}, {left, right}), left);
    EXPECT_EQ(WindowPlace::areaFor({5000, 100, 629, 393}, {}), QRect());
}

// The real window on the real screen, whatever its size and scale factor: saved places inside and
// outside the screen's free area all open with the whole window on it.
TEST(WindowPlace, TheWindowOpensWhollyOnTheScreen)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    for (const QPoint saved : {QPoint(189, 107), QPoint(area.width() - 101, area.height() - 101), QPoint(1, 1)}) {
        SCOPED_TRACE(std::to_string(saved.x()) + "," + std::to_string(saved.y()));
        FormEnv fe;
        fe.desktop = screen->virtualGeometry();
        writePlace(fe, saved.x(), saved.y());
        Environment env = fe.env();
        env.screens = {area};
        TMainForm form(env);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_TRUE(area.contains(form.frameGeometry())) << str(form.frameGeometry()) << " on " << str(area);
        // The window keeps its designed size wherever the screen has room for it.
        if (area.width() >= 621 + 8 && area.height() >= 361 + 32)
            EXPECT_EQ(form.size(), QSize(621, 361));
        // The message boxes stand beside the window where it opened.
        EXPECT_EQ(QPoint(form.engine().state().MainLeft, form.engine().state().MainTop), form.pos());
        // Every panel lies wholly inside the window's client area.
        const QWidget *panels[] = {form.InstDirPanel, form.PageControl1(), form.Panel_mELibs};
        for (const QWidget *panel : panels)
            EXPECT_TRUE(form.centralWidget()->rect().contains(panel->geometry()))
                << panel->objectName().toStdString() << " " << str(panel->geometry()) << " in "
                << str(form.centralWidget()->rect());
    }
}

// A second window of the program opens a step apart from the first; closed where it opened, it keeps
// the first one's place in the settings, so that windows do not wander across the screen.
TEST(WindowPlace, ASecondWindowOpensApartFromTheFirst)
{
    QTemporaryDir slotFolder;
    FormEnv fe;
    writePlace(fe, 300, 200);
    Environment env = fe.env();
    env.windowSlotFolder = slotFolder.path();
    auto first = std::make_unique<TMainForm>(env);
    first->show();
    auto second = std::make_unique<TMainForm>(env);
    second->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.get()));
    EXPECT_EQ(first->pos(), QPoint(300, 200));
    EXPECT_EQ(second->pos(), QPoint(300 + WindowPlace::kStep, 200 + WindowPlace::kStep));
    EXPECT_EQ(second->engine().state().MainLeft, 300 + WindowPlace::kStep);

    second->close();
    EXPECT_EQ(QPoint(second->engine().state().MainLeft, second->engine().state().MainTop), QPoint(300, 200));
    second.reset();
    // Its place is free again: the next window takes it.
    auto third = std::make_unique<TMainForm>(env);
    EXPECT_EQ(third->pos(), QPoint(300 + WindowPlace::kStep, 200 + WindowPlace::kStep));
    // A window the user moved keeps where it was moved to.
    third->show();
    third->move(500, 400);
    third->close();
    EXPECT_EQ(QPoint(third->engine().state().MainLeft, third->engine().state().MainTop), QPoint(500, 400));
}

#ifndef Q_OS_WIN // flock, as another program holds a slot on Linux
// A window's place is held while its slot lives and freed when it ends, also when its lock file stays
// behind (a window that died); a place held by another program's lock is not taken.
TEST(WindowSlot, PlacesAreHeldUntilTheirHolderEnds)
{
    QTemporaryDir folder;
    auto first = std::make_unique<WindowPlace::Slot>(folder.path());
    auto second = std::make_unique<WindowPlace::Slot>(folder.path());
    EXPECT_EQ(first->index(), 0);
    EXPECT_EQ(second->index(), 1);
    first.reset();
    ASSERT_TRUE(QFile::exists(folder.path() + "/window-0.lock"));
    {
        WindowPlace::Slot again(folder.path());
        EXPECT_EQ(again.index(), 0);
        WindowPlace::Slot third(folder.path());
        EXPECT_EQ(third.index(), 2);
    }
    // The file of slot 0 held by a lock of another open file, as another program's window holds it.
    const int other = ::open(QFile::encodeName(folder.path() + "/window-0.lock").constData(), O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(WindowPlace::Slot(folder.path()).index(), 2);
    ::close(other);
    EXPECT_EQ(WindowPlace::Slot(folder.path()).index(), 0);
    // No folder: every window takes the first place.
    EXPECT_EQ(WindowPlace::Slot(folder.path() + "/missing").index(), 0);
}
#endif
