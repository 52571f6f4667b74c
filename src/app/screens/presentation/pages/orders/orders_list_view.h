#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <map>
#include <optional>
#include <vector>

#include "presentation/pages/orders_page_model.h"

namespace korvala {

// The day groups as one flat list: a header row per group, then its cards, then one footer
// row (the further-page spinner and the space under the last card). Cards are painted by the
// delegate from the order, so nothing is built for rows off screen.
class OrderRowsModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { header, card, footer };
    struct Row {
        Kind kind = Kind::footer;
        int group = -1;
        int order = -1;
    };

    using QAbstractListModel::QAbstractListModel;

    // A list of the same rows in the same places only repaints the rows that changed; any
    // other list resets the model.
    void setContent(std::vector<orders_page::OrderDayGroup> groups, std::optional<std::map<QString, QString>> names,
                    const orders_page::Selection& selection, bool isLoadingMore);
    // A further page of orders, older than those shown: its cards go after the last ones,
    // into the last day or new days. False (nothing changed) when an order is newer than the
    // last day shown; the caller then sets the whole content.
    bool appendOrders(std::vector<OrderEntity>::const_iterator begin, std::vector<OrderEntity>::const_iterator end,
                      const Clock& clock, bool isLoadingMore);
    // The footer's spinner.
    void setLoadingMore(bool isLoadingMore);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Row rowAt(int row) const;
    const orders_page::OrderDayGroup* groupAt(int row) const;
    const OrderEntity* orderAt(int row) const;
    // The first row showing the order; -1 when none.
    int rowOf(const QString& orderId) const;
    const std::vector<orders_page::OrderDayGroup>& groups() const { return groups_; }
    const orders_page::Selection& selection() const { return selection_; }
    bool isLoadingMore() const { return isLoadingMore_; }
    QString displayNameAt(int row) const;

private:
    std::vector<Row> rows_;
    std::vector<orders_page::OrderDayGroup> groups_;
    std::optional<std::map<QString, QString>> names_;
    orders_page::Selection selection_;
    bool isLoadingMore_ = false;
};

// Paints the rows: group headers across the list, cards as list rows or grid tiles.
class OrderRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int footerHeight = 96;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Set by the page for the list's width and text size.
    void setGeometry(int listWidth, int columns, int tileHeight);
    bool isGrid() const { return columns_ > 1; }
    int cellWidth() const;

private:
    int listWidth_ = 400;
    int columns_ = 1;
    int tileHeight_ = 128;
};

}  // namespace korvala
