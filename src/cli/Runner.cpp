// The context every command of tarvix-cli runs in: the target found in its order, the tree checked, the
// helpers the commands share, and the end of every command (its outcome said, logged and in the JSON).
#include "cli/Runner.h"
#include "cli/Commands.h"
#include "cli/Words.h"
#include "engine/model/CfgFile.h"
#include "engine/model/Discovery.h"
#include "engine/model/Layout.h"
#include "engine/model/TreeCompiler.h"
#include "platform/FileOps.h"
#include "platform/WineRegistry.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace Cli {

const QString Runner::kMikroCRefusal = QStringLiteral("Replacement libs for mC PRO for PIC do not exist yet.\rSorry.");

void chooseRegistry(const Options &o, Environment &env)
{
    QString prefix = o.prefix;
    if (prefix.isEmpty() && o.path.isEmpty() && o.projectFile && o.projectFile->path.isEmpty())
        prefix = o.projectFile->prefix;
    if (prefix.isEmpty())
        return;
    const QString canonical = FileOps::canonicalPath(prefix);
    env.registry = std::make_shared<WineRegistry>(canonical.isEmpty() ? prefix : canonical);
    env.winePrefix = canonical.isEmpty() ? prefix : canonical;
}

Runner::Runner(const Options &options, Environment env, const CliStreams &streams, const QStringList &args)
    : o(options), io(streams), face(streams, options.yes), engine(face, std::move(env)), args_(args)
{
    // A desktop shortcut only when asked for: a build machine or a session over ssh has no use of one.
    engine.answerInAdvance(Engine::kShortcutTopic, o.shortcut ? MsgResult::Yes : MsgResult::No,
                           o.shortcut ? QStringLiteral("--shortcut") : QStringLiteral("without --shortcut"));
}

void Runner::say(const QString &line)
{
    if (!line.startsWith(QLatin1Char(' ')))
        lastSaid_ = line;
    if (o.quiet || o.json)
        return;
    face.endProgress();
    put(io.out, line + QLatin1Char('\n'));
}

QStringList Runner::changedTexts()
{
    QStringList out;
    for (const LibFiles::StockLibRef &lib : engine.libFiles().changedOverReplacement())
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

QJsonObject Runner::targetJson() const
{
    QJsonObject t;
    t[QStringLiteral("from")] = targetFrom;
    t[QStringLiteral("compiler")] = engine.CompilerName();
    t[QStringLiteral("folder")] = QDir::toNativeSeparators(engine.state().InstDir);
#ifdef Q_OS_WIN
    // On Windows the folder is in its Windows form already.
    t[QStringLiteral("windowsFolder")] = QDir::toNativeSeparators(engine.state().InstDir);
#else
    t[QStringLiteral("windowsFolder")] =
        engine.env().registry ? engine.env().registry->windowsPath(engine.state().InstDir) : QString();
#endif
    t[QStringLiteral("version")] = engine.state().Ver;
    return t;
}

bool Runner::takeFolder(const QString &dir, const QString &from, bool compilerGiven)
{
    const QString canonical = FileOps::canonicalPath(dir);
    if (canonical.isEmpty() || !FileOps::dirExists(canonical)) {
        face.error(QStringLiteral("no such folder: ") + QDir::toNativeSeparators(dir) + QStringLiteral(" (") + from +
                   QLatin1Char(')'));
        return false;
    }
    // The folder tells its compiler as the folder panel tells it, unless the command line names one.
    const TreeCompiler::Told told = TreeCompiler::of(canonical);
    if (!told.libraryFolder) {
        face.error(QDir::toNativeSeparators(canonical) +
                   QStringLiteral(" is no compiler folder: it holds no Uses\\P18 (") + from + QLatin1Char(')'));
        return false;
    }
    engine.useFolder(canonical, !compilerGiven ? told.compiler : std::nullopt);
    targetFrom = from;
    return true;
}

bool Runner::findCompiler()
{
    engine.readSettings();
    const QString savedDir = engine.state().InstDir;
    const uint8_t saved = engine.state().Compiler;
    const ProjectFile *project = o.projectFile ? &*o.projectFile : nullptr;
    if (o.compiler)
        engine.useCompiler(*o.compiler);
    else if (project && project->compiler)
        engine.useCompiler(*project->compiler);
    const QString name = engine.CompilerName() + QStringLiteral(" PRO for PIC");
    engine.useInstallPath(QString(), engine.state().Compiler);
    if (!o.path.isEmpty())
        return takeFolder(o.path, QStringLiteral("--path"), o.compiler.has_value());
    if (o.prefix.isEmpty() && project && !project->path.isEmpty())
        return takeFolder(project->path, project->file + QStringLiteral(" (path)"), o.compiler || project->compiler);
    // The registry holds the compiler's key with a folder that has a place here.
    auto inRegistry = [this]() {
        const auto key = engine.env().registry
                             ? engine.env().registry->readKey(Discovery::registryKeyPath(engine.state().Compiler))
                             : std::nullopt;
        return key && key->defaultValue && !key->defaultValue->isEmpty() &&
               !engine.env().registry->localPath(*key->defaultValue).isEmpty();
    };
    const QString prefix = !o.prefix.isEmpty() ? o.prefix : (project ? project->prefix : QString());
    if (!prefix.isEmpty()) {
        const QString from = !o.prefix.isEmpty()
                                 ? QStringLiteral("--prefix ") + prefix
                                 : project->file + QStringLiteral(" (prefix = ") + prefix + QLatin1Char(')');
#ifdef Q_OS_WIN
        face.error(QStringLiteral("a Wine prefix is named (") + from +
                   QStringLiteral("), but on Windows the compiler is found in the registry: name its folder "
                                  "with --path DIR"));
        return false;
#else
        if (!WinePrefixes::isPrefix(engine.env().winePrefix)) {
            face.error(prefix + QStringLiteral(" is no Wine prefix: it holds no system.reg and dosdevices (") + from +
                       QLatin1Char(')'));
            return false;
        }
        if (!inRegistry()) {
            tried_ << QStringLiteral("the registry of the Wine prefix ") + engine.env().winePrefix +
                          QStringLiteral(" (") + from + QLatin1Char(')');
            return false;
        }
        targetFrom = from;
        return engine.findInstDir();
#endif
    }
#ifdef Q_OS_WIN
    if (inRegistry()) {
        targetFrom = QStringLiteral("the registry");
        return engine.findInstDir();
    }
    tried_ << QStringLiteral("the registry (HKEY_LOCAL_MACHINE\\") +
                  Discovery::registryKeyPath(engine.state().Compiler) + QLatin1Char(')');
#else
    if (!engine.env().winePrefix.isEmpty()) {
        // The prefix the user chose alone.
        if (inRegistry()) {
            targetFrom = QStringLiteral("WINEPREFIX=") + engine.env().winePrefix;
            return engine.findInstDir();
        }
        tried_ << QStringLiteral("the registry of WINEPREFIX=") + engine.env().winePrefix +
                      (WinePrefixes::isPrefix(engine.env().winePrefix) ? QString()
                                                                       : QStringLiteral(" (no Wine prefix there)"));
        return false;
    }
    if (inRegistry()) {
        const bool found = engine.findInstDir();
        targetFrom = QStringLiteral("the Wine prefix ") + engine.env().registry->foundIn() +
                     QStringLiteral(", the first found whose registry holds it");
        return found;
    }
    const QStringList prefixes = WinePrefixes::find(QDir::homePath(), QString());
    tried_ << QStringLiteral("WINEPREFIX (not set)");
    tried_ << (prefixes.isEmpty() ? QStringLiteral("the Wine prefixes searched (none found below ") + QDir::homePath() +
                                        QLatin1Char(')')
                                  : QStringLiteral("the Wine prefixes ") + prefixes.join(QStringLiteral(", ")) +
                                        QStringLiteral(" (none holds ") + name + QLatin1Char(')'));
#endif
    // Only when nothing else names a target: the folder the window last used, for the same compiler.
    if (engine.state().iniFileRead && !savedDir.isEmpty() && engine.state().Compiler == saved &&
        FileOps::dirExists(savedDir)) {
        engine.useInstallPath(savedDir, engine.state().Compiler);
        engine.UpdateVer();
        targetFrom = QStringLiteral("the folder the window last used (its settings)");
        return true;
    }
    tried_ << QStringLiteral("the folder the window last used (") +
                  (savedDir.isEmpty() || engine.state().Compiler != saved ? QStringLiteral("none for ") + name
                                                                          : savedDir + QStringLiteral(", not there")) +
                  QLatin1Char(')');
    return false;
}

int Runner::finish(bool ok)
{
    face.printStatus(ok && !face.needsAnswer());
    if (face.needsAnswer())
        return NeedsAnswer;
    return ok ? Done : Failed;
}

QString Runner::offeredVersion() const
{
    const auto lines = Cfg::readCfgFile(Layout::join(engine.state().SciezkaExe, engine.CfgFileName(2)));
    return lines ? Cfg::versionText(*lines).value_or(QString()) : QString();
}

void Runner::putPlan(const Plan &plan)
{
    QJsonArray changed, kept, failed;
    auto entry = [](Family f, const QString &name, const QString &what) {
        QJsonObject o;
        o[QStringLiteral("family")] = familyRow(f).name;
        o[QStringLiteral("name")] = name;
        o[QStringLiteral("what")] = what;
        return o;
    };
    for (const Plan::FamilyChanges &c : plan.families) {
        for (const QString &n : c.savedFirst)
            changed.append(entry(c.family, n, QStringLiteral("saved-first")));
        for (const QString &n : c.inForce)
            changed.append(entry(c.family, n, QStringLiteral("replacement-in-force")));
        for (const QString &n : c.stockBack)
            changed.append(entry(c.family, n, QStringLiteral("stock-back")));
        for (const QString &n : c.removed)
            changed.append(entry(c.family, n, QStringLiteral("removed")));
        for (const QString &n : c.left)
            kept.append(entry(c.family, n, QStringLiteral("no-saved-copy")));
        for (const QString &n : c.stillReplaced)
            kept.append(entry(c.family, n, QStringLiteral("still-replaced")));
        for (const QString &n : c.missing)
            failed.append(entry(c.family, n, QStringLiteral("missing")));
    }
    json[QStringLiteral("changed")] = changed;
    json[QStringLiteral("kept")] = kept;
    json[QStringLiteral("failed")] = failed;
    json[QStringLiteral("dryRun")] = o.dryRun;
}

int Runner::end(int code)
{
    face.endProgress();
    if (o.json) {
        json[QStringLiteral("schema")] = kSchema;
        json[QStringLiteral("command")] = o.command;
        json[QStringLiteral("ok")] = code == Done;
        json[QStringLiteral("exit")] = code;
        if (o.row->target) {
            json[QStringLiteral("target")] =
                targetFrom.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(targetJson());
            if (!tried_.isEmpty())
                json[QStringLiteral("tried")] = QJsonArray::fromStringList(tried_);
        }
        json[QStringLiteral("outcome")] = face.outcomes.join(QLatin1Char('\n'));
        json[QStringLiteral("log")] = QJsonArray::fromStringList(face.logged);
        json[QStringLiteral("errors")] = QJsonArray::fromStringList(face.errors);
        put(io.out, QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Indented)));
    }
    if (LastingLog *log = engine.lastingLog()) {
        const QString said = !face.outcomes.isEmpty() ? face.outcomes.last()
                             : !face.errors.isEmpty() ? face.errors.last()
                                                      : lastSaid_;
        log->endCommand(engine.state().InstDir, QStringLiteral("outcome: exit ") + QString::number(code) +
                                                    (said.isEmpty() ? QString() : QStringLiteral(": ") + said));
    }
    return code;
}

int Runner::run()
{
    face.quiet = o.quiet;
    face.logToErr = o.json;
    // The lasting log holds the command as one run of lines under a short id (nothing for a dry run).
    if (o.row->target)
        if (LastingLog *log = engine.openLastingLog())
            log->beginCommand(QString::number(QRandomGenerator::global()->generate() & 0xffffff, 16)
                                  .rightJustified(6, QLatin1Char('0')),
                              QStringLiteral("tarvix-cli ") + args_.join(QLatin1Char(' ')));
    if (!o.row->target)
        return end(o.row->run(*this));
    const ProjectFile *project = o.projectFile ? &*o.projectFile : nullptr;
    if (!o.compiler && o.path.isEmpty() && project && project->compiler == 2) {
        face.error(kMikroCRefusal + QStringLiteral(" (") + project->file + QLatin1Char(')'));
        return end(Failed);
    }
    // The commands that tell (status, verify, versions, check) change nothing; their output may be JSON,
    // which no log line may break into.
    const bool telling = !o.row->changesFiles;
    face.quiet = telling || o.quiet;
    if (!findCompiler()) {
        face.quiet = o.quiet;
        if (face.errors.isEmpty()) {
            // The engine's own words, then what was tried and what to type.
            if (engine.state().InstDir.isEmpty() && targetFrom.isEmpty())
                engine.findInstDir();
            face.printStatus();
            face.error(QStringLiteral("no ") + engine.CompilerName() + QStringLiteral(" PRO for PIC found; tried ") +
                       tried_.join(QStringLiteral("; ")) +
                       QStringLiteral(". Name the compiler folder with --path DIR") +
#ifdef Q_OS_WIN
                       QStringLiteral("."));
#else
                       QStringLiteral(" or its Wine prefix with --prefix DIR."));
#endif
        }
        return end(Failed);
    }
    if (LastingLog *log = engine.lastingLog())
        log->add(engine.state().InstDir, QStringLiteral("target: ") + engine.CompilerName() +
                                             QStringLiteral(" PRO for PIC in ") + engine.state().InstDir +
                                             QStringLiteral(", from ") + targetFrom);
    face.quiet = o.quiet;
    if (!o.quiet && !o.json)
        put(io.err, QStringLiteral("tarvix-cli: ") + engine.CompilerName() + QStringLiteral(" PRO for PIC in ") +
                        engine.compilerFolderText(engine.state().InstDir) + QStringLiteral(", from ") + targetFrom +
                        QLatin1Char('\n'));
    face.quiet = telling || o.quiet;
    const bool usable = engine.CheckInstall();
    // What the commands look at before they start (status, verify, plans, the questions they would
    // ask) is the record the command would rebuild where it is missing or damaged.
    if (usable)
        engine.libFiles().lookAtRecord();
    face.quiet = o.quiet;
    if (!usable && o.row->needsTree) {
        face.error(QStringLiteral("no compiler tree that can take the package in ") +
                   engine.compilerFolderText(engine.state().InstDir));
        return end(Failed);
    }
    return end(o.row->run(*this));
}

} // namespace Cli
