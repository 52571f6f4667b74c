/*
 * Shows a day's movements as cards under a row of filter chips. The panel holds the movements, the
 * chosen filter and whether the whole list is unfolded; setMovements(), choose() and showAll()
 * change these and end in render(), which filters the lines and turns the shown ones into cards.
 * The list is one widget that paints its cards itself. It caches text widths and card offsets,
 * which the layout uses for the height and paintEvent() for finding the cards to draw, so
 * cardHeight() and paintCard() have to agree on the geometry.
 */
#include "presentation/pages/end_of_day_movements_panel.h"

#include <QEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/pages/end_of_day_panels.h"

namespace korvala {

namespace {

// The switch has no default, so a compiler that checks enum switches can point out a new icon
// without a glyph; a value outside the enum gives an empty string.
QString glyphOf(MovementIcon icon) {
    switch (icon) {
        case MovementIcon::plusCircle: return QStringLiteral("⊕");
        case MovementIcon::moneyOff: return QStringLiteral("⊘");
        case MovementIcon::returned: return QStringLiteral("↩");
        case MovementIcon::sliders: return QStringLiteral("☰");
        case MovementIcon::cashNotes: return QStringLiteral("₺");
        case MovementIcon::truck: return QStringLiteral("⇆");
        case MovementIcon::longReceipt: return QStringLiteral("☷");
        case MovementIcon::cashRegister: return QStringLiteral("▤");
    }
    return {};
}

// Used by both cardHeight() and paintCard(); a size changed in just one of them would cut off text
// or leave gaps.
constexpr int cardPadding = 10;
constexpr int iconSide = 34;
constexpr int badgeHeight = 20;

// A badge: bold text on a light tint of its colour with a faint border; returns its width.
int paintBadge(QPainter& painter, const QString& text, const QColor& color, QPoint at, const QFont& font) {
    painter.setFont(font);
    // Six pixels on either side of the text: an advance of 50 gives a badge 62 wide.
    const int width = painter.fontMetrics().horizontalAdvance(text) + 12;
    // The half pixel puts the one-pixel border on whole pixels, which keeps it sharp under
    // antialiasing.
    const QRectF box(at.x() + 0.5, at.y() + 0.5, width, badgeHeight);
    QColor fill = color;
    fill.setAlpha(28);
    QColor edge = color;
    edge.setAlpha(70);
    painter.setPen(edge);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, text);
    return width;
}

}  // namespace

// Works out the texts once per card, so that painting only has to elide and draw them.
EndOfDayMovementCard::EndOfDayMovementCard(const DailyMovementLine& line)
    : style(MovementFilter::styleFor(line)),
      titleText(line.title),
      methodText(MovementFilter::methodLabel(line.paymentMethod)),
      nameText(line.partyName),
      detailText(MovementFilter::detailText(line)),
      amountText(MovementFilter::amountText(line)),
      timeText(MovementFilter::timeText(line.createdAt)) {}

EndOfDayMovementList::EndOfDayMovementList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("movementList"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth(), since a narrower list can need taller cards.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Both caches are dropped by hand: cardHeight() compares only the number of entries and would keep
// the old text widths if five cards were replaced by five others. The update() is needed as well,
// because the new cards may leave the size unchanged.
void EndOfDayMovementList::setCards(std::vector<EndOfDayMovementCard> cards) {
    cards_ = std::move(cards);
    offsetsWidth_ = -1;
    detailAdvances_.clear();
    updateGeometry();
    update();
}

// The tone becomes a colour at paint time, so the cards themselves hold no colour of the theme.
QColor EndOfDayMovementList::colorOf(const EndOfDayMovementCard& card) const { return moneyToneColor(card.style.tone, this); }

void EndOfDayMovementList::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Text widths and offsets were both measured with the old font.
    if (event->type() == QEvent::FontChange) {
        detailAdvances_.clear();
        offsetsWidth_ = -1;
    }
}

// Height of one card at the given width, from the padding, the badge row, the name line and up to
// two detail lines.
int EndOfDayMovementList::cardHeight(std::size_t index, int width) const {
    const QFontMetrics metrics = fontMetrics();
    // Detail texts are measured once per set of cards and font; a resize then only compares
    // numbers.
    if (detailAdvances_.size() != cards_.size()) {
        detailAdvances_.clear();
        detailAdvances_.reserve(cards_.size());
        for (const EndOfDayMovementCard& card : cards_) {
            // -1 marks a card without detail. An empty detail text measures 0 and still takes a
            // line.
            detailAdvances_.push_back(card.detailText ? metrics.horizontalAdvance(*card.detailText) : -1);
        }
    }
    const int line = metrics.height();
    int detailLines = 0;
    if (detailAdvances_[index] >= 0) {
        // The width left between the icon and the amount column, as paintCard lays it out.
        const int room = width - cardPadding * 2 - iconSide - 10 - 120;
        // At a width of 400 the room is 400 - 20 - 34 - 10 - 120 = 216, so a text of 216 pixels
        // counts as one line and one of 217 as two. The 120 is a fixed share for the amount
        // column, which paintCard() measures for each card.
        detailLines = detailAdvances_[index] <= room ? 1 : 2;
    }
    // With a line height of 16 this is 20 + 20 + 4 + 16 = 60 without detail, 78 with one detail
    // line and 94 with two. The icon with its padding sets the minimum of 54.
    const int height = cardPadding * 2 + badgeHeight + 4 + line + (detailLines > 0 ? line * detailLines + 2 : 0);
    return std::max(height, iconSide + cardPadding * 2);
}

// Top edge of each card plus one last entry, the total height. Cards of 60 and 78 with a spacing
// of 8 would give 0, 68, 146. One width is cached at a time, so the returned reference shows other
// values after a call with a different width.
const std::vector<int>& EndOfDayMovementList::offsetsFor(int width) const {
    if (width == offsetsWidth_) return offsets_;
    offsets_.clear();
    offsets_.reserve(cards_.size() + 1);
    int y = 0;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        offsets_.push_back(y);
        y += cardHeight(i, width) + spacing;
    }
    // The spacing after the last card is taken off again. Without cards the single entry 0
    // remains, so back() is valid.
    offsets_.push_back(cards_.empty() ? 0 : y - spacing);
    offsetsWidth_ = width;
    return offsets_;
}

int EndOfDayMovementList::heightForWidth(int width) const { return offsetsFor(width).back(); }

// Draws just the cards that touch the area to be repainted, which keeps scrolling through a long
// list cheap.
void EndOfDayMovementList::paintEvent(QPaintEvent* event) {
    const std::vector<int>& offsets = offsetsFor(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect dirty = event->rect();
    // The first card that reaches into the dirty area, then on until past it.
    auto first = std::upper_bound(offsets.begin(), offsets.end() - 1, dirty.top());
    // The search leaves out the total at the end and finds the first card starting below the dirty
    // top; the one before it is the card to begin with. With starts 0 and 68, a top of 30 finds
    // index 1 and begins at card 0, a top of 70 begins at card 1.
    std::size_t i = first == offsets.begin() ? 0 : static_cast<std::size_t>(first - offsets.begin() - 1);
    for (; i < cards_.size() && offsets[i] <= dirty.bottom(); ++i) {
        // The next start less the spacing is this card's end; for the last card the next entry is
        // the total, which has no spacing in it.
        const int bottom = offsets[i + 1] - (i + 1 < cards_.size() ? spacing : 0);
        paintCard(painter, cards_[i], QRect(0, offsets[i], width(), bottom - offsets[i]));
    }
}

// After the translation all coordinates count from the card's own corner. save() and restore()
// keep the shift of one card from adding to the next.
void EndOfDayMovementList::paintCard(QPainter& painter, const EndOfDayMovementCard& card, const QRect& box) const {
    const PosColorPalette& colors = posColors(this);
    const QColor tone = colorOf(card);
    painter.save();
    painter.translate(box.topLeft());
    const int cardWidth = box.width();
    painter.setPen(QPen(colors.border, 1));
    painter.setBrush(colors.surface);
    // Inset by half a pixel so that the border lies wholly inside the card.
    painter.drawRoundedRect(QRectF(0, 0, cardWidth, box.height()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    QColor tint = tone;
    tint.setAlpha(32);
    const QRect iconBox(cardPadding, cardPadding, iconSide, iconSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(iconBox, 8, 8);
    QFont iconFont = font();
    iconFont.setPointSizeF(font().pointSizeF() * 1.3);
    painter.setFont(iconFont);
    painter.setPen(tone);
    painter.drawText(iconBox, Qt::AlignCenter, glyphOf(card.style.icon));

    QFont bold = font();
    bold.setBold(true);
    QFont amountFont = bold;
    amountFont.setPointSizeF(font().pointSizeF() * 1.1);
    const QFontMetrics amountMetrics(amountFont);
    // The right column is as wide as the longer of amount and time, so a long amount narrows the
    // text beside it.
    const int rightWidth =
        std::max(amountMetrics.horizontalAdvance(card.amountText), fontMetrics().horizontalAdvance(card.timeText)) + 4;
    // QRect::right() is the last pixel inside, here 10 + 34 - 1 = 43, so the text starts at 53. On
    // a card 400 wide with a right column of 84 it ends at 400 - 10 - 84 - 8 = 298.
    const int left = iconBox.right() + 10;
    const int right = cardWidth - cardPadding - rightWidth - 8;

    QFont badgeFont = bold;
    badgeFont.setPointSizeF(font().pointSizeF() * 0.85);
    int x = left;
    // The title leaves 90 pixels for the method badge but keeps at least 40 for its own text: in
    // the example 298 - 53 - 90 = 155. The returned width plus a gap of 6 is where the method
    // badge starts.
    x += paintBadge(painter,
                    QFontMetrics(badgeFont).elidedText(card.titleText, Qt::ElideRight, std::max(right - left - 90, 40)),
                    tone, QPoint(x, cardPadding), badgeFont) + 6;
    if (card.methodText) paintBadge(painter, *card.methodText, colors.textMuted, QPoint(x, cardPadding), badgeFont);

    // The same sum as in cardHeight(): the name starts at 34, and with a line height of 16 the
    // detail at 52.
    int y = cardPadding + badgeHeight + 4;
    const int lineHeight = fontMetrics().height();
    painter.setFont(bold);
    painter.setPen(colors.textPrimary);
    painter.drawText(QRect(left, y, right - left, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(bold).elidedText(card.nameText, Qt::ElideRight, right - left));
    y += lineHeight + 2;
    // In the example the detail gets 245 * 2 - 20 = 470 pixels before it is elided; the 20 leave
    // slack for lines that word wrap ends early.
    if (card.detailText) {
        painter.setFont(font());
        painter.setPen(colors.textMuted);
        // At most two lines; what does not fit ends in an ellipsis.
        const QString shown = fontMetrics().elidedText(*card.detailText, Qt::ElideRight, (right - left) * 2 - 20);
        painter.drawText(QRect(left, y, right - left, lineHeight * 2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown);
    }

    const QRect amountBox(cardWidth - cardPadding - rightWidth, cardPadding, rightWidth, amountMetrics.height());
    painter.setFont(amountFont);
    painter.setPen(tone);
    painter.drawText(amountBox, Qt::AlignRight | Qt::AlignVCenter, card.amountText);
    painter.setFont(font());
    painter.setPen(colors.textTertiary);
    // Shares the amount's left edge and width, so the two right-aligned texts end at the same
    // edge.
    painter.drawText(QRect(amountBox.left(), amountBox.bottom() + 4, rightWidth, lineHeight),
                     Qt::AlignRight | Qt::AlignVCenter, card.timeText);
    painter.restore();
}

EndOfDayMovementsPanel::EndOfDayMovementsPanel(QWidget* parent, const QColor& ground) : QWidget(parent), ground_(ground) {
    setObjectName(QStringLiteral("movementsPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* chipScroll = new QScrollArea(this);
    chipScroll->setObjectName(QStringLiteral("movementChips"));
    // Placed while empty, so that the chips are styled once, where they stay.
    chipRow_ = new QWidget;
    chipScroll->setWidget(chipRow_);
    auto* chips = new QHBoxLayout(chipRow_);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    // chips_ follows the order of keys(); chip(), styleChips() and render() match the two by
    // index.
    for (MovementFilter::Key key : MovementFilter::keys()) {
        auto* chip = new PaintedButton(QString(), chipRow_);
        chip->setObjectName(QStringLiteral("movementChip_") + MovementFilter::keyText(key));
        chip->setCheckable(true);
        // Inside a dialog an auto-default button could be pressed by Enter.
        chip->setAutoDefault(false);
        chip->setCursor(Qt::PointingHandCursor);
        // clicked, unlike toggled, is not sent by setChecked(), so styleChips() does not start
        // another choose().
        connect(chip, &QPushButton::clicked, this, [this, key] { choose(key); });
        chips->addWidget(chip);
        chips_.push_back(chip);
    }
    chips->addStretch(1);
    // Their look gives their height, which the row's fixed height below is made of.
    styleChips();
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setFocusPolicy(Qt::NoFocus);
    // Room for the chips and, on a narrow window, the scroll bar under them.
    chipScroll->setFixedHeight(chipRow_->sizeHint().height() + chipScroll->horizontalScrollBar()->sizeHint().height() + 4);
    column->addWidget(chipScroll);
    chipScroll_ = chipScroll;

    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("movementNotice"));
    notice_->setContentsMargins(12, 12, 12, 12);
    notice_->setAlignment(Qt::AlignCenter);
    column->addWidget(notice_);

    list_ = new EndOfDayMovementList(this);
    column->addWidget(list_);

    showAllButton_ = new QPushButton(this);
    showAllButton_->setObjectName(QStringLiteral("showAllMovements"));
    showAllButton_->setFlat(true);
    showAllButton_->setAutoDefault(false);
    connect(showAllButton_, &QPushButton::clicked, this, &EndOfDayMovementsPanel::showAll);
    column->addWidget(showAllButton_, 0, Qt::AlignHCenter);
    // render() reads movements_ at once, so the pointer must already hold a list here, even an
    // empty one.
    render();
}

// Wraps the list for the shared overload, moving the lines instead of copying them.
void EndOfDayMovementsPanel::setMovements(std::vector<DailyMovementLine> movements) {
    setMovements(std::make_shared<const std::vector<DailyMovementLine>>(std::move(movements)));
}

// Null becomes an empty list, as render() dereferences the pointer unchecked. New data folds the
// list again but keeps the chosen filter.
void EndOfDayMovementsPanel::setMovements(std::shared_ptr<const std::vector<DailyMovementLine>> movements) {
    movements_ = movements ? std::move(movements) : std::make_shared<const std::vector<DailyMovementLine>>();
    isShowingAll_ = false;
    render();
}

// Runs in full for the current key too: a click on the chosen chip has just unchecked it, and
// render() checks it again through styleChips().
void EndOfDayMovementsPanel::choose(MovementFilter::Key key) {
    filter_ = key;
    isShowingAll_ = false;
    render();
}

// Folding back happens through choose() or new movements.
void EndOfDayMovementsPanel::showAll() {
    if (isShowingAll_) return;
    isShowingAll_ = true;
    render();
}

QPushButton* EndOfDayMovementsPanel::chip(MovementFilter::Key key) const {
    const auto& keys = MovementFilter::keys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) return chips_[i];
    }
    return nullptr;
}

void EndOfDayMovementsPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The chips store their colours in their look, so they have to be given new ones; the list
    // reads its colours while painting.
    if (event->type() == QEvent::PaletteChange) styleChips();
}

void EndOfDayMovementsPanel::paintEvent(QPaintEvent*) {
    // An invalid ground colour means the panel paints no background of its own.
    if (!ground_.isValid()) return;
    QPainter painter(this);
    paintCardFoot(painter, rect(), ground_);
}

void EndOfDayMovementsPanel::styleChips() {
    const PosColorPalette& colors = posColors(this);
    const auto& keys = MovementFilter::keys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The constructor creates the chips as PaintedButton, which this cast relies on.
        auto* chip = static_cast<PaintedButton*>(chips_[i]);
        const bool isChosen = keys[i] == filter_;
        chip->setChecked(isChosen);
        chip->setLook(isChosen ? BoxLook{.fill = PosFixedColors::brandGreen,
                                         .border = PosFixedColors::brandGreen,
                                         .text = Qt::white,
                                         .radius = 14,
                                         .paddingX = 12,
                                         .paddingY = 5,
                                         .isBold = true}
                               : BoxLook{.fill = colors.surface,
                                         .border = colors.border,
                                         .text = colors.textMuted,
                                         .radius = 14,
                                         .paddingX = 12,
                                         .paddingY = 5});
    }
}

// Brings every part in line with the movements, the filter and the unfolded state; the setters
// leave all display work to it.
void EndOfDayMovementsPanel::render() {
    // Judged by the whole day, not by the filter, so a filter without matches still leaves the
    // chips to choose another.
    chipScroll_->setVisible(!movements_->empty());
    // The first chip takes the label of `all` with the day's total, so keys() must begin with that
    // key. The others are labelled with a count of 0.
    chips_.front()->setText(MovementFilter::chipLabel(MovementFilter::Key::all, static_cast<int>(movements_->size())));
    for (std::size_t i = 1; i < chips_.size(); ++i) {
        chips_[i]->setText(MovementFilter::chipLabel(MovementFilter::keys()[i], 0));
    }
    styleChips();

    // These pointers reach into *movements_ and are used within this call only, before the list
    // can be replaced.
    const std::vector<const DailyMovementLine*> passing = MovementFilter::filtered(*movements_, filter_);
    const int count = static_cast<int>(passing.size());
    // A day without movements and a filter without matches get different texts. Otherwise the old
    // text stays, but the label is hidden.
    if (movements_->empty()) {
        notice_->setText(MovementFilter::emptyText);
    } else if (passing.empty()) {
        notice_->setText(MovementFilter::noMatchText);
    }
    notice_->setVisible(passing.empty());
    toneLabel(notice_, posColors(this).textMuted);

    // Counted from the lines that pass the filter. The result must not exceed count, since the
    // loop below indexes passing with it.
    const int shown = MovementFilter::shownCount(count, isShowingAll_);
    std::vector<EndOfDayMovementCard> cards;
    cards.reserve(static_cast<std::size_t>(shown));
    for (int i = 0; i < shown; ++i) cards.emplace_back(*passing[static_cast<std::size_t>(i)]);
    list_->setCards(std::move(cards));
    list_->setVisible(shown > 0);
    // No text means nothing more to unfold, and the button disappears.
    const std::optional<QString> more = MovementFilter::showAllText(count, isShowingAll_);
    showAllButton_->setVisible(more.has_value());
    if (more) showAllButton_->setText(QStringLiteral("⌄  ") + *more);
}

}  // namespace korvala
