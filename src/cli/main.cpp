// tarvix-cli: the library commands of Tarvix on a terminal (cli/Cli.h).
#include "cli/Cli.h"

#include <QCoreApplication>
#include <QStringList>

#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
#ifdef Q_OS_WIN
    // The command line as the system holds it (UTF-16): argv is in the ANSI code page, which has no
    // place for most characters of a path.
    const QStringList args = QCoreApplication::arguments().mid(1);
#else
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
#endif
    CliStreams streams;
    streams.interactive = ::isatty(STDIN_FILENO) == 1;
    streams.outTerminal = ::isatty(STDOUT_FILENO) == 1;
    streams.errTerminal = ::isatty(STDERR_FILENO) == 1;
    return Cli::run(args, makeCoreEnvironment(), streams);
}
