#pragma once
// The object names the controls of a family carry, on its configuration page and on the stock-libs
// panel. The program's two families keep the names their controls have always had; a family added to
// the table takes names made from its own.

#include "engine/model/Family.h"

#include <QString>

struct FamilyControlNames {
    QString sheet;       // the page, a tab sheet: TabSheetP18, TabSheetEnh
    QString panel;       // the page's panel: ConfigPanel, Panel1
    QString title;       // the page's title: ConfigTxt, Label3
    QString suffix;      // the ending of every other control of the page: none, "Enh"
    QString stockButton; // the family's button on the stock-libs panel: mElibsButtP18, mElibsButtP16e
};

FamilyControlNames familyControlNames(Family f);
