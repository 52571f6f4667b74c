/*
 * Draws invoices as cards in a list view and turns clicks on their parts into actions. The model
 * keeps only positions into the notifier's record list, so painting, sizing and clicking reach a
 * record through recordAt. From the record's card texts geometry works out the rectangles;
 * sizeHint, paint and editorEvent call it afresh with the same small font, which keeps row height,
 * drawing and click areas in agreement. A hit leaves as the activated signal with row and action,
 * and the delegate changes no state itself. When the notifier's visible rows change, refresh has
 * to run before the view can show them.
 */
#include "presentation/pages/gib_invoice_card_delegate.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "config/theme/pos_color_palette.h"

namespace korvala {

namespace {

// Blank strip at the foot of a row: geometry takes it off the card and sizeHint adds it back, so
// both depend on this one value.
constexpr int kGap = 10;
constexpr int kPad = 14;
constexpr int kCheck = 20;
constexpr int kButtonHeight = 28;
const QColor kSelectedBorder{0x08, 0x6B, 0x48};

// Returns a reference into colors, so the palette must outlive the result. Drafts and failed
// invoices share the neutral tone; with no default label here, a compiler can warn when the enum
// gains a status.
const PosColorPalette::Tone& statusTone(const PosColorPalette& colors, GibInvoiceStatus status) {
    switch (status) {
        case GibInvoiceStatus::signed_: return colors.success;
        case GibInvoiceStatus::cancelled: return colors.danger;
        case GibInvoiceStatus::pendingSms: return colors.warning;
        case GibInvoiceStatus::draft:
        case GibInvoiceStatus::failed: break;
    }
    return colors.neutral;
}

QFont delegateBoldOf(QFont font, int delta = 0) {
    font.setBold(true);
    if (delta != 0) font.setPointSizeF(font.pointSizeF() + delta);
    return font;
}

QFont smallOf(QFont font) {
    font.setPointSizeF(font.pointSizeF() - 1);
    return font;
}

// The 16 is 8 pixels of air on either side of the centred text: a text 60 pixels wide gets a badge
// of 76. geometry reserves this width and paint sets it again.
int badgeWidth(const QFontMetrics& small, const QString& text) { return small.horizontalAdvance(text) + 16; }

// Draws with the font already set on the painter, which has to be the one badgeWidth measured
// with, and leaves the pen in the tone's text colour.
void drawBadge(QPainter& painter, const QRect& rect, const QString& text, const PosColorPalette::Tone& tone) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    painter.fillPath(path, tone.tint);
    painter.setPen(tone.text);
    painter.drawText(rect, Qt::AlignCenter, text);
}

}  // namespace

GibInvoiceListModel::GibInvoiceListModel(std::shared_ptr<GibInvoicesPageNotifier> notifier, QObject* parent)
    : QAbstractListModel(parent), notifier_(std::move(notifier)) {}

// The list is flat: a valid parent asks for the children of a row, and rows have none.
int GibInvoiceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// An invalid index has row -1, for which recordAt gives null, so it ends in an empty variant just
// as an unknown role does.
QVariant GibInvoiceListModel::data(const QModelIndex& index, int role) const {
    const GibInvoiceRecord* record = recordAt(index.row());
    if (!record) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const GibInvoiceCardTexts texts = GibInvoicesPageNotifier::cardTexts(*record);
        return texts.title + QStringLiteral(", ") + texts.amount + QStringLiteral(", ") + texts.statusLabel;
    }
    if (role == Qt::UserRole) return record->id;
    return {};
}

// A reset makes attached views drop their current row and lay out again, so it suits a changed set
// of rows; a changed tick or busy flag needs only a repaint.
void GibInvoiceListModel::refresh() {
    beginResetModel();
    rows_ = notifier_->visibleRows();
    endResetModel();
}

// Goes in two steps, from the row to a position and from there to the record: with rows_ {0, 3},
// row 1 gives records[3]. The pointer leads into the notifier's list, so copy the record before
// doing anything that may replace that list.
const GibInvoiceRecord* GibInvoiceListModel::recordAt(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    const std::vector<GibInvoiceRecord>& records = *notifier_->state().records;
    const auto at = static_cast<std::size_t>(rows_[static_cast<std::size_t>(row)]);
    // rows_ can be older than the list: if the list has shrunk since the last refresh, a stale
    // position gives null. A negative position becomes a huge unsigned number and fails the same
    // test.
    return at < records.size() ? &records[at] : nullptr;
}

GibInvoiceCardDelegate::GibInvoiceCardDelegate(std::shared_ptr<GibInvoicesPageNotifier> notifier, QObject* parent)
    : QStyledItemDelegate(parent), notifier_(std::move(notifier)) {}

// geometry measures this text for the button width, so a longer label widens the button and its
// click area together. check and none have no caption and give an empty string.
QString GibInvoiceCardDelegate::actionLabel(GibCardAction action) {
    switch (action) {
        case GibCardAction::print: return QStringLiteral("▣ Termal Fiş");
        case GibCardAction::openPdf: return QStringLiteral("▤ PDF Aç");
        case GibCardAction::sharePdf: return QStringLiteral("⇪ PDF Paylaş");
        case GibCardAction::whatsApp: return QStringLiteral("✉ WhatsApp");
        case GibCardAction::cancel: return QStringLiteral("⊘ İptal Et");
        case GibCardAction::copyEttn: return QStringLiteral("ETTN Kopyala");
        case GibCardAction::check:
        case GibCardAction::none: break;
    }
    return {};
}

// This order is the order of the buttons from left to right and of the entries in the page's card
// menu.
std::vector<GibCardAction> GibInvoiceCardDelegate::actionsOf(const GibInvoiceCardTexts& texts) {
    std::vector<GibCardAction> actions{GibCardAction::print, GibCardAction::openPdf, GibCardAction::sharePdf};
    if (texts.hasPhone) actions.push_back(GibCardAction::whatsApp);
    if (texts.mayCancel) actions.push_back(GibCardAction::cancel);
    return actions;
}

// Works in the coordinates of row, whose height does not matter because the bottom edge is set
// last, from the content. small must be the metrics of the font that paint uses for badges and
// buttons, or the texts would not fit. The checkbox and ETTN rectangles stay null on cards without
// them.
GibCardGeometry GibInvoiceCardDelegate::geometry(const QRect& row, const GibInvoiceCardTexts& texts,
                                                 const QFontMetrics& small) {
    GibCardGeometry g;
    g.card = row.adjusted(0, 0, 0, -kGap);
    const QRect inner = g.card.adjusted(kPad, 12, -kPad, -12);
    int left = inner.left();
    if (texts.isSignable) {
        g.check = QRect(left, inner.top() + 2, kCheck, kCheck);
        left += kCheck + 10;
    }
    const int amountWidth = 170;
    // QRect::right() is left + width - 1, hence the + 1: with inner.right() at 785 the amount
    // starts at 616 and its last pixel is 785.
    g.amount = QRect(inner.right() - amountWidth + 1, inner.top(), amountWidth, 24);
    g.title = QRect(left, inner.top(), g.amount.left() - left - 8, 24);
    int badges = badgeWidth(small, texts.statusLabel);
    if (texts.isMustahsil) badges += badgeWidth(small, QStringLiteral("e-Müstahsil (e-MM)")) + 6;
    g.badges = QRect(inner.right() - badges + 1, inner.top() + 28, badges, 20);
    g.subtitle = QRect(left, inner.top() + 28, g.badges.left() - left - 8, 20);
    // The two text rows take 48 pixels, 24 and 20 with 4 between them, and 8 more set them off
    // from what follows.
    int y = inner.top() + 56;
    if (texts.hasEttn) {
        g.ettn = QRect(inner.left(), y, std::min(inner.width(), 560), 22);
        y += 28;
    }
    int x = inner.left();
    for (const GibCardAction action : actionsOf(texts)) {
        const int width = small.horizontalAdvance(actionLabel(action)) + 24;
        // Wraps when the button would pass the right edge. The second test leaves a button wider
        // than the whole card on the line it starts, so no empty line comes before it.
        if (x + width > inner.right() && x > inner.left()) {
            x = inner.left();
            y += kButtonHeight + 6;
        }
        g.buttons.emplace_back(action, QRect(x, y, width, kButtonHeight));
        x += width + 8;
    }
    g.card.setBottom(y + kButtonHeight + 12);
    return g;
}

QSize GibInvoiceCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const GibInvoiceListModel*>(index.model());
    const GibInvoiceRecord* record = model ? model->recordAt(index.row()) : nullptr;
    if (!record) return {0, 0};
    int width = option.rect.width();
    // Buttons wrap by width, so the height must be measured at the width the card is painted with.
    // That is the viewport's, which is why the delegate's parent should be the view.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(parent())) width = view->viewport()->width();
    const GibCardGeometry g =
        geometry(QRect(0, 0, std::max(width, 320), 400), GibInvoicesPageNotifier::cardTexts(*record),
                 QFontMetrics(smallOf(option.font)));
    return {width, g.card.bottom() + 1 + kGap};
}

void GibInvoiceCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const auto* model = qobject_cast<const GibInvoiceListModel*>(index.model());
    const GibInvoiceRecord* record = model ? model->recordAt(index.row()) : nullptr;
    if (!record) return;
    const PosColorPalette& colors = posColors(option.widget);
    const GibInvoiceCardTexts texts = GibInvoicesPageNotifier::cardTexts(*record);
    const QFont small = smallOf(option.font);
    const QFontMetrics smallMetrics(small);
    const GibCardGeometry g = geometry(option.rect, texts, smallMetrics);
    // A ticked id counts only while its record can be signed, so a card without a checkbox gets no
    // selected border.
    const bool isSelected = texts.isSignable && notifier_->isSelected(record->id);
    const bool isBusy = notifier_->state().isBusy;

    // The view uses the same painter for the next row; save and restore keep this card's font, pen
    // and render hint out of it.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(g.card).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    painter->fillPath(card, colors.card);
    painter->setPen(isSelected ? QPen(kSelectedBorder, 1.5) : QPen(colors.border, 1));
    painter->drawPath(card);
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(colors.accent, 2, Qt::DotLine));
        painter->drawRoundedRect(QRectF(g.card).adjusted(3, 3, -3, -3), 10, 10);
    }

    if (texts.isSignable) {
        QPainterPath box;
        box.addRoundedRect(QRectF(g.check).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        if (isSelected) {
            painter->fillPath(box, kSelectedBorder);
            painter->setPen(Qt::white);
            painter->drawText(g.check, Qt::AlignCenter, QStringLiteral("✓"));
        } else {
            painter->setPen(QPen(colors.textSecondary, 1.5));
            painter->drawPath(box);
        }
    }

    const QFont bold = delegateBoldOf(option.font, 1);
    painter->setFont(bold);
    painter->setPen(colors.textPrimary);
    painter->drawText(g.title, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(bold).elidedText(texts.title, Qt::ElideRight, g.title.width()));
    painter->drawText(g.amount, Qt::AlignRight | Qt::AlignVCenter, texts.amount);

    // Stays set for the badges, the ETTN and the buttons below, whose rectangles were measured
    // with it.
    painter->setFont(small);
    painter->setPen(colors.textSecondary);
    painter->drawText(g.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
                      smallMetrics.elidedText(texts.subtitle, Qt::ElideRight, g.subtitle.width()));
    QRect badge = g.badges;
    if (texts.isMustahsil) {
        const QString label = QStringLiteral("e-Müstahsil (e-MM)");
        badge.setWidth(badgeWidth(smallMetrics, label));
        drawBadge(*painter, badge, label, colors.success);
        // right() is the last pixel inside, so + 7 leaves the 6 free pixels that geometry counted
        // between the badges.
        badge.moveLeft(badge.right() + 7);
    }
    badge.setWidth(badgeWidth(smallMetrics, texts.statusLabel));
    drawBadge(*painter, badge, texts.statusLabel, statusTone(colors, record->status));

    if (texts.hasEttn) {
        painter->setPen(colors.textSecondary);
        const QString ettn = QStringLiteral("▦  ETTN: ") + record->gibUuid.value_or(QString());
        // Keeps 24 pixels for the copy mark, which starts 8 past the text and spans 12 with both
        // sheets.
        const QRect text = g.ettn.adjusted(0, 0, -24, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(ettn, Qt::ElideRight, text.width()));
        // Two sheets: the copy mark.
        const QRect mark(text.right() + 8, g.ettn.center().y() - 6, 9, 11);
        painter->setPen(QPen(colors.textSecondary, 1.2));
        painter->drawRoundedRect(mark, 2, 2);
        // Blanks the area of the front sheet first, otherwise the outline of the back sheet would
        // show through it.
        painter->fillRect(mark.translated(3, -3), colors.card);
        painter->drawRoundedRect(mark.translated(3, -3), 2, 2);
    }

    for (const auto& [action, rect] : g.buttons) {
        QPainterPath button;
        button.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const bool isCancel = action == GibCardAction::cancel;
        painter->fillPath(button, isCancel ? colors.danger.tint : colors.mutedSurface);
        // Busy only greys the captions. A click still goes out as activated, and the receiver has
        // to turn it down.
        painter->setPen(isBusy ? colors.textMuted : (isCancel ? colors.danger.text : colors.textPrimary));
        painter->drawText(rect, Qt::AlignCenter, actionLabel(action));
    }
    painter->restore();
}

bool GibInvoiceCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    const auto* list = qobject_cast<const GibInvoiceListModel*>(model);
    const GibInvoiceRecord* record = list ? list->recordAt(index.row()) : nullptr;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (!record || mouse->button() != Qt::LeftButton) return false;
    const GibInvoiceCardTexts texts = GibInvoicesPageNotifier::cardTexts(*record);
    const GibCardGeometry g = geometry(option.rect, texts, QFontMetrics(smallOf(option.font)));
    const QPoint at = mouse->position().toPoint();
    GibCardAction hit = GibCardAction::none;
    // Six more pixels on each side make the 20 pixel box a 32 pixel target.
    if (texts.isSignable && g.check.adjusted(-6, -6, 6, 6).contains(at)) hit = GibCardAction::check;
    if (texts.hasEttn && g.ettn.contains(at)) hit = GibCardAction::copyEttn;
    for (const auto& [action, rect] : g.buttons) {
        if (rect.contains(at)) hit = action;
    }
    // A click on the title or in the gap below the card ends here; false tells the view that it
    // was not used.
    if (hit == GibCardAction::none) return false;
    emit activated(index.row(), hit);
    return true;
}

}  // namespace korvala
