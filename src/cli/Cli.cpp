// tarvix-cli: the command line, the discovery of the compiler, and the commands on the engine.
#include "cli/Cli.h"
#include "cli/Commands.h"
#include "engine/Catalogue.h"
#include "engine/CfgFile.h"
#include "engine/Engine.h"
#include "engine/Groups.h"
#include "engine/Layout.h"
#include "engine/Plan.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#ifndef TARVIX_VERSION
#define TARVIX_VERSION "0"
#endif

namespace Cli {

namespace {

// The groups and variants as the page names them.
const QStringList kGroupWords = {QStringLiteral("delays"),        QStringLiteral("eeprom"),  QStringLiteral("system"),
                                 QStringLiteral("system-melike"), QStringLiteral("strings"), QStringLiteral("math"),
                                 QStringLiteral("fpmath")};

const char *kUsage = "Usage: tarvix-cli [OPTIONS] COMMAND [ARGUMENTS]\n";

const char *kProgramHelp =
    "\n"
    "tarvix-cli runs the library commands of Tarvix without a window: it installs the Morvane\n"
    "replacement libraries into a mikroPascal or mikroBasic PRO for PIC installation, switches each\n"
    "device family (P18, P16enh) between the compiler's own libraries (\"mE libs\") and the\n"
    "replacements, restores the mE libs, checks them, and removes the package.\n"
    "\n"
    "Commands:\n";

const char *kProgramHelpOptions =
    "\n"
    "Options:\n"
    "  --compiler NAME   mikroPascal, mikroBasic or mikroC (default: as the window last had it)\n"
    "  --path DIR        the compiler folder (default: the window's settings, else the registry)\n"
    "  -n, --dry-run     say what the command would do and change nothing\n"
    "  -y, --yes         answer each question with the answer the window recommends\n"
    "  --shortcut        setup: make a desktop shortcut (without it, setup makes none)\n"
    "  --json            status, verify and versions: print JSON on standard output\n"
    "  -h, --help        show this help, or a command's help (tarvix-cli COMMAND --help)\n"
    "  --version         show the program's version\n"
    "\n"
#ifdef Q_OS_WIN
    "The compiler is found in the registry, as the window finds it.\n"
#else
    "The compiler's Wine prefix is read from WINEPREFIX, as the window reads it.\n"
#endif
    "Log lines go to standard output; errors and questions to standard error.\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 usage, 3 refused because another Tarvix window or program\n"
    "holds the compiler folder, 4 a question needs an answer (no terminal and no --yes).\n"
    "\n"
#ifdef Q_OS_WIN
    "Every line is also kept in %LOCALAPPDATA%\\Tarvix\\tarvix.log.\n"
#else
    "Every line is also kept in $XDG_STATE_HOME/tarvix/tarvix.log (~/.local/state/tarvix/tarvix.log).\n"
#endif
    "See tarvix-cli(1).\n";

struct Options {
    QString command;
    QStringList args;
    bool help = false, version = false, dryRun = false, json = false, yes = false, shortcut = false;
    std::optional<uint8_t> compiler;
    QString path;
    std::optional<bool> exceptions;
};

void put(std::FILE *f, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
    std::fflush(f);
}

std::optional<uint8_t> compilerOf(const QString &name)
{
    for (uint8_t c = 0; c < 3; ++c)
        if (name.compare(compilerNameOf(c), Qt::CaseInsensitive) == 0)
            return c;
    return std::nullopt;
}

std::optional<Family> familyOf(const QString &word, bool allowAll)
{
    if (word.compare(QLatin1String("P18"), Qt::CaseInsensitive) == 0)
        return Family::P18;
    if (word.compare(QLatin1String("P16enh"), Qt::CaseInsensitive) == 0)
        return Family::P16enh;
    if (allowAll && (word.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0 ||
                     word.compare(QLatin1String("both"), Qt::CaseInsensitive) == 0))
        return Family::Both;
    return std::nullopt;
}

// The page's choice from the words of the command line, with the page's rules: strings takes math in,
// fpmath takes strings (and so math) in, System on P18 is mE-like only as system-melike.
std::optional<Catalogue::PageChoice> choiceOf(Family f, const QStringList &words, std::optional<bool> exceptions,
                                              uint8_t compiler, QString *problem)
{
    Catalogue::PageChoice c;
    c.stringsEnabled = compiler != 2;
    for (const QString &w : words) {
        const QString g = w.toLower();
        if (g == QLatin1String("delays"))
            c.delays = true;
        else if (g == QLatin1String("eeprom"))
            c.eeprom = true;
        else if (g == QLatin1String("system"))
            c.system = true;
        else if (g == QLatin1String("system-melike")) {
            if (!familyRow(f).mElikeSystem) {
                *problem = QStringLiteral("system-melike is a variant of P18 alone");
                return std::nullopt;
            }
            c.system = true;
            c.mElike = true;
        } else if (g == QLatin1String("strings"))
            c.strings = true;
        else if (g == QLatin1String("math"))
            c.math = true;
        else if (g == QLatin1String("fpmath"))
            c.fpmath = true;
        else {
            *problem = QStringLiteral("unknown group '") + w + QStringLiteral("' (") +
                       kGroupWords.join(QLatin1Char(' ')) + QLatin1Char(')');
            return std::nullopt;
        }
    }
    if (c.fpmath)
        c.strings = true;
    if (c.strings)
        c.math = true;
    if (!c.stringsEnabled)
        c.strings = false;
    c.mathExceptions = exceptions.value_or(false);
    return c;
}

// Reads the command line; a refusal leaves its reason in problem.
std::optional<Options> parse(const QStringList &args, QString *problem)
{
    Options o;
    bool optionsEnd = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        auto value = [&](const QString &name) -> std::optional<QString> {
            if (a.startsWith(name + QLatin1Char('=')))
                return a.mid(name.size() + 1);
            if (i + 1 < args.size())
                return args.at(++i);
            *problem = QStringLiteral("option '") + name + QStringLiteral("' needs a value");
            return std::nullopt;
        };
        if (optionsEnd || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            if (o.command.isEmpty())
                o.command = a;
            else
                o.args << a;
        } else if (a == QLatin1String("--")) {
            optionsEnd = true;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            o.help = true;
        } else if (a == QLatin1String("--version")) {
            o.version = true;
        } else if (a == QLatin1String("-n") || a == QLatin1String("--dry-run")) {
            o.dryRun = true;
        } else if (a == QLatin1String("-y") || a == QLatin1String("--yes")) {
            o.yes = true;
        } else if (a == QLatin1String("--json")) {
            o.json = true;
        } else if (a == QLatin1String("--shortcut")) {
            o.shortcut = true;
        } else if (a == QLatin1String("--exceptions")) {
            o.exceptions = true;
        } else if (a == QLatin1String("--no-exceptions")) {
            o.exceptions = false;
        } else if (a == QLatin1String("--compiler") || a.startsWith(QLatin1String("--compiler="))) {
            const auto v = value(QStringLiteral("--compiler"));
            if (!v)
                return std::nullopt;
            o.compiler = compilerOf(*v);
            if (!o.compiler) {
                *problem =
                    QStringLiteral("unknown compiler '") + *v + QStringLiteral("' (mikroPascal, mikroBasic or mikroC)");
                return std::nullopt;
            }
        } else if (a == QLatin1String("--path") || a.startsWith(QLatin1String("--path="))) {
            const auto v = value(QStringLiteral("--path"));
            if (!v)
                return std::nullopt;
            if (v->isEmpty()) {
                *problem = QStringLiteral("option '--path' needs a folder");
                return std::nullopt;
            }
            o.path = *v;
        } else {
            *problem = QStringLiteral("unknown option '") + a + QLatin1Char('\'');
            return std::nullopt;
        }
    }
    if (o.help || o.version)
        return o;
    if (o.command == QLatin1String("help")) {
        o.help = true;
        o.command = o.args.value(0);
        o.args.clear();
        return o;
    }
    if (o.command.isEmpty()) {
        *problem = QStringLiteral("no command given");
        return std::nullopt;
    }
    const CommandRow *row = command(o.command);
    if (!row) {
        *problem = QStringLiteral("unknown command '") + o.command + QLatin1Char('\'');
        return std::nullopt;
    }
    if (o.json && !row->json) {
        QStringList takers;
        for (const CommandRow &r : commands())
            if (r.json)
                takers << r.name;
        *problem = QStringLiteral("--json is for ") + takers.mid(0, takers.size() - 1).join(QStringLiteral(", ")) +
                   QStringLiteral(" and ") + takers.last();
        return std::nullopt;
    }
    if (o.dryRun && !row->changesFiles) {
        *problem = QStringLiteral("--dry-run is for the commands that change files; ") + o.command +
                   QStringLiteral(" changes nothing");
        return std::nullopt;
    }
    if (o.shortcut && o.command != QLatin1String("setup")) {
        *problem = QStringLiteral("--shortcut is for setup");
        return std::nullopt;
    }
    if (o.exceptions && o.command != QLatin1String("activate")) {
        *problem = QStringLiteral("--exceptions and --no-exceptions are for activate");
        return std::nullopt;
    }
    if (o.args.size() < row->minArgs || (row->maxArgs >= 0 && o.args.size() > row->maxArgs)) {
        *problem = row->argsProblem;
        return std::nullopt;
    }
    if (o.command == QLatin1String("versions") || o.command == QLatin1String("put-back")) {
        const qsizetype want = row->maxArgs;
        if (o.args.at(0).compare(QLatin1String("all"), Qt::CaseInsensitive) == 0 ||
            (o.args.at(0).compare(QLatin1String("P18"), Qt::CaseInsensitive) != 0 &&
             o.args.at(0).compare(QLatin1String("P16enh"), Qt::CaseInsensitive) != 0)) {
            *problem = QStringLiteral("unknown family '") + o.args.at(0) + QStringLiteral("' (P18 or P16enh)");
            return std::nullopt;
        }
        if (!Cfg::isPlainFileName(o.args.at(1))) {
            *problem = QStringLiteral("'") + o.args.at(1) + QStringLiteral("' is no library file name");
            return std::nullopt;
        }
        if (want == 3) {
            const QString &v = o.args.at(2);
            if (v.size() < 6 || v.size() > 64 ||
                !std::all_of(v.begin(), v.end(), [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f'); })) {
                *problem = QStringLiteral("'") + v +
                           QStringLiteral("' is no version: give the start of its hash, 6 to 64 lower-case hex digits");
                return std::nullopt;
            }
        }
    }
    // The arguments are checked before anything is looked up: a family or group that does not exist is a
    // usage error whatever the compiler.
    if (o.command == QLatin1String("activate")) {
        const auto family = familyOf(o.args.first(), false);
        if (!family) {
            *problem = QStringLiteral("unknown family '") + o.args.first() + QStringLiteral("' (P18 or P16enh)");
            return std::nullopt;
        }
        if (!choiceOf(*family, o.args.mid(1), o.exceptions, 0, problem))
            return std::nullopt;
    }
    if (o.command == QLatin1String("restore") && !o.args.isEmpty() && !familyOf(o.args.first(), true)) {
        *problem = QStringLiteral("unknown family '") + o.args.first() + QStringLiteral("' (P18, P16enh or all)");
        return std::nullopt;
    }
    return o;
}

// The groups and variants in force in a family, by the names detection found, as the page shows them.
QStringList groupsInForce(const QStringList &names)
{
    QList<Groups::Group> groups;
    bool mElike = false, noExceptions = false, exceptionsShown = false;
    for (const Groups::GroupRow &g : Groups::groups()) {
        bool found = false;
        for (const QString &name : names) {
            if (!name.contains(g.shownBy, Qt::CaseSensitive))
                continue;
            found = true;
            if (!g.variantShownBy.isEmpty()) {
                const bool holds = name.contains(g.variantShownBy, Qt::CaseSensitive);
                if (g.variant == Groups::PageVariant::MElike)
                    mElike = holds;
                if (g.variant == Groups::PageVariant::Exceptions) {
                    exceptionsShown = true;
                    noExceptions = holds;
                }
            }
        }
        if (found)
            groups << g.group;
    }
    QStringList words;
    for (Groups::Group g : groups) {
        switch (g) {
        case Groups::Group::Delays: words << QStringLiteral("delays"); break;
        case Groups::Group::EEPROM: words << QStringLiteral("eeprom"); break;
        case Groups::Group::System:
            words << (mElike ? QStringLiteral("system-melike") : QStringLiteral("system"));
            break;
        case Groups::Group::Strings: words << QStringLiteral("strings"); break;
        case Groups::Group::Math: words << QStringLiteral("math"); break;
        case Groups::Group::FPMath: words << QStringLiteral("fpmath"); break;
        }
    }
    if (exceptionsShown)
        words << (noExceptions ? QStringLiteral("--no-exceptions") : QStringLiteral("--exceptions"));
    return words;
}

class Runner {
public:
    Runner(const Options &o, Environment env, const CliStreams &io)
        : o_(o), io_(io), face_(io, o.yes), engine_(face_, std::move(env))
    {
        // A desktop shortcut only when asked for: a build machine or a session over ssh has no use of one.
        face_.decide(Engine::kShortcutTopic, o.shortcut ? MsgResult::Yes : MsgResult::No,
                     o.shortcut ? QStringLiteral("--shortcut") : QStringLiteral("without --shortcut"));
    }
    int run();

private:
    const Options &o_;
    CliStreams io_;
    CliFace face_;
    Engine engine_;
    QStringList notes_; // the discovery's lines that stay, as the window keeps them

    bool findCompiler();
    int status();
    int verify();
    int versions();
    int putBack();
    int setup();
    int activate();
    int restore();
    int remove();
    // The end of a command that changes files: the status line, and the exit status.
    int finish(bool ok);
    bool lock();
    void say(const QString &line) { put(io_.out, line + QLatin1Char('\n')); }
    void dry(const QString &line) { say(QStringLiteral("would ") + line); }
    QString offeredVersion() const;
    // The files changed by someone else over replacement libs, as the question names them.
    QStringList changedTexts()
    {
        QStringList out;
        for (const LibFiles::StockLibRef &lib : engine_.libFiles->changedOverReplacement())
            out << LibFiles::familyFolderText(lib.family) + QLatin1Char('\\') + lib.entry;
        return out;
    }
    // A question the command would ask before it changes anything, when nobody can answer it: said,
    // and the exit status.
    int unanswered(const QString &question, const QString &recommended);
};

int Runner::unanswered(const QString &question, const QString &recommended)
{
    face_.error(question);
    face_.error(QStringLiteral("this needs an answer and there is no terminal to ask on: run the command on a "
                               "terminal, or with --yes to take the recommended answer (") +
                recommended + QStringLiteral(")."));
    return NeedsAnswer;
}

bool Runner::findCompiler()
{
    engine_.readIni();
    engine_.InstDir = FileOps::canonicalPath(engine_.InstDir);
    engine_.CfgDir = FileOps::canonicalPath(engine_.CfgDir);
    const uint8_t saved = engine_.Compiler;
    if (o_.compiler)
        engine_.Compiler = *o_.compiler;
    if (!o_.path.isEmpty()) {
        const QString dir = FileOps::canonicalPath(o_.path);
        if (!FileOps::dirExists(dir)) {
            face_.error(QStringLiteral("no such folder: ") + o_.path);
            return false;
        }
        engine_.InstDir = dir;
        engine_.Ver.clear();
        engine_.UpdateVer();
        return true;
    }
    // The folder the window would open on: the one saved for this compiler, unless it lies outside the
    // Wine prefix WINEPREFIX names; else the registry's.
    bool useSaved = engine_.iniFileRead && !engine_.InstDir.isEmpty() && engine_.Compiler == saved;
    if (useSaved && !engine_.env().winePrefix.isEmpty()) {
        const QString chosen = FileOps::canonicalPath(engine_.env().winePrefix);
        if (engine_.InstDir != chosen && !engine_.InstDir.startsWith(chosen + QLatin1Char('/'))) {
            notes_ << QStringLiteral("--- Saved installation path ") + engine_.InstDir +
                          QStringLiteral(" lies outside WINEPREFIX ") + chosen +
                          QStringLiteral(" and has been left aside.");
            useSaved = false;
        }
    }
    if (useSaved) {
        engine_.UpdateVer();
        return true;
    }
    if (!engine_.findInstDir()) {
        face_.printStatus();
        return false;
    }
    return true;
}

bool Runner::lock()
{
    // The window's guard: its refusal is said through a box, which this face prints.
    return engine_.lockTree();
}

int Runner::finish(bool ok)
{
    face_.printStatus();
    if (face_.needsAnswer())
        return NeedsAnswer;
    return ok ? Done : Failed;
}

QString Runner::offeredVersion() const
{
    const auto lines = Cfg::readCfgFile(Layout::join(engine_.SciezkaExe, engine_.CfgFileName(2)));
    return lines ? Cfg::versionText(*lines).value_or(QString()) : QString();
}

int Runner::run()
{
    // status and verify tell; their output may be JSON, which no log line may break into.
    const bool telling = o_.command == QLatin1String("status") || o_.command == QLatin1String("verify") ||
                         o_.command == QLatin1String("versions");
    face_.quiet = telling;
    if (!findCompiler())
        return telling && o_.command == QLatin1String("status") && o_.json ? (say(QStringLiteral("{}")), Failed)
                                                                           : Failed;
    for (const QString &note : std::as_const(notes_))
        face_.log(note);
    const bool usable = engine_.CheckInstall();
    // What the commands look at before they start (status, verify, plans, the questions they would
    // ask) is the record the command would rebuild where it is missing or damaged.
    if (usable)
        engine_.libFiles->lookAtRecord();
    face_.quiet = false;
    if (o_.command == QLatin1String("status"))
        return status();
    if (!usable) {
        face_.error(QStringLiteral("no compiler tree that can take the package in ") +
                    engine_.compilerFolderText(engine_.InstDir));
        return Failed;
    }
    if (o_.command == QLatin1String("verify"))
        return verify();
    if (o_.command == QLatin1String("versions"))
        return versions();
    if (o_.command == QLatin1String("put-back"))
        return putBack();
    if (o_.command == QLatin1String("setup"))
        return setup();
    if (o_.command == QLatin1String("activate"))
        return activate();
    if (o_.command == QLatin1String("restore"))
        return restore();
    return remove();
}

int Runner::status()
{
    Engine &e = engine_;
    // A look: nothing is written, and each file is looked at once.
    const Record::HashCache::Look look(e.libFiles->hashes());
    QJsonObject json;
    const QString prefix =
        e.env().registry && !e.env().registry->foundIn().isEmpty() ? e.env().registry->foundIn() : e.env().winePrefix;
#ifdef Q_OS_WIN
    // On Windows the folder is in its Windows form already.
    const QString windows = QDir::toNativeSeparators(e.InstDir);
#else
    const QString windows = e.env().registry ? e.env().registry->windowsPath(e.InstDir) : QString();
#endif
    json[QStringLiteral("compiler")] = e.CompilerName() + QStringLiteral(" PRO for PIC");
    json[QStringLiteral("version")] = e.Ver;
    json[QStringLiteral("prefix")] = prefix;
    json[QStringLiteral("folder")] = QDir::toNativeSeparators(e.InstDir);
    json[QStringLiteral("windowsFolder")] = windows;
    const bool tree = FileOps::dirExists(Layout::p18Dir(e.InstDir));
    json[QStringLiteral("compilerTree")] = tree;
    json[QStringLiteral("packageInstalled")] = e.PackageInstalled;
    json[QStringLiteral("packageVersion")] = e.RLver;
    if (e.UpgradeAvailable)
        json[QStringLiteral("upgradeTo")] = offeredVersion();

    QStringList lines;
    lines << QStringLiteral("Compiler:  ") + e.CompilerName() + QStringLiteral(" PRO for PIC") +
                 (e.Ver.isEmpty() ? QString() : QStringLiteral(" ") + e.Ver);
    lines << QStringLiteral("Prefix:    ") + (prefix.isEmpty() ? QStringLiteral("-") : prefix);
    lines << QStringLiteral("Folder:    ") + e.compilerFolderText(e.InstDir) +
                 (tree ? QString() : QStringLiteral(" (no compiler library folder)"));
    if (!e.PackageInstalled) {
        lines << QStringLiteral("Package:   not installed");
        // Without the package every family runs the compiler's own libraries.
        QJsonObject families;
        for (Family f : kFamilies) {
            QJsonObject fam;
            fam[QStringLiteral("stock")] = true;
            fam[QStringLiteral("inForce")] = QJsonArray();
            fam[QStringLiteral("replacementLibs")] = QJsonArray();
            families[familyRow(f).name] = fam;
        }
        json[QStringLiteral("families")] = families;
    } else {
        lines << QStringLiteral("Package:   installed, version ") +
                     (e.RLver.isEmpty() ? QStringLiteral("?") : e.RLver) +
                     (e.UpgradeAvailable ? QStringLiteral(" (upgrade to ") + offeredVersion() +
                                               QStringLiteral(" available: tarvix-cli setup)")
                                         : QString());
        if (e.readCfg(false)) {
            const Engine::InForce found = e.detect();
            QJsonObject families;
            for (Family f : kFamilies) {
                const QStringList groups = groupsInForce(found.of(f));
                QJsonArray arr;
                for (const QString &g : groups)
                    arr.append(g);
                QJsonObject fam;
                fam[QStringLiteral("stock")] = groups.isEmpty();
                fam[QStringLiteral("inForce")] = arr;
                QJsonArray files;
                for (const QString &n : found.of(f))
                    files.append(n);
                fam[QStringLiteral("replacementLibs")] = files;
                families[familyRow(f).name] = fam;
                lines << (familyRow(f).name + QStringLiteral(":")).leftJustified(11) +
                             (groups.isEmpty() ? QStringLiteral("stock") : groups.join(QLatin1Char(' ')));
            }
            json[QStringLiteral("families")] = families;
            QStringList changed;
            QJsonArray changedJson;
            for (const LibFiles::StockLibRef &lib : e.libFiles->changedStockLibs()) {
                const QString text = LibFiles::familyFolderText(lib.family) + QLatin1Char('\\') + lib.entry;
                changed << text;
                changedJson.append(text);
            }
            json[QStringLiteral("changedStockLibs")] = changedJson;
            lines << QStringLiteral("Changed mE libs since saved: ") +
                         (changed.isEmpty() ? QStringLiteral("none") : changed.join(QStringLiteral(", ")));
            // Files Tarvix put a replacement lib in and somebody changed since: their own kind.
            QStringList others;
            QJsonArray othersJson;
            for (const LibFiles::StockLibRef &lib : found.changedOverReplacement) {
                const QString text = LibFiles::familyFolderText(lib.family) + QLatin1Char('\\') + lib.entry;
                others << text;
                othersJson.append(text);
            }
            json[QStringLiteral("changedBySomeoneElse")] = othersJson;
            if (!others.isEmpty())
                lines << QStringLiteral("Changed by someone else (neither the saved mE lib nor the replacement lib "
                                        "put there): ") +
                             others.join(QStringLiteral(", "));
        }
    }
    // The record, as it stands on disk (read, never rebuilt here): the one read for the look above
    // where it was read whole, as nothing changed it since.
    Record::LibRecord ownRead;
    const QString recordPath = Layout::recordFile(e.InstDir);
    const bool readWhole = e.libFiles->recordLoad() == Record::LibRecord::Load::Read && !e.libFiles->record().dirty();
    const Record::LibRecord &record = readWhole ? e.libFiles->record() : ownRead;
    QString recordState;
    switch (readWhole ? Record::LibRecord::Load::Read : ownRead.load(recordPath)) {
    case Record::LibRecord::Load::Missing: recordState = QStringLiteral("missing"); break;
    case Record::LibRecord::Load::Read: recordState = QStringLiteral("whole"); break;
    case Record::LibRecord::Load::Damaged: recordState = QStringLiteral("damaged"); break;
    case Record::LibRecord::Load::Unreadable: recordState = QStringLiteral("unreadable"); break;
    }
    QJsonObject rec;
    rec[QStringLiteral("path")] = QDir::toNativeSeparators(recordPath);
    rec[QStringLiteral("state")] = recordState;
    rec[QStringLiteral("stockLibs")] = int(record.stockLibs().size());
    rec[QStringLiteral("replacementLibs")] = int(record.replacementLibs().size());
    json[QStringLiteral("record")] = rec;
    if (e.PackageInstalled || recordState != QLatin1String("missing"))
        lines << QStringLiteral("Record:    ") + recordState + QStringLiteral(" (") +
                     QString::number(record.stockLibs().size()) + QStringLiteral(" mE libs saved, ") +
                     QString::number(record.replacementLibs().size()) + QStringLiteral(" replacement libs known)");
    if (o_.json)
        say(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Indented)).trimmed());
    else
        for (const QString &l : std::as_const(lines))
            say(l);
    return tree ? Done : Failed;
}

int Runner::verify()
{
    Engine &e = engine_;
    QJsonArray problems;
    int checked = 0;
    auto problem = [&](const QString &kind, Family f, const QString &name, const QString &what) {
        QJsonObject p;
        p[QStringLiteral("kind")] = kind;
        p[QStringLiteral("family")] = familyRow(f).name;
        p[QStringLiteral("name")] = name;
        p[QStringLiteral("problem")] = what;
        problems.append(p);
        if (!o_.json)
            say(QStringLiteral("  ") + LibFiles::familyFolderText(f) + QLatin1Char('\\') + name + QStringLiteral(": ") +
                what);
    };
    if (!e.PackageInstalled) {
        face_.error(QStringLiteral("replacement libs are not installed: nothing to verify"));
        if (o_.json)
            say(QStringLiteral("{\"ok\": true, \"checked\": 0, \"problems\": []}"));
        return Done;
    }
    e.readCfg(false);
    // A look: nothing is written, and each file is looked at (and read) once.
    const Record::HashCache::Look look(e.libFiles->hashes());
    Record::LibRecord &record = e.libFiles->record();
    // Every file is read: a size and a time never vouch for bytes here.
    const Record::OwnRule rule = e.libFiles->strictRule();
    // Without a whole record there is nothing to check the saved libs against: said, and a failure,
    // whatever else holds. What the store keeps is checked all the same.
    const auto load = e.libFiles->recordLoad();
    QString recordProblem;
    if (load != Record::LibRecord::Load::Read) {
        recordProblem = QStringLiteral("the package's record ") +
                        QDir::toNativeSeparators(Layout::recordFile(e.InstDir)) +
                        (load == Record::LibRecord::Load::Missing   ? QStringLiteral(" is missing")
                         : load == Record::LibRecord::Load::Damaged ? QStringLiteral(" is damaged")
                                                                    : QStringLiteral(" cannot be read")) +
                        QStringLiteral(": the saved mE libs cannot be checked against a record");
        if (!o_.json)
            say(QStringLiteral("The saved mE libs cannot be checked: ") + recordProblem + QLatin1Char('.'));
    }
    if (!o_.json && recordProblem.isEmpty())
        say(QStringLiteral("Saved mE libs against the package's record:"));
    for (const Record::StockLib &s : recordProblem.isEmpty() ? record.stockLibs() : QList<Record::StockLib>()) {
        ++checked;
        const QString saved = Layout::join(Layout::familyBackupDir(e.InstDir, s.family), s.name);
        if (!FileOps::fileExists(saved))
            problem(QStringLiteral("saved"), s.family, s.name, QStringLiteral("the saved copy is missing"));
        else if (!rule.wholeSavedCopy(saved, s.family, s.name))
            problem(QStringLiteral("saved"), s.family, s.name,
                    QStringLiteral("the saved copy does not hold the bytes recorded"));
    }
    if (!o_.json)
        say(QStringLiteral("Libraries in force:"));
    for (Family f : kFamilies) {
        QStringList names = Cfg::stockEntries(e.list(f));
        for (const Record::StockLib &s : record.stockLibs())
            if (s.family == f)
                names << s.name;
        names.removeDuplicates();
        const QString libDir = Layout::familyLibDir(e.InstDir, f);
        for (const QString &name : std::as_const(names)) {
            const QString path = Layout::join(libDir, name);
            if (!Cfg::isPlainFileName(name) || !FileOps::fileExists(path))
                continue;
            ++checked;
            if (rule.kindOf(path, f, name) == Record::OwnRule::Kind::ChangedOther) {
                problem(QStringLiteral("inForce"), f, name,
                        QStringLiteral("changed by someone else: neither the saved mE lib nor the replacement lib "
                                       "put there"));
                continue;
            }
            if (rule.compilersOwn(path, f, name)) {
                if (record.stock(f, name) && !rule.equalsSavedStock(path, f, name))
                    problem(QStringLiteral("inForce"), f, name,
                            QStringLiteral("an mE lib that changed since it was saved"));
                continue;
            }
            const auto lib = rule.replacementIn(path, f);
            const QString packaged = lib ? Layout::join(Layout::familyReplDir(e.InstDir, f), lib->name) : QString();
            const auto sha = e.libFiles->hashes().sha256(path);
            if (!lib || !FileOps::fileExists(packaged) || e.libFiles->hashes().sha256(packaged) != sha)
                problem(QStringLiteral("inForce"), f, name,
                        QStringLiteral("a replacement lib whose bytes the installed package does not hold"));
        }
    }
    // Every version the store keeps holds the bytes it is kept under.
    int stored = 0;
    for (const Record::Kept &k : record.keptVersions()) {
        ++stored;
        if (e.libFiles->storedVersion(k.sha256).isEmpty())
            problem(QStringLiteral("kept"), k.family, k.name,
                    QStringLiteral("the version kept in the package's store is missing or damaged (") +
                        QString::fromLatin1(k.sha256.toHex().left(12)) + QLatin1Char(')'));
    }
    const bool ok = problems.isEmpty() && recordProblem.isEmpty();
    if (o_.json) {
        QJsonObject json;
        json[QStringLiteral("ok")] = ok;
        json[QStringLiteral("recordProblem")] = recordProblem;
        json[QStringLiteral("keptVersions")] = stored;
        json[QStringLiteral("checked")] = checked;
        json[QStringLiteral("problems")] = problems;
        say(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Indented)).trimmed());
    } else {
        if (problems.isEmpty() && !recordProblem.isEmpty())
            say(QStringLiteral("No library checked is damaged, but the saved mE libs were not checked."));
        else
            say(ok ? QStringLiteral("All ") + QString::number(checked) + QStringLiteral(" libraries are whole.")
                   : QString::number(problems.size()) + QStringLiteral(" of ") + QString::number(checked) +
                         QStringLiteral(" libraries are not as they should be."));
    }
    return ok ? Done : Failed;
}

int Runner::versions()
{
    Engine &e = engine_;
    const Family f = *familyOf(o_.args.at(0), false);
    const QString &name = o_.args.at(1);
    const QList<LibFiles::Version> list = e.libFiles->versions(f, name);
    if (o_.json) {
        QJsonArray arr;
        for (const LibFiles::Version &v : list) {
            QJsonObject o;
            o[QStringLiteral("sha256")] = QString::fromLatin1(v.sha256.toHex());
            o[QStringLiteral("size")] = double(v.size);
            o[QStringLiteral("time")] = v.time.toUTC().toString(Qt::ISODateWithMs);
            o[QStringLiteral("what")] = v.current ? QStringLiteral("current") : v.what;
            o[QStringLiteral("file")] = v.where;
            arr.append(o);
        }
        QJsonObject json;
        json[QStringLiteral("family")] = familyRow(f).name;
        json[QStringLiteral("name")] = name;
        json[QStringLiteral("versions")] = arr;
        say(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Indented)).trimmed());
        return Done;
    }
    const QString text = LibFiles::familyFolderText(f) + QLatin1Char('\\') + name;
    if (list.isEmpty()) {
        say(QStringLiteral("The package keeps no version of ") + text + QLatin1Char('.'));
        return Done;
    }
    say(QStringLiteral("Versions of ") + text + QStringLiteral(" the package keeps:"));
    for (const LibFiles::Version &v : list)
        say(QStringLiteral("  ") + QString::fromLatin1(v.sha256.toHex().left(12)) + QStringLiteral("  ") +
            v.time.toUTC().toString(Qt::ISODate) + QStringLiteral("  ") + QString::number(v.size).rightJustified(9) +
            QStringLiteral(" bytes  ") +
            (v.current ? QStringLiteral("the saved mE lib") : QStringLiteral("kept (") + v.what + QLatin1Char(')')));
    return Done;
}

int Runner::putBack()
{
    Engine &e = engine_;
    const Family f = *familyOf(o_.args.at(0), false);
    const QString &name = o_.args.at(1);
    const QString &prefix = o_.args.at(2);
    if (!lock())
        return Refused;
    std::optional<LibFiles::Version> found;
    int matches = 0;
    for (const LibFiles::Version &v : e.libFiles->versions(f, name))
        if (QString::fromLatin1(v.sha256.toHex()).startsWith(prefix)) {
            found = v;
            ++matches;
        }
    const QString text = LibFiles::familyFolderText(f) + QLatin1Char('\\') + name;
    if (matches != 1) {
        face_.error(matches == 0 ? QStringLiteral("the package keeps no version ") + prefix + QStringLiteral(" of ") +
                                       text + QStringLiteral(" (tarvix-cli versions lists them)")
                                 : QStringLiteral("more than one version of ") + text +
                                       QStringLiteral(" starts with ") + prefix + QStringLiteral(": give more digits"));
        return Failed;
    }
    if (o_.dryRun) {
        dry(found->current
                ? QStringLiteral("change nothing: that version is the saved mE lib of ") + text
                : QStringLiteral("make version ") + QString::fromLatin1(found->sha256.toHex().left(12)) +
                      QStringLiteral(" the saved mE lib of ") + text + QStringLiteral(" (the saved one kept)"));
        return Done;
    }
    e.unlockTree();
    return finish(e.putBackVersion(f, name, found->sha256));
}

int Runner::setup()
{
    Engine &e = engine_;
    if (!lock())
        return Refused;
    if (e.PackageInstalled && !e.UpgradeAvailable) {
        say(QStringLiteral("Nothing to set up: replacement libs ") + e.RLver + QStringLiteral(" are installed."));
        return Done;
    }
    if (o_.dryRun) {
        if (e.UpgradeAvailable) {
            dry(QStringLiteral("upgrade replacement libs from ") + e.RLver + QStringLiteral(" to ") + offeredVersion() +
                QStringLiteral(" in ") + QDir::toNativeSeparators(Layout::packageRoot(e.InstDir)));
            if (e.readCfg(false))
                for (Family f : kFamilies)
                    if (!e.replacementsInForce(f, false).isEmpty())
                        dry(QStringLiteral("first restore the mE libs of ") + familyRow(f).name);
        } else {
            dry(QStringLiteral("install replacement libs ") + offeredVersion() + QStringLiteral(" from ") +
                QDir::toNativeSeparators(e.SciezkaExe) + QStringLiteral(" into ") +
                QDir::toNativeSeparators(Layout::packageRoot(e.InstDir)));
            for (Family f : kFamilies)
                dry(QStringLiteral("save the mE libs of ") + familyRow(f).name + QStringLiteral(" into ") +
                    QDir::toNativeSeparators(Layout::familyBackupDir(e.InstDir, f)));
            dry(QStringLiteral("enter the package in ") + QDir::toNativeSeparators(Layout::packagesIni(e.InstDir)));
            if (o_.shortcut)
                dry(QStringLiteral("make a desktop shortcut"));
        }
        return Done;
    }
    // Every set-up asks first whether to proceed: with nobody to answer, nothing is touched.
    if (!face_.canAsk())
        return unanswered(e.UpgradeAvailable ? QStringLiteral("Replacement libs are about to be updated. Proceed?")
                                             : QStringLiteral("Replacement libs are to be installed. Proceed?"),
                          QStringLiteral("Yes"));
    const bool upgrade = e.UpgradeAvailable;
    const bool ok = e.checkDirs(Engine::LibCommand::ReplLibs);
    if (ok && upgrade) {
        // The window's pages would show the set in force before the upgrade: here it is said.
        for (Family f : kFamilies) {
            const QStringList groups = groupsInForce(e.carriedOver(f));
            if (!groups.isEmpty())
                say(QStringLiteral("In force in ") + familyRow(f).name + QStringLiteral(" before the upgrade: ") +
                    groups.join(QLatin1Char(' ')) + QStringLiteral(" (tarvix-cli activate ") + familyRow(f).name +
                    QLatin1Char(' ') + groups.join(QLatin1Char(' ')) + QLatin1Char(')'));
        }
    }
    return finish(ok);
}

int Runner::activate()
{
    Engine &e = engine_;
    const auto family = familyOf(o_.args.first(), false);
    if (!family) {
        face_.error(QStringLiteral("unknown family '") + o_.args.first() + QStringLiteral("' (P18 or P16enh)"));
        return Usage;
    }
    QString problem;
    const auto choice = choiceOf(*family, o_.args.mid(1), o_.exceptions, e.Compiler, &problem);
    if (!choice) {
        face_.error(problem);
        return Usage;
    }
    if (!e.PackageInstalled) {
        face_.error(QStringLiteral("replacement libs are not installed: run tarvix-cli setup first"));
        return Failed;
    }
    if (e.UpgradeAvailable) {
        face_.error(QStringLiteral("replacement libs ") + offeredVersion() +
                    QStringLiteral(" are offered: run tarvix-cli setup first, as Replacement Libs would"));
        return Failed;
    }
    if (!lock())
        return Refused;
    if (!e.readCfg(false))
        return finish(false);
    const QString name = familyRow(*family).name;
    e.stockActive(*family) = e.replacementsInForce(*family).isEmpty();
    const bool chosen = Catalogue::hasChoice(*choice);
    if (o_.dryRun) {
        if (!chosen && e.stockActive(*family)) {
            say(QStringLiteral("Nothing would change: mE libs are in force in ") + name + QLatin1Char('.'));
            return Done;
        }
        // The plan the activation itself would carry out, taken with its writes switched off.
        const Plan plan = e.planAccept(*family, *choice);
        say(terminalText(plan.summary()));
        for (const QString &line : plan.details())
            say(QStringLiteral("  ") + line);
        return Done;
    }
    // The questions the window asks before anything changes: with nobody to answer them, nothing is
    // touched.
    if (!face_.canAsk()) {
        if (!e.libFiles->changedOverReplacement().isEmpty())
            return unanswered(terminalText(LibFiles::changedOverReplacementQuestion(changedTexts())),
                              QStringLiteral("No"));
        const bool changed = !e.libFiles->changedStockLibs().isEmpty();
        if (changed || (!chosen && !e.stockActive(*family)))
            return unanswered(changed ? terminalText(LibFiles::kChangedQuestion)
                                      : QStringLiteral("No replacement lib for ") + name +
                                            QStringLiteral(" was chosen. Do you wish to activate mE libs?"),
                              changed ? QStringLiteral("Yes") : QStringLiteral("OK"));
    }
    // The window's library check of Replacement Libs: the tree, the configuration files, detection, and
    // changed mE libs offered for saving first.
    if (!e.checkLibs(Engine::LibCommand::ReplLibs).goOn)
        return finish(false);
    switch (e.beginAccept(*family, *choice)) {
    case Engine::Accept::KeepPages: return finish(false);
    case Engine::Accept::RestoreStock: return finish(e.restoreStockLibs(*family));
    case Engine::Accept::Stopped: return finish(false);
    case Engine::Accept::Go: break;
    }
    return finish(e.finishAccept(*family, *choice));
}

int Runner::restore()
{
    Engine &e = engine_;
    std::optional<Family> asked;
    if (!o_.args.isEmpty()) {
        asked = familyOf(o_.args.first(), true);
        if (!asked) {
            face_.error(QStringLiteral("unknown family '") + o_.args.first() +
                        QStringLiteral("' (P18, P16enh or all)"));
            return Usage;
        }
    }
    if (!e.PackageInstalled) {
        say(QStringLiteral("Replacement libs are not installed: the mE libs are in force."));
        return Done;
    }
    if (!lock())
        return Refused;
    if (!e.readCfg(false))
        return finish(false);
    e.detect();
    // The families asked for that run replacement libs; one that runs its mE libs is left as it is.
    bool p18 = !e.MeLibsActiveP18 && (!asked || covers(*asked, Family::P18));
    bool p16 = !e.MeLibsActiveP16e && (!asked || covers(*asked, Family::P16enh));
    if (!p18 && !p16) {
        say(QStringLiteral("mE libs are in force in ") + familiesText(asked.value_or(Family::Both)) +
            QStringLiteral(": nothing to restore."));
        return Done;
    }
    const Family which = p18 && p16 ? Family::Both : (p18 ? Family::P18 : Family::P16enh);
    if (o_.dryRun) {
        const Plan plan = e.planRestore(which);
        say(terminalText(plan.summary()));
        for (const QString &line : plan.details())
            say(QStringLiteral("  ") + line);
        return Done;
    }
    if (!face_.canAsk() && !e.libFiles->changedOverReplacement().isEmpty())
        return unanswered(terminalText(LibFiles::changedOverReplacementQuestion(changedTexts())), QStringLiteral("No"));
    if (!face_.canAsk() && !e.libFiles->changedStockLibs().isEmpty())
        return unanswered(terminalText(LibFiles::kChangedQuestion), QStringLiteral("Yes"));
    // The mE Libs command's check: changed mE libs are offered for saving before they are overwritten.
    if (!e.checkLibs(Engine::LibCommand::MeLibs).goOn)
        return finish(false);
    return finish(e.restoreStockLibs(which));
}

int Runner::remove()
{
    Engine &e = engine_;
    if (o_.dryRun) {
        if (!lock())
            return Refused;
        const QStringList plan = e.removalPlan();
        if (plan.isEmpty())
            say(QStringLiteral("Nothing to remove: replacement libs are not installed in ") +
                e.compilerFolderText(e.InstDir) + QLatin1Char('.'));
        for (const QString &step : plan)
            dry(step);
        return Done;
    }
    if (!face_.canAsk() && !e.removalPlan().isEmpty())
        return unanswered(QStringLiteral("Remove the replacement libs package from ") +
                              e.compilerFolderText(e.InstDir) + QStringLiteral(" ?"),
                          QStringLiteral("Yes"));
    switch (e.removePackage()) {
    case Engine::Removal::Removed:
    case Engine::Removal::NothingThere: return finish(true);
    case Engine::Removal::Busy: face_.printStatus(); return Refused;
    case Engine::Removal::Canceled:
    case Engine::Removal::Failed: break;
    }
    return finish(false);
}

} // namespace

QString versionText() { return QStringLiteral("tarvix-cli ") + QStringLiteral(TARVIX_VERSION); }

namespace {

int runLine(const QStringList &args, Environment env, const CliStreams &streams)
{
    QString problem;
    const auto options = parse(args, &problem);
    if (!options) {
        put(streams.err, QStringLiteral("tarvix-cli: ") + problem + QLatin1Char('\n') + QString::fromLatin1(kUsage) +
                             QStringLiteral("Try 'tarvix-cli --help'.\n"));
        return Usage;
    }
    if (options->version) {
        put(streams.out, versionText() + QLatin1Char('\n'));
        return Done;
    }
    if (options->help) {
        if (options->command.isEmpty()) {
            put(streams.out, QString::fromLatin1(kUsage) + QString::fromLatin1(kProgramHelp) + commandList() +
                                 QString::fromLatin1(kProgramHelpOptions));
            return Done;
        }
        const CommandRow *row = command(options->command);
        const QString help = row ? commandHelp(*row) : QString();
        if (help.isEmpty()) {
            put(streams.err, QStringLiteral("tarvix-cli: unknown command '") + options->command +
                                 QStringLiteral("'\n") + QString::fromLatin1(kUsage));
            return Usage;
        }
        put(streams.out, help);
        return Done;
    }
    // A dry run changes nothing, the lasting log included: its lines go to the terminal alone.
    if (options->dryRun)
        env.stateFolder.clear();
    Runner runner(*options, std::move(env), streams);
    return runner.run();
}

} // namespace

int run(const QStringList &args, Environment env, const CliStreams &streams)
{
    const int code = runLine(args, std::move(env), streams);
    // Output that could not be written (a full disk, a closed pipe) is a failure, not a success.
    if (std::fflush(streams.out) != 0 || std::ferror(streams.out)) {
        const int error = errno;
        put(streams.err, QStringLiteral("tarvix-cli: the output could not be written") +
                             (error ? QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)) : QString()) +
                             QLatin1Char('\n'));
        return code == Done ? Failed : code;
    }
    return code;
}

} // namespace Cli
