// Accept on a configuration page: the engine activates the page's choice for the page's family.
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "gui/widgets/Shell.h"
#include "engine/state/Engine.h"

#include <QPushButton>
#include <QTabWidget>
#include <utility>

namespace {

// The question Accept asks when another page holds a choice of the user's that differs from what is in
// force there.
QString otherPageQuestion(Family other, Family accepted)
{
    const QString &o = familyRow(other).name;
    return QStringLiteral("The ") + o + QStringLiteral(" page holds a choice that differs from what is in force in ") +
           o + QStringLiteral(".\rApply the ") + o +
           QStringLiteral(" page too? Yes applies both pages, No applies the ") + familyRow(accepted).name +
           QStringLiteral(" page alone, Cancel goes back to the pages.");
}

enum class Outcome {
    BackToPages, // the pages stay shown
    Restored,    // the mE Libs command ran for the family and ended the command
    Done,        // the family's page was applied
    Stopped,     // the command ends here, short of what was asked
};

// Accept of one page with its choice.
Outcome applyPage(ConfigPages &form, Family family, const Catalogue::PageChoice &choice)
{
    Engine &engine = form.engine();
    switch (engine.beginAccept(family, choice)) {
    case Engine::Accept::KeepPages: return Outcome::BackToPages;
    case Engine::Accept::RestoreStock:
        form.hide();
        form.shell().runMeLibsFor(family);
        return Outcome::Restored;
    case Engine::Accept::Stopped: form.hide(); return Outcome::Stopped;
    case Engine::Accept::Go: form.hide(); return engine.finishAccept(family, choice) ? Outcome::Done : Outcome::Stopped;
    }
    return Outcome::Stopped;
}

void acceptPage(ConfigPages &form, Family family)
{
    Engine &engine = form.engine();
    const Catalogue::PageChoice choice = form.page(family)->choice();
    // The other pages that hold a choice of the user's which would change their family: the user says
    // whether they go too.
    QList<std::pair<Family, Catalogue::PageChoice>> alsoApply;
    for (Family other : families()) {
        if (other == family || !form.page(other) || !form.holdsUsersChoice(other))
            continue;
        const Catalogue::PageChoice otherChoice = form.page(other)->choice();
        if (engine.planAccept(other, otherChoice).changesNothing())
            continue;
        switch (
            engine.messageBox(otherPageQuestion(other, family), MsgKind::Confirmation, MsgButtons::YesNoCancel, 116)) {
        case MsgResult::Yes: alsoApply.append({other, otherChoice}); break;
        case MsgResult::No: break;
        default: return; // back to the pages
        }
    }

    Outcome outcome = applyPage(form, family, choice);
    if (outcome == Outcome::BackToPages)
        return;
    Family last = family;
    for (const auto &[other, otherChoice] : alsoApply) {
        if (outcome == Outcome::Stopped)
            break;
        if (outcome == Outcome::Restored) {
            // The mE Libs command ended the command: the other page goes only where the stock libs came
            // back, and takes the tree again.
            if (!engine.stockActive(last) || !engine.lockTree())
                return;
            form.shell().setCommandsEnabled(false, false, false, false, false);
        }
        last = other;
        outcome = applyPage(form, other, otherChoice);
        if (outcome == Outcome::BackToPages)
            outcome = Outcome::Stopped; // the pages are closed by now: the command ends
    }
    if (outcome != Outcome::Restored)
        form.shell().enableCommandsAfterPage();
}

} // namespace

void ConfigPages::ConfigButtAcceptClick(QObject *Sender)
{
    if (const std::optional<Family> family = familyOf(Sender))
        acceptPage(*this, *family);
}

bool ConfigPages::MorvaneCopy(QObject *Sender)
{
    const std::optional<Family> family = familyOfSelector(Sender);
    if (!family)
        return true;
    return engine_.activate(*family, page(*family)->choice());
}
