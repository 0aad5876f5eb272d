#include "gui/widgets/Fonts.h"

#ifndef Q_OS_WIN
#include <fontconfig/fontconfig.h>
#endif

// The window's fonts. Tahoma and Courier New are the designed faces; where they are missing the nearest
// common faces stand in, so that the texts keep about their designed widths. The stand-ins are told to
// fontconfig (standInRules) rather than listed in the font: a font naming more than one family makes Qt
// ask fontconfig for the fallbacks of the face it finds as well, a sorted search of every installed font
// that costs more than loading the face itself. So the one search left is the one for the missing face,
// and the rules make its first answer the stand-in.
namespace {

const char kStandInRules[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test name="family"><string>Tahoma</string></test>
    <edit name="family" mode="append" binding="same">
      <string>Liberation Sans</string><string>Arial</string><string>Nimbus Sans</string><string>DejaVu Sans</string>
    </edit>
  </match>
  <match target="pattern">
    <test name="family"><string>Courier New</string></test>
    <edit name="family" mode="append" binding="same">
      <string>Liberation Mono</string><string>DejaVu Sans Mono</string><string>Nimbus Mono PS</string>
    </edit>
  </match>
</fontconfig>
)";

// Once per process, before the first font is asked for. An installed Tahoma or Courier New is found
// by Qt without asking fontconfig, so the rules only ever choose a stand-in.
void standInRules()
{
#ifndef Q_OS_WIN
    static const bool loaded = [] {
        FcConfig *config = FcConfigGetCurrent();
        return config &&
               FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(kStandInRules), FcFalse);
    }();
    (void)loaded;
#endif
}

} // namespace

QFont TMainFormFonts::tahoma(int pixels, bool bold)
{
    standInRules();
    QFont f;
#ifdef Q_OS_WIN
    // Windows has Tahoma; Wine without Windows' fonts has the stand-ins of the system it runs on.
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                   QStringLiteral("DejaVu Sans")});
#else
    f.setFamilies({QStringLiteral("Tahoma")});
#endif
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QFont TMainFormFonts::courierNew(int pixels)
{
    standInRules();
    QFont f;
#ifdef Q_OS_WIN
    f.setFamilies(
        {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
#else
    f.setFamilies({QStringLiteral("Courier New")});
#endif
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPixelSize(pixels);
    return f;
}
