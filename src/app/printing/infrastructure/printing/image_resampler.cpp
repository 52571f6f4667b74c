/*
 * Resizes an image with a bicubic filter in two passes. The source positions and weights are
 * worked out once per target column and once per target row, then applied to rows and afterwards
 * to columns. Intermediate sums stay in doubles, so rounding and clamping happen once, at the
 * final pixel.
 */
#include "infrastructure/printing/image_resampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace korvala {

namespace {

// Weight of a source pixel at a given distance: 1 at 0, 0.5625 at 0.5, 0 at 1, -0.0625 at 1.5 and
// 0 from 2 on. Two neighbours on each side at 0.5 and 1.5 therefore add up to 1.
double cubicWeight(double distance) {
    constexpr double a = -0.5;
    const double x = std::abs(distance);
    if (x <= 1) return (a + 2) * x * x * x - (a + 3) * x * x + 1;
    if (x < 2) return a * x * x * x - 5 * a * x * x + 8 * a * x - 4 * a;
    return 0;
}

// For each destination index: the four source indices (clamped) and their weights.
struct Taps {
    std::vector<std::array<int, 4>> index;
    std::vector<std::array<double, 4>> weight;
};

Taps tapsFor(int sourceLength, int targetLength) {
    Taps taps;
    taps.index.resize(targetLength);
    taps.weight.resize(targetLength);
    const double scale = static_cast<double>(sourceLength) / targetLength;
    for (int target = 0; target < targetLength; ++target) {
        // Aligns pixel centres, not corners. Shrinking 8 pixels to 4 gives a scale of 2, so target
        // 0 has its centre at 0.5 and reads sources -1 to 2.
        const double centre = (target + 0.5) * scale - 0.5;
        // floor, not a plain cast, since enlarging gives negative centres: 4 to 8 pixels puts
        // target 0 at -0.25, which must give -1 and not 0.
        const int base = static_cast<int>(std::floor(centre));
        for (int k = 0; k < 4; ++k) {
            const int source = base - 1 + k;
            taps.index[target][k] = std::clamp(source, 0, sourceLength - 1);
            // The weight uses the unclamped position. An edge pixel read twice thus gets both
            // weights, and the four still sum to 1.
            taps.weight[target][k] = cubicWeight(centre - source);
        }
    }
    return taps;
}

// Negative weights can push a sum below 0 or above 255 next to sharp edges.
int clampChannel(double value) { return std::clamp(static_cast<int>(std::lround(value)), 0, 255); }

}  // namespace

QImage resizeBicubic(const QImage& source, int width, int height) {
    const QImage input = source.convertToFormat(QImage::Format_ARGB32);
    // Must precede tapsFor, which divides by the target length. The caller gets a null image.
    if (input.isNull() || width < 1 || height < 1) return {};
    const int sourceWidth = input.width();
    const int sourceHeight = input.height();
    const Taps columns = tapsFor(sourceWidth, width);
    const Taps rows = tapsFor(sourceHeight, height);

    // Horizontal pass into doubles, then vertical, so each pixel costs 4 + 4 taps.
    std::vector<std::array<double, 4>> horizontal(static_cast<size_t>(sourceHeight) * width);
    for (int y = 0; y < sourceHeight; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(input.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            std::array<double, 4> sum{};
            for (int k = 0; k < 4; ++k) {
                const QRgb pixel = line[columns.index[x][k]];
                const double w = columns.weight[x][k];
                sum[0] += w * qAlpha(pixel);
                sum[1] += w * qRed(pixel);
                sum[2] += w * qGreen(pixel);
                sum[3] += w * qBlue(pixel);
            }
            horizontal[static_cast<size_t>(y) * width + x] = sum;
        }
    }
    QImage output(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(output.scanLine(y));
        for (int x = 0; x < width; ++x) {
            std::array<double, 4> sum{};
            for (int k = 0; k < 4; ++k) {
                const auto& value = horizontal[static_cast<size_t>(rows.index[y][k]) * width + x];
                const double w = rows.weight[y][k];
                for (int channel = 0; channel < 4; ++channel) sum[channel] += w * value[channel];
            }
            // The sums hold alpha first, while qRgba takes it last.
            line[x] = qRgba(clampChannel(sum[1]), clampChannel(sum[2]), clampChannel(sum[3]), clampChannel(sum[0]));
        }
    }
    return output;
}

}  // namespace korvala
