#pragma once
// The configuration pages on their tab control, one for each family of the table (P18, P16enh): which
// replacement libraries are in force (detection), and Accept, which activates the chosen ones.

#include "engine/state/Engine.h"
#include "engine/model/Family.h"

#include <QStringList>
#include <QTabWidget>
#include <optional>

class QPushButton;
class Shell;
class TConfigPage;

class ConfigPages : public QTabWidget {
    Q_OBJECT

public:
    // Builds the pages, hidden, inside parent; the controls keep their names as object names.
    ConfigPages(Shell &shell, QWidget *parent);
    Shell &shell() const { return shell_; }
    Engine &engine() const { return engine_; }

    // Beside the tabs, for every page: the removal of the package (the pages close first, as Cancel
    // closes them).
    QPushButton *ConfigButtRemove = nullptr;

    // The page of a family (its tab sheet: TabSheetP18, TabSheetEnh), and the page shown.
    TConfigPage *page(Family f) const;
    TConfigPage *currentPage() const;
    // The family of the page that holds Sender (a control of it, or the page itself), if any.
    std::optional<Family> familyOf(QObject *Sender) const;
    // The family a selector names alone (a page's Accept button: ConfigButtAccept, ConfigButtAcceptEnh),
    // if any.
    std::optional<Family> familyOfSelector(QObject *Sender) const;

    // Detection: sets the pages to the replacement libs the engine finds in force (and the engine
    // records the family flags); true when a family runs replacement libs.
    bool ReplLibsActive(const QString &lext, QObject *Sender);
    // Sets the pages of the families detected to what detection found in force.
    void showDetected(const Engine::InForce &found);
    // The set in force before an upgrade, shown once more on the pages after it (the engine's library
    // check keeps it only for the families that still run stock libs).
    void showCarriedOverSet();

    // While the pages are shown, the status line says what Accept on the page shown would do with its
    // boxes as they are now, on a line after the text the pages opened on (or the text a command set
    // while they stay shown). Run when a box or the page changes.
    void showPreview();
    // The status text the preview stands after, and the whole text it last showed.
    QString previewBase() const { return previewBase_; }

    // Whether a page holds a choice of the user's that Accept on another page asks about: the user
    // changed its marks since the pages were shown, or it shows the set carried over an upgrade. The
    // marks a page was shown with (what detection found, or the form's own marks where the family's
    // libraries are below their detection gate) are nobody's choice.
    bool holdsUsersChoice(Family f) const;

    // The handlers of the buttons every page has; each acts on the page of its Sender (a button of
    // that page: ConfigButtAll, ConfigButtAllEnh, ...). Cancel closes the pages, whichever page it
    // came from.
    void ConfigButtAllClick(QObject *Sender);
    void ConfigButtNoneClick(QObject *Sender);
    void ConfigButtCancelClick(QObject *Sender);
    void ConfigButtAcceptClick(QObject *Sender);
    void ConfigButtRemoveClick(QObject *Sender);
    void PageControl1Change(QObject *Sender);
    // The activation of the choice of the page whose Accept button Sender is, without the questions
    // of Accept; true when Sender is no such button.
    bool MorvaneCopy(QObject *Sender);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    Shell &shell_;
    Engine &engine_;
    QString previewBase_, previewShown_;
    FamilyMap<TConfigPage *> pages_;
    // The choice of each page as the pages were last shown.
    FamilyMap<Catalogue::PageChoice> shown_;
    void noteShownChoices();
};
