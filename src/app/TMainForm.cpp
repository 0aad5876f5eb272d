/*
 * Builds the main window, runs its start-up sequence and saves the settings when it goes away. The
 * constructor makes all controls, panels and pages first and only then calls FormCreate, which
 * reads the settings, settles the compiler's installation path and lets the installation check
 * decide which commands open. Toolbar actions and the compiler selector call their handlers with
 * themselves as Sender. Closing notes the window position, and FormDestroy writes the settings
 * once, guarded by destroyed_. buildMainControls and resizeEvent share the design size of 621 x
 * 361, so a change to one layout needs the same change in the other.
 */
#include "app/TMainForm.h"
#include "app/Widgets.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

namespace {

const QString kCaption = QStringLiteral("Tarvix  v 1.00  by Olbrin");

// A command picture from the resources, with its greyed twin for the disabled state.
QIcon commandIcon(const QString &name, QStyle::StandardPixmap fallback, const QStyle *style)
{
    QPixmap normal(QStringLiteral(":/icons/%1.png").arg(name));
    // A picture missing from the resources gives a null pixmap; the style's standard icon then
    // stands in, so a command still has a picture.
    if (normal.isNull())
        normal = style->standardIcon(fallback).pixmap(32, 32);
    QPixmap greyed(QStringLiteral(":/icons/%1_dis.png").arg(name));
    if (greyed.isNull()) {
        // The loop below reads each scan line as QRgb values, which needs 32-bit pixels with alpha
        // that is not premultiplied.
        QImage img = normal.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                // Halving and lifting squeezes the greys into 100 to 227: black (0) becomes 100,
                // white (255) becomes 227. Alpha is halved as well, so an opaque 255 becomes 127
                // and fully transparent pixels stay transparent.
                const int g = qGray(line[x]) / 2 + 100;
                line[x] = qRgba(g, g, g, qAlpha(line[x]) / 2);
            }
        }
        greyed = QPixmap::fromImage(img);
    }
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(greyed, QIcon::Disabled);
    return icon;
}

// The size is in pixels because the controls stand at fixed pixel positions; a size in points
// would grow with the screen's resolution and overflow them. The style hint picks another sans
// serif font where Tahoma is not installed.
QFont tahoma(int pixels, bool bold = false)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

} // namespace

TMainForm::TMainForm(Environment env, QWidget *parent) : QMainWindow(parent), Env(std::move(env))
{
    setObjectName(QStringLiteral("MainForm"));
    // The lists must exist before FormCreate, which clears them, and before familyInfo hands out
    // pointers to them.
    LibList = std::make_unique<QStringList>();
    LibList16e = std::make_unique<QStringList>();
    buildMainControls();
    buildInstDirPanel();
    buildStockLibsPanel();
    buildConfigPages();
    // Runs last because it writes to the log, the status line, the selector and the actions, which
    // the build steps above create.
    FormCreate(this);
}

TMainForm::~TMainForm()
{
    // Skipped when FormDestroy has already run. Called from the destructor's body, it still finds
    // the lists and settings alive, since members are destroyed only afterwards.
    if (!destroyed_)
        FormDestroy(this);
}

void TMainForm::buildMainControls()
{
    setWindowIcon(QIcon(QStringLiteral(":/icons/tarvix.png")));
    setFont(tahoma(11));
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);
    // Designed client area 621 x 361; the window never gets smaller than 260 x 200 (outer size).
    resize(621, 361);
    setMinimumSize(260, 200);

    ActionToolBar = new QToolBar(client);
    ActionToolBar->setObjectName(QStringLiteral("ActionToolBar"));
    ActionToolBar->setMovable(false);
    ActionToolBar->setFloatable(false);
    ActionToolBar->setIconSize(QSize(32, 32));
    ActionToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ActionToolBar->setGeometry(0, 0, 621, 42);

    const QStyle *st = style();
    // The window is the parent of each action and deletes it. The name given here also forms the
    // button's object name in addItem, such as "HelpButton", so renaming an action renames its
    // button.
    auto makeAction = [this, st](const char *name, const QString &caption, const QString &hint,
                                 const QString &picture, QStyle::StandardPixmap fallback) {
        auto *a = new QAction(commandIcon(picture, fallback, st), caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    InstPath = makeAction("InstPath", QStringLiteral("&Installation Path"), QStringLiteral("Find installation path"),
                          QStringLiteral("instpath"), QStyle::SP_DirOpenIcon);
    InstPath->setShortcut(QKeySequence(Qt::Key_F3));
    InstPath->setShortcutContext(Qt::WindowShortcut);
    ReplLibs = makeAction("ReplLibs", QStringLiteral("&Replacement Libs"),
                          QStringLiteral("Install or switch to replacement libs"), QStringLiteral("repllibs"),
                          QStyle::SP_ArrowUp);
    mELibs = makeAction("mELibs", QStringLiteral("m&E Libs "), QStringLiteral("Switch to mE libs"),
                        QStringLiteral("melibs"), QStyle::SP_ArrowDown);
    Help = makeAction("Help", QStringLiteral("&Help"), QString(), QStringLiteral("help"),
                      QStyle::SP_DialogHelpButton);
    // Adding the actions to the window as well ties their shortcuts to it, not just to the toolbar
    // buttons.
    addAction(InstPath);
    addAction(ReplLibs);
    addAction(mELibs);
    addAction(Help);

    // The toolbar items carry their own captions: the trailing blanks widen the buttons.
    auto addItem = [this](QAction *action, const QString &itemCaption) {
        auto *button = new QToolButton(ActionToolBar);
        button->setObjectName(action->objectName() + QStringLiteral("Button"));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(32, 32));
        button->setAutoRaise(true);
        button->setText(itemCaption);
        // setDefaultAction copies the caption again whenever the action changes.
        connect(action, &QAction::changed, button, [button, itemCaption] {
            // The action tells its buttons of a change before it emits changed(), so the copied
            // caption is already in place here and is replaced by the wider one: "&Installation
            // Path" gets its trailing blank back. The button is the connection's context, so the
            // connection ends with it.
            if (button->text() != itemCaption)
                button->setText(itemCaption);
        });
        ActionToolBar->addWidget(button);
        return button;
    };
    addItem(InstPath, QStringLiteral("&Installation Path "));
    addItem(ReplLibs, QStringLiteral("&Replacement Libs  "));
    addItem(mELibs, mELibs->text());
    ActionToolBar->addSeparator();
    addItem(Help, Help->text());
    ActionToolBar->addSeparator();
    // Both library commands start closed; FormCreate opens them only after the installation check
    // succeeds.
    ReplLibs->setEnabled(false);
    mELibs->setEnabled(false);

    connect(InstPath, &QAction::triggered, this, [this] { InstPathExecute(InstPath); });
    connect(ReplLibs, &QAction::triggered, this, [this] { ReplLibsExecute(ReplLibs); });
    connect(mELibs, &QAction::triggered, this, [this] { mELibsExecute(mELibs); });
    connect(Help, &QAction::triggered, this, [this] { HelpExecute(Help); });

    StaticText1 = new QLabel(QStringLiteral("Compiler:"), client);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setFont(tahoma(12));
    StaticText1->setGeometry(438, 15, 54, 18);

    CompilerCB = new QComboBox(client);
    CompilerCB->setObjectName(QStringLiteral("CompilerCB"));
    CompilerCB->setAccessibleName(QStringLiteral("Compiler"));
    CompilerCB->addItems({QStringLiteral("mikroPascal PRO"), QStringLiteral("mikroBasic PRO"),
                          QStringLiteral("mikroC PRO")});
    CompilerCB->setEditable(false);
    CompilerCB->setToolTip(QStringLiteral("Choose compiler and program will try to find its installation path"));
    CompilerCB->setFont(tahoma(11, true));
    CompilerCB->setGeometry(492, 12, 120, 21);
    // Only the user's choice runs the handler; selecting an item from the program does not.
    connect(CompilerCB, &QComboBox::activated, this, [this] { CompilerCBChange(CompilerCB); });

    RichEdit = new QTextEdit(client);
    RichEdit->setObjectName(QStringLiteral("RichEdit"));
    RichEdit->setAccessibleName(QStringLiteral("Log"));
    RichEdit->setReadOnly(true);
    RichEdit->setAcceptRichText(false);
    RichEdit->setUndoRedoEnabled(false);
    RichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit->setLineWrapMode(QTextEdit::WidgetWidth);
    RichEdit->viewport()->setCursor(Qt::ArrowCursor);
    RichEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                      Qt::LinksAccessibleByMouse);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    RichEdit->setFont(mono);
    RichEdit->setGeometry(0, 48, 621, 258);
    RichEdit->setProperty("logMode", true);
    RichEdit->setStyleSheet(QStringLiteral("QTextEdit#RichEdit { background: black; color: yellow; }"));
    // Mouse events of a scrolling widget arrive at its viewport, so the filter has to sit there
    // and not on RichEdit itself.
    RichEdit->viewport()->installEventFilter(this);
    // Stays hidden until FormCreate shows it; while it is hidden, typeLine and focusLog leave the
    // focus alone.
    RichEdit->hide();

    StatusLabel = new QLabel(client);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setWordWrap(true);
    StatusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StatusLabel->setFont(tahoma(12));
    StatusLabel->setStyleSheet(QStringLiteral("color: black;"));
    StatusLabel->setGeometry(8, 312, 605, 41);
    // Paths and other texts are shown literally, never taken for markup.
    StatusLabel->setTextFormat(Qt::PlainText);

    // Panels are made after the log pane, so as later siblings they lie above it when shown.
    // InstDirPanel, for example, covers y 56 to 295 inside the log's 48 to 306.
    auto makePanel = [client](const char *name, QRect r) {
        auto *panel = new QFrame(client);
        panel->setObjectName(QString::fromLatin1(name));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Raised);
        panel->setGeometry(r);
        panel->hide();
        return panel;
    };
    InstDirPanel = makePanel("InstDirPanel", QRect(72, 56, 473, 239));
    Panel_mELibs = makePanel("Panel_mELibs", QRect(188, 125, 245, 98));
    Panel_mELibs->setLineWidth(2);

    PageControl1 = new QTabWidget(client);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(132, 56, 360, 240);
    PageControl1->setFont(tahoma(16, true));
    PageControl1->hide();
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // A resize that comes before the toolbar is built has nothing to lay out.
    if (!ActionToolBar)
        return;
    // Resizing rules: the toolbar along the top edge, the log pane follows all four edges, the status
    // line keeps its distance to the left and bottom edges and its width; everything else stays.
    const QSize client = centralWidget()->size();
    ActionToolBar->setGeometry(0, 0, client.width(), 42);
    // 361 is the designed client height and 258 the log's height in it. At a client height of 461
    // the log becomes 358 high and the status line moves from 312 to 412, keeping the gap of 6
    // pixels. Below 103 the log's height would turn negative, so it stops at 0.
    RichEdit->setGeometry(0, 48, client.width(), qMax(0, client.height() - 361 + 258));
    StatusLabel->setGeometry(8, client.height() - 361 + 312, 605, 41);
}

void TMainForm::setCommandsEnabled(bool instPath, bool replLibs, bool meLibs, bool help, bool compilerCB)
{
    InstPath->setEnabled(instPath);
    ReplLibs->setEnabled(replLibs);
    mELibs->setEnabled(meLibs);
    Help->setEnabled(help);
    CompilerCB->setEnabled(compilerCB);
}

void TMainForm::enableCommandsAfterPage()
{
    // Everything opens again except the mE Libs command, which follows restoreRuleAllows.
    setCommandsEnabled(true, true, restoreRuleAllows(), true, true);
    focusLog();
}

void TMainForm::FormCreate(QObject *Sender)
{
    // 1. Caption.
    setWindowTitle(kCaption);
    // 2. Reset the program-wide values; the window position keeps its initial value.
    InstDir.clear();
    Ver.clear();
    RLver.clear();
    CfgDir.clear();
    MeLibsActiveP18 = false;
    MeLibsActiveP16e = false;
    Compiler = 0;
    // 3. Settings.
    const bool fromSettings = readIni();
    // 4. The installation path: from the settings, or from the registry.
    bool pathKnown = false;
    // Settings that did not read, or that hold no path, both lead to the search in FindInstDir.
    if (fromSettings && !InstDir.isEmpty()) {
        // Comes before the texts are formed, because it can raise Ver: with "7.10" the name
        // continues as " PRO for PIC (ver 7.10)", with an empty Ver the bracket is left out.
        UpdateVer();
        clearLog();
        QString nameText = QStringLiteral(" PRO for PIC");
        if (!Ver.isEmpty())
            nameText += QStringLiteral(" (ver ") + Ver + QStringLiteral(")");
        typeLine(CompilerName() + nameText + QStringLiteral(" installation path: ") + InstDir);
        setStatus(CompilerName() + nameText + QStringLiteral(" installation path: ") + InstDir + QStringLiteral(".") +
                  QStringLiteral("\r") +
                  QStringLiteral("In case of multiple installations another installation path may be chosen."));
        InstPath->setToolTip(QStringLiteral("Find another installation path"));
        pathKnown = true;
    } else {
        pathKnown = FindInstDir(Sender);
    }
    // 5. After start-up the log holds only what the installation check writes.
    clearLog();
    // 6. Show the log pane.
    RichEdit->show();
    focusLog();
    // 7. Window position.
    move(MainLeft, MainTop);
    // 8. Compiler selector.
    selectCompilerItem(Compiler);
    // 9.-10. Availability.
    mELibs->setEnabled(false);
    // CheckInstall runs only with a known path. If either fails, both library commands stay
    // disabled; if both hold, mE Libs additionally needs an installed package with no upgrade
    // waiting.
    if (pathKnown && CheckInstall(Sender)) {
        ReplLibs->setEnabled(true);
        if (PackageInstalled && !UpgradeAvailable)
            mELibs->setEnabled(true);
    }
    // 11. The configuration lists start empty.
    LibList->clear();
    LibList16e->clear();
}

void TMainForm::FormClose(QObject *)
{
    // x() and y() include the window frame, as move() in FormCreate does, so the window reopens
    // where it stood and does not creep by the frame's size.
    MainLeft = x();
    MainTop = y();
}

void TMainForm::FormDestroy(QObject *)
{
    if (destroyed_)
        return;
    // Set before the work, so that the destructor does not save a second time.
    destroyed_ = true;
    if (helpMode_)
        pREbuffer.reset();
    LibList->clear();
    LibList16e->clear();
    saveIni();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // The position is taken while the window still stands; the settings are written later, in
    // FormDestroy. A close is never refused.
    FormClose(this);
    event->accept();
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (RichEdit && watched == RichEdit->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        RichEditDblClick(RichEdit);
        // The double-click ends here even when no help is shown, so the text pane never selects a
        // word by it.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::selectCompilerItem(int index)
{
    // setCurrentIndex never emits activated(), which is the only signal the handler listens to.
    CompilerCB->setCurrentIndex(index);
}

TMainForm::FamilyInfo TMainForm::familyInfo(Family f)
{
    // The pointers lead to the window's own lists, flags and controls: writing through them
    // changes the window, and they must not outlive it. Any family other than P18 gets the
    // enhanced set.
    if (f == Family::P18)
        return {Family::P18, LibList.get(), &MeLibsActiveP18, ConfigButtAccept, PageP18,
                QStringLiteral("   P18 family"), QStringLiteral("P18")};
    return {Family::P16enh, LibList16e.get(), &MeLibsActiveP16e, ConfigButtAcceptEnh, PageEnh,
            QStringLiteral("   Enhanced family"), QStringLiteral("P16enh")};
}

std::optional<Family> TMainForm::familyOfSelector(QObject *Sender) const
{
    // The null test matters: a null Sender would otherwise match a button pointer that is still
    // null. Any other sender gives no family.
    if (Sender && Sender == ConfigButtAccept)
        return Family::P18;
    if (Sender && Sender == ConfigButtAcceptEnh)
        return Family::P16enh;
    return std::nullopt;
}
