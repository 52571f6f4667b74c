#pragma once

#include <QColor>
#include <QWidget>
#include <optional>
#include <vector>

#include "domain/reports/report_records.h"

class QVariantAnimation;

namespace korvala {

// The days of a period as bars growing from the base line over 600 ms, the debt part on top;
// pointing at a day's slot, a tap or Left and Right show its total and count. A new list starts
// the growth again; the selection survives it. Main thread.
class RevenueBarChart final : public QWidget {
    Q_OBJECT

public:
    static constexpr int chartHeight = 270;

    RevenueBarChart(std::vector<DailyRevenue> days, int height, QColor barColour, QColor debtColour,
                    QWidget* parent = nullptr);

    // Another list: the bars grow again.
    void setDays(std::vector<DailyRevenue> days);
    const std::vector<DailyRevenue>& days() const { return days_; }
    std::optional<int> selected() const { return selected_; }
    double growth() const { return growth_; }
    QVariantAnimation* animation() const { return animation_; }
    // Draws with this growth, as one frame of the animation does.
    void setGrowth(double growth);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void restartGrowth();
    void paintEmpty(QPainter& painter);

    std::vector<DailyRevenue> days_;
    const int emptyHeight_;
    const QColor barColour_;
    const QColor debtColour_;
    QVariantAnimation* animation_ = nullptr;
    double growth_ = 0;
    std::optional<int> selected_;
};

}  // namespace korvala
