#pragma once
// The window's fonts. Tahoma and Courier New are the designed faces; where they are missing the nearest
// common faces stand in, so that the texts keep about their designed widths.

#include <QFont>

namespace TMainFormFonts {
QFont tahoma(int pixels, bool bold = false);
QFont courierNew(int pixels);
} // namespace TMainFormFonts
