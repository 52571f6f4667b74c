#pragma once

#include <QColor>
#include <QWidget>

namespace korvala {

// A warehouse's fill level: a 5 px rounded bar filled to the ratio in its level's colour.
class WarehouseFillBar final : public QWidget {
    Q_OBJECT

public:
    explicit WarehouseFillBar(QWidget* parent = nullptr);

    void setRatio(double ratio);
    double ratio() const { return ratio_; }
    QColor colour() const { return colour_; }
    QSize sizeHint() const override { return {120, 5}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double ratio_ = 0.0;
    QColor colour_;
};

}  // namespace korvala
