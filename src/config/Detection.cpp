// The pages show what the engine's detection finds in force in each family library folder.
#include "config/ConfigPages.h"
#include "config/ConfigPage.h"
#include "core/Shell.h"
#include "engine/Engine.h"

#include <QCheckBox>

namespace {

bool contains(const QString &name, const char *fragment)
{
    return name.contains(QString::fromLatin1(fragment), Qt::CaseSensitive);
}

// Sets a page's marks for one library in force; the page rules run as the marks change.
void showInForce(TConfigPage *page, const QString &name)
{
    if (contains(name, "Delays"))
        page->delays->setChecked(true);
    if (contains(name, "EEPROM"))
        page->eeprom->setChecked(true);
    if (contains(name, "System")) {
        page->system->setChecked(true);
        if (page->sysmE)
            page->sysmE->setChecked(contains(name, "System_mElike"));
    }
    if (contains(name, "Conversions"))
        page->strings->setChecked(true);
    if (contains(name, "Lib_Math")) {
        page->math->setChecked(true);
        page->setExceptions(!contains(name, "_no_exc"));
    }
    if (contains(name, "MathDouble"))
        page->fpmath->setChecked(true);
}

} // namespace

bool ConfigPages::ReplLibsActive(const QString &, QObject *)
{
    const Engine::InForce found = engine_.detect();
    for (Family f : kFamilies) {
        if (!engine_.detected(f))
            continue;
        page(f)->clearAll(!isHidden());
        for (const QString &name : found.of(f))
            showInForce(page(f), name);
    }
    return engine_.restoreRuleAllows();
}

void ConfigPages::showCarriedOverSet()
{
    for (Family f : kFamilies) {
        // A family that runs replacement libs again (switched since, in this window or another) shows
        // those instead.
        if (!engine_.stockActive(f))
            engine_.carriedOver(f).clear();
        // Where the family's libraries are not detected, the page was not cleared by detection: the
        // set carried over is shown alone.
        if (!engine_.carriedOver(f).isEmpty() && !engine_.detected(f))
            page(f)->clearAll(!isHidden());
        for (const QString &name : engine_.carriedOver(f))
            showInForce(page(f), name);
    }
}
