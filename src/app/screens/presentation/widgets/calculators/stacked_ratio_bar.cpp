/*
 * Paints several percentages as one pill-shaped bar. setSegments() turns the percentages into
 * whole-number weights through weightsOf() and keeps only those; paintEvent() divides the bar's
 * width by their sum, so the percentages need not add up to 100.
 */
#include "presentation/widgets/calculators/stacked_ratio_bar.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "config/theme/pos_color_palette.h"

namespace korvala {

std::vector<StackedRatioBar::Weighted> StackedRatioBar::weightsOf(const std::vector<StackedRatioSegment>& segments) {
    std::vector<Weighted> weights;
    for (const StackedRatioSegment& segment : segments) {
        // NaN fails the comparison and is left out with the small ones.
        if (!(segment.value > 0.01)) continue;
        // The clamp comes before the cast, so even an infinite value fits an int. 33.333 weighs
        // 3333, and 0.012 rounds to 1.
        const double weight = std::clamp(std::round(segment.value * 100), 1.0, 100000.0);
        weights.push_back({static_cast<int>(weight), segment.color});
    }
    return weights;
}

StackedRatioBar::StackedRatioBar(int height, QWidget* parent) : QWidget(parent), height_(height) {
    setObjectName(QStringLiteral("stackedRatioBar"));
    setFixedHeight(height_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StackedRatioBar::setSegments(std::vector<StackedRatioSegment> segments) {
    std::vector<Weighted> weights = weightsOf(segments);
    // Weights are compared, not raw values: going from 33.331 to 33.334 stays at 3333 and causes
    // no repaint.
    if (weights == weights_) return;
    weights_ = std::move(weights);
    update();
}

void StackedRatioBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(rect());
    const qreal radius = bar.height() / 2;
    QPainterPath pill;
    pill.addRoundedRect(bar, radius, radius);
    painter.fillPath(pill, posColors(this).mutedSurface);
    long long total = 0;
    for (const Weighted& segment : weights_) total += segment.weight;
    // With no weights the muted track stays alone, and the division by total below is never
    // reached.
    if (total <= 0) return;
    // Segments are plain rectangles; the clip gives the outer ones their round ends.
    painter.setClipPath(pill);
    // Edges come from the running sum, so the segments touch and the last one ends at the edge.
    long long running = 0;
    qreal left = bar.left();
    for (const Weighted& segment : weights_) {
        running += segment.weight;
        const qreal right = bar.left() + bar.width() * static_cast<qreal>(running) / static_cast<qreal>(total);
        painter.fillRect(QRectF(left, bar.top(), right - left, bar.height()), segment.color);
        left = right;
    }
}

}  // namespace korvala
