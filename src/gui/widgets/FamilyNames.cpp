/*
 * Gives a family's controls their object names: fixed ones for the two families in the switch,
 * otherwise ones built from the name in the family's table row.
 */
#include "gui/widgets/FamilyNames.h"

FamilyControlNames familyControlNames(Family f)
{
    switch (f) {
    case Family::P18:
        return {QStringLiteral("TabSheetP18"), QStringLiteral("ConfigPanel"), QStringLiteral("ConfigTxt"), QString(),
                QStringLiteral("mElibsButtP18")};
    case Family::P16enh:
        return {QStringLiteral("TabSheetEnh"), QStringLiteral("Panel1"), QStringLiteral("Label3"),
                QStringLiteral("Enh"), QStringLiteral("mElibsButtP16e")};
    }
    // Any other row: its name after the names of the first page's controls.
    const QString &name = familyRow(f).name;
    // A row named "X" gives "TabSheetX", "ConfigPanelX", "ConfigTxtX", "X" and "mElibsButtX".
    return {QStringLiteral("TabSheet") + name, QStringLiteral("ConfigPanel") + name, QStringLiteral("ConfigTxt") + name,
            name, QStringLiteral("mElibsButt") + name};
}
