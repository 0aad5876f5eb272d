#pragma once
// Where the window opens: wholly on the part of a screen that windows may take, at any scale factor,
// and a little apart from another window of the program that is open already.

#include <QList>
#include <QRect>
#include <QSize>
#include <memory>
#ifdef Q_OS_WIN
#include <QLockFile>
#endif

namespace WindowPlace {

// The screen area a window with this frame belongs to: the one that holds most of it; when it lies on
// none, the first (the primary screen's). An empty list gives an empty area.
QRect areaFor(const QRect &frame, const QList<QRect> &areas);

// The frame moved, and where it is larger than the area also made smaller (never below minimum), so
// that it lies wholly inside area; an empty area changes nothing.
QRect fit(const QRect &frame, const QRect &area, const QSize &minimum);

// How far a window opens from the one before it, along both axes.
constexpr int kStep = 32;

// The place of one window among the program's windows that are open: the first free of a few lock
// files in a folder of the user's (the system frees a lock when its holder dies). Window 0 opens where
// the settings say, window n that far plus n steps down and to the right.
class Slot {
public:
    explicit Slot(const QString &folder);
    ~Slot();
    Slot(const Slot &) = delete;
    Slot &operator=(const Slot &) = delete;
    int index() const { return index_; }
    QPoint offset() const { return QPoint(index_ * kStep, index_ * kStep); }

private:
#ifdef Q_OS_WIN
    std::unique_ptr<QLockFile> lock_;
#else
    int fd_ = -1; // the lock file held (flock) while the window is open
#endif
    int index_ = 0;
};

} // namespace WindowPlace
