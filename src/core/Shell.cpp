/*
 * Words the shell's messages and passes them on through the virtual functions that the window
 * implements. Two helpers carry a failure over to a later status text: logWriteReason sets a flag
 * that withWriteAdvice consumes, and withShortfall consumes two lists of names. Both forget what
 * they have told, so a failure is not repeated under a later command's status.
 */
#include "core/Shell.h"
#include "platform/FileOps.h"

QString Shell::compilerFolderText(const QString &path) const
{
    // Without a registry, or where it knows no Windows form, the path is returned alone, without
    // empty brackets.
    const QString windows = env().registry ? env().registry->windowsPath(path) : QString();
    return windows.isEmpty() ? path : path + QStringLiteral(" (") + windows + QLatin1Char(')');
}

void Shell::logWriteReason(bool forStatus)
{
    const auto failure = FileOps::lastWriteFailure();
    if (!failure)
        return;
    // Cleared as soon as it is taken, or the next call would log the same refusal again.
    FileOps::clearWriteFailure();
    typeLine((failure->folder ? QStringLiteral("  Cannot create folder ") : QStringLiteral("  Cannot write ")) +
             failure->path + QStringLiteral(": ") + failure->reason);
    // Or-ed, so that a later refusal logged with forStatus false does not cancel advice still
    // owed.
    writeRefused_ = writeRefused_ || forStatus;
}

QString Shell::withWriteAdvice(const QString &status)
{
    if (!writeRefused_)
        return status;
    writeRefused_ = false;
    return status + QStringLiteral("\rThe system refused a write (see the log): make the compiler folder writable "
                                   "for your user, or free disk space, then try again.");
}

Shell::FamilyInfo Shell::familyInfo(Family f)
{
    // The pointers lead to the shell's own list and flag: writing through them changes the program
    // state, and replacing LibList would leave an earlier result dangling.
    if (f == Family::P18)
        return {Family::P18, LibList.get(), &MeLibsActiveP18, QStringLiteral("   P18 family"), QStringLiteral("P18")};
    return {Family::P16enh, LibList16e.get(), &MeLibsActiveP16e, QStringLiteral("   Enhanced family"),
            QStringLiteral("P16enh")};
}

MsgResult Shell::askWithDefault(const QString &text, MsgKind kind, MsgButtons buttons, int dx, MsgResult defaultButton)
{
    MessageBoxRequest request;
    request.text = text;
    request.kind = kind;
    request.buttons = buttons;
    request.position = QPoint(MainLeft + dx, MainTop + 100);
    request.defaultButton = defaultButton;
    // The user reads the log while the box waits for the answer.
    showLogNow();
    return env().dialogs->messageBox(dialogParent(), request);
}

QString Shell::withShortfall(const QString &status)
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
