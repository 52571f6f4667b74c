#pragma once

#include <QImage>

namespace korvala {

// Bicubic resampling (Catmull-Rom weights, edge pixels repeated) of an ARGB32 image, channel by
// channel without premultiplying, so transparent pixels keep their colour for the thresholds.
// Qt's smooth scaling is bilinear, which the logo raster does not use.
QImage resizeBicubic(const QImage& source, int width, int height);

}  // namespace korvala
