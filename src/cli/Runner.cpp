// The context every command of tarvix-cli runs in: the compiler found as the window finds it, the tree
// checked, and the helpers the commands share.
#include "cli/Runner.h"
#include "cli/Commands.h"
#include "cli/Words.h"
#include "engine/CfgFile.h"
#include "engine/Layout.h"
#include "platform/FileOps.h"

namespace Cli {

Runner::Runner(const Options &options, Environment env, const CliStreams &streams)
    : o(options), io(streams), face(streams, options.yes), engine(face, std::move(env))
{
    // A desktop shortcut only when asked for: a build machine or a session over ssh has no use of one.
    face.decide(Engine::kShortcutTopic, o.shortcut ? MsgResult::Yes : MsgResult::No,
                o.shortcut ? QStringLiteral("--shortcut") : QStringLiteral("without --shortcut"));
}

void Runner::say(const QString &line) { put(io.out, line + QLatin1Char('\n')); }

QStringList Runner::changedTexts()
{
    QStringList out;
    for (const LibFiles::StockLibRef &lib : engine.libFiles->changedOverReplacement())
        out << LibFiles::familyFolderText(lib.family) + QLatin1Char('\\') + lib.entry;
    return out;
}

int Runner::unanswered(const QString &question, const QString &recommended)
{
    face.error(question);
    face.error(QStringLiteral("this needs an answer and there is no terminal to ask on: run the command on a "
                              "terminal, or with --yes to take the recommended answer (") +
               recommended + QStringLiteral(")."));
    return NeedsAnswer;
}

bool Runner::findCompiler()
{
    engine.readIni();
    engine.InstDir = FileOps::canonicalPath(engine.InstDir);
    engine.CfgDir = FileOps::canonicalPath(engine.CfgDir);
    const uint8_t saved = engine.Compiler;
    if (o.compiler)
        engine.Compiler = *o.compiler;
    if (!o.path.isEmpty()) {
        const QString dir = FileOps::canonicalPath(o.path);
        if (!FileOps::dirExists(dir)) {
            face.error(QStringLiteral("no such folder: ") + o.path);
            return false;
        }
        engine.InstDir = dir;
        engine.Ver.clear();
        engine.UpdateVer();
        return true;
    }
    // The folder the window would open on: the one saved for this compiler, unless it lies outside the
    // Wine prefix WINEPREFIX names; else the registry's.
    bool useSaved = engine.iniFileRead && !engine.InstDir.isEmpty() && engine.Compiler == saved;
    if (useSaved && !engine.env().winePrefix.isEmpty()) {
        const QString chosen = FileOps::canonicalPath(engine.env().winePrefix);
        if (engine.InstDir != chosen && !engine.InstDir.startsWith(chosen + QLatin1Char('/'))) {
            notes_ << QStringLiteral("--- Saved installation path ") + engine.InstDir +
                          QStringLiteral(" lies outside WINEPREFIX ") + chosen +
                          QStringLiteral(" and has been left aside.");
            useSaved = false;
        }
    }
    if (useSaved) {
        engine.UpdateVer();
        return true;
    }
    if (!engine.findInstDir()) {
        face.printStatus();
        return false;
    }
    return true;
}

int Runner::finish(bool ok)
{
    face.printStatus();
    if (face.needsAnswer())
        return NeedsAnswer;
    return ok ? Done : Failed;
}

QString Runner::offeredVersion() const
{
    const auto lines = Cfg::readCfgFile(Layout::join(engine.SciezkaExe, engine.CfgFileName(2)));
    return lines ? Cfg::versionText(*lines).value_or(QString()) : QString();
}

int Runner::run()
{
    // The commands that tell (status, verify, versions) change nothing; their output may be JSON,
    // which no log line may break into.
    const bool telling = !o.row->changesFiles;
    face.quiet = telling;
    if (!findCompiler())
        return telling && o.command == QLatin1String("status") && o.json ? (say(QStringLiteral("{}")), Failed) : Failed;
    for (const QString &note : std::as_const(notes_))
        face.log(note);
    const bool usable = engine.CheckInstall();
    // What the commands look at before they start (status, verify, plans, the questions they would
    // ask) is the record the command would rebuild where it is missing or damaged.
    if (usable)
        engine.libFiles->lookAtRecord();
    face.quiet = false;
    if (!usable && o.row->needsTree) {
        face.error(QStringLiteral("no compiler tree that can take the package in ") +
                   engine.compilerFolderText(engine.InstDir));
        return Failed;
    }
    return o.row->run(*this);
}

} // namespace Cli
