// The pages show what the engine's detection finds in force in each family library folder.
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "gui/widgets/Shell.h"
#include "engine/state/Engine.h"
#include "engine/model/Groups.h"

#include <QCheckBox>

namespace {

// Sets a page's marks for one library in force, group by group as the table orders them; the page
// rules run as the marks change.
void showInForce(TConfigPage *page, const QString &name)
{
    for (const Groups::GroupRow &g : Groups::groups()) {
        if (!name.contains(g.shownBy, Qt::CaseSensitive))
            continue;
        page->box(g.group)->setChecked(true);
        if (g.variantShownBy.isEmpty())
            continue;
        const bool holds = name.contains(g.variantShownBy, Qt::CaseSensitive);
        if (g.variant == Groups::PageVariant::MElike && page->sysmE)
            page->sysmE->setChecked(holds);
        if (g.variant == Groups::PageVariant::Exceptions)
            page->setExceptions(!holds);
    }
}

} // namespace

bool ConfigPages::ReplLibsActive(const QString &, QObject *)
{
    showDetected(engine_.detect());
    return engine_.restoreRuleAllows();
}

void ConfigPages::showDetected(const Engine::InForce &found)
{
    for (Family f : families()) {
        if (!engine_.detected(f))
            continue;
        page(f)->clearAll(!isHidden());
        for (const QString &name : found.of(f))
            showInForce(page(f), name);
    }
}

void ConfigPages::showCarriedOverSet()
{
    for (Family f : families()) {
        // Where the family's libraries are not detected, the page was not cleared by detection: the
        // set carried over is shown alone.
        if (!engine_.carriedOver(f).isEmpty() && !engine_.detected(f))
            page(f)->clearAll(!isHidden());
        for (const QString &name : engine_.carriedOver(f))
            showInForce(page(f), name);
    }
}
