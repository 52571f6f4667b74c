/*
 * Draws boxes, labels, frames, buttons, rows of text and share bars straight with QPainter. The
 * box widgets keep a BoxLook and hand it to paintBox when they paint; a setter given an equal look
 * returns early, otherwise it stores the look, brings fonts, margins or geometry in line and asks
 * for a repaint. PaintedLine also caches its measured cell widths, which its size hints and its
 * painting share, so whatever changes a text, the font or the padding must drop that cache.
 */
#include "presentation/widgets/painted_box.h"

#include <QPainter>
#include <algorithm>
#include <QPaintEvent>
#include <QEvent>
#include <QStyle>

#include "presentation/widgets/korvala_surface.h"

namespace korvala {

namespace {

// A palette or font set on a widget is sent to it and its children: only a change is set.
void applyText(QWidget& widget, const BoxLook& look) {
    // Labels draw with WindowText and PaintedButton with ButtonText, so both roles get the colour.
    // An invalid colour leaves the palette as it is.
    if (look.text.isValid() && (widget.palette().color(QPalette::WindowText) != look.text ||
                                widget.palette().color(QPalette::ButtonText) != look.text)) {
        QPalette palette = widget.palette();
        palette.setColor(QPalette::WindowText, look.text);
        palette.setColor(QPalette::ButtonText, look.text);
        widget.setPalette(palette);
    }
    QFont font = widget.font();
    // The weight follows the look both ways, so a look that is not bold takes bold off again,
    // while a pixel size of 0 keeps the current size.
    font.setBold(look.isBold);
    if (look.pixelSize > 0) font.setPixelSize(look.pixelSize);
    if (font != widget.font()) widget.setFont(font);
}

// A border takes its pixel from the inside, as a frame's style-sheet border did.
void setBorderMargins(QWidget& widget, const BoxLook& look) {
    // Only the border moves a frame's content inwards; the look's padding has no effect on a
    // PaintedFrame.
    const int border = look.border.isValid() ? 1 : 0;
    if (widget.contentsMargins() != QMargins(border, border, border, border)) {
        widget.setContentsMargins(border, border, border, border);
    }
}

}  // namespace

void paintBox(QPainter& painter, const QRect& box, const BoxLook& look) {
    const bool hasBorder = look.border.isValid();
    if (!look.fill.isValid() && !hasBorder) return;
    // A border without a fill still needs a colour for the calls below, and a transparent one
    // leaves the background showing.
    const QColor fill = look.fill.isValid() ? look.fill : QColor(Qt::transparent);
    if (look.radius <= 0) {
        painter.fillRect(box, fill);
        if (hasBorder) {
            painter.setPen(look.border);
            painter.setBrush(Qt::NoBrush);
            // A 1 px outline reaches one pixel past the rectangle's width and height. For a 100 x
            // 40 box the rectangle drawn is 99 x 39, which keeps the right and bottom edges
            // inside.
            painter.drawRect(box.adjusted(0, 0, -1, -1));
        }
        return;
    }
    paintRoundedCard(painter, box, fill, look.border, look.radius);
}

QSize labelTextSize(const QFontMetrics& metrics, const QString& text) {
    // The 2000 x 2000 area is only room to measure in: no wrap flag is given, and the result is
    // the text's own size.
    return metrics.boundingRect(0, 0, 2000, 2000, Qt::AlignLeft | Qt::AlignVCenter, text).size();
}

// `label` must not be null. False and 0 mean "leave as it is" here, so a later call without
// `isBold` does not take the bold off, unlike applyText. The same label comes back so that calls
// can be nested.
QLabel* toneLabel(QLabel* label, const QColor& color, bool isBold, int pixelSize) {
    if (label->palette().color(QPalette::WindowText) != color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
    if (isBold || pixelSize > 0) {
        QFont font = label->font();
        if (isBold) font.setBold(true);
        if (pixelSize > 0) font.setPixelSize(pixelSize);
        if (font != label->font()) label->setFont(font);
    }
    return label;
}

PaintedBox::PaintedBox(const QString& text, QWidget* parent) : QLabel(text, parent) {}

// Skips setLook's comparison, so a default look sets margins and weight too. The padding becomes
// contents margins, which QLabel counts in its size hint and in placing its text.
PaintedBox::PaintedBox(const QString& text, const BoxLook& look, QWidget* parent) : QLabel(text, parent) {
    look_ = look;
    applyText(*this, look_);
    setContentsMargins(look_.paddingX, look_.paddingY, look_.paddingX, look_.paddingY);
}

void PaintedBox::setLook(const BoxLook& look) {
    if (look == look_) return;
    look_ = look;
    applyText(*this, look_);
    setContentsMargins(look_.paddingX, look_.paddingY, look_.paddingX, look_.paddingY);
    update();
}

void PaintedBox::paintEvent(QPaintEvent* event) {
    {
        // This painter must be gone before QLabel opens its own, as a widget takes one active
        // painter at a time. The box comes first so that the text lies on top.
        QPainter painter(this);
        paintBox(painter, rect(), look_);
    }
    QLabel::paintEvent(event);
}

PaintedFrame::PaintedFrame(const BoxLook& look, QWidget* parent) : QFrame(parent), look_(look) {
    setBorderMargins(*this, look_);
}

void PaintedFrame::setLook(const BoxLook& look) {
    if (look == look_) return;
    look_ = look;
    setBorderMargins(*this, look_);
    update();
}

// QFrame's own painting is not called, so a frame shape set on the widget does not show.
void PaintedFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBox(painter, rect(), look_);
}

PaintedButton::PaintedButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void PaintedButton::setLook(const BoxLook& look) {
    if (look == look_) return;
    look_ = look;
    applyText(*this, look_);
    // Padding, border and font all enter sizeHint, so the layout has to ask for it again.
    updateGeometry();
    update();
}

// A text 60 wide and 16 high with padding 12 and 8 and a border gives 60 + 2 x 13 = 86 by 16 + 2 x
// 9 = 34. The focus and disabled borders are not counted, so gaining focus does not move the
// layout.
QSize PaintedButton::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const int border = look_.border.isValid() ? 1 : 0;
    return QSize(metrics.horizontalAdvance(text()) + 2 * (look_.paddingX + border),
                 metrics.height() + 2 * (look_.paddingY + border));
}

QSize PaintedButton::minimumSizeHint() const { return sizeHint(); }

void PaintedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The changes for the current state go into a copy, since setLook compares new looks with
    // `look_`.
    BoxLook shown = look_;
    if (!isEnabled()) {
        if (look_.disabledFill.isValid()) shown.fill = look_.disabledFill;
        if (look_.disabledBorder.isValid()) shown.border = look_.disabledBorder;
    }
    const bool isFocusBorder = hasFocus() && look_.focusBorder.isValid();
    // Set after the disabled colours, so the focus border wins over them.
    if (isFocusBorder) shown.border = look_.focusBorder;
    paintBox(painter, rect(), shown);
    if (hasFocus() && !isFocusBorder) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        const qreal radius = std::max(look_.radius - 1, 0);
        // The 2 px pen is centred on a rectangle 1 px inside, so the ring covers just the outer
        // two pixels and is not clipped. Its radius follows that centre line: 8 becomes 7, and 0
        // stays 0.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }
    // ButtonText is the role applyText filled from the look's text colour.
    const QColor ink = !isEnabled() && look_.disabledText.isValid() ? look_.disabledText : palette().color(QPalette::ButtonText);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(rect().adjusted(look_.paddingX, look_.paddingY, -look_.paddingX, -look_.paddingY),
                     Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

PaintedLine::PaintedLine(std::vector<LineCell> cells, int spacing, QWidget* parent)
    : QWidget(parent), cells_(std::move(cells)), spacing_(spacing) {
    // What a layout of labels would have put between them.
    if (spacing_ < 0) spacing_ = style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, this);
    // A style may answer the metric with -1 when its spacing depends on the kinds of widget, so it
    // is then asked for the gap between two labels. The value is settled here once.
    if (spacing_ < 0) spacing_ = style()->layoutSpacing(QSizePolicy::Label, QSizePolicy::Label, Qt::Horizontal, nullptr, this);
}

// The new cells are not compared with the old ones. The widths must be cleared, since a list of
// the same length would otherwise pass measure()'s check with stale widths.
void PaintedLine::setCells(std::vector<LineCell> cells) {
    cells_ = std::move(cells);
    widths_.clear();
    hint_ = QSize();
    updateGeometry();
    update();
}

void PaintedLine::setBox(const BoxLook& look) {
    if (look == box_) return;
    box_ = look;
    widths_.clear();
    hint_ = QSize();
    updateGeometry();
    update();
}

// A sub text directly follows its cell's text, so the list can be longer than `cells_`.
QStringList PaintedLine::texts() const {
    QStringList texts;
    for (const LineCell& cell : cells_) {
        texts << cell.text;
        if (!cell.subText.isEmpty()) texts << cell.subText;
    }
    return texts;
}

// Starts from the widget's font, so a cell follows it except where it asks for its own weight or
// size. Sub texts use the widget's font unchanged.
QFont PaintedLine::fontOf(const LineCell& cell) const {
    QFont shown = font();
    if (cell.isBold) shown.setBold(true);
    if (cell.pixelSize > 0) shown.setPixelSize(cell.pixelSize);
    return shown;
}

// Fills the cache for the size hints and the painting. Cells of 40 and 60 with a gap of 8 and
// padding 10 ask for 40 + 60 + 8 + 20 = 128; if the 60 is stretched, the minimum is 68.
void PaintedLine::measure() const {
    // An empty line has as many widths as cells even before measuring, so the valid hint is what
    // tells that it was measured.
    if (widths_.size() == cells_.size() && hint_.isValid()) return;
    widths_.clear();
    int width = 0;
    int stretched = 0;
    int height = 0;
    for (const LineCell& cell : cells_) {
        // A fixed width comes first, then the badge's side; 0 means that the text decides below.
        int cellWidth = cell.width > 0 ? cell.width : cell.badgeSide;
        int cellHeight = cell.badgeSide;
        if (cell.badgeSide <= 0) {
            const QSize text = labelTextSize(QFontMetrics(fontOf(cell)), cell.text);
            if (cellWidth <= 0) cellWidth = text.width();
            cellHeight = text.height();
            if (!cell.subText.isEmpty()) {
                const QSize sub = labelTextSize(fontMetrics(), cell.subText);
                // A fixed width holds even when the sub text is wider.
                if (cell.width <= 0) cellWidth = std::max(cellWidth, sub.width());
                cellHeight += cell.lineGap + sub.height();
            }
        }
        widths_.push_back(cellWidth);
        width += cellWidth;
        if (cell.isStretched) stretched += cellWidth;
        height = std::max(height, cellHeight);
    }
    // With no cells the number of gaps would come out as -1.
    if (!cells_.empty()) width += spacing_ * static_cast<int>(cells_.size() - 1);
    const QMargins margins = contentsMargins();
    const QSize frame(2 * box_.paddingX + margins.left() + margins.right(), 2 * box_.paddingY + margins.top() + margins.bottom());
    hint_ = QSize(width, height) + frame;
    // A stretched text may be cut, down to nothing.
    minimumHint_ = QSize(width - stretched, height) + frame;
}

QSize PaintedLine::sizeHint() const {
    measure();
    return hint_;
}

QSize PaintedLine::minimumSizeHint() const {
    measure();
    return minimumHint_;
}

void PaintedLine::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The font and the contents margins both go into the cached sizes.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ContentsRectChange) {
        widths_.clear();
        hint_ = QSize();
        updateGeometry();
    }
}

void PaintedLine::paintEvent(QPaintEvent*) {
    // The loops below index `widths_` by cell, and a paint may come after setCells without a size
    // hint in between.
    measure();
    QPainter painter(this);
    paintBox(painter, rect(), box_);
    const QRect inner = contentsRect().adjusted(box_.paddingX, box_.paddingY, -box_.paddingX, -box_.paddingY);
    int taken = cells_.empty() ? 0 : spacing_ * static_cast<int>(cells_.size() - 1);
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (!cells_[i].isStretched) taken += widths_[i];
    }
    // What the other cells and the gaps leave: 300 wide with cells of 40 and 60, one stretched
    // cell and gaps of 8 leaves 300 - 116 = 184. A stretched cell gets all of it, so the row adds
    // up with one such cell at most. A line that is too narrow gives 0.
    const int room = std::max(inner.width() - taken, 0);
    int x = inner.left();
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const LineCell& cell = cells_[i];
        const int width = cell.isStretched ? room : widths_[i];
        QRect box(x, inner.top(), width, inner.height());
        if (cell.badgeSide > 0) {
            // Centred on the line's height: a badge of 24 in a height of 40 starts 8 below the
            // top.
            box = QRect(x, inner.top() + (inner.height() - cell.badgeSide) / 2, cell.badgeSide, cell.badgeSide);
            paintBox(painter, box, cell.badge);
        }
        const QFont shown = fontOf(cell);
        const QFontMetrics metrics(shown);
        if (!cell.subText.isEmpty()) {
            // The two lines as a block in the middle, each on its own measured height.
            const int textHeight = labelTextSize(metrics, cell.text).height();
            const int subHeight = labelTextSize(fontMetrics(), cell.subText).height();
            // With a height of 40, texts of 16 and 14 and a gap of 2, the block starts at (40 -
            // 32) / 2 = 4 and the sub text at 22.
            const int top = inner.top() + (inner.height() - textHeight - cell.lineGap - subHeight) / 2;
            painter.setFont(font());
            painter.setPen(cell.subColor.isValid() ? cell.subColor : palette().color(QPalette::WindowText));
            painter.drawText(QRect(x, top + textHeight + cell.lineGap, width, subHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             cell.isStretched ? fontMetrics().elidedText(cell.subText, Qt::ElideRight, width) : cell.subText);
            // Narrowed to the upper line, so the shared drawing below puts the main text there.
            box = QRect(x, top, width, textHeight);
        }
        painter.setFont(shown);
        painter.setPen(cell.color.isValid() ? cell.color : palette().color(QPalette::WindowText));
        const QString text = cell.isStretched ? metrics.elidedText(cell.text, Qt::ElideRight, width) : cell.text;
        painter.drawText(box, cell.badgeSide > 0 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter, text);
        x += width + spacing_;
    }
}

// The share is clamped to 0…1 here, and the bar takes the width it is given at a fixed height.
ShareBar::ShareBar(double share, const QColor& fill, const QColor& track, int height, QWidget* parent)
    : QWidget(parent), share_(std::clamp(share, 0.0, 1.0)), fill_(fill), track_(track) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void paintShareBar(QPainter& painter, const QRectF& bar, double share, const QColor& fill, const QColor& track) {
    // The painter belongs to the caller, so its pen, brush and render hint are put back at the
    // end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    // Half the height in whole pixels: a bar 7 high gets a radius of 3.
    const qreal radius = static_cast<int>(bar.height()) / 2;
    painter.drawRoundedRect(bar, radius, radius);
    if (share > 0) {
        painter.setBrush(fill);
        // The clamp serves direct callers: a share of 0.25 fills 50 of 200 pixels, and one above 1
        // stops at the track's end.
        painter.drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * std::clamp(share, 0.0, 1.0), bar.height()), radius, radius);
    }
    painter.restore();
}

void ShareBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintShareBar(painter, QRectF(rect()), share_, fill_, track_);
}

}  // namespace korvala
