#pragma once

#include <QImage>
#include <QString>

namespace korvala {

enum class QrErrorLevel { low = 1, medium = 2, quartile = 3, high = 4 };

// A QR symbol of `text` (UTF-8) at `level`, black on white, `modulePixels` pixels a module and
// the four-module quiet zone around it. A null image when the text does not fit a symbol.
QImage qrCodeImage(const QString& text, QrErrorLevel level, int modulePixels = 8);

}  // namespace korvala
