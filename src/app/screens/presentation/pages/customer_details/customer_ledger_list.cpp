/*
 * Flattens a customer's ledger into month titles and transaction rows, paints them, and reads a
 * row's items only after it was painted. The delegate draws a row from the model and then asks for
 * its items; the model collects such requests, loads them in one go from the event loop and
 * signals the new heights, on which the view fixes its own height again. Row heights are computed
 * apart from the painting, so both must add up the same parts. Read items are kept by transaction
 * id and outlive a new set of groups.
 */
#include "presentation/pages/customer_details/customer_ledger_list.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "config/theme/pos_color_palette.h"
#include "presentation/pages/customer_details/customer_details_colors.h"

namespace korvala {

using customer_ledger::LedgerRow;

// ---- model ----

CustomerLedgerModel::CustomerLedgerModel(ItemLoader loader, QObject* parent)
    : QAbstractListModel(parent), loader_(std::move(loader)) {}

// Months with 2 rows and 1 row become five entries: title, first row, last row, title, and a row
// that is both first and last. items_ is left alone, so rows whose transaction stays keep their
// items and height.
void CustomerLedgerModel::setGroups(std::vector<customer_ledger::MonthGroup> groups) {
    beginResetModel();
    groups_ = std::move(groups);
    entries_.clear();
    for (std::size_t group = 0; group < groups_.size(); ++group) {
        entries_.push_back({true, group, 0, false, false});
        const std::size_t count = groups_[group].rows.size();
        for (std::size_t row = 0; row < count; ++row) entries_.push_back({false, group, row, row == 0, row + 1 == count});
    }
    // An asked row may be gone; its answer is kept by id for when it shows again.
    asked_.clear();
    // With asked_ emptied, the pending load will not reach these rows. Left as asked, requestItems
    // would turn them away for good and their loading dots would stay.
    for (auto& [id, state] : itemStates_) {
        if (state == ItemState::asked) state = ItemState::unread;
    }
    endResetModel();
    emit heightsChanged();
}

int CustomerLedgerModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(entries_.size()); }

// Gives one line such as "title, time, amount, status" for a row and the month's title for a title
// entry. The delegate paints from the row itself, not from this text.
QVariant CustomerLedgerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    if (const LedgerRow* row = ledgerRowAt(index.row())) {
        QString text = row->title + QStringLiteral(", ") + row->timeText + QStringLiteral(", ") + row->amount.text;
        if (row->status) text += QStringLiteral(", ") + row->status->text;
        return text;
    }
    return titleAt(index.row());
}

// A title entry has no flags, so it can be neither selected nor made current by keyboard or mouse.
Qt::ItemFlags CustomerLedgerModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || entryAt(index.row()).isTitle) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Null for a title entry and for a number out of range, which the callers use as their only check.
// The pointer leads into groups_ and holds until the next setGroups.
const LedgerRow* CustomerLedgerModel::ledgerRowAt(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    const Entry& entry = entries_[std::size_t(row)];
    if (entry.isTitle) return nullptr;
    return &groups_[entry.group].rows[entry.row];
}

QString CustomerLedgerModel::titleAt(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    return groups_[entries_[std::size_t(row)].group].title;
}

// A read that brought an empty list also gives null here, because loadAsked stores only lists with
// lines.
const std::vector<TransactionItemLine>* CustomerLedgerModel::itemsAt(int row) const {
    const LedgerRow* ledger = ledgerRowAt(row);
    if (!ledger) return nullptr;
    const auto found = items_.find(ledger->transaction.id);
    return found == items_.end() ? nullptr : &found->second;
}

// An id without a state counts as loading, so the first painting, which comes before the request,
// already shows the dots. Failed and empty reads end the loading.
bool CustomerLedgerModel::isLoadingItems(int row) const {
    const LedgerRow* ledger = ledgerRowAt(row);
    if (!ledger) return false;
    const auto found = itemStates_.find(ledger->transaction.id);
    return found == itemStates_.end() || found->second == ItemState::unread || found->second == ItemState::asked;
}

// The lookup inserts a new id as unread, so only the first call for an id gets through; repeated
// paintings cost one lookup. An id that was shown or failed is not read again, even after
// setGroups.
void CustomerLedgerModel::requestItems(int row) const {
    const LedgerRow* ledger = ledgerRowAt(row);
    if (!ledger) return;
    ItemState& state = itemStates_[ledger->transaction.id];
    if (state != ItemState::unread) return;
    state = ItemState::asked;
    asked_.push_back(row);
    // Rows painted before the timer fires join the same load.
    if (isLoadQueued_) return;
    isLoadQueued_ = true;
    // Not while painting: a row that gains items changes the list's heights.
    auto* self = const_cast<CustomerLedgerModel*>(this);
    // The model is the timer's context, so the call is dropped if the model is destroyed first.
    QTimer::singleShot(0, self, [self] { self->loadAsked(); });
}

// The loader must not lead to setGroups: the row pointer is used again after the call.
void CustomerLedgerModel::loadAsked() {
    isLoadQueued_ = false;
    // The flag is cleared and the list taken out before the loop, so a request made meanwhile goes
    // into a fresh list with its own timer.
    const std::vector<int> asked = std::exchange(asked_, {});
    bool isTaller = false;
    for (const int row : asked) {
        const LedgerRow* ledger = ledgerRowAt(row);
        if (!ledger) continue;
        std::optional<std::vector<TransactionItemLine>> lines = loader_ ? loader_(ledger->transaction) : std::nullopt;
        // An empty answer counts as shown and a missing loader as failed; either way the dots go
        // and no box appears.
        itemStates_[ledger->transaction.id] = lines ? ItemState::shown : ItemState::failed;
        if (lines && !lines->empty()) {
            items_[ledger->transaction.id] = std::move(*lines);
            isTaller = true;
        }
        // Needed for failed and empty reads too, as the repaint is what removes the dots.
        emit dataChanged(index(row), index(row));
    }
    // Sent once for the whole batch: the list asks for its row sizes again, then the view takes
    // the new total height.
    if (isTaller) {
        emit layoutChanged();
        emit heightsChanged();
    }
}

int CustomerLedgerModel::heightOf(int row) const {
    if (const LedgerRow* ledger = ledgerRowAt(row)) return TransactionRow::heightOf(*ledger, itemsAt(row));
    return TransactionRow::titleHeight;
}

// One title and two plain rows give 40 + 68 + 68 = 176. Each call walks all entries.
int CustomerLedgerModel::totalHeight() const {
    int total = 0;
    for (int row = 0; row < rowCount(); ++row) total += heightOf(row);
    return total;
}

// ---- painting ----

namespace {

QFont listSized(const QWidget* widget, int pixels, bool isBold, bool isItalic = false) {
    QFont font = widget ? widget->font() : QFont();
    font.setPixelSize(pixels);
    font.setBold(isBold);
    font.setItalic(isItalic);
    return font;
}

// Measures with the painter's current font, so set the font before calling.
void drawElided(QPainter& painter, const QRect& box, const QString& text, int flags) {
    painter.drawText(box, flags, QFontMetrics(painter.font()).elidedText(text, Qt::ElideRight, box.width()));
}

}  // namespace

// A row with a note and three items is 68 + 26 + 26 + 3 * 18 + 10 = 184 high. A part added to
// paint needs its height here, or it runs into the next row.
int TransactionRow::heightOf(const LedgerRow& row, const std::vector<TransactionItemLine>* items) {
    int height = baseHeight;
    if (!row.note.isEmpty()) height += noteHeight;
    if (items && !items->empty()) height += itemHeaderHeight + itemLineHeight * int(items->size()) + 10;
    return height;
}

// Changes pen, brush and font without restoring them; the caller saves the painter around it.
void TransactionRow::paint(QPainter& painter, const QRect& rect, const LedgerRow& row,
                           const std::vector<TransactionItemLine>* items, bool isLoadingItems, const QWidget* widget) {
    const PosColorPalette& colors = posColors(widget);
    const PosColorPalette::Tone& tone = ledgerTone(row.style.tone, colors);
    const QRect tile(rect.left() + 14, rect.top() + 14, 40, 40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tone.tint);
    painter.drawRoundedRect(tile, 10, 10);
    painter.setPen(ledgerTextColor(row.style.tone, colors));
    painter.setFont(listSized(widget, 20, true));
    painter.drawText(tile, Qt::AlignCenter, customerLedgerGlyph(row.style.icon));

    const int right = rect.right() - 14;
    const int figureWidth = 150;
    const int textLeft = tile.right() + 12;
    // In a row 400 wide starting at 0, right is 385 and textLeft 65, so the title gets 385 - 150 -
    // 65 - 8 = 162 pixels before it is elided.
    const QRect titleBox(textLeft, rect.top() + 14, right - figureWidth - textLeft - 8, 20);
    painter.setPen(colors.textPrimary);
    painter.setFont(listSized(widget, 14, true));
    drawElided(painter, titleBox, row.title, Qt::AlignLeft | Qt::AlignVCenter);
    painter.setPen(colors.textSecondary);
    painter.setFont(listSized(widget, 12, false));
    painter.drawText(titleBox.translated(0, 20), Qt::AlignLeft | Qt::AlignVCenter, row.timeText);

    const QRect amountBox(right - figureWidth, rect.top() + 14, figureWidth, 20);
    painter.setPen(ledgerTextColor(row.amount.tone, colors));
    painter.setFont(listSized(widget, 15, true));
    painter.drawText(amountBox, Qt::AlignRight | Qt::AlignVCenter, row.amount.text);
    if (row.status) {
        QColor statusColor = ledgerTextColor(row.status->tone, colors);
        if (row.status->isFaded) statusColor.setAlphaF(0.85f);
        painter.setPen(statusColor);
        painter.setFont(listSized(widget, 12, true));
        // The status may use 190 pixels, 40 more than the amount above it.
        drawElided(painter, amountBox.translated(0, 20).adjusted(-40, 0, 0, 0), row.status->text,
                   Qt::AlignRight | Qt::AlignVCenter);
    }

    // Note and items start 60 below the row's top. With a note the chip covers 60 to 80 and the
    // items box starts at 86.
    int y = rect.top() + baseHeight - 8;
    if (!row.note.isEmpty()) {
        const QRect chip(textLeft, y, right - textLeft, noteHeight - 6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.mutedSurface);
        painter.drawRoundedRect(chip, 6, 6);
        painter.setPen(colors.textSecondary);
        painter.setFont(listSized(widget, 12, false, true));
        drawElided(painter, chip.adjusted(8, 0, -8, 0), QStringLiteral("Not: ") + row.note, Qt::AlignLeft | Qt::AlignVCenter);
        y += noteHeight;
    }
    if (items && !items->empty()) {
        const QRect box(textLeft, y, right - textLeft, itemHeaderHeight + itemLineHeight * int(items->size()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.mutedSurface);
        painter.drawRoundedRect(box, 8, 8);
        painter.setPen(colors.textSecondary);
        painter.setFont(listSized(widget, 12, true));
        painter.drawText(QRect(box.left() + 10, box.top() + 4, box.width() - 20, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Detaylar:"));
        painter.setFont(listSized(widget, 12, false));
        // Lines start 24 below the box's top, right under the heading, which leaves 2 pixels below
        // the last line.
        int lineTop = box.top() + itemHeaderHeight - 2;
        for (const TransactionItemLine& item : *items) {
            const QRect line(box.left() + 10, lineTop, box.width() - 20, itemLineHeight);
            const QString figure = customer_ledger::itemFigureText(item);
            // The figure is measured first and drawn whole; the name is elided to end 12 pixels
            // before it.
            const int figureSpace = QFontMetrics(painter.font()).horizontalAdvance(figure) + 12;
            painter.setPen(colors.textPrimary);
            drawElided(painter, line.adjusted(0, 0, -figureSpace, 0), customer_ledger::itemNameText(item),
                       Qt::AlignLeft | Qt::AlignVCenter);
            painter.setPen(colors.textSecondary);
            painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, figure);
            lineTop += itemLineHeight;
        }
    } else if (isLoadingItems) {
        // Three dots under the tile while the row's items are read.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.textMuted);
        // The dots sit at 12, 20 and 28 across the 40 wide tile, centred under it and still inside
        // the base height, so loading needs no extra room.
        for (int dot = 0; dot < 3; ++dot) painter.drawEllipse(QPoint(tile.left() + 12 + dot * 8, tile.bottom() + 8), 2, 2);
    }
}

// Works only on a CustomerLedgerModel set directly; through a proxy model the cast fails and
// nothing is drawn.
void CustomerLedgerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const CustomerLedgerModel*>(index.model());
    if (!model) return;
    const PosColorPalette& colors = posColors(option.widget);
    const CustomerLedgerModel::Entry& entry = model->entryAt(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (entry.isTitle) {
        painter->setPen(colors.textSecondary);
        QFont font = option.font;
        font.setPixelSize(12);
        font.setBold(true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        painter->setFont(font);
        painter->drawText(option.rect.adjusted(6, 12, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, model->titleAt(index.row()));
        painter->restore();
        return;
    }
    // The month's card: rounded at its first and last row, one outline around them all.
    const QRectF card = QRectF(option.rect).adjusted(0.5, 0, -0.5, 0);
    QPainterPath outline;
    const double radius = 12;
    QRectF shape = card;
    // Sides that adjoin another row of the month are pushed 12 pixels out, taking the round
    // corners and the cross line with them. A middle row of 68 gets a shape of 92, of which only
    // the straight edges show.
    if (!entry.isFirst) shape.setTop(shape.top() - radius);
    if (!entry.isLast) shape.setBottom(shape.bottom() + radius);
    outline.addRoundedRect(shape, radius, radius);
    // Without the clip the enlarged shape would paint over the neighbouring rows.
    painter->setClipRect(option.rect);
    const bool isCurrent = option.state & QStyle::State_HasFocus;
    painter->fillPath(outline, (option.state & QStyle::State_Selected) ? colors.hover : colors.card);
    painter->setPen(QPen(isCurrent ? colors.accent : colors.border, isCurrent ? 2 : 1));
    painter->drawPath(outline);
    if (!entry.isLast) {
        painter->setPen(colors.divider);
        painter->drawLine(QPointF(card.left() + 66, card.bottom()), QPointF(card.right() - 14, card.bottom()));
    }
    const LedgerRow* row = model->ledgerRowAt(index.row());
    if (row) {
        TransactionRow::paint(*painter, option.rect, *row, model->itemsAt(index.row()), model->isLoadingItems(index.row()),
                              option.widget);
        // Asked on every painting; the model ignores all but the first.
        model->requestItems(index.row());
    }
    painter->restore();
}

// The fallback width of 400 serves when the option carries no width yet.
QSize CustomerLedgerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const CustomerLedgerModel*>(index.model());
    return {option.rect.width() > 0 ? option.rect.width() : 400, model ? model->heightOf(index.row()) : 0};
}

// ---- view ----

CustomerLedgerView::CustomerLedgerView(QWidget* parent) : QListView(parent) {
    setObjectName(QStringLiteral("customerLedger"));
    setItemDelegate(new CustomerLedgerDelegate(this));
    // The view is as tall as its content, so scrolling is left to the area around it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

void CustomerLedgerView::setLedger(CustomerLedgerModel* model) {
    setModel(model);
    connect(model, &CustomerLedgerModel::heightsChanged, this, [this] { fitHeight(); });
    // A model filled before this call has already sent its signal, so the height is taken once
    // here.
    fitHeight();
}

QSize CustomerLedgerView::sizeHint() const {
    const auto* ledger = qobject_cast<const CustomerLedgerModel*>(model());
    return {400, ledger ? ledger->totalHeight() : 0};
}

// Fixing the height keeps a layout from squeezing the list, which would hide rows that no scroll
// bar could reach.
void CustomerLedgerView::fitHeight() {
    const auto* ledger = qobject_cast<const CustomerLedgerModel*>(model());
    setFixedHeight(ledger ? ledger->totalHeight() : 0);
}

}  // namespace korvala
