// status: the compiler, the package and what is in force in each family, as text or JSON.
#include "cli/Runner.h"
#include "cli/Words.h"
#include "engine/model/CfgFile.h"
#include "engine/model/Layout.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

namespace Cli::Run {

namespace {

// Every library standing in a family library folder under a name the family's list or the record
// knows: its name, its kind and the SHA-256 of its bytes (each file read).
QJsonArray librariesInForce(Engine &e, Family f, bool packageThere)
{
    // The names come from the compiler's list and, with the package there, from the record too, so
    // a library known to only one of them is still found.
    QStringList names = Cfg::stockEntries(e.list(f));
    if (packageThere)
        names << e.libFiles().knownNames(f);
    // A name in both sources would otherwise be reported twice. The sorting keeps the JSON in the
    // same order from run to run.
    names.removeDuplicates();
    names.sort();
    const Record::OwnRule rule = e.libFiles().strictRule();
    const QString libDir = Layout::familyLibDir(e.state().InstDir, f);
    QJsonArray out;
    for (const QString &name : std::as_const(names)) {
        const QString path = Layout::join(libDir, name);
        // A name that is not a plain file name is dropped, so the report stays inside the family's
        // library folder. A listed library that isn't on disk is left out too.
        if (!Cfg::isPlainFileName(name) || !FileOps::fileExists(path))
            continue;
        // The kind when the package is absent, and when neither test below says otherwise.
        QString kind = QStringLiteral("stock");
        if (packageThere) {
            // ChangedOther is tested first, so a file someone changed is never reported as a plain
            // replacement.
            const Record::OwnRule::Kind k = rule.kindOf(path, f, name);
            if (k == Record::OwnRule::Kind::ChangedOther)
                kind = QStringLiteral("changed-by-someone-else");
            else if (!rule.compilersOwn(path, f, name))
                kind = QStringLiteral("replacement");
        }
        // Read through the engine's hash cache, so a file already hashed during this look need not
        // be read again.
        const auto sha = e.libFiles().hashes().sha256(path);
        QJsonObject lib;
        lib[QStringLiteral("name")] = name;
        lib[QStringLiteral("kind")] = kind;
        // A file that can't be hashed stays in the list with an empty hash.
        lib[QStringLiteral("sha256")] = sha ? QString::fromLatin1(sha->toHex()) : QString();
        out.append(lib);
    }
    return out;
}

} // namespace

// Fills r.json and collects the text in lines as it goes, then says all the lines at the end. The
// stages are the compiler, the package with its families, and the record.
int status(Runner &r)
{
    Engine &e = r.engine;
    // A look: nothing is written, and each file is looked at once.
    const Record::HashCache::Look look(e.libFiles().hashes());
    QJsonObject &json = r.json;
    // The prefix the registry says it was found in wins over the one in the environment; the
    // environment's is used when there is no registry or it names none.
    const QString prefix =
        e.env().registry && !e.env().registry->foundIn().isEmpty() ? e.env().registry->foundIn() : e.env().winePrefix;
#ifdef Q_OS_WIN
    // On Windows the folder is in its Windows form already.
    const QString windows = QDir::toNativeSeparators(e.state().InstDir);
#else
    const QString windows = e.env().registry ? e.env().registry->windowsPath(e.state().InstDir) : QString();
#endif
    json[QStringLiteral("compiler")] = e.CompilerName() + QStringLiteral(" PRO for PIC");
    json[QStringLiteral("version")] = e.state().Ver;
    json[QStringLiteral("prefix")] = prefix;
    json[QStringLiteral("folder")] = QDir::toNativeSeparators(e.state().InstDir);
    json[QStringLiteral("windowsFolder")] = windows;
    // The one thing that decides the exit code at the end.
    const bool tree = FileOps::dirExists(Layout::p18Dir(e.state().InstDir));
    json[QStringLiteral("compilerTree")] = tree;
    json[QStringLiteral("packageInstalled")] = e.state().PackageInstalled;
    json[QStringLiteral("packageVersion")] = e.state().RLver;
    // The key is there only when an upgrade is available, so a reader of the JSON must allow for
    // its absence.
    if (e.state().UpgradeAvailable)
        json[QStringLiteral("upgradeTo")] = r.offeredVersion();

    QStringList lines;
    lines << QStringLiteral("Target:    from ") + r.targetFrom;
    lines << QStringLiteral("Compiler:  ") + e.CompilerName() + QStringLiteral(" PRO for PIC") +
                 (e.state().Ver.isEmpty() ? QString() : QStringLiteral(" ") + e.state().Ver);
    lines << QStringLiteral("Prefix:    ") + (prefix.isEmpty() ? QStringLiteral("-") : prefix);
    lines << QStringLiteral("Folder:    ") + e.compilerFolderText(e.state().InstDir) +
                 (tree ? QString() : QStringLiteral(" (no compiler library folder)"));
    if (!e.state().PackageInstalled) {
        lines << QStringLiteral("Package:   not installed");
        // Without the package every family runs the compiler's own libraries.
        QJsonObject byFamily;
        // With no tree the lists aren't read at all, and every family gets an empty libraries
        // array.
        const bool lists = tree && e.readCfg(true);
        for (Family f : families()) {
            QJsonObject fam;
            // These are fixed values, not detected ones. They keep the JSON of each family in the
            // same shape as with the package installed.
            fam[QStringLiteral("stock")] = true;
            fam[QStringLiteral("inForce")] = QJsonArray();
            fam[QStringLiteral("replacementLibs")] = QJsonArray();
            // Each library's bytes are read for the JSON alone, which only --json prints.
            fam[QStringLiteral("libraries")] = lists && r.o.json ? librariesInForce(e, f, false) : QJsonArray();
            byFamily[familyRow(f).name] = fam;
        }
        json[QStringLiteral("families")] = byFamily;
    } else {
        lines << QStringLiteral("Package:   installed, version ") +
                     (e.state().RLver.isEmpty() ? QStringLiteral("?") : e.state().RLver) +
                     (e.state().UpgradeAvailable ? QStringLiteral(" (upgrade to ") + r.offeredVersion() +
                                                       QStringLiteral(" available: tarvix-cli setup)")
                                                 : QString());
        // If the lists can't be read, the families and both lists of changed libraries are missing
        // from the JSON, not empty.
        if (e.readCfg(false)) {
            const Engine::InForce found = e.detect();
            QJsonObject byFamily;
            for (Family f : families()) {
                // Two views of one detection: the groups in force go into inForce and the text,
                // the single library names into replacementLibs below.
                const QStringList groups = groupsInForce(found.of(f));
                QJsonArray arr;
                for (const QString &g : groups)
                    arr.append(g);
                QJsonObject fam;
                // A family counts as stock exactly when no group is in force.
                fam[QStringLiteral("stock")] = groups.isEmpty();
                fam[QStringLiteral("inForce")] = arr;
                QJsonArray files;
                for (const QString &n : found.of(f))
                    files.append(n);
                fam[QStringLiteral("replacementLibs")] = files;
                fam[QStringLiteral("libraries")] = r.o.json ? librariesInForce(e, f, true) : QJsonArray();
                byFamily[familyRow(f).name] = fam;
                // Padded to 11 characters to line up with the labels above: "Target:" is 7 and 4
                // spaces. A name of three letters and its colon get 7 spaces.
                lines << (familyRow(f).name + QStringLiteral(":")).leftJustified(11) +
                             (groups.isEmpty() ? QStringLiteral("stock") : groups.join(QLatin1Char(' ')));
            }
            json[QStringLiteral("families")] = byFamily;
            QStringList changed;
            QJsonArray changedJson;
            // Saved mE libs that have changed since they were saved. The text line is written even
            // when there are none, as "none".
            for (const LibFiles::StockLibRef &lib : e.libFiles().changedStockLibs()) {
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
            // This list comes from the detection above, not from a new look at the files. Its text
            // line appears only when there is something to name.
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
    const QString recordPath = Layout::recordFile(e.state().InstDir);
    // The engine's record serves only if it was read from disk and has no unsaved change;
    // otherwise it might differ from what stands on disk.
    const bool readWhole = e.libFiles().recordLoad() == Record::LibRecord::Load::Read && !e.libFiles().record().dirty();
    // A reference, bound before ownRead is loaded. The load in the switch below fills it, so the
    // counts may be read only after the switch.
    const Record::LibRecord &record = readWhole ? e.libFiles().record() : ownRead;
    QString recordState;
    // When the engine's record is used, load is not called and the file isn't read a second time.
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
    // Without a package a missing record is as expected and not mentioned. A record left behind,
    // or one that is damaged or unreadable, is shown even then.
    if (e.state().PackageInstalled || recordState != QLatin1String("missing"))
        lines << QStringLiteral("Record:    ") + recordState + QStringLiteral(" (") +
                     QString::number(record.stockLibs().size()) + QStringLiteral(" mE libs saved, ") +
                     QString::number(record.replacementLibs().size()) + QStringLiteral(" replacement libs known)");
    for (const QString &l : std::as_const(lines))
        r.say(l);
    // The report is complete either way; Failed tells a script that the folder has no compiler
    // library folder.
    return tree ? Done : Failed;
}

} // namespace Cli::Run
