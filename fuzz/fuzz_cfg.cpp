// The library configuration files: decoding, the version line, stock and replacement entries, the
// version number, and every rule that turns a name from the file into a path or a target name. The
// invariants: the lists split at the version line, hold every line that is not blank (empty, or blanks
// and tabs only) in the file's order, and no blank one; a folder formed from an entry
// never leaves the distribution's folder; a plain name never yields a target that is no plain name.
// Then the window loads the bytes as the main configuration file, and the part after the first form
// feed (when there is one) as the P16enh file, with readCfg for set-up and for the commands.
#include "FuzzSupport.h"
#include "support/EngineTesting.h"

#include "engine/model/Catalogue.h"
#include "engine/model/StockLibs.h"
#include "engine/model/CfgFile.h"
#include "engine/model/Layout.h"
#include "platform/TextFile.h"

#include <QDir>

#include <algorithm>

namespace {

using Fuzz::check;

const QString kRoot = QStringLiteral("/dist/program");

bool insideRoot(const QString &folder)
{
    if (folder == kRoot)
        return true;
    if (!folder.startsWith(kRoot + QLatin1Char('/')))
        return false;
    const QStringList parts = folder.mid(kRoot.size() + 1).split(QLatin1Char('/'));
    for (const QString &p : parts)
        if (p.isEmpty() || p == QStringLiteral(".") || p == QStringLiteral(".."))
            return false;
    return QDir::cleanPath(folder).startsWith(kRoot);
}

// Empty, or blanks and tabs only: such a line names no library.
bool blank(const QString &line)
{
    return std::all_of(line.cbegin(), line.cend(),
                       [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

// The list is exactly the lines of [from, to) that are not blank, in their order.
bool holdsTheLinesOf(const QStringList &list, const QStringList &lines, qsizetype from, qsizetype to)
{
    qsizetype next = 0;
    for (qsizetype i = from; i < to; ++i) {
        if (blank(lines.at(i)))
            continue;
        if (next >= list.size() || list.at(next) != lines.at(i))
            return false;
        ++next;
    }
    return next == list.size();
}

void checkName(const QString &name, uint8_t compiler)
{
    const bool plain = Cfg::isPlainFileName(name);
    if (plain)
        check(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && name != QStringLiteral("..") &&
                  name != QStringLiteral(".") && !name.contains(QChar(0)),
              "a plain name that is none");
    const QString lext = Catalogue::sourceExt(compiler);
    if (const auto counterpart = StockLibs::compiledCounterpart(name, lext))
        check(Cfg::isPlainFileName(*counterpart) && *counterpart != name, "stock counterpart is no plain name");

    // Every group decision on a few page choices.
    for (Family family : {Family::P18, Family::P16enh}) {
        for (int bits = 0; bits < 512; bits += 73) {
            Catalogue::PageChoice c;
            c.delays = bits & 1;
            c.eeprom = bits & 2;
            c.system = bits & 4;
            c.strings = bits & 8;
            c.math = bits & 16;
            c.fpmath = bits & 32;
            c.stringsEnabled = bits & 64;
            c.mElike = bits & 128;
            c.mathExceptions = bits & 256;
            const Catalogue::Decision d = Catalogue::decide(name, family, c, lext);
            if (plain)
                check(Cfg::isPlainFileName(d.target), "a target name formed from a plain name is no plain name");
        }
        const QString stem = Catalogue::detectionStem(name, family);
        (void)stem;
    }
}

// readCfg on the window: its answer agrees with what it loaded, and a refusal is shown once.
void checkReadCfg(const QByteArray &bytes)
{
    TMainForm &f = Fuzz::form();
    const qsizetype cut = bytes.indexOf('\f');
    const QString folder = f.env().programFolder;
    Fuzz::writeFile(Layout::join(folder, QStringLiteral("Morvane_mP.cfg")), cut < 0 ? bytes : bytes.left(cut));
    Fuzz::writeFile(Layout::join(folder, QStringLiteral("MorvaneP16e_mP.cfg")),
                    cut < 0 ? QByteArray("ReplLibsVer=1.11\n") : bytes.mid(cut + 1));
    // The reader takes the file whole, whatever its size; it refuses one only for a line no entry
    // could be, and says so.
    QString why;
    const QString mainPath = Layout::join(folder, QStringLiteral("Morvane_mP.cfg"));
    const TextContent decoded = decodeText(cut < 0 ? bytes : bytes.left(cut));
    const bool tooLong = std::any_of(decoded.lines.cbegin(), decoded.lines.cend(),
                                     [](const QString &line) { return line.size() > Cfg::kMaxCfgLineChars; });
    if (const auto read = Cfg::readCfgFile(mainPath, &why))
        check(!tooLong && *read == decoded.lines, "the reader's lines are not the file's");
    else
        check(tooLong && why.startsWith(mainPath + QStringLiteral(": line ")), "a refusal without its reason");
    for (bool install : {true, false}) {
        EngineTesting::state(f.engine()).Compiler = 0;
        EngineTesting::state(f.engine()).CfgDir = folder;
        EngineTesting::state(f.engine()).RLver.clear();
        EngineTesting::list(f.engine(), Family::P18).clear();
        EngineTesting::list(f.engine(), Family::P16enh).clear();
        const int boxesBefore = Fuzz::boxCount();
        const bool ok = f.engine().readCfg(install);
        check(f.engine().state().CfgDir == folder, "readCfg moved CfgDir away from the folder of the file");
        if (ok) {
            check(Fuzz::boxCount() == boxesBefore, "a box on success");
            check(Cfg::versionText(f.engine().list(Family::P18)) == std::optional<QString>(f.engine().state().RLver),
                  "RLver is not the version line");
            const auto n = Cfg::versionNumber(f.engine().state().RLver);
            if (n && *n >= 1008)
                check(Cfg::versionLineIndex(f.engine().list(Family::P16enh)) >= 0,
                      "P16enh list without a version line");
            else
                check(f.engine().list(Family::P16enh).isEmpty(), "P16enh list loaded for an older package");
        } else {
            check(Fuzz::boxCount() == boxesBefore + 1, "a refusal without exactly one box");
            check(f.engine().list(Family::P18).isEmpty(), "a refused main list stays loaded");
        }
    }
}

} // namespace

// One-time set-up before the first input, so that it never counts as a leak of one.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::form();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TextContent text = decodeText(bytes);
    const QStringList &lines = text.lines;

    const int v = Cfg::versionLineIndex(lines);
    const QStringList stock = Cfg::stockEntries(lines);
    const QStringList repl = Cfg::replacementEntries(lines);
    const auto version = Cfg::versionText(lines);
    if (v < 0) {
        check(!version && stock.isEmpty(), "stock entries in a file without a version line");
        check(holdsTheLinesOf(repl, lines, 0, lines.size()), "replacement entries of a file without a version line");
    } else {
        check(version.has_value(), "version line without a value");
        check(holdsTheLinesOf(stock, lines, 0, v), "the stock entries are not the lines before the version line");
        check(holdsTheLinesOf(repl, lines, v + 1, lines.size()),
              "the replacement entries are not the lines after the version line");
        for (const QString &s : stock) {
            const qsizetype eq = s.indexOf(QLatin1Char('='));
            check(eq < 0 || s.left(eq).compare(Cfg::kVersionKey, Qt::CaseInsensitive) != 0,
                  "a version line before the version line");
        }
        if (const auto n = Cfg::versionNumber(*version)) {
            QString digits = *version;
            digits.replace(QLatin1Char('.'), QLatin1Char('0'));
            check(parseInteger(digits) == std::optional<int32_t>(int32_t(*n)), "version number");
        }
    }
    check(Catalogue::replacementNames(lines).size() == repl.size(), "replacement names");

    for (const QString &entry : repl) {
        const QString name = Cfg::entryFileName(entry);
        check(!name.contains(QLatin1Char('\\')), "a file-name part with a backslash");
        if (const auto folder = Cfg::entrySourceFolder(kRoot, entry))
            check(insideRoot(*folder), "an entry's folder leaves the distribution");
        checkName(name, 0);
        checkName(name, 1);
        checkName(name, 2);
    }
    for (const QString &entry : stock)
        checkName(entry, uint8_t(entry.size() % 3));

    // Written back in the encoding it was read in, the file reads as the same lines.
    check(decodeText(encodeText(lines, text.encoding)).lines == lines, "lines changed on the way through a file");

    checkReadCfg(bytes);
    return 0;
}
