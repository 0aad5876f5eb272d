// A bare Qt window with the same kinds and numbers of widgets as the program's window, built in the
// same places, without any of the program's logic (no settings, registry, configuration files or
// installation check). Arguments: [icons folder] [style sheet file]. With the icons folder the tool
// buttons carry the same pictures; with a style sheet file it is applied to the application.
#include "FirstPaint.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString icons = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (argc > 2) {
        QFile sheet(QString::fromLocal8Bit(argv[2]));
        if (sheet.open(QIODevice::ReadOnly))
            app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    }

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    auto *client = new QWidget(&window);
    window.setCentralWidget(client);
    window.resize(621, 361);

    auto *bar = new QToolBar(client);
    bar->setIconSize(QSize(32, 32));
    bar->setGeometry(0, 0, 621, 42);
    const char *names[] = {"instpath", "repllibs", "melibs", "help"};
    for (const char *name : names) {
        QIcon icon;
        if (!icons.isEmpty()) {
            // The program's pictures are drawings (SVG), taken here the plain Qt way.
            icon.addFile(icons + QStringLiteral("/%1.svg").arg(QLatin1String(name)), QSize(), QIcon::Normal);
            icon.addFile(icons + QStringLiteral("/%1_dis.svg").arg(QLatin1String(name)), QSize(), QIcon::Disabled);
        } else {
            icon = window.style()->standardIcon(QStyle::SP_DirOpenIcon);
        }
        auto *action = new QAction(icon, QString::fromLatin1(name), &window);
        auto *button = new QToolButton(bar);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(32, 32));
        button->setDefaultAction(action);
        bar->addWidget(button);
    }
    auto *label = new QLabel(QStringLiteral("Compiler:"), client);
    label->setGeometry(430, 15, 60, 18);
    auto *combo = new QComboBox(client);
    combo->addItems(
        {QStringLiteral("mikroPascal PRO"), QStringLiteral("mikroBasic PRO"), QStringLiteral("mikroC PRO")});
    combo->setGeometry(492, 12, 120, 21);
    auto *log = new QTextEdit(client);
    log->setReadOnly(true);
    log->setGeometry(0, 48, 621, 258);
    log->append(QStringLiteral("mikroPascal PRO for PIC installation path: /some/folder"));
    auto *status = new QLabel(QStringLiteral("Status line"), client);
    status->setWordWrap(true);
    status->setGeometry(8, 312, 605, 41);

    // The folder panel and the stock-libs panel, hidden as at start-up.
    auto *folderPanel = new QFrame(client);
    folderPanel->setGeometry(72, 56, 473, 239);
    auto *tree = new QTreeView(folderPanel);
    tree->setModel(new QStandardItemModel(tree));
    new QPushButton(QStringLiteral("OK"), folderPanel);
    new QPushButton(QStringLiteral("Cancel"), folderPanel);
    folderPanel->hide();
    auto *libsPanel = new QFrame(client);
    libsPanel->setGeometry(188, 125, 245, 98);
    new QLabel(QStringLiteral("Which mE libs to restore?"), libsPanel);
    new QLabel(QStringLiteral("x"), libsPanel);
    for (const char *c : {"P18", "P16enh", "All"})
        new QPushButton(QString::fromLatin1(c), libsPanel);
    libsPanel->hide();

    // The two configuration pages.
    auto *tabs = new QTabWidget(client);
    tabs->setGeometry(132, 56, 360, 240);
    for (const char *title : {"P18", "P16enh"}) {
        auto *page = new QWidget;
        new QLabel(QStringLiteral("Configuration of replacement libraries"), page);
        for (int i = 0; i < 7; ++i)
            new QCheckBox(QStringLiteral("Library group %1").arg(i), page);
        new QLabel(QStringLiteral("( "), page);
        new QLabel(QStringLiteral(")"), page);
        auto *group = new QGroupBox(QStringLiteral(" Math Libs options "), page);
        new QRadioButton(QStringLiteral("math exceptions"), group);
        new QRadioButton(QStringLiteral("no exceptions"), group);
        for (const char *c : {"All", "None", "Accept", "Cancel"})
            new QPushButton(QString::fromLatin1(c), page);
        tabs->addTab(page, QString::fromLatin1(title));
    }
    tabs->hide();

    FirstPaint stamp(&window);
    window.show();
    return app.exec();
}
