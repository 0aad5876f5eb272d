// Which replacement libraries are in force in each family library folder: a library is in force when
// the family library folder holds a file under its stem name with the replacement file's last-write
// time, to the millisecond. The pages are set to match and the two family flags recorded.
#include "app/TMainForm.h"
#include "config/Catalogue.h"
#include "config/ConfigPage.h"
#include "package/CfgFile.h"
#include "platform/FileOps.h"

#include <QCheckBox>

namespace {

// The version above which the P16enh family has replacement libraries worth detecting.
constexpr qint64 kFirstP16enhDetection = 1010;

// A library name from a configuration list is in force. Names that are no plain file names never form
// a path and count as missing.
bool inForce(const QString &name, Family family, const QString &replDir, const QString &libDir)
{
    if (!Cfg::isPlainFileName(name))
        return false;
    const auto replTime = FileOps::lastWriteTime(Layout::join(replDir, name));
    if (!replTime)
        return false;
    const QString stem = Catalogue::detectionStem(name, family);
    if (!Cfg::isPlainFileName(stem))
        return false;
    // A folder under the stem name is no library, whatever its time.
    const auto libTime = FileOps::fileLastWriteTime(Layout::join(libDir, stem));
    return libTime && FileOps::sameMillisecond(*replTime, *libTime);
}

bool contains(const QString &name, const char *fragment)
{
    return name.contains(QString::fromLatin1(fragment), Qt::CaseSensitive);
}

// Sets a page's marks for one library in force; the page rules run as the marks change.
void showInForce(TConfigPage *page, const QString &name)
{
    if (contains(name, "Delays"))
        page->delays->setChecked(true);
    if (contains(name, "EEPROM"))
        page->eeprom->setChecked(true);
    if (contains(name, "System")) {
        page->system->setChecked(true);
        if (page->sysmE)
            page->sysmE->setChecked(contains(name, "System_mElike"));
    }
    if (contains(name, "Conversions"))
        page->strings->setChecked(true);
    if (contains(name, "Lib_Math")) {
        page->math->setChecked(true);
        page->setExceptions(!contains(name, "_no_exc"));
    }
    if (contains(name, "MathDouble"))
        page->fpmath->setChecked(true);
}

// Walks a family's replacement entries and answers whether any of them is in force.
bool detectFamily(TMainForm &form, Family family, const QStringList &list, TConfigPage *page)
{
    const QString replDir = Layout::familyReplDir(form.InstDir, family);
    const QString libDir = Layout::familyLibDir(form.InstDir, family);
    bool any = false;
    for (const QString &name : Catalogue::replacementNames(list)) {
        if (!inForce(name, family, replDir, libDir))
            continue;
        any = true;
        showInForce(page, name);
    }
    return any;
}

} // namespace

bool TMainForm::ReplLibsActive(const QString &, QObject *Sender)
{
    ConfigButtNoneClick(Sender);
    MeLibsActiveP18 = !detectFamily(*this, Family::P18, *LibList, PageP18);

    const auto version = Cfg::versionNumber(RLver);
    if (version && *version > kFirstP16enhDetection) {
        ConfigButtNoneEnhClick(Sender);
        MeLibsActiveP16e = !detectFamily(*this, Family::P16enh, *LibList16e, PageEnh);
    } else {
        MeLibsActiveP16e = true;
    }
    return !(MeLibsActiveP18 && MeLibsActiveP16e);
}
