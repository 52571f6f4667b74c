/*
 * Flattens day groups of orders into one list of rows, a header per day, its cards and a closing
 * footer, and paints them. rows_ holds just indexes into groups_, so the two must change together,
 * between the begin and end calls of the model. setContent() compares a whole new list with the
 * shown one and resets only if it does not continue it, whereas appendOrders() adds a further page
 * directly. OrderRowDelegate reads the rows back through rowAt(), groupAt() and orderAt() to size
 * and paint them.
 */
#include "presentation/pages/orders/orders_list_view.h"

#include <QPainter>
#include <algorithm>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/pages/orders/components/order_card.h"
#include "presentation/pages/orders/components/order_date_group_header.h"

namespace korvala {

namespace {

// Two days with 2 and 1 orders give header, card, card, header, card, footer: 6 rows. No groups
// give no rows, not even a footer; otherwise the footer is the last row, which the code below
// relies on.
std::vector<OrderRowsModel::Row> rowsOf(const std::vector<orders_page::OrderDayGroup>& groups) {
    std::vector<OrderRowsModel::Row> rows;
    for (int g = 0; g < int(groups.size()); ++g) {
        rows.push_back({OrderRowsModel::Kind::header, g, -1});
        for (int o = 0; o < groups[std::size_t(g)].count(); ++o) rows.push_back({OrderRowsModel::Kind::card, g, o});
    }
    if (!groups.empty()) rows.push_back({OrderRowsModel::Kind::footer, -1, -1});
    return rows;
}

}  // namespace

void OrderRowsModel::setContent(std::vector<orders_page::OrderDayGroup> groups, std::optional<std::map<QString, QString>> names,
                                const orders_page::Selection& selection, bool isLoadingMore) {
    std::vector<Row> rows = rowsOf(groups);
    // The rows before the footer that show the same day or order in the same place.
    const std::size_t oldBody = rows_.empty() ? 0 : rows_.size() - 1;
    // Footers are left out of the comparison, because a further page is inserted in front of them.
    const std::size_t newBody = rows.empty() ? 0 : rows.size() - 1;
    std::size_t kept = 0;
    // Compares identity only, the day or the order id. Changed contents of a matching row are
    // found further down and repainted without a reset.
    while (kept < std::min(oldBody, newBody)) {
        const Row& before = rows_[kept];
        const Row& after = rows[kept];
        if (before.kind != after.kind || before.group != after.group || before.order != after.order) break;
        const orders_page::OrderDayGroup& was = groups_[std::size_t(before.group)];
        const orders_page::OrderDayGroup& is = groups[std::size_t(after.group)];
        const bool isSame = before.kind == Kind::header ? was.date == is.date
                                                        : was.orders[std::size_t(before.order)].id ==
                                                              is.orders[std::size_t(after.order)].id;
        if (!isSame) break;
        ++kept;
    }
    // Anything but the same rows, perhaps with a further page after them, starts over.
    if (rows_.empty() || rows.empty() || kept != oldBody) {
        // Also taken when the new list is shorter, since kept then cannot reach oldBody.
        beginResetModel();
        rows_ = std::move(rows);
        groups_ = std::move(groups);
        names_ = std::move(names);
        selection_ = selection;
        isLoadingMore_ = isLoadingMore;
        endResetModel();
        return;
    }
    // Compared, like the rows below, before the members are overwritten, because the old values
    // are needed to tell what changed.
    const bool isSameNames = names == names_;
    const bool isSameSelection = selection == selection_;
    std::vector<int> changed;
    for (int row = 0; row < int(oldBody); ++row) {
        const Row& place = rows_[std::size_t(row)];
        const orders_page::OrderDayGroup& was = groups_[std::size_t(place.group)];
        const orders_page::OrderDayGroup& is = groups[std::size_t(place.group)];
        bool isChanged = false;
        if (place.kind == Kind::header) {
            // A day that gains orders from a new page shows up here through its count, so its
            // header is repainted.
            isChanged = was.title != is.title || was.total != is.total || was.count() != is.count() ||
                        was.selectableIds() != is.selectableIds() ||
                        (!isSameSelection &&
                         orders_page::isGroupAllSelected(selection_, was) != orders_page::isGroupAllSelected(selection, is));
        } else {
            const OrderEntity& before = was.orders[std::size_t(place.order)];
            const OrderEntity& after = is.orders[std::size_t(place.order)];
            // Different names repaint all cards, as does entering or leaving selection mode;
            // otherwise a changed selection repaints just the cards whose own membership flipped.
            isChanged = !(before == after) || !isSameNames ||
                        (!isSameSelection && (selection.isSelectionMode != selection_.isSelectionMode ||
                                              selection.ids.contains(after.id) != selection_.ids.contains(after.id)));
        }
        if (isChanged) changed.push_back(row);
    }
    const bool isFooterChanged = isLoadingMore != isLoadingMore_;
    const bool grows = newBody > oldBody;
    // With 4 old and 6 new rows before the footer, rows 4 and 5 are inserted and the footer moves
    // from 4 to 6. Views must be told before the rows change.
    if (grows) beginInsertRows({}, int(oldBody), int(newBody) - 1);
    rows_ = std::move(rows);
    groups_ = std::move(groups);
    names_ = std::move(names);
    selection_ = selection;
    isLoadingMore_ = isLoadingMore;
    if (grows) endInsertRows();
    // Added last, as the highest row, so that changed stays ascending for the loop below. The
    // signals wait until endInsertRows(), when newBody is the footer's row.
    if (isFooterChanged) changed.push_back(int(newBody));
    // Neighbouring rows go out as one range.
    for (std::size_t i = 0; i < changed.size();) {
        // Rows 2, 3, 4 and 7 become the ranges 2 to 4 and 7 to 7.
        std::size_t j = i;
        while (j + 1 < changed.size() && changed[j + 1] == changed[j] + 1) ++j;
        emit dataChanged(index(changed[i]), index(changed[j]));
        i = j + 1;
    }
}

bool OrderRowsModel::appendOrders(std::vector<OrderEntity>::const_iterator begin, std::vector<OrderEntity>::const_iterator end,
                                  const Clock& clock, bool isLoadingMore) {
    // False means nothing was changed and the orders have to be brought in another way, such as
    // setContent().
    if (groups_.empty() || rows_.empty()) return false;
    for (auto order = begin; order != end; ++order) {
        // Days run from newest to oldest. If the last group is 3 May, orders of 3 or 1 May can be
        // appended, while one of 4 May belongs further up and is refused.
        if (orders_page::localMidnight(order->orderDate).microseconds() > groups_.back().date.microseconds()) return false;
    }
    // This row number stays right after the insertion, which happens below it.
    const int lastHeader = [this] {
        for (int row = int(rows_.size()) - 1; row >= 0; --row) {
            if (rows_[std::size_t(row)].kind == Kind::header) return row;
        }
        return -1;
    }();
    // A copy, because the group itself may grow below and its old count is compared at the end.
    const orders_page::OrderDayGroup lastBefore = groups_.back();
    std::vector<orders_page::OrderDayGroup> added = orders_page::groupOrdersByDay(std::vector<OrderEntity>(begin, end), clock);
    std::vector<Row> newRows;
    for (orders_page::OrderDayGroup& group : added) {
        // If the shown list ends within this day, its cards continue the last group without a
        // second header. With 4 orders there, the new ones get the places 4, 5 and so on.
        if (group.date == groups_.back().date) {
            orders_page::OrderDayGroup& last = groups_.back();
            const int g = int(groups_.size()) - 1;
            for (std::size_t k = 0; k < group.orders.size(); ++k) newRows.push_back({Kind::card, g, last.count() + int(k)});
            continue;
        }
        // groups_ is still untouched here, so the headers already planned are added: with 3 groups
        // shown, the first new day becomes group 3 and the next group 4.
        const int g = int(groups_.size()) + int(std::count_if(newRows.begin(), newRows.end(),
                                                                 [](const Row& r) { return r.kind == Kind::header; }));
        newRows.push_back({Kind::header, g, -1});
        for (int o = 0; o < group.count(); ++o) newRows.push_back({Kind::card, g, o});
    }
    if (newRows.empty()) return true;
    // The footer's present row; the new rows take its place and push it down.
    const int first = int(rows_.size()) - 1;
    beginInsertRows({}, first, first + int(newRows.size()) - 1);
    // Splits the groups as the loop above did, so that the indexes planned in newRows now point at
    // real orders.
    for (orders_page::OrderDayGroup& group : added) {
        if (group.date == groups_.back().date) {
            orders_page::OrderDayGroup& last = groups_.back();
            for (OrderEntity& order : group.orders) last.orders.push_back(std::move(order));
            last.total = last.total + group.total;
        } else {
            groups_.push_back(std::move(group));
        }
    }
    rows_.insert(rows_.end() - 1, newRows.begin(), newRows.end());
    const bool isFooterChanged = isLoadingMore != isLoadingMore_;
    isLoadingMore_ = isLoadingMore;
    endInsertRows();
    // The header shows the day's count and total, so it is repainted when its day gained orders.
    if (lastHeader >= 0 && groups_[std::size_t(rows_[std::size_t(lastHeader)].group)].count() != lastBefore.count()) {
        emit dataChanged(index(lastHeader), index(lastHeader));
    }
    if (isFooterChanged) emit dataChanged(index(int(rows_.size()) - 1), index(int(rows_.size()) - 1));
    return true;
}

void OrderRowsModel::setLoadingMore(bool isLoadingMore) {
    if (isLoadingMore == isLoadingMore_) return;
    isLoadingMore_ = isLoadingMore;
    if (!rows_.empty()) emit dataChanged(index(int(rows_.size()) - 1), index(int(rows_.size()) - 1));
}

// A flat list: a valid parent has no children.
int OrderRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

// A row out of range gives a default Row instead of reading past the end.
OrderRowsModel::Row OrderRowsModel::rowAt(int row) const {
    if (row < 0 || row >= int(rows_.size())) return {};
    return rows_[std::size_t(row)];
}

// Null for the footer, whose group is -1. The pointer leads into groups_ and holds only until the
// content next changes.
const orders_page::OrderDayGroup* OrderRowsModel::groupAt(int row) const {
    const Row place = rowAt(row);
    return place.group >= 0 ? &groups_[std::size_t(place.group)] : nullptr;
}

const OrderEntity* OrderRowsModel::orderAt(int row) const {
    const Row place = rowAt(row);
    if (place.kind != Kind::card) return nullptr;
    return &groups_[std::size_t(place.group)].orders[std::size_t(place.order)];
}

// Walks the rows from the top; -1 if no card shows the order.
int OrderRowsModel::rowOf(const QString& orderId) const {
    for (int row = 0; row < int(rows_.size()); ++row) {
        if (const OrderEntity* order = orderAt(row); order && order->id == orderId) return row;
    }
    return -1;
}

QString OrderRowsModel::displayNameAt(int row) const {
    const OrderEntity* order = orderAt(row);
    if (!order) return {};
    // Without names a null pointer is passed, which differs from an empty map.
    return orders_page::displayNameOf(*order, names_ ? &*names_ : nullptr);
}

QVariant OrderRowsModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    const Row place = rowAt(index.row());
    switch (place.kind) {
    case Kind::header: {
        const orders_page::OrderDayGroup& group = groups_[std::size_t(place.group)];
        return QStringLiteral("%1 (%2)").arg(group.title).arg(group.count());
    }
    case Kind::card: return displayNameAt(index.row());
    case Kind::footer: return isLoadingMore_ ? QStringLiteral("Yükleniyor…") : QString();
    }
    return {};
}

Qt::ItemFlags OrderRowsModel::flags(const QModelIndex& index) const {
    const Row place = rowAt(index.row());
    // Neither enabled nor selectable, so the footer cannot be picked like a card.
    if (place.kind == Kind::footer) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void OrderRowDelegate::setGeometry(int listWidth, int columns, int tileHeight) {
    listWidth_ = std::max(120, listWidth);
    // At least 1, as cellWidth() divides by it for grids.
    columns_ = std::max(1, columns);
    tileHeight_ = tileHeight;
}

// The list wraps a row once a cell would reach its last pixel column.
int OrderRowDelegate::cellWidth() const { return columns_ > 1 ? (listWidth_ - 1) / columns_ : listWidth_; }

QSize OrderRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const auto* model = qobject_cast<const OrderRowsModel*>(index.model());
    // An index from another kind of model is sized like a footer.
    const OrderRowsModel::Kind kind = model ? model->rowAt(index.row()).kind : OrderRowsModel::Kind::footer;
    switch (kind) {
    case OrderRowsModel::Kind::header: return {listWidth_, OrderDateGroupHeader::height};
    // A 900 px list with 3 columns gives cells of 899 / 3 = 299, together 897, so three fit in a
    // row. The gap below the tile is part of the cell's height.
    case OrderRowsModel::Kind::card: return {cellWidth(), tileHeight_ + orders_page::kTileGapPx};
    case OrderRowsModel::Kind::footer: return {listWidth_, footerHeight};
    }
    return {};
}

void OrderRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const OrderRowsModel*>(index.model());
    if (!model) return;
    const PosColorPalette& colors = posColors(option.widget);
    const OrderRowsModel::Row place = model->rowAt(index.row());
    const bool hasFocus = (option.state & QStyle::State_HasFocus) != 0;
    switch (place.kind) {
    case OrderRowsModel::Kind::header: {
        // A header row has a group, so groupAt() is not null here; the same goes for orderAt() in
        // the card case.
        const orders_page::OrderDayGroup& group = *model->groupAt(index.row());
        OrderDateGroupHeader::State state;
        state.title = group.title;
        state.count = group.count();
        state.totalText = NumberFormatting::kurusToTurkishCurrency(group.total.value());
        state.isAllSelected = orders_page::isGroupAllSelected(model->selection(), group);
        state.isEnabled = !group.selectableIds().empty();
        state.hasFocus = hasFocus;
        OrderDateGroupHeader::paint(*painter, option.rect.adjusted(0, 4, -4, -4), state, colors, option.font);
        return;
    }
    case OrderRowsModel::Kind::card: {
        const OrderEntity& order = *model->orderAt(index.row());
        OrderCard::State state;
        state.view = orders_page::cardOf(order, model->displayNameAt(index.row()));
        state.isSelectionMode = model->selection().isSelectionMode;
        state.isSelected = model->selection().ids.contains(order.id);
        state.hasFocus = hasFocus;
        state.isHovered = (option.state & QStyle::State_MouseOver) != 0;
        state.isFlush = false;
        QRect cell = option.rect;
        // In a grid the gap to the next column is cut from the cell; in a single column the card
        // keeps the full width.
        if (isGrid()) cell.setRight(cell.right() - orders_page::kTileGapPx);
        OrderCard::paint(*painter, cell, state, colors, option.font);
        return;
    }
    case OrderRowsModel::Kind::footer:
        if (model->isLoadingMore()) {
            // The painter is shared with the rows painted next, so its pen is put back.
            painter->save();
            painter->setPen(colors.textSecondary);
            // Centred in the area above the lowest 60 px of the footer, not in its full height.
            painter->drawText(option.rect.adjusted(0, 0, 0, -60), Qt::AlignCenter, QStringLiteral("Yükleniyor…"));
            painter->restore();
        }
        return;
    }
}

}  // namespace korvala
