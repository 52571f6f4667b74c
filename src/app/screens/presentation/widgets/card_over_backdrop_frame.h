#pragma once

#include <QWidget>

namespace korvala {

// A form's frame: wider than `breakpoint` the card stands centred, at most the given size, over a
// 45 % black backdrop whose press counts as closing; narrower, the card fills the frame.
class CardOverBackdropFrame : public QWidget {
    Q_OBJECT
public:
    struct Bounds {
        int breakpoint;
        int maximumWidth;
        int maximumHeight;
    };

    CardOverBackdropFrame(QWidget* card, Bounds bounds, QWidget* parent = nullptr);
    bool isCardShown() const { return isCard_; }
    QWidget* card() const { return card_; }

signals:
    void backdropPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* const card_;
    const Bounds bounds_;
    bool isCard_ = false;
};

}  // namespace korvala
