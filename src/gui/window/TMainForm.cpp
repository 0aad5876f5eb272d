#include "gui/window/TMainForm.h"
#include "gui/widgets/Accessibility.h"
#include "gui/widgets/WindowText.h"
#include "gui/widgets/Widgets.h"
#include "gui/window/Startup.h"
#include "engine/state/SettingsPlace.h"
#include "gui/panels/InstDirPanel.h"
#include "gui/panels/MeLibsPanel.h"
#include "gui/pages/ConfigPages.h"
#include "engine/state/TreeLock.h"
#include "platform/FileOps.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QBuffer>
#include <QImage>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QIconEngine>
#include <QKeyEvent>
#include <QShortcut>
#include <QPixmapCache>
#include <QStyleOption>
#ifdef Q_OS_WIN
#include <QImageReader>
#else
#include <QSvgRenderer>
#endif
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QDesktopServices>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

const QString kLogPaneStyle =
    QStringLiteral("QPlainTextEdit#RichEdit { background: black; color: yellow; selection-background-color: #1ba3c6;"
                   " selection-color: black; border: 1px solid #3b4a5a; }"
                   " QPlainTextEdit#RichEdit:focus { border-color: #5cc3dc; }");
const QString kHelpPaneStyle = QStringLiteral("QTextEdit#HelpView { background: white; color: black;"
                                              " border: 1px solid #a9b7c6; }"
                                              " QTextEdit#HelpView:focus { border-color: #1ba3c6; }");

namespace {

const QString kCaption = QStringLiteral("Tarvix  v 1.00  by Olbrin");

// Designed client area, and the smallest outer size of the window.
constexpr int kClientWidth = 621;
constexpr int kClientHeight = 361;
constexpr QSize kMinOuterSize(260, 200);
// The room between the label "Compiler:" and the selector.
constexpr int kLabelGap = 3;
// The configuration pages' designed place in the client area.
constexpr QPoint kPagesPlace(132, 56);
// The frame a desktop puts around a window, assumed until the window manager has framed it.
constexpr QSize kAssumedFrame(8, 32);

// What the status line says while a panel is open and the command behind it has nothing to say.
const QString kStockLibsQuestion =
    QStringLiteral("Replacement libs run in both families: choose whose mE libs to restore (P18, P16enh or All).\r"
                   "The x or Escape closes the panel without a change.");
const QString kPagesQuestion =
    QStringLiteral("Choose configuration of replacement libs remembering that some are interdependent.\r"
                   "(Configuration may be always modified at later time or mE libs restored.)");

// A drawing (SVG) as an icon, read only when a picture of it is first wanted. Qt's own SVG icons read
// and check every file when the icon is made, and again when it is painted; the window's pictures are
// made at start-up and most of them are not painted then. What is painted is what Qt's SVG icons
// paint: the drawing scaled into the size asked for, the disabled twin for the disabled state, and the
// style's rendering of the normal picture for the other states.
class DrawingIconEngine : public QIconEngine {
public:
    // inset: the part of the picture's width left free on its right, so that a caption beside the
    // picture does not touch it (the drawing is centred in the height that remains).
    DrawingIconEngine(const QString &normal, const QString &disabled, qreal inset = 0)
        : normal_(normal), disabled_(disabled), inset_(inset)
    {}
    QIconEngine *clone() const override { return new DrawingIconEngine(normal_, disabled_, inset_); }
    QString key() const override { return QStringLiteral("svg"); }
    bool isNull() override { return normal_.isEmpty(); }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return pixmap(size, mode, state).size();
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        QSize size = rect.size();
        if (painter->device())
            size *= painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(size, mode, state));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        const bool twin = mode == QIcon::Disabled && !disabled_.isEmpty();
        const QString &file = twin ? disabled_ : normal_;
        const QString key =
            QStringLiteral("tarvix-drawing:%1:%2x%3:%4").arg(file).arg(size.width()).arg(size.height()).arg(int(mode));
        QPixmap pm;
        if (QPixmapCache::find(key, &pm))
            return pm;
#ifdef Q_OS_WIN
        // Windows has the drawings as PNG pictures made at build time, larger than any size shown.
        const QImage renderer(file);
        if (renderer.isNull())
            return pm;
        QSize actual = renderer.size();
#else
        QSvgRenderer renderer(file);
        if (!renderer.isValid())
            return pm;
        QSize actual = renderer.defaultSize();
#endif
        if (!actual.isNull())
            actual.scale(size, Qt::KeepAspectRatio);
        if (actual.isEmpty())
            return pm;
        pm = QPixmap(actual);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        const qreal drawn = 1.0 - inset_;
        const QRectF place(0, actual.height() * inset_ / 2, actual.width() * drawn, actual.height() * drawn);
#ifdef Q_OS_WIN
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(place, renderer);
#else
        renderer.render(&p, place);
#endif
        p.end();
        if (!twin && mode != QIcon::Normal) {
            QStyleOption opt(0);
            opt.palette = QGuiApplication::palette();
            const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, pm, &opt);
            if (!generated.isNull())
                pm = generated;
        }
        QPixmapCache::insert(key, pm);
        return pm;
    }

private:
    QString normal_, disabled_;
    qreal inset_ = 0;
};

// A command picture from the resources, with its greyed twin for the disabled state. The pictures are
// drawings (SVG), painted afresh at every size and scale factor, so they stay as sharp as the text.
QIcon commandIcon(const QString &name)
{
#ifdef Q_OS_WIN
    const QString kind = QStringLiteral("png");
#else
    const QString kind = QStringLiteral("svg");
#endif
    return QIcon(new DrawingIconEngine(QStringLiteral(":/icons/%1.%2").arg(name, kind),
                                       QStringLiteral(":/icons/%1_dis.%2").arg(name, kind), 2.0 / 32));
}

// What the log pane and the help view share: a read-only text view with scroll bars, the arrow
// cursor, the log's font and place, hidden until it is wanted.
template <class Pane>
void setUpTextPane(Pane *pane, const char *name, const QString &accessibleName, const QString &style)
{
    pane->setObjectName(QString::fromLatin1(name));
    pane->setAccessibleName(accessibleName);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pane->setLineWrapMode(Pane::WidgetWidth);
    pane->viewport()->setCursor(Qt::ArrowCursor);
    pane->setReadOnly(true);
    pane->setUndoRedoEnabled(false);
    // Text to read and copy, not to edit: no text cursor blinks in it. The keys still scroll it, and a
    // selection made with the mouse is copied with Ctrl+C.
    pane->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pane->setFont(TMainFormFonts::courierNew(12));
    pane->document()->setDefaultFont(pane->font());
    pane->setGeometry(0, 48, kClientWidth, 258);
    pane->setStyleSheet(style);
    pane->hide();
}

} // namespace

TMainForm::TMainForm(Environment env, QWidget *parent)
    : QMainWindow(parent), engine_(static_cast<Face &>(*this), std::move(env)),
      windowSlot_(engine_.env().windowSlotFolder)
{
    setObjectName(QStringLiteral("MainForm"));
    buildMainControls();
    replLibsCommand = std::make_unique<ReplLibsCommand>(*this, [this]() -> ConfigPages & { return *PageControl1(); });
    FormCreate(this);
}

TMainForm::~TMainForm()
{
    if (!destroyed_)
        FormDestroy(this);
}

void TMainForm::buildMainControls()
{
#ifdef Q_OS_WIN
    setWindowIcon(QIcon(new DrawingIconEngine(QStringLiteral(":/icons/tarvix-window.png"), QString())));
#else
    setWindowIcon(QIcon(new DrawingIconEngine(QStringLiteral(":/icons/tarvix.svg"), QString())));
#endif
    setFont(TMainFormFonts::tahoma(11));
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setAutoFillBackground(true);
    client->setBackgroundRole(QPalette::Button);
    setCentralWidget(client);
    resize(kClientWidth, kClientHeight);
    // The frame is not known before the window manager has framed the window; until then the usual
    // frame of a desktop window is assumed (see fitMinimumSizeToFrame).
    setMinimumSize(kMinOuterSize - QSize(16, 39));
    installEventFilter(this);

    ActionToolBar = new QToolBar(client);
    ActionToolBar->setObjectName(QStringLiteral("ActionToolBar"));
    ActionToolBar->setMovable(false);
    ActionToolBar->setFloatable(false);
    ActionToolBar->setIconSize(QSize(32, 32));
    ActionToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ActionToolBar->setGeometry(0, 0, kClientWidth, 42);
    ActionToolBar->setAccessibleName(QStringLiteral("Commands"));

    // Each action carries its caption, hint and picture; its toolbar item shows the item caption
    // (the action's icon text), whose trailing blanks widen the button.
    auto makeAction = [this](const char *name, const QString &caption, const QString &itemCaption, const QString &hint,
                             const QString &picture) {
        auto *a = new QAction(commandIcon(picture), caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setIconText(itemCaption);
        // The hint. An action without one would show its caption instead; for Help, whose hint comes
        // and goes with the help view, the status tip records it and an empty one shows nothing.
        a->setToolTip(hint);
        addAction(a);
        return a;
    };
    InstPath = makeAction("InstPath", WindowText::tr("&Installation Path"), WindowText::tr("&Installation Path "),
                          WindowText::tr("Find installation path"), QStringLiteral("instpath"));
    InstPath->setShortcut(QKeySequence(Qt::Key_F3));
    InstPath->setShortcutContext(Qt::WindowShortcut);
    ReplLibs = makeAction("ReplLibs", WindowText::tr("&Replacement Libs"), WindowText::tr("&Replacement Libs  "),
                          WindowText::tr("Install or switch to replacement libs"), QStringLiteral("repllibs"));
    mELibs = makeAction("mELibs", WindowText::tr("m&E Libs "), WindowText::tr("m&E Libs "),
                        WindowText::tr("Switch to mE libs"), QStringLiteral("melibs"));
    Help = makeAction("Help", WindowText::tr("&Help"), WindowText::tr("&Help"), QString(), QStringLiteral("help"));
    Help->setStatusTip(QString());
    Help->setShortcut(QKeySequence(Qt::Key_F1));
    Help->setShortcutContext(Qt::WindowShortcut);
    // Ctrl+Q closes the window, as its close button does.
    Quit = new QAction(QStringLiteral("Quit"), this);
    Quit->setObjectName(QStringLiteral("Quit"));
    Quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    Quit->setShortcutContext(Qt::WindowShortcut);
    addAction(Quit);
    connect(Quit, &QAction::triggered, this, &QWidget::close);
    // F10 puts the keyboard on the toolbar, whose commands Tab reaches too.
    auto *toToolBar = new QShortcut(QKeySequence(Qt::Key_F10), this);
    toToolBar->setContext(Qt::WindowShortcut);
    connect(toToolBar, &QShortcut::activated, this, &TMainForm::focusToolBar);

    auto addItem = [this](QAction *action) {
        auto *button = new QToolButton(ActionToolBar);
        button->setObjectName(action->objectName() + QStringLiteral("Button"));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(32, 32));
        // Set here: some platforms give tool buttons a font of their own instead of the window's.
        button->setFont(TMainFormFonts::tahoma(11));
        button->setAutoRaise(true);
        // A Tab stop, not a click's: a click leaves the keyboard where it was.
        button->setFocusPolicy(Qt::TabFocus);
        button->setDefaultAction(action);
        // Read without the blanks that widen the caption and without the mnemonic's mark.
        button->setAccessibleName(Accessibility::nameOfCaption(action->iconText()));
        button->installEventFilter(this);
        // The bar's own style (captions or pictures alone) reaches the items it did not make itself.
        connect(ActionToolBar, &QToolBar::toolButtonStyleChanged, button, &QToolButton::setToolButtonStyle);
        ActionToolBar->addWidget(button);
    };
    addItem(InstPath);
    addItem(ReplLibs);
    addItem(mELibs);
    ActionToolBar->addSeparator();
    addItem(Help);
    ActionToolBar->addSeparator();
    ReplLibs->setEnabled(false);
    mELibs->setEnabled(false);

    // Each command starts on the tree as it is now, whatever another window or program did to it.
    connect(InstPath, &QAction::triggered, this, [this] {
        noticeOutsideChanges();
        InstDirPanel->InstPathExecute(InstPath);
    });
    connect(ReplLibs, &QAction::triggered, this, [this] {
        noticeOutsideChanges();
        replLibsCommand->ReplLibsExecute(ReplLibs);
    });
    connect(mELibs, &QAction::triggered, this, [this] {
        noticeOutsideChanges();
        Panel_mELibs->mELibsExecute(mELibs);
    });
    connect(Help, &QAction::triggered, this, [this] {
        noticeOutsideChanges();
        HelpExecute(Help);
    });

    // The label and the selector sit on the right of the toolbar, the label ending a small gap before
    // the selector begins whatever the width of the font's text, with its text on the selector's line.
    StaticText1 = new QLabel(WindowText::tr("Compiler:"), client);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setFont(TMainFormFonts::tahoma(12));
    StaticText1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    {
        const int width = qMax(54, QFontMetrics(StaticText1->font()).horizontalAdvance(StaticText1->text()) + 4);
        StaticText1->setGeometry(492 - kLabelGap - width, 12, width, 21);
    }

    CompilerCB = new QComboBox(client);
    CompilerCB->setObjectName(QStringLiteral("CompilerCB"));
    CompilerCB->setAccessibleName(WindowText::tr("Compiler"));
    CompilerCB->addItems(
        {QStringLiteral("mikroPascal PRO"), QStringLiteral("mikroBasic PRO"), QStringLiteral("mikroC PRO")});
    CompilerCB->setEditable(false);
    CompilerCB->setToolTip(WindowText::tr("Choose compiler and program will try to find its installation path"));
    {
        // The font reaches the box without its change event: on that event QComboBox makes its popup
        // list at once and lays out the items, work it otherwise leaves until the list is first
        // opened, when the list takes the box's font all the same.
        struct WithoutFontChange : QObject {
            bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::FontChange; }
        } filter;
        CompilerCB->installEventFilter(&filter);
        CompilerCB->setFont(TMainFormFonts::tahoma(11, true));
        CompilerCB->removeEventFilter(&filter);
    }
    CompilerCB->setGeometry(492, 12, 120, 21);
    // Only the user's choice runs the handler; selecting an item from the program does not.
    connect(CompilerCB, &QComboBox::activated, this, [this] {
        noticeOutsideChanges();
        InstDirPanel->CompilerCBChange(CompilerCB);
    });

    // The log pane is a plain-text view: its lines are laid out only when they are shown, so a line
    // costs little however long the log grows. The help document, which needs rich text, is shown in
    // a view of its own in the same place, made when help is first asked for (buildHelpView).
    // The view lays out its empty document twice while it is made: in the application's font, and in
    // the font it takes from its parent, which until the window is first shown is the application's
    // font too (the style sheet hands fonts down only then). Made without a parent while the
    // application's font is the log's, with the log's font before it joins the window, the view loads
    // no face the window never shows: a face costs the first paint more than any control.
    {
        const QFont appFont = QGuiApplication::font();
        QGuiApplication::setFont(TMainFormFonts::courierNew(12));
        RichEdit = new QPlainTextEdit;
        QGuiApplication::setFont(appFont);
        RichEdit->setFont(TMainFormFonts::courierNew(12));
        RichEdit->setParent(client);
    }
    setUpTextPane(RichEdit, "RichEdit", QStringLiteral("Log"), kLogPaneStyle);
    // Whenever the program is about to wait (for the user, in the main loop or in a modal dialog's),
    // every line typed so far goes into the log pane, and the loop paints it before it sleeps.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { flushLog(false); });

    StatusLabel = new QLabel(client);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setWordWrap(true);
    StatusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StatusLabel->setFont(TMainFormFonts::tahoma(12));
    StatusLabel->setStyleSheet(QStringLiteral("QLabel#StatusLabel { color: black; }"));
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusLabel->setGeometry(8, 312, 605, kStatusHeight);
    // As wide as the window lets it be (layOutPanes); the height grows only for a text that needs more
    // lines (setStatus).
    StatusLabel->setFixedSize(605, kStatusHeight);
    // Read as the window's status bar, named by its text: every change of the text is a change of its
    // name, which the accessibility bus carries to a screen reader (setStatus).
    Accessibility::present(StatusLabel, QAccessible::StatusBar, QString());

    InstDirPanel = new class InstDirPanel(*this, client);
    Panel_mELibs = new MeLibsPanel(*this, client);

    // The window learns when a panel opens or closes, whoever opens it.
    for (QWidget *panel : std::initializer_list<QWidget *>{InstDirPanel, Panel_mELibs})
        panel->installEventFilter(this);
}

ConfigPages *TMainForm::PageControl1()
{
    if (!pages_) {
        // Made hidden, on top of the panels made before it, as a panel is.
        pages_ = new ConfigPages(*this, centralWidget());
        pages_->installEventFilter(this);
        // Where the panes were laid out already, the pages take the place the layout gives panels.
        if (panelsPlaced_)
            placePanel(pages_, kPagesPlace);
    }
    return pages_;
}

void TMainForm::buildHelpView()
{
    if (HelpView)
        return;
    HelpView = new QTextEdit(centralWidget());
    setUpTextPane(HelpView, "HelpView", QStringLiteral("Help"), kHelpPaneStyle);
    HelpView->setAcceptRichText(false);
    HelpView->setGeometry(RichEdit->geometry());
    HelpView->stackUnder(RichEdit); // the log pane's place among the panels, too
    HelpView->viewport()->installEventFilter(this);
}

void TMainForm::fitMinimumSizeToFrame()
{
    // The smallest outer size is 260 x 200; Qt bounds the client area, so the frame is taken off.
    const QSize frame = frameGeometry().size() - geometry().size();
    if (!isVisible() || frame.width() < 0 || frame.height() < 0)
        return;
    const QSize wanted = (kMinOuterSize - frame).expandedTo(QSize(0, 0));
    if (minimumSize() != wanted)
        setMinimumSize(wanted);
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    layOutPanes();
}

void TMainForm::layOutPanes()
{
    if (!ActionToolBar)
        return;
    // Resizing rules: the toolbar along the top edge, the log pane follows all four edges, the status
    // line keeps its distance to the left, right and bottom edges (its text flows again to the width);
    // everything else stays. A status line taller than designed grows upwards into the log pane.
    // Until the window has first laid out its client area (it does when first shown), the client area
    // is as large as the window: laying the panes out for the size a child has before that would
    // only measure the status line's text again for a width it never has.
    const QSize client = centralWidget()->testAttribute(Qt::WA_Resized) ? centralWidget()->size() : size();
    // A window narrower than designed (a small screen, a large scale factor): the selector keeps to its
    // right edge, and the command bar shows its pictures alone where its captions would run under the
    // label "Compiler:".
    const int statusWidth = qMax(0, client.width() - 16);
    if (StatusLabel->width() != statusWidth)
        StatusLabel->setFixedWidth(statusWidth);
    fitStatusHeight();
    CompilerCB->move(qMax(0, qMin(492, client.width() - 129)), 12);
    StaticText1->move(CompilerCB->x() - kLabelGap - StaticText1->width(), 12);
    // Where the command bar's last item ends, and where the label's text begins.
    auto toolbarEnd = [this] {
        return ActionToolBar->sizeHint().width() - ActionToolBar->layout()->contentsMargins().right();
    };
    const int labelText =
        StaticText1->geometry().right() + 1 - StaticText1->fontMetrics().horizontalAdvance(StaticText1->text());
    if (ActionToolBar->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
        captionedToolbarWidth_ = toolbarEnd();
    const bool narrow = client.width() < kClientWidth;
    const Qt::ToolButtonStyle style =
        !narrow || captionedToolbarWidth_ <= labelText ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly;
    if (style != ActionToolBar->toolButtonStyle()) {
        ActionToolBar->setToolButtonStyle(style);
        ActionToolBar->layout()->invalidate();
    }
    StaticText1->setVisible(!narrow || toolbarEnd() <= labelText);
    const int extra = StatusLabel->height() - kStatusHeight;
    ActionToolBar->setGeometry(0, 0, client.width(), 42);
    RichEdit->setGeometry(0, 48, client.width(), qMax(0, client.height() - kClientHeight + 258 - extra));
    if (HelpView)
        HelpView->setGeometry(RichEdit->geometry());
    StatusLabel->move(8, client.height() - kClientHeight + 312 - extra);
    // The panels keep their designed places, but in a window smaller than designed (a small screen, a
    // large scale factor) they move left and up so that nothing of them is cut off, staying below the
    // toolbar and, where there is room, above the status line.
    if (!InstDirPanel)
        return;
    const struct {
        QWidget *panel;
        QPoint designed;
    } panels[] = {{InstDirPanel, QPoint(72, 56)}, {pages_, kPagesPlace}, {Panel_mELibs, QPoint(188, 125)}};
    for (const auto &p : panels)
        if (p.panel)
            placePanel(p.panel, p.designed);
    panelsPlaced_ = true;
}

void TMainForm::placePanel(QWidget *panel, QPoint designed)
{
    const QSize client = centralWidget()->size();
    const QSize size = panel->size();
    const int x = qMax(0, qMin(designed.x(), client.width() - size.width()));
    const int bottom = qMax(client.height() - kClientHeight + 312, 48 + size.height());
    const int y = qMax(48, qMin(designed.y(), bottom - size.height()));
    panel->move(x, y);
}

void TMainForm::setCommandsEnabled(bool instPath, bool replLibs, bool meLibs, bool help, bool compilerCB)
{
    // A command starts or ends here: the log shows everything it has written so far.
    showLogNow();
    InstPath->setEnabled(instPath);
    ReplLibs->setEnabled(replLibs);
    mELibs->setEnabled(meLibs);
    Help->setEnabled(help);
    CompilerCB->setEnabled(compilerCB);
}

void TMainForm::enableCommandsAfterPage()
{
    engine_.unlockTree();
    setCommandsEnabled(true, true, engine_.restoreRuleAllows(), true, true);
    focusLog();
}

bool TMainForm::idle() const
{
    return !destroyed_ && InstPath->isEnabled() && !openPanel() && !QApplication::activeModalWidget() &&
           !engine_.holdsTreeLock();
}

void TMainForm::noticeOutsideChanges()
{
    if (!idle())
        return;
    // What the window offers changes only with what the engine found changed: a command's own ending
    // (mE Libs left enabled to save changed stock libs, say) stays as the command left it.
    if (engine_.lookAgain())
        mELibs->setEnabled(engine_.state().PackageInstalled && !engine_.state().UpgradeAvailable &&
                           engine_.restoreRuleAllows());
}

void TMainForm::FormCreate(QObject *Sender)
{
    // 1. Caption.
    setWindowTitle(kCaption);
    // 2. Reset the program-wide values; the window position keeps its initial value.
    engine_.resetForStart();
    // 3. Settings.
    const bool fromSettings = readIni();
    engine_.keepCanonicalPaths();
    // Lines of the discovery that stay in the log after start-up: which Wine prefix held the compiler,
    // and a saved path set aside for the prefix the user chose.
    QStringList notes;
    // 4. The installation path: from the settings, or from the registry. A saved path outside the
    // Wine prefix that $WINEPREFIX names gives way to the discovery in that prefix.
    bool pathKnown = false;
    if (fromSettings)
        if (const auto note = engine_.leaveAsideOutsidePrefix())
            notes.append(*note);
    if (fromSettings && !engine_.state().InstDir.isEmpty()) {
        InstDirPanel->UpdateVer();
        clearLog();
        QString nameText = QStringLiteral(" PRO for PIC");
        if (!engine_.state().Ver.isEmpty())
            nameText += QStringLiteral(" (ver ") + engine_.state().Ver + QStringLiteral(")");
        typeLine(engine_.CompilerName() + nameText + QStringLiteral(" installation path: ") +
                 engine_.compilerFolderText(engine_.state().InstDir));
        setStatus(engine_.CompilerName() + nameText + QStringLiteral(" installation path: ") +
                  engine_.compilerFolderText(engine_.state().InstDir) + QStringLiteral(".") + QStringLiteral("\r") +
                  QStringLiteral("In case of multiple installations another installation path may be chosen."));
        InstPath->setToolTip(WindowText::tr("Find another installation path"));
        pathKnown = true;
    } else {
        pathKnown = InstDirPanel->FindInstDir(Sender);
        if (pathKnown && engine_.env().registry && !engine_.env().registry->foundIn().isEmpty())
            notes.append(QStringLiteral("--- Wine prefix: ") + engine_.env().registry->foundIn());
    }
    // 5. After start-up the log holds only what the installation check writes, after the notes.
    clearLog();
    for (const QString &note : std::as_const(notes))
        typeLine(note);
    // 6. Show the log pane and give it the focus, which it keeps when the window is shown.
    RichEdit->show();
    RichEdit->setFocus();
    // 7. Window position: wholly on the screen, apart from the program's other windows.
    placeOnScreen(kAssumedFrame);
    // 8. Compiler selector.
    selectCompilerItem(engine_.state().Compiler);
    // 9.-10. Availability.
    mELibs->setEnabled(false);
    if (pathKnown && engine_.CheckInstall()) {
        ReplLibs->setEnabled(true);
        if (engine_.state().PackageInstalled && !engine_.state().UpgradeAvailable)
            mELibs->setEnabled(true);
    }
    // 11. The configuration lists start empty.
    engine_.clearLists();
    // A settings file that cannot be written is said now: at close the log pane is gone.
    const SettingsPlace settings =
        Settings::place(engine_.state().SciezkaExe, engine_.env().configFolder, engine_.env().installed);
    if (!settings.problem.isEmpty())
        typeLine(Settings::notWritableLine(settings));
    // The first painted window shows the whole log.
    showLogNow();
}

void TMainForm::FormClose(QObject *)
{
    engine_.keepWindowPlace(x(), y());
    // A window that opened apart from another one and was not moved keeps the place of the first.
    if (pos() == openedAt_ && windowSlot_.index() > 0) {
        engine_.keepWindowPlace(basePlace_.x(), basePlace_.y());
    }
}

QList<QRect> TMainForm::screenAreas() const
{
    return engine_.env().screens.isEmpty() ? QList<QRect>{engine_.env().virtualDesktop} : engine_.env().screens;
}

void TMainForm::placeOnScreen(const QSize &frameExtra)
{
    // The settings' place and the window's size, with its frame, made to fit the free area of the
    // screen it is on; a second window opens some steps apart from the first.
    const QRect wanted(QPoint(engine_.state().MainLeft, engine_.state().MainTop), size() + frameExtra);
    const QRect area = WindowPlace::areaFor(wanted, screenAreas());
    const QRect base = WindowPlace::fit(wanted, area, kMinOuterSize);
    const QRect fitted = WindowPlace::fit(base.translated(windowSlot_.offset()), area, kMinOuterSize);
    if (fitted.size() != wanted.size())
        resize(fitted.size() - frameExtra);
    move(fitted.topLeft());
    basePlace_ = base.topLeft();
    openedAt_ = fitted.topLeft();
    // The boxes stand beside the window where it opened.
    engine_.keepWindowPlace(openedAt_.x(), openedAt_.y());
}

void TMainForm::FormDestroy(QObject *)
{
    if (destroyed_)
        return;
    destroyed_ = true;
    engine_.clearLists();
    engine_.saveIni();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    FormClose(this);
    event->accept();
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            fitMinimumSizeToFrame();
            // Once the window manager has framed the window, its real frame is known: the window is
            // placed once more where that frame does not fit the screen as assumed.
            const QSize frame = frameGeometry().size() - geometry().size();
            if (!frameFitted_ && isVisible() && !frame.isEmpty()) {
                frameFitted_ = true;
                const QRect area = WindowPlace::areaFor(frameGeometry(), screenAreas());
                if (WindowPlace::fit(frameGeometry(), area, kMinOuterSize) != frameGeometry()) {
                    engine_.keepWindowPlace(basePlace_.x(), basePlace_.y());
                    placeOnScreen(frame);
                }
            }
        }
        if (event->type() == QEvent::Show)
            flushLog(false);
        // Back from a box or another program: an open panel has the keyboard; with none open, the tree
        // is looked at again (another window or program may have changed it meanwhile).
        if (event->type() == QEvent::WindowActivate) {
            if (QWidget *panel = openPanel())
                focusPanel(panel);
            else
                noticeOutsideChanges();
        }
        return false;
    }
    if (watched == InstDirPanel || (pages_ && watched == pages_) || watched == Panel_mELibs) {
        if (event->type() == QEvent::ShowToParent)
            panelOpened(static_cast<QWidget *>(watched));
        else if (event->type() == QEvent::HideToParent)
            panelClosed(static_cast<QWidget *>(watched));
        return false;
    }
    if (HelpView && watched == HelpView->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick && helpMode_) {
            RichEditDblClick(HelpView);
            return true;
        }
        // Links of the help document open in the browser; only web and mail links are followed.
        if (event->type() == QEvent::MouseButtonRelease && helpMode_) {
            auto *me = static_cast<QMouseEvent *>(event);
            const QString href = HelpView->anchorAt(me->position().toPoint());
            const QUrl url(href);
            const QString scheme = url.scheme().toLower();
            if (me->button() == Qt::LeftButton && !href.isEmpty() && url.isValid() &&
                (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                 scheme == QLatin1String("mailto"))) {
                QDesktopServices::openUrl(url);
                return true;
            }
        }
        if (event->type() == QEvent::MouseMove && helpMode_) {
            auto *me = static_cast<QMouseEvent *>(event);
            const bool onLink = !HelpView->anchorAt(me->position().toPoint()).isEmpty();
            HelpView->viewport()->setCursor(onLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
        return false;
    }
    // The Help command has no hint until the help view gives it one; Qt would show the caption instead.
    if (Help && event->type() == QEvent::ToolTip && qobject_cast<QToolButton *>(watched) &&
        static_cast<QToolButton *>(watched)->defaultAction() == Help && Help->statusTip().isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::selectCompilerItem(int index)
{
    // setCurrentIndex never emits activated(), which is the only signal the handler listens to.
    CompilerCB->setCurrentIndex(index);
}

bool TMainForm::readIni()
{
    const bool numbers = engine_.readIni();
    // The selector shows the compiler of a settings file that was read.
    if (engine_.state().iniFileRead)
        selectCompilerItem(engine_.state().Compiler);
    return numbers;
}

QByteArray TMainForm::shortcutPicture()
{
    // The window's icon; the program's picture first, then what the window and the style show.
    QImage picture(QStringLiteral(":/icons/tarvix.png"));
    if (picture.isNull() && !windowIcon().isNull())
        picture = windowIcon().pixmap(64, 64).toImage();
    if (picture.isNull())
        picture = style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64).toImage();
    QByteArray png;
    if (picture.isNull())
        return png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        png.clear();
    return png;
}

QString TMainForm::chooseFile(const OpenFileRequest &request) { return engine_.env().dialogs->openFile(this, request); }

bool TMainForm::checkLibs(QObject *Sender) { return replLibsCommand->CheckLibs(Sender); }

void TMainForm::runMeLibsFor(FamilySet which) { Panel_mELibs->mELibsExecuteFor(which); }

void TMainForm::removePackage(QObject *Sender) { Panel_mELibs->RemovePackageExecute(Sender); }

QObject *TMainForm::command(Command c) const
{
    switch (c) {
    case Command::InstPath: return InstPath;
    case Command::ReplLibs: return ReplLibs;
    case Command::MeLibs: return mELibs;
    case Command::Help: return Help;
    case Command::CompilerCB: return CompilerCB;
    }
    return nullptr;
}

void TMainForm::setCommandEnabled(Command c, bool on)
{
    if (c == Command::CompilerCB)
        CompilerCB->setEnabled(on);
    else
        static_cast<QAction *>(command(c))->setEnabled(on);
}

QWidget *TMainForm::openPanel() const
{
    for (QWidget *panel : std::initializer_list<QWidget *>{InstDirPanel, pages_, Panel_mELibs})
        if (panel && panel->isVisibleTo(centralWidget()))
            return panel;
    return nullptr;
}

QString TMainForm::panelQuestion(QWidget *panel) const
{
    // The folder panel says its own; the pages open on the status of the command that opened them.
    if (panel == Panel_mELibs)
        return kStockLibsQuestion;
    if (panel && panel == pages_)
        return kPagesQuestion;
    return QString();
}

void TMainForm::panelOpened(QWidget *panel)
{
    // The stock-libs panel opens on the status of whatever came before it: it says what it asks.
    panelWithQuestion_ = nullptr;
    if (panel == Panel_mELibs) {
        statusBeforePanel_ = statusText();
        setStatus(panelQuestion(panel));
        panelWithQuestion_ = panel;
    }
}

void TMainForm::panelClosed(QWidget *panel)
{
    // A question nobody answered with a status of its own gives way to the text it stood in for.
    if (panel == panelWithQuestion_ && statusText() == panelQuestion(panel))
        setStatus(statusBeforePanel_);
    panelWithQuestion_ = nullptr;
}

void TMainForm::focusPanel(QWidget *panel)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && panel->isAncestorOf(focus))
        return;
    // The control of the panel that had the keyboard last, else its first one.
    QWidget *target = panel->focusWidget();
    if (!target || !panel->isAncestorOf(target) || !target->isVisible() || !target->isEnabled())
        target = panelControl(panel, true);
    if (target)
        target->setFocus(Qt::ActiveWindowFocusReason);
}

QWidget *TMainForm::panelControl(QWidget *panel, bool first) const
{
    QWidget *found = nullptr;
    for (QWidget *w = panel->nextInFocusChain(); w && w != panel; w = w->nextInFocusChain()) {
        if (panel->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            found = w;
            if (first)
                break;
        }
    }
    return found;
}

void TMainForm::focusToolBar()
{
    for (QAction *a : ActionToolBar->actions())
        if (auto *b = qobject_cast<QToolButton *>(ActionToolBar->widgetForAction(a));
            b && b->isEnabled() && b->isVisible()) {
            b->setFocus(Qt::ShortcutFocusReason);
            return;
        }
}

void TMainForm::keyPressEvent(QKeyEvent *event)
{
    if (pressFocusedButton(ActionToolBar, event))
        return;
    QMainWindow::keyPressEvent(event);
}

bool TMainForm::focusNextPrevChild(bool next)
{
    QWidget *panel = openPanel();
    const bool moved = QMainWindow::focusNextPrevChild(next);
    if (!panel)
        return moved;
    // Qt's own order within the panel; past its last control Tab comes back to its first, and the
    // other way round.
    QWidget *now = QApplication::focusWidget();
    if (!now || !panel->isAncestorOf(now)) {
        if (QWidget *w = panelControl(panel, next)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return moved;
}
