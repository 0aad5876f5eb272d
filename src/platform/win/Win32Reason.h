#pragma once
// The system's words for a Win32 error, as the log and the refusals give them ("Access is denied",
// without the full stop and the line end); "Windows error N" where the system has none.

#include <QString>

#include <windows.h>

namespace Win32 {

inline QString reason(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString out = n && text ? QString::fromWCharArray(text, int(n)).trimmed() : QString();
    if (text)
        LocalFree(text);
    while (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    return out.isEmpty() ? QStringLiteral("Windows error %1").arg(error) : out;
}

} // namespace Win32
