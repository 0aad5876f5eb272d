#include "gui/window/Startup.h"
#include "gui/window/Startup.h"
#include "engine/model/Layout.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>
#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPointer>
#include <QProxyStyle>
#include <QSocketNotifier>
#include <QStyleOption>
#include <QWidget>

#include <functional>
#ifndef Q_OS_WIN
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif
#include <QPalette>

namespace {

// A picture made the first time it is drawn or measured, by the function given.
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make) : make_(std::move(make)) {}
    QIconEngine *clone() const override
    {
        auto *copy = new DeferredIconEngine(make_);
        copy->icon_ = icon_;
        return copy;
    }
    QString key() const override { return QStringLiteral("deferred"); }
    // Made on demand from pictures the program always has, so never empty; asking the made icon would
    // make it.
    bool isNull() override { return false; }
    QString iconName() override { return icon().name(); }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size / scale, scale, mode, state);
    }

private:
    const QIcon &icon()
    {
        if (make_) {
            icon_ = make_();
            make_ = nullptr;
        }
        return icon_;
    }
    std::function<QIcon()> make_;
    QIcon icon_;
};

// The platform's style, except that the overflow arrow every command bar makes for itself is decoded
// when the arrow is first drawn: the bar shows it only when it runs out of room, and decoding its
// pictures took about 3 % of the start-up's work.
class VisualStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const override
    {
        if (which != SP_ToolBarHorizontalExtensionButton && which != SP_ToolBarVerticalExtensionButton)
            return QProxyStyle::standardIcon(which, option, widget);
        // What the picture depends on is taken now; the option and the widget may be gone when it is drawn.
        const Qt::LayoutDirection direction = option   ? option->direction
                                              : widget ? widget->layoutDirection()
                                                       : QGuiApplication::layoutDirection();
        QPointer<QStyle> base(baseStyle());
        return QIcon(new DeferredIconEngine([base, which, direction] {
            if (!base)
                return QIcon();
            QStyleOption made;
            made.direction = direction;
            return base->standardIcon(which, &made, nullptr);
        }));
    }
};

} // namespace

bool applyVisualStyle(QApplication &app, Dialogs &dialogs, const QString &resource)
{
    // Once per process, before the style sheet wraps the application's style.
    static const bool styled = [] {
        QApplication::setStyle(new VisualStyle);
        return true;
    }();
    (void)styled;
    QFile file(resource);
    QByteArray sheet;
    if (file.open(QIODevice::ReadOnly))
        sheet = file.readAll();
    if (sheet.trimmed().isEmpty()) {
        MessageBoxRequest request;
        request.text = QStringLiteral("Cannot apply the visual style \"Aqua Light Slate 1\".\r"
                                      "The program goes on with the default look.");
        request.kind = MsgKind::Error;
        request.buttons = MsgButtons::Ok;
        // No window exists yet: the box stands where the window will open.
        request.position = QPoint(189 + 160, 107 + 100);
        dialogs.messageBox(nullptr, request);
        return false;
    }
    // The style's own light colours for whatever the sheet leaves to the palette (menus, dialogs, tree
    // branches), in place of the desktop's palette, which may be a dark one.
    app.setPalette(visualStylePalette());
    app.setStyleSheet(QString::fromUtf8(sheet));
    return true;
}

QPalette visualStylePalette()
{
    const QColor face(0xe3, 0xe8, 0xed), text(0x1e, 0x28, 0x33), greyed(0x8d, 0x9c, 0xab);
    QPalette p(text, face, QColor(0xf4, 0xf6, 0xf8), QColor(0x7d, 0x8f, 0xa2), QColor(0xa9, 0xb7, 0xc6), text,
               Qt::white, Qt::white, face);
    p.setColor(QPalette::Shadow, QColor(0x3b, 0x4a, 0x5a));
    p.setColor(QPalette::AlternateBase, QColor(0xf4, 0xf6, 0xf8));
    p.setColor(QPalette::Highlight, QColor(0x0f, 0x6f, 0x8a));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0x3b, 0x4a, 0x5a));
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0x7d, 0x8f, 0xa2));
    p.setColor(QPalette::Link, QColor(0x0f, 0x6f, 0x8a));
    p.setColor(QPalette::LinkVisited, QColor(0x5d, 0x6f, 0x82));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, greyed);
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(0xee, 0xf1, 0xf4));
    return p;
}

void setApplicationTitle()
{
    QApplication::setApplicationName(Layout::kWindowClass);
    // Qt appends the display name to every caption on some desktops ("... — Tarvix"); the caption of
    // the window is complete as it is, so the display name is left empty.
    QApplication::setApplicationDisplayName(QString());
    QGuiApplication::setDesktopFileName(kDesktopFileName);
}

bool installTranslations(QApplication &app)
{
    // As gettext does, a C locale means the program's own texts, whatever LANGUAGE prefers.
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return false;
    auto *translator = new QTranslator(&app);
    if (!translator->load(system, QStringLiteral("tarvix"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

#ifdef Q_OS_WIN
// Windows asks a window to close with its own messages (WM_CLOSE, WM_ENDSESSION), which Qt turns into
// the window's close: there are no signals to catch.
void catchTerminationSignals() {}

void closeOnTerminationSignals(QWidget *) {}
#else
namespace {
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[0], &byte, 1);
}
} // namespace

void catchTerminationSignals()
{
    if (signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

void closeOnTerminationSignals(QWidget *window)
{
    catchTerminationSignals();
    if (signalPipe[1] < 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[1], &byte, 1);
        // A box waiting for an answer gets its escape answer; then the window closes.
        while (QWidget *modal = QApplication::activeModalWidget()) {
            if (modal == window || !modal->close())
                break;
        }
        window->close();
    });
}
#endif
