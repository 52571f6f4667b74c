/*
 * Shows escrow cards as rows of a list view whose buttons are painted rather than being widgets.
 * Cards enter through EscrowCardList::setCards, which fills the model and then fixes the widget's
 * height to the sum of its rows. Painting and mouse handling both take their rectangles from
 * escrowCardLayoutOf, so what is drawn and what reacts agree as long as both pass the same row and
 * font. A click or a menu choice leaves as the actionRequested signal together with the card;
 * nothing here carries the action out.
 */
#include "presentation/widgets/hazelnut/escrow_card_list.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "presentation/widgets/hazelnut/escrow_tab_colors.h"

namespace korvala {

namespace {

constexpr int kPadding = 14;
constexpr int kGap = 10;
constexpr int kButtonHeight = 32;
// The parts of a card must fit in this: 14 padding, 36 header, two lines of 24, 32 of buttons and
// 14 padding make 144, which leaves 8 between text and buttons. A note adds its own 20, so the 8
// stays. A new painted line needs a larger value.
constexpr int kBaseHeight = 152;
constexpr int kEscrowNoteHeight = 20;

QString actionText(EscrowCardAction action, const EscrowCard& card) {
    switch (action) {
        case EscrowCardAction::whatsApp:
            return QStringLiteral("WhatsApp");
        case EscrowCardAction::receipt:
            return QStringLiteral("Makbuz");
        case EscrowCardAction::labels:
            return card.labelButton;
        case EscrowCardAction::cut:
            return QStringLiteral("Fiyat Kes");
        case EscrowCardAction::giveBack:
            return QStringLiteral("Emaneti İade Et / Çıkış");
    }
    return {};
}

}  // namespace

void EscrowCardModel::setCards(std::vector<EscrowCard> cards) {
    // The reset makes the view drop its selection and current index, so Enter opens no menu until
    // a card is current again.
    beginResetModel();
    cards_ = std::move(cards);
    endResetModel();
}

int EscrowCardModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(cards_.size()); }

// Null outside the list, also for the -1 of an invalid index, so callers pass index.row()
// unchecked and test the result. The pointer holds until the next setCards.
const EscrowCard* EscrowCardModel::cardAt(int row) const {
    return row >= 0 && row < static_cast<int>(cards_.size()) ? &cards_[std::size_t(row)] : nullptr;
}

QVariant EscrowCardModel::data(const QModelIndex& index, int role) const {
    const EscrowCard* card = cardAt(index.row());
    if (!card) return {};
    // The delegate paints from cardAt, not from these roles; the text is for assistive tools and
    // for the view's search by typing.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return card->title + QStringLiteral(", ") + card->badge + QStringLiteral(", ") + card->remaining;
    }
    return {};
}

// Computes the rectangles from the row alone and keeps no state. Button widths follow the bold
// text, so the font must be the one the card is painted with, or clicks miss the buttons. The menu
// rectangle stays null when the card cannot be cut and returned; a null rectangle contains no
// point, so no click can hit it.
EscrowCardLayout escrowCardLayoutOf(const EscrowCard& card, const QRect& row, const QFont& font) {
    EscrowCardLayout layout;
    layout.card = row.adjusted(0, 0, 0, -kGap);
    if (card.canCutAndReturn) layout.menu = QRect(layout.card.right() - kPadding - 28, layout.card.top() + kPadding - 2, 28, 28);
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int x = layout.card.left() + kPadding;
    // QRect::bottom() is top + height - 1, hence the + 1: a card at top 0 with height 152 has
    // bottom 151, so its buttons start at 106 and end 14 above the edge.
    const int y = layout.card.bottom() - kPadding - kButtonHeight + 1;
    std::vector<EscrowCardAction> actions{EscrowCardAction::whatsApp, EscrowCardAction::receipt};
    if (!card.labelButton.isEmpty()) actions.push_back(EscrowCardAction::labels);
    if (card.canCutAndReturn) actions.push_back(EscrowCardAction::cut);
    for (EscrowCardAction action : actions) {
        const QString text = actionText(action, card);
        // 14 on each side of the text: a text 60 wide gives a button of 88, and the next one
        // starts 96 further right.
        const int width = metrics.horizontalAdvance(text) + 28;
        const bool isEnabled = action != EscrowCardAction::whatsApp || card.canSendWhatsApp;
        layout.buttons.push_back({QRect(x, y, width, kButtonHeight), action, text, isEnabled});
        x += width + 8;
    }
    return layout;
}

QSize EscrowCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const EscrowCard* card = static_cast<const EscrowCardModel*>(index.model())->cardAt(index.row());
    // Must stay equal to the sum in fitHeight: 162 for a card without a note, 182 with one.
    return {option.rect.width(), kBaseHeight + kGap + (card && !card->note.isEmpty() ? kEscrowNoteHeight : 0)};
}

void EscrowCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const EscrowCard* card = static_cast<const EscrowCardModel*>(index.model())->cardAt(index.row());
    if (!card) return;
    const PosColorPalette& palette = posColors(qobject_cast<const QWidget*>(option.widget));
    const EscrowCardLayout layout = escrowCardLayoutOf(*card, option.rect, option.font);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor green = palette.success.text;
    // Selection counts as focus, so the chosen card keeps its strong outline when the focus moves
    // to another widget.
    const bool hasFocus = option.state & (QStyle::State_HasFocus | QStyle::State_Selected);
    painter->setPen(QPen(hasFocus ? palette.textPrimary : card->isOpen ? green : palette.border, hasFocus ? 2 : 1));
    painter->setBrush(card->isOpen ? palette.surface : palette.mutedSurface);
    painter->drawRoundedRect(QRectF(layout.card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    QFont bold = option.font;
    bold.setBold(true);
    QFont small = option.font;
    small.setPointSizeF(option.font.pointSizeF() * 0.88);
    QFont badgeFont = small;
    badgeFont.setBold(true);
    const QFontMetrics badgeMetrics(badgeFont);
    const int left = layout.card.left() + kPadding;
    const int right = (layout.menu.isNull() ? layout.card.right() - kPadding : layout.menu.left() - 8);
    int y = layout.card.top() + kPadding;

    const QColor badgeColor = escrowToneColor(card->badgeTone, palette);
    const QRect badge(left, y + 2, badgeMetrics.horizontalAdvance(card->badge) + 16, 22);
    QColor badgeTint = badgeColor;
    badgeTint.setAlphaF(0.15);
    painter->setPen(Qt::NoPen);
    painter->setBrush(badgeTint);
    painter->drawRoundedRect(badge, 11, 11);
    painter->setFont(badgeFont);
    painter->setPen(badgeColor);
    painter->drawText(badge, Qt::AlignCenter, card->badge);

    const QFontMetrics smallMetrics(small);
    const int dateWidth = smallMetrics.horizontalAdvance(card->date);
    painter->setFont(small);
    painter->setPen(palette.textSecondary);
    painter->drawText(QRect(right - dateWidth, y, dateWidth, 26), Qt::AlignRight | Qt::AlignVCenter, card->date);
    painter->setFont(bold);
    painter->setPen(palette.textPrimary);
    const int titleLeft = badge.right() + 10;
    // The title gets what badge and date leave, but at least 40: with right 400, a date 70 wide
    // and titleLeft 120 it is 400 - 70 - 12 - 120 = 198.
    const int titleWidth = std::max(40, right - dateWidth - 12 - titleLeft);
    painter->drawText(QRect(titleLeft, y, titleWidth, 26), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(bold).elidedText(card->title, Qt::ElideRight, titleWidth));
    if (!layout.menu.isNull()) {
        painter->setPen(palette.textSecondary);
        painter->drawText(layout.menu, Qt::AlignCenter, QStringLiteral("⋮"));
    }
    y += 36;

    const int half = (layout.card.width() - 2 * kPadding) / 2;
    // Draws one line of two texts and moves y, captured by reference, down by 24; the order of the
    // calls is the order on the card, and the note continues from the last y.
    const auto pair = [&](const QString& leftText, const QString& rightText, const QColor& rightColor, bool isRightBold) {
        painter->setFont(small);
        painter->setPen(palette.textSecondary);
        painter->drawText(QRect(left, y, half, 20), Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(leftText, Qt::ElideRight, half));
        painter->setFont(isRightBold ? bold : small);
        painter->setPen(rightColor);
        painter->drawText(QRect(left + half, y, layout.card.right() - kPadding - left - half, 20), Qt::AlignRight | Qt::AlignVCenter,
                          rightText);
        y += 24;
    };
    pair(card->warehouse, card->remaining, card->isOpen ? green : palette.textSecondary, true);
    pair(card->weights, card->rendiment, palette.textSecondary, false);
    if (!card->note.isEmpty()) {
        QFont italic = small;
        italic.setItalic(true);
        painter->setFont(italic);
        painter->setPen(palette.textSecondary);
        const int width = layout.card.width() - 2 * kPadding;
        painter->drawText(QRect(left, y, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(italic).elidedText(QStringLiteral("Not: ") + card->note, Qt::ElideRight, width));
    }

    painter->setFont(bold);
    for (const EscrowCardButton& button : layout.buttons) {
        const bool isCut = button.action == EscrowCardAction::cut;
        QColor edge = isCut ? palette.warning.text : palette.border;
        QColor text = isCut ? palette.warning.text : palette.textPrimary;
        if (!button.isEnabled) text = palette.textMuted;
        painter->setPen(QPen(edge, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(button.rect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter->setPen(text);
        painter->drawText(button.rect, Qt::AlignCenter, button.text);
    }
    painter->restore();
}

EscrowCardList::EscrowCardList(QWidget* parent) : QListView(parent), model_(new EscrowCardModel(this)) {
    setModel(model_);
    // The view takes no ownership of a delegate, so the list is passed as its parent and deletes
    // it.
    setItemDelegate(new EscrowCardDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void EscrowCardList::setCards(std::vector<EscrowCard> cards) {
    model_->setCards(std::move(cards));
    fitHeight();
}

QMenu* EscrowCardList::openMenu(int row, const QPoint& globalPosition, bool isFull) {
    const EscrowCard* card = model_->cardAt(row);
    if (!card) return nullptr;
    if (menu_) menu_->deleteLater();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("escrowCardMenu"));
    menu->setToolTip(QStringLiteral("Parti İşlemleri"));
    // A copy, because the model may be refilled while the menu is open, which would leave the
    // pointer dangling; each item carries the copy into the signal.
    const EscrowCard chosen = *card;
    const auto add = [&](EscrowCardAction action, bool isEnabled) {
        QAction* item = menu->addAction(actionText(action, chosen));
        item->setEnabled(isEnabled);
        connect(item, &QAction::triggered, this, [this, action, chosen] { emit actionRequested(action, chosen); });
    };
    if (isFull) {
        const QFont font = this->font();
        // Only the actions and their enabled state are used, so the size of this rectangle does
        // not matter. The full menu thus lists what the card paints, in the same order.
        for (const EscrowCardButton& button : escrowCardLayoutOf(chosen, QRect(0, 0, 800, 200), font).buttons) {
            add(button.action, button.isEnabled);
        }
    }
    if (chosen.canCutAndReturn) add(EscrowCardAction::giveBack, true);
    menu_ = menu;
    menu->popup(globalPosition);
    return menu;
}

void EscrowCardList::keyPressEvent(QKeyEvent* event) {
    // Painted buttons cannot take the focus, so this menu is the keyboard's way to them. The key
    // is consumed and the view's own activation does not run.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        const QRect rect = visualRect(currentIndex());
        openMenu(currentIndex().row(), viewport()->mapToGlobal(rect.topLeft() + QPoint(24, 40)), true);
        return;
    }
    QListView::keyPressEvent(event);
}

void EscrowCardList::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    const EscrowCard* card = model_->cardAt(index.row());
    if (!card || event->button() != Qt::LeftButton) return;
    const EscrowCardLayout layout = escrowCardLayoutOf(*card, visualRect(index), font());
    const QPoint at = event->position().toPoint();
    if (layout.menu.contains(at)) {
        openMenu(index.row(), viewport()->mapToGlobal(layout.menu.bottomLeft()), false);
        return;
    }
    for (const EscrowCardButton& button : layout.buttons) {
        if (button.rect.contains(at) && button.isEnabled) {
            emit actionRequested(button.action, *card);
            return;
        }
    }
}

QMenu* EscrowCardList::shownMenu() const { return menu_.data(); }

// The height is the one fitHeight fixed, so a layout gives the list room for its whole content.
QSize EscrowCardList::sizeHint() const { return {QListView::sizeHint().width(), height()}; }

// Reads the model, so it has to run after the cards are set. One card with a note and one without
// give 182 + 162 = 344; an empty list gets 0, as the frame is switched off.
void EscrowCardList::fitHeight() {
    int total = 0;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const EscrowCard* card = model_->cardAt(row);
        total += kBaseHeight + kGap + (card->note.isEmpty() ? 0 : kEscrowNoteHeight);
    }
    setFixedHeight(total + 2 * frameWidth());
}

}  // namespace korvala
