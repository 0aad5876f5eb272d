#pragma once
// Limits the system sets on this process.

#include <QtGlobal>
#include <optional>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

namespace SystemLimits {

// How many files the process may hold open at once (the soft limit); nothing where no such limit
// bounds what the program holds open: unlimited, or Windows, where a staged copy holds no handle (it is
// a closed temporary file until its commit).
inline std::optional<qint64> openFiles()
{
#ifdef Q_OS_WIN
    return std::nullopt;
#else
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    return qint64(limit.rlim_cur);
#endif
}

} // namespace SystemLimits
