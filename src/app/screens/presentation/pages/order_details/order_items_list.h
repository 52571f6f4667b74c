#pragma once

#include <QWidget>
#include <vector>

#include "presentation/controllers/order_details_view_model.h"

namespace korvala {

// The order's lines drawn in one widget: a count badge, the name over its price line, the line
// total at the right. An order of hundreds of lines costs one widget, and a repaint draws only
// the rows it uncovers.
class OrderItemsList final : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 56;

    explicit OrderItemsList(QWidget* parent = nullptr);

    void setLines(std::vector<OrderDetailsViewModel::ItemLine> lines);
    const std::vector<OrderDetailsViewModel::ItemLine>& lines() const { return lines_; }
    QSize sizeHint() const override;
    // Wide enough for the longest count in the widget's bold font, never below a square badge.
    int badgeWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<OrderDetailsViewModel::ItemLine> lines_;
};

}  // namespace korvala
