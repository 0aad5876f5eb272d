// The engine's voice (log, status, questions), the tree's guard, the changed-stock-libs question and
// the mE Libs copy.
#include "engine/state/Engine.h"
#include "engine/model/Layout.h"
#include "platform/FileOps.h"

#include <QDir>

Engine::Engine(Face &face, Environment env) : Env(std::move(env)), face_(face)
{
    libFiles_ = std::make_unique<LibFiles>(*this);
}

Engine::~Engine() = default;

void Engine::clearLists() { lists_ = {}; }

FamilySet Engine::stockFamilies() const
{
    FamilySet set;
    for (Family f : families())
        if (MeLibsActive[f])
            set |= f;
    return set;
}

FamilySet Engine::replacedFamilies() const
{
    FamilySet set;
    for (Family f : families())
        if (!MeLibsActive[f])
            set |= f;
    return set;
}

// mE Libs is available exactly when not every family runs its stock libs.
bool Engine::restoreRuleAllows() const { return !stockFamilies().isAll(); }

void Engine::typeLine(const QString &st)
{
    // A plan is taken with the writes switched off: its lines reach neither the face nor the lasting
    // log, which is not made for them either.
    if (planning())
        return;
    if (collected_)
        collected_->append(st);
    face_.log(st);
    if (!openLastingLog())
        return;
    if (!lastingLog_->add(InstDir, st))
        reportLastingLogProblem();
    // A face that shows each line at once has it in the file at once too; the window's lines wait with
    // the ones waiting for its log pane.
    else if (!face_.linesWait() || lastingLog_->waitingBytes() >= LastingLog::kMaxWaitingBytes)
        flushLastingLog();
}

LastingLog *Engine::openLastingLog()
{
    // The face is asked for its name only now: it is not called while the engine is being made.
    if (!lastingLogMade_) {
        lastingLogMade_ = true;
        if (!Env.stateFolder.isEmpty())
            lastingLog_ = std::make_unique<LastingLog>(Env.stateFolder, face_.faceName());
    }
    return lastingLog_.get();
}

void Engine::flushLastingLog()
{
    // Nothing is written while a plan is taken; the lines said before it wait until it is done.
    if (planning())
        return;
    if (lastingLog_ && !lastingLog_->flush())
        reportLastingLogProblem();
}

void Engine::reportLastingLogProblem()
{
    if (lastingLog_->problemReported())
        return;
    // The command goes on; the user learns once that its lines are not kept.
    lastingLog_->noteProblemReported();
    face_.notice(QStringLiteral("The lasting log cannot be written (") + lastingLog_->problem() +
                 QStringLiteral("): the lines of this session are not kept."));
}

MsgResult Engine::messageBox(const QString &text, MsgKind kind, MsgButtons buttons, int dx, const QString &topic)
{
    return askWithDefault(text, kind, buttons, dx, msgDefaultButton(buttons), std::nullopt, topic);
}

void Engine::answerInAdvance(const QString &topic, MsgResult answer, const QString &by)
{
    advance_.insert(topic, {answer, by});
}

MsgResult Engine::askWithDefault(const QString &text, MsgKind kind, MsgButtons buttons, int dx, MsgResult defaultButton,
                                 std::optional<MsgResult> recommended, const QString &topic)
{
    Question q;
    q.topic = topic;
    q.text = text;
    q.kind = kind;
    q.buttons = buttons;
    q.defaultButton = defaultButton;
    q.recommended = recommended.value_or(defaultButton);
    q.dx = dx;
    if (planning())
        return q.recommended;
    if (const auto it = advance_.constFind(topic); !topic.isEmpty() && it != advance_.constEnd()) {
        q.decided = it->answer;
        q.decidedBy = it->by;
        flushLastingLog();
        face_.answered(q);
        return it->answer;
    }
    // Every line said before the question is kept before the user is asked.
    flushLastingLog();
    const MsgResult answer = face_.ask(q);
    // Files may have changed while the user read the question: what a look took of them is taken anew.
    libFiles_->hashes().lookAgain();
    return answer;
}

QString Engine::compilerFolderText(const QString &path) const
{
    // On Windows the path is the system's own, shown with its backslashes.
    const QString windows = Env.registry ? Env.registry->windowsPath(path) : QString();
    return windows.isEmpty() ? QDir::toNativeSeparators(path)
                             : path + QStringLiteral(" (") + windows + QLatin1Char(')');
}

void Engine::logWriteReason(bool forStatus)
{
    const auto failure = FileOps::lastWriteFailure();
    if (!failure)
        return;
    FileOps::clearWriteFailure();
    writeRefusals_ << *failure;
    typeLine((failure->folder ? QStringLiteral("  Cannot create folder ") : QStringLiteral("  Cannot write ")) +
             QDir::toNativeSeparators(failure->path) + QStringLiteral(": ") + failure->reason);
    writeRefused_ = writeRefused_ || forStatus;
}

QString Engine::withWriteAdvice(const QString &status)
{
    if (!writeRefused_)
        return status;
    writeRefused_ = false;
    return status + QStringLiteral("\rThe system refused a write (see the log): make the compiler folder writable "
                                   "for your user, or free disk space, then try again.");
}

QString Engine::withShortfall(const QString &status)
{
    QString out = status;
    if (!leftAsTheyWere.isEmpty())
        out += QStringLiteral("\rLeft as they were, with no saved copy of the compiler's own: ") +
               leftAsTheyWere.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (!stillReplaced.isEmpty())
        out += QStringLiteral("\rStill replacement libs (see the log): ") + stillReplaced.join(QStringLiteral(", ")) +
               QLatin1Char('.');
    leftAsTheyWere.clear();
    stillReplaced.clear();
    return out;
}

bool Engine::lockTree()
{
    // This command goes on (the panel's buttons, Accept with nothing chosen).
    if ((treeLock_ && treeLock_->folder() == InstDir) || (!unguardedTree_.isEmpty() && unguardedTree_ == InstDir))
        return true;
    unlockTree();
    QString reason;
    switch (TreeLock::Guard::take(InstDir, treeLock_, &reason)) {
    case TreeLock::Guard::Outcome::Held:
    case TreeLock::Guard::Outcome::NoTree: // the command stops on the missing folder
        return true;
    case TreeLock::Guard::Outcome::Unguarded:
        unguardedTree_ = InstDir;
        typeLine(QStringLiteral("The compiler folder ") + QDir::toNativeSeparators(InstDir) +
                 QStringLiteral(" cannot be locked (") + reason +
                 QStringLiteral("): this command runs unguarded, another Tarvix window is not kept out."));
        setStatus(statusText());
        return true;
    case TreeLock::Guard::Outcome::Busy: break;
    }
    typeLine(QStringLiteral("Another Tarvix window is working on the libraries in ") +
             QDir::toNativeSeparators(InstDir));
    setStatus(QStringLiteral("Another Tarvix window is working on the libraries of this compiler.\r"
                             "Finish or cancel its command first, then try again."));
    messageBox(QStringLiteral("Another Tarvix window is working on the libraries of this compiler.\r"
                              "Finish or cancel its command first, then try again."),
               MsgKind::Information, MsgButtons::Ok, 170);
    return false;
}

void Engine::unlockTree()
{
    treeLock_.reset();
    unguardedTree_.clear();
}

Engine::Changed Engine::offerChangedStockLibs(FamilySet which)
{
    // Files that are neither the saved mE lib nor the replacement lib Tarvix put there: kept first,
    // named, and saved as the compiler's new mE libs only when the user says so.
    QList<LibFiles::StockLibRef> other;
    for (const LibFiles::StockLibRef &lib : libFiles_->changedOverReplacement())
        if (which.has(lib.family))
            other.append(lib);
    bool otherSaved = false;
    if (!other.isEmpty()) {
        QStringList names;
        for (const LibFiles::StockLibRef &lib : std::as_const(other)) {
            const QString text = LibFiles::familyFolderText(lib.family) + QLatin1Char('\\') + lib.entry;
            names << text;
            const QString path = Layout::join(Layout::familyLibDir(InstDir, lib.family), lib.entry);
            if (!planning() && !libFiles_->keep(path, Record::Kept::Why::Changed))
                return Changed::SaveFailed;
            typeLine(QStringLiteral("  ") + text +
                     QStringLiteral(" is neither the saved mE lib nor the replacement lib put there: kept in ") +
                     QDir::toNativeSeparators(Layout::storeDir(InstDir)));
        }
        const MsgResult answer =
            askWithDefault(LibFiles::changedOverReplacementQuestion(names), MsgKind::Confirmation,
                           MsgButtons::YesNoCancel, 80, MsgResult::No, std::nullopt, kChangedOverReplacementTopic);
        if (answer == MsgResult::Cancel)
            return Changed::Cancel;
        if (answer == MsgResult::Yes) {
            typeLine(QStringLiteral("Saving mE libs..."));
            if (!libFiles_->saveAsStock(other)) {
                typeLine(QStringLiteral("Failed to copy all mE libs!"));
                return Changed::SaveFailed;
            }
            typeLine(QStringLiteral("All files copied successfully."));
            otherSaved = true;
        } else {
            typeLine(QStringLiteral("The saved mE libs are kept as they are."));
        }
    }

    QList<LibFiles::StockLibRef> changed;
    for (const LibFiles::StockLibRef &lib : libFiles_->changedStockLibs())
        if (which.has(lib.family))
            changed.append(lib);
    if (changed.isEmpty())
        return otherSaved ? Changed::Saved : Changed::None;
    const MsgResult reply =
        messageBox(LibFiles::kChangedQuestion, MsgKind::Confirmation, MsgButtons::YesNoCancel, 80, kChangedStockTopic);
    if (reply == MsgResult::Cancel)
        return Changed::Cancel;
    if (reply != MsgResult::Yes)
        return Changed::No;
    typeLine(QStringLiteral("Saving mE libs..."));
    if (!libFiles_->saveStockLibs(changed)) {
        typeLine(QStringLiteral("Failed to copy all mE libs!"));
        return Changed::SaveFailed;
    }
    typeLine(QStringLiteral("All files copied successfully."));
    return Changed::Saved;
}

bool Engine::copyStockBack(FamilySet which)
{
    typeLine(QStringLiteral("Copying mE libs to compiler \"Uses\" directory..."));
    if (!libFiles_->mELibscopy(true, which)) {
        typeLine(QStringLiteral("Failure!"));
        setStatus(withWriteAdvice(withShortfall(QStringLiteral("Fatal error - could not restore all mE libs!"))));
        return false;
    }
    typeLine(QStringLiteral("All files copied successfully."));
    return true;
}

bool Engine::restoreStockLibs(FamilySet which)
{
    if (!copyStockBack(which))
        return false;
    setStatus(QStringLiteral("mE libs for ") + familiesText(which) + QStringLiteral(" have been restored.") +
              QStringLiteral("\r") + QStringLiteral("If compiler is running then click Refresh in Library Manager."));
    return true;
}
