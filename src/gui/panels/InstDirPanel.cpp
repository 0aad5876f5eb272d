// The Installation Path command with its folder panel, and the compiler selector: the two ways the user
// changes the compiler tree the program works on.
#include "gui/panels/InstDirPanel.h"
#include "gui/widgets/Accessibility.h"
#include "gui/widgets/WindowText.h"
#include "gui/widgets/Shell.h"
#include "engine/state/Engine.h"
#include "gui/widgets/Widgets.h"
#include "gui/panels/ShellTreeView.h"
#include "engine/model/Layout.h"
#include "gui/panels/InstDirPanel.h"
#include "gui/widgets/Shell.h"
#include "engine/state/Engine.h"
#include "gui/widgets/Widgets.h"
#include "gui/panels/ShellTreeView.h"
#include "engine/model/Layout.h"
#include "engine/model/TreeCompiler.h"
#include "platform/FileOps.h"

#include <QDir>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QShortcut>

InstDirPanel::InstDirPanel(Shell &shell, QWidget *parent)
    : PanelWithControlsOnDemand(parent), shell_(shell), engine_(shell.engine())
{
    setUpPanelFrame(this, QStringLiteral("InstDirPanel"), QRect(72, 56, 473, 239));
    // A screen reader meets the panel as the Installation Path command's dialog.
    Accessibility::present(this, QAccessible::Dialog, QStringLiteral("Installation Path"));
}

void InstDirPanel::buildControls()
{
    const Environment &Env = engine_.env();
    tree_ = new TShellTreeView(this);
    tree_->setObjectName(QStringLiteral("StShellTreeView1"));
    tree_->setAccessibleName(WindowText::tr("Folders"));
    tree_->setGeometry(8, 9, 361, 190);
    if (Env.registry) {
        QList<TShellFolderModel::Top> drives;
        for (const auto &d : Env.registry->drives())
            drives.append({d.path, d.label});
        tree_->setExtraTops(drives);
    }
    tree_->hide();
    tree_->setEnabled(false);

    okButton_ = new QPushButton(WindowText::tr("OK"), this);
    okButton_->setObjectName(QStringLiteral("InstDirButtonOK"));
    okButton_->setGeometry(383, 39, 75, 25);

    cancelButton_ = new QPushButton(WindowText::tr("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("InstDirButtonCancel"));
    cancelButton_->setGeometry(383, 85, 75, 25);
    // Cancel is the panel's default button: Enter closes the panel without taking a folder, unless a
    // button of the panel has the focus, which Enter then presses.
    cancelButton_->setDefault(true);
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto *enter = new QShortcut(QKeySequence(key), this);
        enter->setContext(Qt::WidgetWithChildrenShortcut);
        connect(enter, &QShortcut::activated, this, [this] {
            if (QApplication::focusWidget() == pathEdit_) {
                InstDirPathEditReturn(pathEdit_);
                return;
            }
            auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
            if (focused && focused->parentWidget() == this && focused->isEnabled())
                focused->click();
            else
                cancelButton_->click();
        });
    }

    // Escape closes the panel as Cancel does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, cancelButton_, &QPushButton::click);
    pathEdit_ = new QLineEdit(this);
    pathEdit_->setObjectName(QStringLiteral("InstDirPathEdit"));
    pathEdit_->setAccessibleName(WindowText::tr("Folder path"));
#ifdef Q_OS_WIN
    // On Windows a folder is the system's own: a drive's path or a share's.
    pathEdit_->setPlaceholderText(WindowText::tr("Type a folder: C:\\Program Files (x86)\\..."));
    pathEdit_->setToolTip(
        WindowText::tr("The folder's full path (C:\\... or \\\\server\\share\\...); Enter selects the folder"));
#else
    pathEdit_->setPlaceholderText(WindowText::tr("Type a folder: /home/... or C:\\Program Files (x86)\\..."));
    pathEdit_->setToolTip(WindowText::tr("A Linux path, or a Windows path of the compiler's Wine prefix; "
                                         "Enter selects the folder"));
#endif
    pathEdit_->setGeometry(8, 206, 361, 25);

    hiddenBox_ = new QCheckBox(WindowText::tr("Hidden"), this);
    hiddenBox_->setObjectName(QStringLiteral("InstDirHidden"));
    hiddenBox_->setToolTip(WindowText::tr("Show hidden folders (Ctrl+H)"));
    hiddenBox_->setGeometry(383, 131, 85, 21);
    connect(hiddenBox_, &QCheckBox::toggled, this, [this](bool on) { tree_->setShowHidden(on); });
    auto *hiddenKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    hiddenKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(hiddenKey, &QShortcut::activated, hiddenBox_, &QCheckBox::toggle);

    connect(okButton_, &QPushButton::clicked, this, [this] { InstDirButtonOKClick(okButton_); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { InstDirButtonCancelClick(cancelButton_); });
}

namespace {

const QString kFolderQuestion = QStringLiteral(
    "Choose the compiler's installation folder (it holds Uses\\P18) or type its path below, then press OK.\r"
    "Cancel or Escape closes the panel without a change.");

} // namespace

void InstDirPanel::InstPathExecute(QObject *Sender)
{
    if (shell_.helpShown())
        shell_.closeHelp(Sender);
    shell_.setCommandsEnabled(false, false, false, false, false);
    TempPath = engine_.state().InstDir.isEmpty() ? engine_.state().SciezkaExe : engine_.state().InstDir;
    statusBefore_ = engine_.statusText();
    engine_.setStatus(kFolderQuestion);
    ownsStatus_ = true;
    show();
    raise();
    repaint();
    StShellTreeView1()->setEnabled(true);
    StShellTreeView1()->show();
    StShellTreeView1()->selectPath(TempPath);
    InstDirPathEdit()->clear();
    StShellTreeView1()->setFocus();
}

namespace {

// A folder name with a line break cannot be written to the settings file as one line.
bool holdsLineBreak(const QString &path)
{
    return path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'));
}

const QString kLineBreakStatus =
    QStringLiteral("The chosen folder's path holds a line break, which the program cannot keep.\r"
                   "Rename the folder or choose another one.");

} // namespace

bool InstDirPanel::InstDirPathEditReturn(QObject *)
{
    const QString typed = InstDirPathEdit()->text().trimmed();
    if (typed.isEmpty())
        return false;
    if (holdsLineBreak(typed)) {
        engine_.setStatus(kLineBreakStatus);
        return false;
    }
    QString path;
#ifdef Q_OS_WIN
    // A drive's path (C:\..., C:/...) or a share's (\\server\share\...), with either slash.
    if (const QString qt = QDir::fromNativeSeparators(typed);
        QDir::isAbsolutePath(qt) && !qt.startsWith(QLatin1Char(':')) &&
        (qt.startsWith(QLatin1String("//")) || qt.indexOf(QLatin1Char(':')) == 1))
        path = QDir::cleanPath(qt);
    if (path.isEmpty() || !FileOps::dirExists(path)) {
        engine_.setStatus(QStringLiteral("There is no folder ") + typed +
                          QStringLiteral(".\rType the folder's full path (C:\\... or \\\\server\\share\\...)."));
        return false;
    }
#else
    if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + typed.mid(1);
    else if (typed.startsWith(QLatin1Char('/')))
        path = typed;
    else if (typed.size() >= 2 && typed.at(1) == QLatin1Char(':') && typed.at(0).isLetter() && engine_.env().registry)
        // A Windows path is placed in the Wine prefix of the folder the panel started from.
        path = engine_.env().registry->localPathNear(typed, TempPath);
    if (path.isEmpty() || !FileOps::dirExists(path)) {
        engine_.setStatus(
            QStringLiteral("There is no folder ") + typed +
            QStringLiteral(".\rType a Linux path (/home/...) or a Windows path of the Wine prefix (C:\\...)."));
        return false;
    }
#endif
    const QString folder = FileOps::canonicalPath(path);
    StShellTreeView1()->selectPath(folder);
    // The folder is chosen: the next Enter takes it (OK has the keyboard), a typo's message goes.
    InstDirPathEdit()->setModified(false);
    engine_.setStatus(QStringLiteral("Press Enter or OK to take ") + QDir::toNativeSeparators(folder) +
                      QStringLiteral(".\rCancel or Escape closes the panel without a change."));
    InstDirButtonOK()->setFocus();
    return true;
}

void InstDirPanel::InstDirButtonOKClick(QObject *Sender)
{
    // A path typed but not taken with Enter yet is taken now; one that names no folder keeps the panel
    // open, with the reason in the status line.
    if (InstDirPathEdit()->isModified() && !InstDirPathEdit()->text().trimmed().isEmpty() &&
        !InstDirPathEditReturn(InstDirPathEdit())) {
        InstDirPathEdit()->setFocus();
        return;
    }
    // What the panel said gives way to the result of the choice, or to the text from before the panel.
    if (ownsStatus_) {
        engine_.setStatus(statusBefore_);
        ownsStatus_ = false;
    }
    // The tree names a folder as it reached it; the program keeps the canonical form.
    QString chosen = engine_.env().dialogs->chosenFolder(StShellTreeView1());
    if (holdsLineBreak(chosen)) {
        engine_.typeLine(QStringLiteral("The path of the chosen folder holds a line break: ") +
                         QString(chosen)
                             .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
                             .replace(QLatin1Char('\r'), QStringLiteral("\\r")));
        engine_.setStatus(kLineBreakStatus);
        chosen.clear();
    }
    chosen = FileOps::canonicalPath(chosen);
    if (!chosen.isEmpty() && chosen != TempPath) {
        TempPath = chosen;
        const QString p18 = Layout::p18Dir(chosen);
        bool accepted = false;
        // The library folder tells the compiler: the first marker file found decides.
        const TreeCompiler::Told told = TreeCompiler::of(chosen);
        if (!told.libraryFolder) {
            engine_.typeLine(QDir::toNativeSeparators(p18) + QStringLiteral(" path has not been found!"));
            engine_.setStatus(QStringLiteral("This does not seem to be mE compiler for PIC installation path.\r"
                                             "It is not possible to proceed with chosen path!"));
        } else {
            const int found = told.compiler ? int(*told.compiler) : -1;
            if (found < 0) {
                engine_.setStatus(
                    QStringLiteral("Cannot identify the compiler!\rIt is not possible to proceed with chosen path!"));
            } else if (found == 2) {
                engine_.typeLine(QStringLiteral("---mC PRO for PIC installation path: ") +
                                 engine_.compilerFolderText(chosen));
                engine_.typeLine(
                    QStringLiteral("   Unfortunately, replacement libs for mC PRO for PIC do not exist yet :("));
            } else {
                accepted = true;
                engine_.useInstallPath(chosen, uint8_t(found));
                shell_.selectCompilerItem(engine_.state().Compiler);
                engine_.typeLine(QStringLiteral("---") + engine_.CompilerName() +
                                 QStringLiteral(" PRO for PIC installation path: ") +
                                 engine_.compilerFolderText(engine_.state().InstDir));
                engine_.setStatus(engine_.CompilerName() + QStringLiteral(" PRO for PIC installation path: ") +
                                  engine_.compilerFolderText(engine_.state().InstDir));
                // The next command loads the configuration files of the new tree.
                if (engine_.CheckInstall())
                    engine_.clearLists();
            }
        }
        if (!accepted && engine_.state().PackageInstalled)
            engine_.setStatus(engine_.statusText() + QStringLiteral(" Previous path remains in effect."));
    }
    InstDirButtonCancelClick(Sender);
}

void InstDirPanel::InstDirButtonCancelClick(QObject *)
{
    if (ownsStatus_) {
        engine_.setStatus(statusBefore_);
        ownsStatus_ = false;
    }
    StShellTreeView1()->hide();
    StShellTreeView1()->setEnabled(false);
    hide();
    // The panel opened with every command disabled; mE Libs comes back as at start-up: when the package
    // is installed and no upgrade waits.
    shell_.setCommandsEnabled(true, true, engine_.state().PackageInstalled && !engine_.state().UpgradeAvailable, true,
                              true);
    shell_.focusLog();
}

QString QtDialogs::chosenFolder(TShellTreeView *tree) { return tree ? tree->selectedPath() : QString(); }
