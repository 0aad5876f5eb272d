#include "FuzzSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace Fuzz {

namespace {

int boxes = 0;

// Every box answers its default button; no file is chosen, no folder either.
class DefaultDialogs : public Dialogs {
public:
    MsgResult messageBox(QWidget *, const MessageBoxRequest &request) override
    {
        ++boxes;
        return msgDefaultButton(request.buttons);
    }
    QString openFile(QWidget *, const OpenFileRequest &) override { return QString(); }
    QString chosenFolder(TShellTreeView *) override { return QString(); }
};

} // namespace

void ensureApp()
{
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

const QString &scratch()
{
    // Held on the heap and never destroyed, so the exit handler can still use it.
    static const QString *path = [] {
        QString base = qEnvironmentVariable("TARVIX_FUZZ_TMP");
        if (base.isEmpty())
            base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        QTemporaryDir dir(base + QStringLiteral("/tarvix-fuzz-XXXXXX"));
        dir.setAutoRemove(false);
        // A folder that could not be made has no path: the exit handler would remove the current folder.
        if (!dir.isValid()) {
            std::fprintf(stderr, "no scratch folder can be made in %s\n", qPrintable(base));
            std::abort();
        }
        auto *p = new QString(dir.path());
        std::atexit([] { QDir(scratch()).removeRecursively(); });
        return p;
    }();
    return *path;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(),
          "cannot write a scratch file");
}

TMainForm &form()
{
    static TMainForm *window = [] {
        ensureApp();
        const QString program = scratch() + QStringLiteral("/program");
        const QString desktop = scratch() + QStringLiteral("/desktop");
        QDir().mkpath(program);
        QDir().mkpath(desktop);
        Environment env;
        env.programFolder = program;
        env.virtualDesktop = QRect(0, 0, 1920, 1080);
        env.dialogs = std::make_shared<DefaultDialogs>();
        env.desktopFolder = desktop;
        // Never destroyed: its destruction would write the settings file.
        return new TMainForm(env);
    }();
    return *window;
}

int boxCount() { return boxes; }

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace Fuzz
