#pragma once

#include <QColor>
#include <QWidget>
#include <vector>

namespace korvala {

struct StackedRatioSegment {
    double value = 0;  // a percentage
    QColor color;

    bool operator==(const StackedRatioSegment&) const = default;
};

// A pill-shaped bar filled from the left by its segments, each as wide as its share of their
// weights; segments of 0.01 or less are left out, and with none left the bar stays empty.
class StackedRatioBar final : public QWidget {
    Q_OBJECT

public:
    struct Weighted {
        int weight = 0;
        QColor color;

        bool operator==(const Weighted&) const = default;
    };
    // The kept segments in order, each weighing its value × 100 rounded and clamped to 1..100000.
    static std::vector<Weighted> weightsOf(const std::vector<StackedRatioSegment>& segments);

    explicit StackedRatioBar(int height = 10, QWidget* parent = nullptr);

    void setSegments(std::vector<StackedRatioSegment> segments);
    const std::vector<Weighted>& weights() const { return weights_; }

    QSize sizeHint() const override { return {200, height_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const int height_;
    std::vector<Weighted> weights_;
};

}  // namespace korvala
