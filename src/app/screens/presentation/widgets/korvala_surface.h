#pragma once

#include <QFrame>

namespace korvala {

// A panel on the surface colour with rounded corners and a thin border, as wide as its place.
class KorvalaSurface final : public QFrame {
public:
    static constexpr int radius = 12;

    // Takes `child` (may be null) with `padding` around it.
    explicit KorvalaSurface(QWidget* child = nullptr, int padding = 16, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* child_;
};

}  // namespace korvala
