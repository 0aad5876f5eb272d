#pragma once
// One configuration page of the replacement libraries: the group boxes of a device family, the math
// variant, Select All, Clear All, Accept and Cancel. Each family of the table has its page; only a
// family whose System group has the mE-like variant (P18) has the "mE-like" box and its rule.

#include "engine/model/Catalogue.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TConfigPage : public QWidget {
    Q_OBJECT

public:
    // The controls take the family's names (familyControlNames): P18 the tab sheet TabSheetP18 with
    // ConfigPanel and the plain control names, P16enh TabSheetEnh with Panel1 and every control name
    // ending in "Enh".
    TConfigPage(Family family, QWidget *parent = nullptr);

    Family family() const { return family_; }

    QWidget *panel = nullptr; // ConfigPanel / Panel1
    QLabel *title = nullptr;  // ConfigTxt / Label3
    QCheckBox *delays = nullptr, *eeprom = nullptr, *system = nullptr, *strings = nullptr, *math = nullptr,
              *fpmath = nullptr;
    QCheckBox *sysmE = nullptr;                         // the mE-like variant's families only
    QLabel *openParen = nullptr, *closeParen = nullptr; // with sysmE: ConfigLln, ConfigLpn
    QGroupBox *options = nullptr;                       // " Math Libs options ": ConfigRG / ConfigRGEnh
    QRadioButton *exceptions = nullptr;                 // "math exceptions": ConfigRB1 / ConfigRB1Enh
    QRadioButton *noExceptions = nullptr;               // "no exceptions": ConfigRB2 / ConfigRB2Enh
    QPushButton *selectAllButton = nullptr, *clearAllButton = nullptr, *acceptButton = nullptr, *cancelButton = nullptr;

    // The rules; each runs inside the change of its box's mark (connected to toggled).
    void systemRule(bool checked);  // R1, with sysmE only
    void fpmathRule(bool checked);  // R2
    void mathRule(bool checked);    // R3
    void stringsRule(bool checked); // R4

    // Select All: every group box checked, "no exceptions" selected, focus to the options frame.
    void selectAll();
    // Clear All: every group box unchecked; the focus goes to the options frame when moveFocus is set.
    void clearAll(bool moveFocus);
    // Selects "math exceptions" (true) or "no exceptions" (false); the other one is cleared.
    void setExceptions(bool exceptionsSelected);

    // The box of a library group.
    QCheckBox *box(Groups::Group g) const;

    // The page's choice as the group rules read it.
    Catalogue::PageChoice choice() const;

protected:
    // Enter on a box or radio button presses Accept, the page's default button.
    void keyPressEvent(QKeyEvent *event) override;
    // Widens boxes whose captions the font in use would clip.
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Family family_;
    void fitToCaptions();
};
