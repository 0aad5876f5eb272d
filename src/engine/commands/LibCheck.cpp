// The library check at the start of the Replacement Libs and mE Libs commands: whether the command goes
// on, and what the commands are next.
#include "engine/state/Engine.h"

Engine::LibCheck Engine::checkLibs(LibCommand command, const std::function<void()> &onHold)
{
    LibCheck check;
    Commands &next = check.commands;
    const bool replLibs = command == LibCommand::ReplLibs;

    // One command at a time on a tree: another window's command may be writing it or showing its pages.
    // Once this engine holds the tree, it reads the installation state again: another window may have
    // set the package up, upgraded or switched it since.
    bool ready = false;
    if (lockTree()) {
        refreshInstallState();
        ready = checkDirs(command);
        // Without the compiler's library root neither library command can do anything.
        if (libraryRootMissing_)
            next.replLibs = next.meLibs = false;
    }
    if (ready) {
        next = Commands{false, false, false, false, false};
        if (onHold)
            onHold();
        // Detection and the changed-stock-libs check look at each file once (what they write is looked
        // at again).
        const Record::HashCache::Look look(libFiles_->hashes());
        check.inForce = detect();
        const bool replacementsActive = restoreRuleAllows();
        // After an upgrade the pages show the set that was in force before it, until the family's page is
        // accepted, the pages are cancelled or the family's stock libs are restored. A family that runs
        // replacement libs again (switched since, here or in another window) shows those instead.
        if (replLibs)
            for (Family f : families())
                if (!stockActive(f))
                    carriedOver_[f].clear();
        // Changed stock libs are looked for whatever is in force: a restore or an activation would
        // overwrite them.
        switch (offerChangedStockLibs(FamilySet::all())) {
        case Changed::Saved:
            if (replLibs || replacementsActive) {
                check.goOn = true;
            } else {
                typeLine(QStringLiteral("Current mE libs are active."));
                setStatus(QStringLiteral("If compiler is running then click Refresh in Library Manager."));
                next.replLibs = true;
            }
            break;
        case Changed::SaveFailed:
            setStatus(withWriteAdvice(QStringLiteral("Fatal error!")));
            next.meLibs = true;
            if (replLibs)
                next.replLibs = true;
            break;
        case Changed::No:
            if (!replLibs) {
                if (messageBox(QStringLiteral("Are you sure you want to overwrite current mE libs?"),
                               MsgKind::Confirmation, MsgButtons::YesNo, 130, kOverwriteStockTopic) == MsgResult::Yes)
                    check.goOn = true;
                else
                    next.meLibs = true;
                break;
            }
            [[fallthrough]];
        case Changed::Cancel:
            typeLine(QStringLiteral("Operation canceled"));
            setStatus(LibFiles::kChangedCanceledStatus);
            next.meLibs = true;
            if (replLibs)
                next.replLibs = true;
            break;
        case Changed::None:
            if (replacementsActive || replLibs) {
                check.goOn = true;
            } else if (messageBox(QStringLiteral("mE libs are active. Do you want to overwrite them?"),
                                  MsgKind::Confirmation, MsgButtons::YesNo, 130,
                                  kOverwriteStockTopic) == MsgResult::Yes) {
                check.goOn = true;
            } else {
                typeLine(QStringLiteral("Operation canceled"));
                next.replLibs = true;
            }
            break;
        }
    }

    if (!check.goOn) {
        unlockTree();
        next.instPath = next.help = next.compilerCB = true;
    }
    return check;
}
