#pragma once

#include <QColor>
#include <QPixmap>

#include "domain/utils/phone_numbers.h"

namespace korvala {

// Pictures for which the bundled fonts have no glyph (emoji, flags, the Bluetooth rune), drawn
// as vectors so they look the same on every till. Square, `size` device-independent pixels.
QPixmap peopleIcon(const QColor& colour, int size);
QPixmap bluetoothIcon(const QColor& colour, int size);
// Three bars narrowing downwards: the filters of a list.
QPixmap filterIcon(const QColor& colour, int size);
// A sheet with written lines: a note or a label's text.
QPixmap noteIcon(const QColor& colour, int size);
// A closed padlock: a place that needs a sign-in.
QPixmap lockIcon(const QColor& colour, int size);
// A picture (hills under a sun) with a plus at its corner: a photo still to add.
QPixmap addPhotoIcon(const QColor& colour, int size);
// The Turkish flag is drawn; another country shows its two ISO letters on a grey badge.
// Three by two, `height` pixels high.
QPixmap countryFlag(const CountryCode& country, int height);

}  // namespace korvala
