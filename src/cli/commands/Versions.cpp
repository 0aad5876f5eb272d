// versions: the versions of a library the package keeps.
#include "cli/Runner.h"
#include "cli/Words.h"

#include <QJsonArray>
#include <QJsonObject>

namespace Cli::Run {

// Reads the kept versions once and lists them as JSON or as text. It takes no lock.
int versions(Runner &r)
{
    Engine &e = r.engine;
    // Needs two arguments, the first a name familyOf knows, as its result is used without a test.
    const Family f = *familyOf(r.o.args.at(0));
    const QString &name = r.o.args.at(1);
    const QList<LibFiles::Version> list = e.libFiles().versions(f, name);
    if (r.o.json) {
        QJsonArray arr;
        for (const LibFiles::Version &v : list) {
            QJsonObject o;
            o[QStringLiteral("sha256")] = QString::fromLatin1(v.sha256.toHex());
            // JSON numbers are doubles in Qt; a size in bytes stays exact up to 2 to the power of
            // 53.
            o[QStringLiteral("size")] = double(v.size);
            // In UTC, so the times don't depend on the machine's time zone. The JSON has
            // milliseconds, the text below whole seconds.
            o[QStringLiteral("time")] = v.time.toUTC().toString(Qt::ISODateWithMs);
            // For the current version the word "current" takes the place of its own what text.
            o[QStringLiteral("what")] = v.current ? QStringLiteral("current") : v.what;
            o[QStringLiteral("file")] = v.where;
            arr.append(o);
        }
        QJsonObject &json = r.json;
        json[QStringLiteral("family")] = familyRow(f).name;
        json[QStringLiteral("name")] = name;
        json[QStringLiteral("versions")] = arr;
        return Done;
    }
    const QString text = LibFiles::familyFolderText(f) + QLatin1Char('\\') + name;
    // Keeping no version is an answer, not an error, so it ends in Done; the JSON form has an
    // empty array instead.
    if (list.isEmpty()) {
        r.say(QStringLiteral("The package keeps no version of ") + text + QLatin1Char('.'));
        return Done;
    }
    r.say(QStringLiteral("Versions of ") + text + QStringLiteral(" the package keeps:"));
    // The first 12 of the hash's 64 digits are shown. put-back accepts such a beginning as long as
    // only one version matches it.
    for (const LibFiles::Version &v : list)
        r.say(QStringLiteral("  ") + QString::fromLatin1(v.sha256.toHex().left(12)) + QStringLiteral("  ") +
              v.time.toUTC().toString(Qt::ISODate) + QStringLiteral("  ") + QString::number(v.size).rightJustified(9) +
              QStringLiteral(" bytes  ") +
              (v.current ? QStringLiteral("the saved mE lib") : QStringLiteral("kept (") + v.what + QLatin1Char(')')));
    return Done;
}

} // namespace Cli::Run
