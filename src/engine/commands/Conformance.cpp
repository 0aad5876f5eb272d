// A family library folder against a choice, by bytes, from the writes the command would make.
#include "engine/commands/Conformance.h"
#include "engine/state/Engine.h"
#include "engine/model/Layout.h"
#include "platform/FileOps.h"

#include <QFileInfo>

// The command's own shortfall lists, kept across the run with the writes switched off.
struct ConformanceAccess {
    static QStringList &left(Engine &e) { return e.leftAsTheyWere; }
    static QStringList &still(Engine &e) { return e.stillReplaced; }
};

namespace Conformance {

namespace {

bool inFolder(const QString &path, const QString &folder)
{
    return QFileInfo(path).absolutePath() == QFileInfo(folder).absoluteFilePath();
}

} // namespace

Result of(Engine &e, Family f, const Catalogue::PageChoice &choice)
{
    Result result;
    if (e.libFiles().dryRun())
        return result;
    // What the command keeps of its own run; the real command's lists stay as they were.
    const QStringList left = ConformanceAccess::left(e), still = ConformanceAccess::still(e);
    // Nothing is written: each file is looked at once.
    const Record::HashCache::Look look(e.libFiles().hashes());
    e.libFiles().lookAtRecord();
    e.libFiles().beginDryRun();
    result.completes = Catalogue::hasChoice(choice) ? e.activate(f, choice) : e.libFiles().mELibscopy(true, f);
    const LibFiles::DryWrites writes = e.libFiles().endDryRun();
    const QStringList planLeft = ConformanceAccess::left(e), planStill = ConformanceAccess::still(e);
    ConformanceAccess::left(e) = left;
    ConformanceAccess::still(e) = still;

    const QString libDir = Layout::familyLibDir(e.state().InstDir, f);
    const QString replDir = Layout::familyReplDir(e.state().InstDir, f);
    Record::HashCache &hashes = e.libFiles().hashes();
    for (const auto &[path, source] : writes.writes) {
        const QString name = QFileInfo(path).fileName();
        if (name == Layout::kMarkerFile || !inFolder(path, libDir))
            continue;
        const bool there = hashes.stamp(path).has_value();
        if (source.isEmpty()) {
            if (there)
                result.differences << Difference{f, name, QStringLiteral("is there and would be removed")};
            continue;
        }
        const QString wanted = inFolder(source, replDir)
                                   ? QStringLiteral("the replacement lib ") + QFileInfo(source).fileName()
                                   : QStringLiteral("the saved mE lib");
        if (!there) {
            result.differences << Difference{f, name,
                                             QStringLiteral("is missing (wanted: ") + wanted + QLatin1Char(')')};
            continue;
        }
        // The sizes first: files of two sizes hold other bytes without being read.
        if (!hashes.sameBytes(path, source))
            result.differences << Difference{f, name, QStringLiteral("holds other bytes than ") + wanted};
    }
    const QString prefix = LibFiles::familyFolderText(f) + QLatin1Char('\\');
    for (const QString &l : planLeft)
        if (l.startsWith(prefix))
            result.differences << Difference{
                f, l.mid(prefix.size()), QStringLiteral("stays as it is: the compiler's own file has no saved copy")};
    for (const QString &s : planStill)
        if (s.startsWith(prefix))
            result.differences << Difference{f, s.mid(prefix.size()),
                                             QStringLiteral("would still hold a replacement lib")};
    for (const QString &m : writes.missing)
        result.differences << Difference{f, QFileInfo(m).fileName(),
                                         QStringLiteral("is missing from the package: the command would stop there")};
    return result;
}

} // namespace Conformance
