// Accept on a configuration page: the engine activates the page's choice for the page's family.
#include "config/ConfigPages.h"
#include "config/ConfigPage.h"
#include "core/Shell.h"
#include "engine/Engine.h"

#include <QPushButton>
#include <QTabWidget>

namespace {

// Passes the page's choice to beginAccept and follows its verdict. The choice is read first, while
// the page is still up.
void acceptPage(ConfigPages &form, Family family)
{
    Engine &engine = form.engine();
    const Catalogue::PageChoice choice = form.page(family)->choice();
    switch (engine.beginAccept(family, choice)) {
    // The pages stay open for another try, so the commands are not enabled again.
    case Engine::Accept::KeepPages: return;
    case Engine::Accept::RestoreStock:
        // The pages go before the mE Libs command runs. This path returns without enabling the
        // commands itself.
        form.hide();
        form.shell().runMeLibsFor(family);
        return;
    case Engine::Accept::Stopped: form.hide(); break;
    case Engine::Accept::Go:
        form.hide();
        // The second half of the work, run only on Go and with the same choice that beginAccept
        // was given.
        engine.finishAccept(family, choice);
        break;
    }
    // Reached after Stopped and Go, once the pages are hidden.
    form.shell().enableCommandsAfterPage();
}

} // namespace

void ConfigPages::ConfigButtAcceptClick(QObject *) { acceptPage(*this, Family::P18); }
void ConfigPages::ConfigButtAcceptEnhClick(QObject *) { acceptPage(*this, Family::P16enh); }

// Activates the page's choice directly, without the steps of acceptPage. A sender that belongs to
// no family changes nothing and counts as success.
bool ConfigPages::MorvaneCopy(QObject *Sender)
{
    const std::optional<Family> family = familyOfSelector(Sender);
    if (!family)
        return true;
    return engine_.activate(*family, page(*family)->choice());
}
