#include "support/Fixtures.h"
#include "support/TestTree.h"

#include "package/Layout.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFileInfo>
#include <QDirIterator>
#include <QFile>

namespace Fixtures {

QString distSource() { return QStringLiteral(TARVIX_DIST_SOURCE); }

QStringList distConfigLines(const QString &cfgName)
{
    const QByteArray bytes = TestTree::readFile(distSource() + QLatin1Char('/') + cfgName);
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList distStockEntries(const QString &cfgName)
{
    QStringList out;
    for (const QString &line : distConfigLines(cfgName)) {
        if (line.startsWith(QStringLiteral("ReplLibsVer="), Qt::CaseInsensitive))
            break;
        out << line;
    }
    return out;
}

QDateTime stockTime(int index)
{
    return QDateTime(QDate(2023, 3, 1), QTime(10, 0), Qt::UTC).addSecs(index * 3600).addMSecs(index * 7);
}

void makeCompilerTree(const QString &instDir, uint8_t compiler, const QString &updateVersion)
{
    const QString suffix = compiler == 1 ? QStringLiteral("_mB.cfg") : QStringLiteral("_mP.cfg");
    int n = 0;
    for (Family f : {Family::P18, Family::P16enh}) {
        const QString cfg = (f == Family::P18 ? QStringLiteral("Morvane") : QStringLiteral("MorvaneP16e")) + suffix;
        const QString dir = Layout::familyLibDir(instDir, f);
        const QString famName = f == Family::P18 ? QStringLiteral("P18") : QStringLiteral("P16enh");
        TestTree::mkdirs(dir);
        for (QString name : distStockEntries(cfg)) {
            if (compiler == 2)
                name.replace(QStringLiteral(".mpas"), QStringLiteral(".c"));
            TestTree::writeFile(dir + QLatin1Char('/') + name,
                                QStringLiteral("stock %1 %2\n").arg(famName, name).toUtf8(), stockTime(n++));
        }
        // A compiled counterpart of the delays source, as the compiler leaves it.
        const QString delays = QStringLiteral("__Lib_Delays.mcl");
        TestTree::writeFile(dir + QLatin1Char('/') + delays, QByteArray("compiled delays\n"), stockTime(n++));
    }
    if (!updateVersion.isEmpty())
        TestTree::writeFile(Layout::updateVersionIni(instDir),
                            TestTree::crlf({QStringLiteral("[Version]"), QStringLiteral("version=") + updateVersion}));
}

void copyDistribution(const QString &programFolder)
{
    const QDir src(distSource());
    QDirIterator it(distSource(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = programFolder + QLatin1Char('/') + src.relativeFilePath(file);
        TestTree::mkdirs(QFileInfo(target).absolutePath());
        // QFile::copy flushes every file to disk, which makes building a tree many times slower.
        FileOps::copyFile(file, target);
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    TestTree::writeFile(Layout::join(programFolder, Layout::kProgramFile), QByteArray("\x7f" "ELF test program\n"));
}

} // namespace Fixtures
