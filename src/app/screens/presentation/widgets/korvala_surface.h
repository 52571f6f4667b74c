#pragma once

#include <QFrame>

class QPainter;

namespace korvala {

// A card of `box`: `fill` inside a 1 px `border` with corners of `radius`, as an antialiased
// rounded rectangle on the half pixel would draw it; without a valid `border`, the fill alone to
// the edge. Only the corners are curves, copied from a small card of the same colours drawn
// once: the edges and the inside are plain rectangles, which a large card paints far faster.
void paintRoundedCard(QPainter& painter, const QRect& box, const QColor& fill, const QColor& border, int radius);

// A panel on the surface colour with rounded corners and a thin border, as wide as its place.
class KorvalaSurface final : public QFrame {
public:
    static constexpr int radius = 12;

    // Takes `child` (may be null) with `padding` around it.
    explicit KorvalaSurface(QWidget* child = nullptr, int padding = 16, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    // Takes `child` built inside this surface: a child styled elsewhere and moved in would be
    // styled again.
    void setChild(QWidget* child);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* child_;
};

}  // namespace korvala
