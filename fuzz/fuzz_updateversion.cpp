// The compiler's "UpdateVersion.ini" as the version refinement reads it (TMainForm::UpdateVer), on one
// window of the process, from each of a few version texts the settings or the registry may have given.
// Invariants: the version only ever rises, and what it becomes is the text formed from the file.
#include "FuzzSupport.h"
#include "support/EngineTesting.h"

#include "engine/model/Discovery.h"
#include "gui/panels/InstDirPanel.h"
#include "engine/model/Layout.h"
#include "platform/TextFile.h"

#include <QDir>

// One-time set-up before the first input, so that it never counts as a leak of one.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::form();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Fuzz::check;
    TMainForm &f = Fuzz::form();
    static const QString inst = [] {
        const QString d = Fuzz::scratch() + QStringLiteral("/compiler");
        QDir().mkpath(d);
        return d;
    }();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Fuzz::writeFile(Layout::updateVersionIni(inst), bytes);

    // What the file offers, as the rules form it.
    const auto value = keyValue(decodeText(bytes).lines, QStringLiteral("version"));
    const QString offered = value ? Discovery::versionFromUpdateFile(*value) : QString();
    check(offered.size() <= 4, "a version text longer than the rules make it");

    for (const QString &before : {QString(), QStringLiteral("7.10"), QStringLiteral("7.9"), QStringLiteral("zzzzzz")}) {
        EngineTesting::state(f.engine()).InstDir = inst;
        EngineTesting::state(f.engine()).Ver = before;
        f.InstDirPanel->UpdateVer();
        check(f.engine().state().Ver == before || f.engine().state().Ver == offered,
              "the version became something the file did not offer");
        check(!Discovery::versionLess(f.engine().state().Ver, before), "the version went down");
        check(f.engine().state().Ver == (Discovery::versionLess(before, offered) ? offered : before),
              "refinement rule");
        // The registry's value goes through its own rule.
        const QString fromRegistry = Discovery::versionFromRegistry(value.value_or(QString()));
        check(fromRegistry.size() <= 4, "a registry version text longer than the rules make it");
    }
    return 0;
}
