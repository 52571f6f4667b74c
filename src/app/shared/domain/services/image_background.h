#pragma once

#include <QImage>

namespace korvala {

// The mean of an image's four corner pixels, which the logo rasters take as its background.
struct ImageBackground {
    double alpha = 0;
    double red = 0;
    double green = 0;
    double blue = 0;

    bool isTransparent() const { return alpha < 128; }
    // Summed channel distance of a pixel from the background colour.
    double distance(QRgb pixel) const;

    // `image` must hold at least one pixel.
    static ImageBackground ofCorners(const QImage& image);
};

}  // namespace korvala
