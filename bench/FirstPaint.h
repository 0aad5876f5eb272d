#pragma once
// Shared by the two start-up programs: when the first paint of a window has been delivered, print the
// monotonic clock (ns) and the resident set size (KiB), then end the process at once (no teardown, so
// nothing after the first paint is timed).

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ctime>

inline long residentKiB()
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kib = std::strtol(line + 6, nullptr, 10);
    std::fclose(f);
    return kib;
}

class FirstPaint : public QObject {
public:
    // after runs once the time is printed (a second line on stdout), before the process ends.
    explicit FirstPaint(QWidget *window, std::function<void()> after = {}) : window_(window), after_(std::move(after))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == window_) {
            seen_ = true;
            // Stamp once the whole paint pass (every widget of the window, and the flush) is done.
            QTimer::singleShot(0, [this] {
                timespec ts;
                clock_gettime(CLOCK_MONOTONIC, &ts);
                std::printf("%lld %ld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec, residentKiB());
                std::fflush(stdout);
                if (after_)
                    after_();
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    QWidget *window_;
    std::function<void()> after_;
    bool seen_ = false;
};
