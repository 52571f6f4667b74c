#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace korvala {

// How a box drawn in code looks: its fill, a 1 px border when `border` is valid, its corners,
// the space round its text, and the text's colour and weight. What a widget's own style sheet
// gave, without Qt polishing and drawing it through the style-sheet engine, which on a page of
// many such boxes costs more than the page's reading.
struct BoxLook {
    QColor fill{};
    QColor border{};
    QColor text{};
    int radius = 0;
    int paddingX = 0;
    int paddingY = 0;
    bool isBold = false;
    int pixelSize = 0;
    // A disabled button's text, fill and border, each when valid.
    QColor disabledText{};
    QColor disabledFill{};
    QColor disabledBorder{};
    // A focused button's border, in place of the highlight ring, when valid.
    QColor focusBorder{};

    bool operator==(const BoxLook&) const = default;
};

// Gives `label` the text colour of its palette, and the weight and pixel size when asked.
QLabel* toneLabel(QLabel* label, const QColor& color, bool isBold = false, int pixelSize = 0);

// A label on a rounded box.
class PaintedBox : public QLabel {
public:
    explicit PaintedBox(const QString& text = {}, QWidget* parent = nullptr);
    PaintedBox(const QString& text, const BoxLook& look, QWidget* parent);

    const BoxLook& look() const { return look_; }
    // Repaints only when the look changed.
    void setLook(const BoxLook& look);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BoxLook look_;
};

// A frame for other widgets on a rounded box; a layout set on it places them.
class PaintedFrame : public QFrame {
public:
    explicit PaintedFrame(const BoxLook& look = {}, QWidget* parent = nullptr);

    const BoxLook& look() const { return look_; }
    void setLook(const BoxLook& look);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BoxLook look_;
};

// A push button drawn as a rounded box with its text centred; the focus shows as a ring of the
// palette's highlight.
class PaintedButton : public QPushButton {
public:
    explicit PaintedButton(const QString& text = {}, QWidget* parent = nullptr);

    const BoxLook& look() const { return look_; }
    void setLook(const BoxLook& look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BoxLook look_;
};

// A thin bar of `share` (0…1) in `fill` on `track`, with round ends, `height` high.
class ShareBar final : public QWidget {
public:
    ShareBar(double share, const QColor& fill, const QColor& track, int height, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double share_;
    QColor fill_;
    QColor track_;
};

}  // namespace korvala
