// The settings file "Tarvix.ini" as the window reads it at start-up (readIni), on one window of the
// process. Checks the rules that keep a damaged file harmless: the values taken stay within their
// bounds, and a file written from them reads back to the same values.
#include "FuzzSupport.h"
#include "support/EngineTesting.h"

#include "engine/model/Layout.h"

#include <QComboBox>

namespace {

struct Values {
    int32_t left, top;
    uint8_t compiler;
    QString cfgDir, instDir, ver, rlver;
    bool operator==(const Values &) const = default;
};

Values valuesOf(const TMainForm &f)
{
    return {f.engine().state().MainLeft, f.engine().state().MainTop, f.engine().state().Compiler,
            f.engine().state().CfgDir,   f.engine().state().InstDir, f.engine().state().Ver,
            f.engine().state().RLver};
}

void resetState(TMainForm &f)
{
    EngineTesting::state(f.engine()).MainLeft = 189;
    EngineTesting::state(f.engine()).MainTop = 107;
    EngineTesting::state(f.engine()).Compiler = 0;
    EngineTesting::state(f.engine()).InstDir.clear();
    EngineTesting::state(f.engine()).Ver.clear();
    EngineTesting::state(f.engine()).RLver.clear();
    EngineTesting::state(f.engine()).CfgDir.clear();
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
    using Fuzz::check;
    TMainForm &f = Fuzz::form();
    const QString ini = Layout::join(f.env().programFolder, Layout::kSettingsFile);
    Fuzz::writeFile(ini, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    resetState(f);
    const bool numbers = f.readIni();
    const Values first = valuesOf(f);
    check(f.engine().state().SciezkaExe == f.env().programFolder, "the program folder is the environment's");
    check(first.compiler <= 2, "Compiler above 2");
    check(f.CompilerCB->currentIndex() == first.compiler, "selector and Compiler differ");
    check(first.left == 189 || (first.left > 0 && first.left < 1820), "MainLeft outside the desktop");
    check(first.top == 107 || (first.top > 0 && first.top < 980), "MainTop outside the desktop");
    check(first.cfgDir == f.env().programFolder || (first.cfgDir.size() >= 2 && first.cfgDir.size() <= 255),
          "CfgDir length");
    check(first.instDir.isEmpty() || (first.instDir.size() >= 2 && first.instDir.size() <= 255), "InstDir length");
    check(first.ver.size() <= 6 && first.rlver.size() <= 4, "version lengths");
    if (!numbers)
        check(first.left == 189 && first.top == 107, "position taken from a file whose numbers did not read");

    // What the window writes it reads back, whatever it read before.
    f.engine().saveIni();
    resetState(f);
    check(f.readIni(), "a written settings file does not read");
    const Values second = valuesOf(f);
    check(second == first, "settings changed on the way through the file");
    return 0;
}
