/*
 * Averages the four corner pixels of an image into a background colour and measures how far other
 * pixels lie from it.
 */
#include "domain/services/image_background.h"

#include <cmath>

namespace korvala {

// Alpha is ignored, so the result runs from 0 to 765.
double ImageBackground::distance(QRgb pixel) const {
    return std::abs(qRed(pixel) - red) + std::abs(qGreen(pixel) - green) + std::abs(qBlue(pixel) - blue);
}

ImageBackground ImageBackground::ofCorners(const QImage& image) {
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    // In an image one pixel wide or high, corners coincide and are simply counted again.
    const QRgb corners[] = {image.pixel(0, 0), image.pixel(right, 0), image.pixel(0, bottom), image.pixel(right, bottom)};
    ImageBackground mean;
    for (const QRgb corner : corners) {
        mean.alpha += qAlpha(corner) / 4.0;
        mean.red += qRed(corner) / 4.0;
        mean.green += qGreen(corner) / 4.0;
        mean.blue += qBlue(corner) / 4.0;
    }
    return mean;
}

}  // namespace korvala
