// A guided tour of Tarvix for the demo: starts the real window on the demo Wine prefix, walks the
// journey a user takes (set-up, the configuration pages, activation, restoring stock libraries, help,
// the folder panel) and saves a screenshot of each stage. Message boxes are the program's real boxes;
// the tour answers them as a user would.
//
//   tarvix-tour PROGRAM_FOLDER OUTPUT_FOLDER      (WINEPREFIX names the demo prefix)
//   tarvix-tour PROGRAM_FOLDER OUTPUT_FOLDER folder-panel
//       only the folder panel on the prefixes of the home folder, saved as folder-panel-prefixes.png
//   tarvix-tour PROGRAM_FOLDER OUTPUT_FOLDER removal
//       the removal of the package: set up, the pages with the removal beside their tabs
//       (removal-pages.png), both families accepted, the stock-libs panel with its
//       removal button (removal-panel.png), the question (removal.png), the end (removal-done.png)
//   tarvix-tour PROGRAM_FOLDER OUTPUT_FOLDER look
//       the look at the scale factor in force: the window 500 pixels wider than designed, the status
//       line of the start across it (look-wide.png); then at its designed size, both families
//       accepted, the stock-libs panel with the removal focused (look-panel.png)
//   tarvix-tour PROGRAM_FOLDER OUTPUT_FOLDER versions
//       the versions the package keeps: both families accepted, the delays library in force edited,
//       the question about it answered Yes, and the stock-libs panel's Versions... with the stock lib
//       chosen to be put back (versions.png); also the panel with its Versions... button
//       (versions-panel.png), the dialog after Put back (versions-put-back.png) and the window after
//       Close (versions-done.png)

#include "gui/pages/ConfigPages.h"
#include "gui/panels/MeLibsPanel.h"
#include "gui/panels/InstDirPanel.h"
#include "gui/window/Startup.h"
#include "gui/window/TMainForm.h"
#include "gui/pages/ConfigPage.h"
#include "gui/panels/ShellTreeView.h"
#include "engine/model/Layout.h"
#include "gui/panels/VersionsDialog.h"
#include "platform/Environment.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <deque>

namespace {

QString outDir;
TMainForm *window = nullptr;
QTextStream out(stdout);

void settle(int ms = 250)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// The window's area of the screen (with room for boxes placed beside it), saved as a PNG.
void shot(const QString &name)
{
    settle();
    QScreen *screen = QGuiApplication::primaryScreen();
    QPixmap all = screen->grabWindow(0);
    QRect area = window->frameGeometry().adjusted(-4, -4, 4, 4);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != window)
            area = area.united(w->frameGeometry().adjusted(-4, -4, 4, 4));
    // The grab is in the screen's pixels, the window places in the desktop's (a scale factor apart).
    const qreal dpr = all.devicePixelRatio();
    area = QRect((QPointF(area.topLeft()) * dpr).toPoint(), (QSizeF(area.size()) * dpr).toSize());
    area = area.intersected(all.rect());
    const QString path = outDir + QLatin1Char('/') + name + QStringLiteral(".png");
    all.copy(area).save(path);
    out << "  " << path << Qt::endl;
}

// Boxes the tour expects next: a screenshot name (or none) and the caption of the button to press.
struct Expected {
    QString shotName;
    QString button;
};
std::deque<Expected> expected;

void answerBoxes()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || expected.empty())
        return;
    const Expected e = expected.front();
    expected.pop_front();
    if (!e.shotName.isEmpty())
        shot(e.shotName);
    for (QAbstractButton *b : box->buttons()) {
        // The buttons as the window's language names them.
        if (b->text() == QCoreApplication::translate("WindowText", e.button.toUtf8().constData())) {
            out << "  box \"" << box->text().replace(QLatin1Char('\n'), QLatin1Char(' ')) << "\" -> " << e.button
                << Qt::endl;
            b->click();
            return;
        }
    }
    box->reject();
}

void step(const QString &what) { out << what << Qt::endl; }

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 3) {
        QTextStream(stderr) << "usage: tarvix-tour PROGRAM_FOLDER OUTPUT_FOLDER" << Qt::endl;
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(outDir);
    Environment env = makeSystemEnvironment();
    // TARVIX_TOUR_DARK=1: the tour on a dark desktop, whose palette the application has before the
    // program applies its visual style (as qt6ct or a desktop's dark scheme gives it).
    if (qEnvironmentVariableIntValue("TARVIX_TOUR_DARK") == 1) {
        QPalette dark(QColor(0xf0, 0xf0, 0xf0), QColor(0x2b, 0x2b, 0x2b), QColor(0x45, 0x45, 0x45),
                      QColor(0x15, 0x15, 0x15), QColor(0x25, 0x25, 0x25), QColor(0xf0, 0xf0, 0xf0), Qt::white,
                      QColor(0x1e, 0x1e, 0x1e), QColor(0x2b, 0x2b, 0x2b));
        QApplication::setPalette(dark);
    }
    applyVisualStyle(app, *env.dialogs);
    setApplicationTitle();
    installTranslations(app);
    env.programFolder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();

    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, &answerBoxes);
    boxes.start(150);

    TMainForm form(std::move(env));
    window = &form;
    form.show();
    settle(600);

    if (argc > 3 && QString::fromLocal8Bit(argv[3]) == QLatin1String("folder-panel")) {
        step("The folder panel with the drives of every Wine prefix");
        form.InstPath->trigger();
        // (Under Wine the panel is on the screen only after the window has painted it.)
        settle(500);
        TShellTreeView *tree = form.InstDirPanel->StShellTreeView1();
        tree->collapseAll();
        tree->selectPath(form.engine().state().InstDir);
        tree->scrollToTop();
        shot(QStringLiteral("folder-panel-prefixes"));
        form.InstDirPanel->InstDirButtonCancel()->click();
        form.close();
        return 0;
    }

    if (argc > 3 && QString::fromLocal8Bit(argv[3]) == QLatin1String("removal")) {
        step("The package set up, P18 and P16enh accepted");
        expected.push_back({QString(), QStringLiteral("&Yes")});
        expected.push_back({QString(), QStringLiteral("&Yes")});
        form.ReplLibs->trigger();
        step("The pages, with the removal beside their tabs");
        shot(QStringLiteral("removal-pages"));
        form.PageControl1()->page(Family::P18)->clearAllButton->click();
        form.PageControl1()->page(Family::P18)->delays->setChecked(true);
        form.PageControl1()->page(Family::P18)->math->setChecked(true);
        form.PageControl1()->page(Family::P18)->acceptButton->click();
        form.ReplLibs->trigger();
        form.PageControl1()->setCurrentWidget(form.PageControl1()->page(Family::P16enh));
        form.PageControl1()->page(Family::P16enh)->clearAllButton->click();
        form.PageControl1()->page(Family::P16enh)->eeprom->setChecked(true);
        form.PageControl1()->page(Family::P16enh)->acceptButton->click();
        step("mE Libs: the stock-libs panel, with the removal below its three buttons");
        form.mELibs->trigger();
        form.Panel_mELibs->mElibsButtRemove()->setFocus();
        shot(QStringLiteral("removal-panel"));
        step("Remove package...: the question names the compiler folder");
        expected.push_back({QStringLiteral("removal"), QStringLiteral("&Yes")});
        form.Panel_mELibs->mElibsButtRemove()->click();
        shot(QStringLiteral("removal-done"));
        form.close();
        return expected.empty() ? 0 : 1;
    }

    if (argc > 3 && QString::fromLocal8Bit(argv[3]) == QLatin1String("look")) {
        step("The window 500 pixels wider: the status line of the start across it");
        const QSize designed = form.size();
        form.resize(designed.width() + 500, designed.height());
        settle(400);
        shot(QStringLiteral("look-wide"));
        form.resize(designed);
        settle(400);
        step("The package set up, P18 and P16enh accepted");
        expected.push_back({QString(), QStringLiteral("&Yes")});
        expected.push_back({QString(), QStringLiteral("&Yes")});
        form.ReplLibs->trigger();
        form.PageControl1()->page(Family::P18)->clearAllButton->click();
        form.PageControl1()->page(Family::P18)->delays->setChecked(true);
        form.PageControl1()->page(Family::P18)->acceptButton->click();
        form.ReplLibs->trigger();
        form.PageControl1()->setCurrentWidget(form.PageControl1()->page(Family::P16enh));
        form.PageControl1()->page(Family::P16enh)->clearAllButton->click();
        form.PageControl1()->page(Family::P16enh)->eeprom->setChecked(true);
        form.PageControl1()->page(Family::P16enh)->acceptButton->click();
        step("mE Libs: the stock-libs panel, the removal focused");
        form.mELibs->trigger();
        form.Panel_mELibs->mElibsButtRemove()->setFocus();
        shot(QStringLiteral("look-panel"));
        form.Panel_mELibs->mELibsLabClick(form.Panel_mELibs->mELibsLab());
        form.close();
        return expected.empty() ? 0 : 1;
    }

    if (argc > 3 && QString::fromLocal8Bit(argv[3]) == QLatin1String("versions")) {
        step("The package set up, P18 and P16enh accepted");
        expected.push_back({QString(), QStringLiteral("&Yes")});
        expected.push_back({QString(), QStringLiteral("&Yes")});
        form.ReplLibs->trigger();
        form.PageControl1()->page(Family::P18)->clearAllButton->click();
        form.PageControl1()->page(Family::P18)->delays->setChecked(true);
        form.PageControl1()->page(Family::P18)->math->setChecked(true);
        form.PageControl1()->page(Family::P18)->acceptButton->click();
        form.ReplLibs->trigger();
        form.PageControl1()->setCurrentWidget(form.PageControl1()->page(Family::P16enh));
        form.PageControl1()->page(Family::P16enh)->clearAllButton->click();
        form.PageControl1()->page(Family::P16enh)->eeprom->setChecked(true);
        form.PageControl1()->page(Family::P16enh)->acceptButton->click();
        step("The delays library in force edited by hand; mE Libs asks about it, answered Yes");
        const QString delays =
            Layout::join(Layout::p18Dir(form.engine().state().InstDir), QStringLiteral("__Lib_Delays.mpas"));
        QFile edit(delays);
        if (!edit.open(QIODevice::Append) || edit.write("// a local fix\n") < 0)
            return 1;
        edit.close();
        expected.push_back({QString(), QStringLiteral("&Yes")});
        form.mELibs->trigger();
        form.Panel_mELibs->mElibsButtVersions()->setFocus();
        shot(QStringLiteral("versions-panel"));
        step("Versions...: the two versions of the delays library, the stock one chosen");
        bool shown = false;
        QTimer versions;
        QObject::connect(&versions, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<VersionsDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || shown)
                return;
            shown = true;
            QTreeWidget *list = dialog->VersionsList();
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (!list->topLevelItem(i)->text(3).startsWith(QLatin1String("saved")))
                    list->setCurrentItem(list->topLevelItem(i));
            list->setFocus();
            shot(QStringLiteral("versions"));
            dialog->VersionsButtPutBack()->click();
            shot(QStringLiteral("versions-put-back"));
            dialog->VersionsButtClose()->click();
        });
        versions.start(150);
        form.Panel_mELibs->mElibsButtVersions()->click();
        versions.stop();
        shot(QStringLiteral("versions-done"));
        form.close();
        return shown && expected.empty() ? 0 : 1;
    }

    step("1. First start: the compiler is found in the registry");
    shot(QStringLiteral("01-first-start"));

    step("2. Replacement Libs: the package is installed, with a desktop shortcut");
    expected.push_back({QStringLiteral("02-setup-question"), QStringLiteral("&Yes")});
    expected.push_back({QStringLiteral("03-shortcut-question"), QStringLiteral("&Yes")});
    form.ReplLibs->trigger();
    step("3. The configuration pages");
    shot(QStringLiteral("04-pages-p18"));

    step("4. P18: Delays, Math with exceptions and Floating Point Math accepted");
    form.PageControl1()->page(Family::P18)->clearAllButton->click();
    form.PageControl1()->page(Family::P18)->delays->setChecked(true);
    form.PageControl1()->page(Family::P18)->fpmath->setChecked(true);
    form.PageControl1()->page(Family::P18)->exceptions->setChecked(true);
    shot(QStringLiteral("05-p18-choice"));
    form.PageControl1()->page(Family::P18)->acceptButton->click();
    shot(QStringLiteral("06-p18-activated"));

    step("5. P16enh: System and EEPROM accepted");
    form.ReplLibs->trigger();
    form.PageControl1()->setCurrentWidget(form.PageControl1()->page(Family::P16enh));
    form.PageControl1()->page(Family::P16enh)->clearAllButton->click();
    form.PageControl1()->page(Family::P16enh)->system->setChecked(true);
    form.PageControl1()->page(Family::P16enh)->eeprom->setChecked(true);
    shot(QStringLiteral("07-pages-p16enh"));
    form.PageControl1()->page(Family::P16enh)->acceptButton->click();
    shot(QStringLiteral("08-p16enh-activated"));

    step("6. mE Libs: both families run replacement libs, so the panel asks which to restore");
    form.mELibs->trigger();
    shot(QStringLiteral("09-stock-libs-panel"));
    form.Panel_mELibs->familyButton(Family::P18)->click();
    shot(QStringLiteral("10-p18-restored"));

    step("7. Help");
    form.Help->trigger();
    shot(QStringLiteral("11-help"));
    form.Help->trigger();

    step("8. Installation Path: the folder panel");
    form.InstPath->trigger();
    shot(QStringLiteral("12-folder-panel"));
    form.InstDirPanel->InstDirButtonCancel()->click();
    shot(QStringLiteral("13-end"));

    if (!expected.empty()) {
        QTextStream(stderr) << "the tour expected " << expected.size() << " more message box(es)" << Qt::endl;
        return 1;
    }
    form.close();
    return 0;
}
