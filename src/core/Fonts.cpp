/*
 * Builds the window's fonts from family lists in order of preference, so a system without the
 * first family falls back to a similar one.
 */
#include "core/Fonts.h"

QFont TMainFormFonts::tahoma(int pixels, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                   QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    // Pixels, not points, keep the text size independent of the screen's DPI.
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QFont TMainFormFonts::courierNew(int pixels)
{
    QFont f;
    f.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                   QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Nimbus Mono PS")});
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPixelSize(pixels);
    return f;
}
