/*
 * Shows one cart line as a card with its name, detail, total and buttons, and lets a drag to the
 * left remove it. The constructor builds the buttons for a weighed or a counted product once;
 * setLine later changes only the texts, through render(), and flashes the card when the quantity
 * differs. The card is a child widget that slides over this one, so the strip painted here shows
 * only where the card has moved away. dragOffset_ ties the mouse handlers, the card's position and
 * that strip together. The line changes no cart data itself but calls the actions it was given.
 */
#include "presentation/widgets/sales/cart_line_view.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/sales/cart_panel_model.h"

namespace korvala {
namespace {

// Shared by the card and the strip behind it, so their corners match.
constexpr int kRadius = 12;

// The text cut to `lines` lines of `width`, the last one ending in an ellipsis when cut.
QString elidedLines(const QString& text, const QFontMetrics& metrics, int width, int lines) {
    // Without a width nothing can be fitted, so the text is returned uncut.
    if (width <= 0) return text;
    QString result;
    int start = 0;
    const QFontMetrics& fm = metrics;
    for (int line = 0; line < lines && start < text.size(); ++line) {
        const QString rest = text.mid(start);
        // The last permitted line takes all the remaining text and lets the elision cut it; an
        // earlier line ends the loop only when the rest fits whole.
        if (line == lines - 1 || fm.horizontalAdvance(rest) <= width) {
            result += fm.elidedText(rest, Qt::ElideRight, width);
            return result;
        }
        // The longest run of whole words that fits, else as many characters as fit.
        int end = static_cast<int>(rest.size());
        while (end > 0 && fm.horizontalAdvance(rest.left(end)) > width) --end;
        // Looking one character past the fit keeps a word that ends exactly at the edge. With room
        // for 9 characters, "Elma suyu 1 L" has its last space at 9 and gives "Elma suyu"; with
        // room for 7 the space at 4 gives "Elma".
        const int space = static_cast<int>(rest.left(end + 1).lastIndexOf(QLatin1Char(' ')));
        if (space > 0 && end < rest.size()) end = space;
        // At least one character is taken, so a width narrower than a single glyph still moves
        // forward.
        if (end <= 0) end = 1;
        result += rest.left(end).trimmed() + QLatin1Char('\n');
        start += end;
        while (start < text.size() && text[start] == QLatin1Char(' ')) ++start;
    }
    return result.trimmed();
}

// Blends channel by channel: t 0 gives `from`, t 1 gives `to`, and a red of 0.2 going to 1.0 is
// 0.6 at t 0.5. Alpha is not carried over; the result is opaque.
QColor mixed(const QColor& from, const QColor& to, double t) {
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t));
}

// The line's face; it paints the flash colour the line gives it.
class LineCard final : public QWidget {
public:
    using QWidget::QWidget;
    // Set from outside without a repaint, so whoever changes it calls update().
    QColor background;
    QColor border;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Half a pixel in, the one-pixel border lies on whole pixels and is not cut off at the
        // widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        painter.fillPath(path, background);
        painter.setPen(border);
        painter.drawPath(path);
    }
};

// The button shows only a glyph, so the tooltip text doubles as its name for screen readers.
QPushButton* iconButton(const QString& glyph, const QString& toolTip, const QColor& colour, QWidget* parent) {
    auto* button = new QtyButton(glyph, colour, parent);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    return button;
}

}  // namespace

QtyButton::QtyButton(const QString& glyph, const QColor& colour, QWidget* parent) : QPushButton(glyph, parent), colour_(colour) {
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

// Replaces the style's drawing completely, so the pressed, focused and disabled looks all have to
// be drawn here.
void QtyButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = colour_;
    // The same colour serves as a faint background, twice as strong while the button is held down.
    fill.setAlphaF(isDown() ? 0.16f : 0.08f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(path, fill);
    if (hasFocus()) {
        painter.setPen(QPen(colour_, 1.5));
        painter.drawPath(path);
    }
    QFont glyphFont = font();
    glyphFont.setPixelSize(20);
    glyphFont.setBold(true);
    painter.setFont(glyphFont);
    painter.setPen(isEnabled() ? colour_ : QColor(0x9C, 0xA3, 0xAF));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// The choice between weighed and counted controls is made here only; the buttons of the other kind
// are not created, and code that uses them later must check for null.
CartLineView::CartLineView(const ProductEntity& product, std::int64_t quantity, CartLineActions actions, QWidget* parent)
    : QWidget(parent), product_(product), quantity_(quantity), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("cartLine-") + product.id);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The layout asks heightForWidth() for the height, as the wrapped name can make it depend on
    // the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    const PosColorPalette& colours = posColors(this);
    auto* card = new LineCard(this);
    card->background = colours.card;
    card->border = colours.border;
    card_ = card;
    auto* row = new QHBoxLayout(card_);
    row->setContentsMargins(12, 10, 10, 10);
    row->setSpacing(10);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    name_ = new QLabel(card_);
    name_->setObjectName(QStringLiteral("cartLineName"));
    name_->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 14px;"));
    name_->setMinimumWidth(40);
    // Ignored keeps the text's own width out of the layout; otherwise a long name would widen the
    // line instead of being cut to it.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* detailRow = new QHBoxLayout();
    detailRow->setSpacing(8);
    detail_ = new QLabel(card_);
    detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    detail_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(colours.textSecondary.name()));
    total_ = new QLabel(card_);
    total_->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px;"));
    detailRow->addWidget(detail_, 1);
    detailRow->addWidget(total_, 0, Qt::AlignRight);
    texts->addWidget(name_);
    texts->addLayout(detailRow);
    row->addLayout(texts, 1);

    auto* controls = new QHBoxLayout();
    controls->setSpacing(6);
    if (product_.isWeighed()) {
        reweigh_ = iconButton(QStringLiteral("⚖"), QStringLiteral("Yeniden tart"), PosFixedColors::infoBlue, card_);
        remove_ = iconButton(QStringLiteral("✕"), QStringLiteral("Sepetten çıkar"), PosFixedColors::dangerRed, card_);
        // Actions may be left empty; every button checks before it calls.
        connect(reweigh_, &QPushButton::clicked, this, [this] { if (actions_.onReweigh) actions_.onReweigh(); });
        connect(remove_, &QPushButton::clicked, this, [this] { if (actions_.onRemoveLine) actions_.onRemoveLine(); });
        controls->addWidget(reweigh_);
        controls->addWidget(remove_);
    } else {
        minus_ = iconButton(QStringLiteral("−"), QStringLiteral("Azalt"), PosFixedColors::dangerRed, card_);
        plus_ = iconButton(QStringLiteral("+"), QStringLiteral("Artır"), PosFixedColors::brandGreen, card_);
        quantityButton_ = new QPushButton(card_);
        quantityButton_->setObjectName(QStringLiteral("cartLineQuantity"));
        quantityButton_->setToolTip(QStringLiteral("Miktar"));
        quantityButton_->setCursor(Qt::PointingHandCursor);
        quantityButton_->setFlat(true);
        quantityButton_->setMinimumWidth(40);
        quantityButton_->setFixedHeight(QtyButton::side);
        quantityButton_->setStyleSheet(QStringLiteral("QPushButton { font-weight: 700; font-size: 15px; border: none; "
                                                      "background: transparent; padding: 0 4px; }"));
        connect(minus_, &QPushButton::clicked, this, [this] { if (actions_.onDecrement) actions_.onDecrement(); });
        connect(plus_, &QPushButton::clicked, this, [this] { if (actions_.onIncrement) actions_.onIncrement(); });
        connect(quantityButton_, &QPushButton::clicked, this, [this] {
            if (actions_.onEditQuantity) actions_.onEditQuantity();
        });
        controls->addWidget(minus_);
        controls->addWidget(quantityButton_);
        controls->addWidget(plus_);
    }
    row->addLayout(controls);

    highlight_ = new QVariantAnimation(this);
    highlight_->setDuration(highlightMs);
    highlight_->setStartValue(0.0);
    highlight_->setEndValue(1.0);
    highlight_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(highlight_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The palette is looked up on each tick, so a change of theme during the flash takes
        // effect at once. The card fades from the success tint at 0 to its normal colour at 1.
        const PosColorPalette& palette = posColors(this);
        auto* face = static_cast<LineCard*>(card_);
        face->background = mixed(palette.success.tint, palette.card, value.toDouble());
        face->update();
    });
    // A new line flashes too, which marks a product just added.
    render();
    flash();
}

// A changed name or price with the same quantity updates the texts quietly; 2 to 3 also flashes.
// product_ and quantity_ must be stored before render(), which reads them.
void CartLineView::setLine(const ProductEntity& product, std::int64_t quantity) {
    const bool isChanged = quantity != quantity_;
    product_ = product;
    quantity_ = quantity;
    render();
    if (isChanged) flash();
}

bool CartLineView::isHighlighting() const { return highlight_->state() == QAbstractAnimation::Running; }

// Restarts from the full tint even in the middle of a run, so quick changes each show. The tint is
// set directly and does not wait for the first tick.
void CartLineView::flash() {
    ++highlightRuns_;
    highlight_->stop();
    highlight_->setCurrentTime(0);
    auto* face = static_cast<LineCard*>(card_);
    face->background = posColors(this).success.tint;
    face->update();
    highlight_->start();
}

// Cuts the texts to the labels' present widths, so it has to run again after each resize. The
// tooltips keep the full name and detail.
void CartLineView::render() {
    const int textWidth = name_->width();
    name_->setText(elidedLines(product_.name, name_->fontMetrics(), textWidth, 2));
    name_->setToolTip(product_.name);
    const QString detail = cartLineDetailText(product_, quantity_);
    detail_->setText(detail_->fontMetrics().elidedText(detail, Qt::ElideRight, detail_->width()));
    detail_->setToolTip(detail);
    total_->setText(cartLineTotalText(product_, quantity_));
    // Null on a weighed line, which has no quantity button.
    if (quantityButton_) quantityButton_->setText(cartQuantityText(product_, quantity_));
}

// The card is as wide as the line, so its layout can answer for the line.
int CartLineView::heightForWidth(int width) const {
    return card_->layout()->hasHeightForWidth() ? card_->layout()->heightForWidth(width) : sizeHint().height();
}

// Room for two name lines is kept even when the name needs one, so lines do not differ in height
// for that reason: with a line spacing of 18 the least height is 80.
QSize CartLineView::sizeHint() const {
    const QSize hint = card_->layout()->sizeHint();
    // Two name lines at most.
    return {hint.width(), std::max(hint.height(), name_->fontMetrics().lineSpacing() * 2 + 44)};
}

void CartLineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The card is a plain child outside any layout, so it is sized here; the offset keeps it in
    // place when the line is resized during a drag.
    card_->setGeometry(-dragOffset_, 0, width(), height());
    // Gives the labels their new widths now; render() would otherwise cut the texts to the old
    // ones.
    card_->layout()->activate();
    render();
}

void CartLineView::paintEvent(QPaintEvent*) {
    // At rest the card covers the line, so there is nothing to paint.
    if (dragOffset_ <= 0) return;
    // What the drag uncovers: the red strip that says what letting go past the mark does.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(path, PosFixedColors::dangerRed);
    painter.setPen(Qt::white);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(rect().adjusted(0, 0, -16, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Sil"));
}

void CartLineView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // A set value means a drag is in progress; the move and release handlers pass events on
    // without it.
    dragStartX_ = static_cast<int>(event->position().x());
    event->accept();
}

void CartLineView::mouseMoveEvent(QMouseEvent* event) {
    // Positions are in this widget's coordinates, which stay put while the card slides. A press at
    // 200 moved to 150 gives an offset of 50; moved to 230 it would be -30 and is held at 0.
    if (!dragStartX_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    // Only a drag to the left moves the line.
    setDragOffset(std::clamp(*dragStartX_ - static_cast<int>(event->position().x()), 0, width()));
}

void CartLineView::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragStartX_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    dragStartX_.reset();
    // Must be read before the offset is reset below.
    const bool isPastMark = dragOffset_ >= static_cast<int>(width() * removeFraction);
    // Back in place first: a removal the page refuses leaves the line as it was.
    setDragOffset(0);
    // The callback comes last, so nothing here uses the line after it returns.
    if (isPastMark && actions_.onRemoveLine) actions_.onRemoveLine();
}

// The one place that changes the offset, moving the card and repainting the uncovered strip with
// it.
void CartLineView::setDragOffset(int offset) {
    if (offset == dragOffset_) return;
    dragOffset_ = offset;
    card_->move(-offset, 0);
    update();
}

}  // namespace korvala
