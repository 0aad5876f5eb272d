#pragma once
// The one window of the program: toolbar, log pane, status line, the availability of the commands,
// start-up and close and the help view. It is the engine's face (engine/Face.h): the engine's log
// lines, status texts and questions reach the user here. It implements the shell (core/Shell.h) and
// composes the panels, each of which owns its controls and handlers, calls the engine and talks to
// the window only through the shell:
//   InstDirPanel     folder panel, compiler switch                  (discovery/InstDirPanel.h)
//   ConfigPages      configuration pages, Accept                    (config/ConfigPages.h)
//   MeLibsPanel      stock-libs panel and the mE Libs command       (libfiles/MeLibsPanel.h)
//   ReplLibsCommand  Replacement Libs and the library check         (package/ReplLibsCommand.h)
// The window holds the engine (engine()), which the panels hold too; tests reach the program state
// through it (form->engine().InstDir).

#include "gui/widgets/Shell.h"
#include "engine/state/Engine.h"
#include "engine/model/Face.h"
#include "engine/model/Layout.h"
#include "gui/window/ReplLibsCommand.h"
#include "platform/Dialogs.h"
#include "platform/Environment.h"

#include "gui/window/WindowPlace.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPlainTextEdit> // the log pane's type, which tests compare with the focus widget
#include <QStringList>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QTextEdit;
class QToolBar;
class QWidget;

class TMainForm : public QMainWindow, public Face, public Shell {
    Q_OBJECT

public:
    explicit TMainForm(Environment env, QWidget *parent = nullptr);
    ~TMainForm() override;

    Engine &engine() override { return engine_; }
    const Engine &engine() const { return engine_; }
    const Environment &env() const { return engine_.env(); }

    // ---------------------------------------------------------------- controls (window)
    QToolBar *ActionToolBar = nullptr;
    QAction *InstPath = nullptr;
    QAction *ReplLibs = nullptr;
    QAction *mELibs = nullptr;
    QAction *Help = nullptr; // also F1
    QAction *Quit = nullptr; // Ctrl+Q: closes the window as its close button does
    QLabel *StaticText1 = nullptr;
    QComboBox *CompilerCB = nullptr;
    QPlainTextEdit *RichEdit = nullptr; // the log pane
    QTextEdit *HelpView = nullptr;      // the help document, shown in the log pane's place (made at first Help)
    QLabel *StatusLabel = nullptr;
    class InstDirPanel *InstDirPanel = nullptr; // the folder panel (discovery/InstDirPanel.h)
    // The configuration pages (config/ConfigPages.h), made when first wanted: nothing of them shows
    // before a command opens them, and a window that never opens them never pays for their controls.
    class ConfigPages *PageControl1();
    class MeLibsPanel *Panel_mELibs = nullptr; // the stock-libs panel and the mE Libs command (libfiles/MeLibsPanel.h)

    // ---------------------------------------------------------------- fields
    QString StatLabBuf; // status line saved while the help view is shown

    // ---------------------------------------------------------------- app: window life
    void FormCreate(QObject *Sender);
    void FormClose(QObject *Sender);
    void FormDestroy(QObject *Sender);

    // ---------------------------------------------------------------- app: output channels
    void typeLine(const QString &st);
    void setStatus(const QString &text);
    QString statusText() const;
    QString logText() const; // the log pane's lines joined by '\n'
    QStringList logLines() const override;
    void clearLog();
    bool helpShown() const override;
    void closeHelp(QObject *Sender) override { RichEditDblClick(Sender); }
    void HelpExecute(QObject *Sender);
    void RichEditDblClick(QObject *Sender);
    void focusLog() override; // gives the log pane the keyboard focus
    // F10: the keyboard to the first command of the toolbar that can run (none while a panel is open).
    void focusToolBar();
    // The middle panel that is open (at most one is), or none. While one is open it keeps the keyboard
    // (the log does not take it), and the status line says what it asks of the user.
    QWidget *openPanel() const;
    // typeLine puts lines into the pane by elapsed time; the places where the program waits for the
    // user do it always.
    void showLogNow() override;

    // ---------------------------------------------------------------- app: settings file
    // The engine's reading, and the compiler selector set to what it read.
    bool readIni();

    // ---------------------------------------------------------------- face
    void log(const QString &line) override { typeLine(line); }
    bool linesWait() const override { return true; }
    void status(const QString &text) override { setStatus(text); }
    QString currentStatus() const override { return statusText(); }
    MsgResult ask(const Question &question) override;
    QString chooseFile(const OpenFileRequest &request) override;
    QByteArray shortcutPicture() override;

    // ---------------------------------------------------------------- the pieces
    std::unique_ptr<ReplLibsCommand> replLibsCommand; // Replacement Libs and set-up (package/ReplLibsCommand.h)

    // ---------------------------------------------------------------- shell
    QObject *command(Command c) const override;
    void setCommandEnabled(Command c, bool on) override;
    QWidget *dialogParent() override { return this; }
    void setCommandsEnabled(bool instPath, bool replLibs, bool meLibs, bool help, bool compilerCB) override;
    void enableCommandsAfterPage() override;
    void selectCompilerItem(int index) override;
    void noticeOutsideChanges() override;
    bool checkLibs(QObject *Sender) override;
    void runMeLibsFor(FamilySet which) override;
    void removePackage(QObject *Sender) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Return or Enter on a focused command of the toolbar runs it, as Space does.
    void keyPressEvent(QKeyEvent *event) override;
    // While a panel is open, Tab and Shift+Tab go round its own controls: what it covers is out of reach.
    bool focusNextPrevChild(bool next) override;

private:
    // The engine, made before the members below that read its environment.
    Engine engine_;
    bool destroyed_ = false;
    bool helpMode_ = false;  // the help view is shown in the log pane's place
    bool paneEmpty_ = true;  // the log pane itself holds no line (lines may still wait below)
    QStringList pendingLog_; // lines typed but not yet put into the pane, oldest first
    QElapsedTimer logShown_; // since the pane was last brought up to date
    void flushLog(bool paintNow);
    // No command of this window runs: no panel open, the commands not taken out of reach, no box up and
    // the tree not held.
    bool idle() const;

    void buildMainControls();                // the window's own controls, and the pieces in their places
    void buildHelpView();                    // app: made when help is first asked for
    void fitMinimumSizeToFrame();            // app: the smallest outer size, once the frame is known
    static constexpr int kStatusHeight = 41; // the status line's designed height
    void layOutPanes();                      // app: toolbar, log pane and status line after a resize or a taller status
    void fitStatusHeight();                  // app: the status line as tall as its text needs (within its bounds)
    int captionedToolbarWidth_ = 0;          // the command bar's width with its captions
    // The height the status text last measured, for the text, width and font it was measured with.
    struct StatusFit {
        QString text;
        int width = -1;
        QFont font;
        int needed = 0;
    } statusFit_;

    class ConfigPages *pages_ = nullptr; // PageControl1, once made
    // A panel in its designed place, moved left and up as far as a smaller window needs.
    void placePanel(QWidget *panel, QPoint designed);
    bool panelsPlaced_ = false; // placePanel has run for the panels made with the window

    // The window's place: wholly on the screen's free area, apart from the program's other windows.
    WindowPlace::Slot windowSlot_;
    QPoint basePlace_;         // where the settings put the window, made to fit the screen
    QPoint openedAt_;          // where this window opened (basePlace_ plus its slot's offset)
    bool frameFitted_ = false; // placed once more after the window manager framed it
    void placeOnScreen(const QSize &frameExtra);
    QList<QRect> screenAreas() const;

    // The open panel's question in the status line, and the text it stood in for.
    QWidget *panelWithQuestion_ = nullptr;
    QString statusBeforePanel_;
    QString panelQuestion(QWidget *panel) const;
    void panelOpened(QWidget *panel);
    void panelClosed(QWidget *panel);
    void focusPanel(QWidget *panel);
    QWidget *panelControl(QWidget *panel, bool first) const; // its first or last control Tab reaches
};
