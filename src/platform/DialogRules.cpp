// The rules of the message boxes that every face shares: titles, default and escape buttons.
#include "platform/Dialogs.h"

QString msgKindTitle(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Error: return QStringLiteral("Error");
    case MsgKind::Information: return QStringLiteral("Information");
    case MsgKind::Confirmation: return QStringLiteral("Confirm");
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return QString();
}

MsgResult msgDefaultButton(MsgButtons set)
{
    // Both Yes sets fall through to Yes, so Enter confirms unless the request names another
    // default.
    return (set == MsgButtons::Ok || set == MsgButtons::OkCancel) ? MsgResult::Ok : MsgResult::Yes;
}

MsgResult msgEscapeButton(MsgButtons set)
{
    switch (set) {
    case MsgButtons::Ok: return MsgResult::Ok;
    case MsgButtons::OkCancel: return MsgResult::Cancel;
    // Without a Cancel button, closing the box counts as the refusal.
    case MsgButtons::YesNo: return MsgResult::No;
    case MsgButtons::YesNoCancel: return MsgResult::Cancel;
    }
    return MsgResult::Ok;
}
