#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <vector>

class QPainter;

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

// The box of `look` over `box`: its fill and border, square or with rounded corners.
void paintBox(QPainter& painter, const QRect& box, const BoxLook& look);

// The size a label asks for to show `text` on one line in `metrics`' font.
QSize labelTextSize(const QFontMetrics& metrics, const QString& text);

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

// One cell of a painted line: a text with its colour and weight, or a glyph on a square badge.
struct LineCell {
    QString text;
    QColor color{};
    bool isBold = false;
    int pixelSize = 0;
    // Takes the room the other cells leave, its text cut with an ellipsis.
    bool isStretched = false;
    // A fixed width when above 0, the text left in it.
    int width = 0;
    // A glyph centred on a box of `badge`'s fill and corners, `badgeSide` square.
    BoxLook badge{};
    int badgeSide = 0;
    // A second line under the text, `lineGap` below it, the two centred on the line's height.
    QString subText{};
    QColor subColor{};
    int lineGap = 0;
};

// A row of texts a layout would have held as labels side by side, drawn by one widget: each
// cell its natural width, the stretched one the rest, every text centred on the line's height,
// over an optional box. The sizes are measured once per change of texts or font.
class PaintedLine final : public QWidget {
    Q_OBJECT

public:
    // A `spacing` below 0 is the style's between labels.
    PaintedLine(std::vector<LineCell> cells, int spacing, QWidget* parent = nullptr);

    void setCells(std::vector<LineCell> cells);
    void setBox(const BoxLook& look);
    const std::vector<LineCell>& cells() const { return cells_; }
    // The cells' texts, left to right.
    QStringList texts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QFont fontOf(const LineCell& cell) const;
    void measure() const;

    std::vector<LineCell> cells_;
    int spacing_;
    BoxLook box_;
    mutable std::vector<int> widths_;
    mutable QSize hint_;
    mutable QSize minimumHint_;
};

// `share` (0…1) of `bar` in `fill` over the whole in `track`, with round ends.
void paintShareBar(QPainter& painter, const QRectF& bar, double share, const QColor& fill, const QColor& track);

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
