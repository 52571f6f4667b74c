#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace korvala {

// A small turning arc for work in progress; it turns only while visible.
class PosSpinner final : public QWidget {
public:
    explicit PosSpinner(QColor color, int diameter = 20, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    const QColor color_;
    const int diameter_;
    QTimer* timer_;
    int angle_ = 0;
};

}  // namespace korvala
