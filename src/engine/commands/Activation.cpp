// The activation: the chosen replacement libraries are copied into the family library folder under
// their stock names, the stock libraries of the groups not chosen are restored, and the compiled
// counterparts of library sources are removed so that the compiler rebuilds them.
#include "engine/state/Engine.h"
#include "engine/model/Catalogue.h"
#include "engine/model/CfgFile.h"
#include "engine/model/Layout.h"
#include "engine/model/StockLibs.h"
#include "platform/FileOps.h"

#include <QSet>

namespace {

const QString kReplacementLabel = QStringLiteral("replacement lib ");
const QString kStockLabel = QStringLiteral("mE lib ");

} // namespace

bool Engine::activate(Family f, const Catalogue::PageChoice &choice)
{
    const QString lext = Catalogue::sourceExt(Compiler);
    const QString libDir = Layout::familyLibDir(InstDir, f);
    const QString replDir = Layout::familyReplDir(InstDir, f);
    const QString backupDir = Layout::familyBackupDir(InstDir, f);

    typeLine(QStringLiteral("Copying chosen libs to \"") + familyRow(f).folderText + QStringLiteral("\" directory..."));
    // The libraries are copied in one run: the folders found once, the record written at its end. The
    // plan and the copies look at each file once (what the copies write is looked at again).
    const LibFiles::Run run(*libFiles_);
    const Record::HashCache::Look look(libFiles_->hashes());

    leftAsTheyWere.clear();
    // The plan first. Before a file of the family folder is overwritten (or deleted), the compiler's
    // own version of it must have a whole saved copy; where it has none, the file there is saved first
    // if it is the compiler's own, and otherwise it is left as it is with its whole group.
    struct Step {
        QString name;
        Catalogue::Decision d;
        bool plain = false;
        QString group;
        QString touched; // the file of the family folder the step overwrites or deletes
        LibFiles::Overwrite verdict = LibFiles::Overwrite::Go;
    };
    QList<Step> steps;
    QSet<QString> refusedGroups;
    QStringList toRecord;
    for (const QString &name : Catalogue::replacementNames(list(f))) {
        Step s{name, Catalogue::decide(name, f, choice, lext)};
        // A name from the configuration list that is no plain file name never forms a path: fileCopy
        // reports it like a missing file, and nothing is deleted under it.
        s.plain = Cfg::isPlainFileName(name) && Cfg::isPlainFileName(s.d.target);
        s.group = StockLibs::libraryGroup(name, lext);
        s.touched = s.d.copy || s.d.restore ? s.d.target : name;
        if (s.plain && (s.d.copy || s.d.restore || s.d.remove)) {
            s.verdict = libFiles_->overwriteVerdict(f, s.touched);
            if (s.verdict == LibFiles::Overwrite::Refuse)
                refusedGroups.insert(s.group);
        }
        steps.append(s);
    }
    // What is copied in is known before it enters the family folder.
    for (const Step &s : std::as_const(steps))
        if (s.plain && s.d.copy && !refusedGroups.contains(s.group))
            toRecord << Layout::join(replDir, s.name);
    if (!libFiles_->recordReplacements(f, toRecord, RLver))
        return false;

    bool refused = false;
    for (const Step &s : std::as_const(steps)) {
        if (s.plain && refusedGroups.contains(s.group)) {
            if (s.verdict == LibFiles::Overwrite::Refuse) {
                typeLine(LibFiles::refusedOverwriteLine(f, s.touched));
                leftAsTheyWere << LibFiles::familyFolderText(f) + QLatin1Char('\\') + s.touched;
            }
            refused = true;
            continue;
        }
        if (s.verdict == LibFiles::Overwrite::SaveFirst && !libFiles_->saveFirst(f, s.touched))
            return false;
        if (s.d.remove && s.plain)
            libFiles_->removeFile(Layout::join(libDir, s.name));

        bool placed = true;
        if (s.d.copy)
            placed = libFiles_->fileCopy(replDir, libDir, s.name, s.d.target, kReplacementLabel);
        else if (s.d.restore)
            placed = libFiles_->fileCopy(backupDir, libDir, s.d.target, s.d.target, kStockLabel);
        if (!placed)
            return false;

        // The compiler rebuilds a library source only when its compiled counterpart is gone.
        if (s.plain)
            if (const auto counterpart = StockLibs::compiledCounterpart(s.d.target, lext))
                libFiles_->removeFile(Layout::join(libDir, *counterpart), Record::Kept::Why::Compiled);
    }
    // A group left as it is leaves the family between two sets: no marker, the flag as it was.
    if (refused)
        return false;

    if (familyRow(f).buttonLib)
        libFiles_->fileCopy(replDir, Layout::packageUses(InstDir), Layout::kButtonLib, Layout::kButtonLib, QString());
    libFiles_->fileCopy(replDir, libDir, Layout::kMarkerFile, Layout::kMarkerFile, QString());
    if (!libFiles_->dryRun())
        stockRef(f) = false;
    return true;
}

Engine::Accept Engine::beginAccept(Family f, const Catalogue::PageChoice &pageChoice)
{
    const QString &name = familyRow(f).name;
    const bool choice = Catalogue::hasChoice(pageChoice);
    carriedOver_[f].clear();
    // Detection and the changed-stock-libs check look at each file once (what they write is looked
    // at again).
    const Record::HashCache::Look look(libFiles_->hashes());

    // The pages were filled from the state of the package when they opened; another window may have
    // switched it since.
    stockRef(f) = replacementsInForce(f).isEmpty();

    if (!choice && !stockActive(f)) {
        const MsgResult answer = messageBox(QStringLiteral("No replacement lib for ") + name +
                                                QStringLiteral(" was chosen. Do you wish to activate mE libs?"),
                                            MsgKind::Confirmation, MsgButtons::OkCancel, 116, kNothingChosenTopic);
        if (answer != MsgResult::Ok) {
            // The pages stay shown and the commands disabled: the user may choose again.
            typeLine(QStringLiteral("Operation canceled."));
            setStatus(QString());
            return Accept::KeepPages;
        }
        return Accept::RestoreStock;
    }

    // A stock lib that changed since it was saved is offered for saving before the activation
    // overwrites it.
    if (choice) {
        switch (offerChangedStockLibs(f)) {
        case Changed::None:
        case Changed::Saved: break;
        case Changed::SaveFailed: setStatus(withWriteAdvice(QStringLiteral("Fatal error!"))); return Accept::Stopped;
        case Changed::No:
        case Changed::Cancel:
            typeLine(QStringLiteral("Operation canceled"));
            setStatus(LibFiles::kChangedCanceledStatus);
            return Accept::Stopped;
        }
    }
    return Accept::Go;
}

bool Engine::finishAccept(Family f, const Catalogue::PageChoice &pageChoice)
{
    const QString &name = familyRow(f).name;
    if (!Catalogue::hasChoice(pageChoice)) {
        typeLine(QStringLiteral("No replacement lib for ") + name + QStringLiteral(" is active."));
        setStatus(QStringLiteral("No replacement lib was chosen. mE libs remain active for ") + name +
                  QStringLiteral("."));
        return true;
    }
    if (activate(f, pageChoice)) {
        typeLine(QStringLiteral("Chosen files copied successfully."));
        setStatus(QStringLiteral("Chosen replacement libs for ") + name +
                  QStringLiteral(" have been activated.\rIf compiler is running then click Refresh in "
                                 "Library Manager."));
        return true;
    }
    typeLine(QStringLiteral("Failure!"));
    setStatus(withWriteAdvice(withShortfall(QStringLiteral("Fatal error - could not copy all chosen libs for ") + name +
                                            QStringLiteral("!"))));
    return false;
}
