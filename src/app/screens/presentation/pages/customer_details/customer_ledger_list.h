#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "presentation/controllers/customer_ledger_view.h"
#include "providers/customer_providers.h"

namespace korvala {

// The ledger's month blocks as one flat list: a title entry, then the month's rows. Items under
// a row are read only once the row has been painted, so a long ledger reads what is seen.
class CustomerLedgerModel final : public QAbstractListModel {
    Q_OBJECT
public:
    // None when the lookup failed: the row then shows no items.
    using ItemLoader = std::function<std::optional<std::vector<TransactionItemLine>>(const FinancialTransactionEntity&)>;

    struct Entry {
        bool isTitle = false;
        std::size_t group = 0;
        std::size_t row = 0;
        bool isFirst = false;
        bool isLast = false;
    };

    explicit CustomerLedgerModel(ItemLoader loader, QObject* parent = nullptr);

    void setGroups(std::vector<customer_ledger::MonthGroup> groups);
    const std::vector<customer_ledger::MonthGroup>& groups() const { return groups_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const Entry& entryAt(int row) const { return entries_[std::size_t(row)]; }
    const customer_ledger::LedgerRow* ledgerRowAt(int row) const;
    QString titleAt(int row) const;
    // The row's items once read; none while unread, and for a failed read.
    const std::vector<TransactionItemLine>* itemsAt(int row) const;
    bool isLoadingItems(int row) const;
    // Asks for the row's items after the painting that saw it.
    void requestItems(int row) const;
    // The sum of the entries' heights: the list shows them all, its scroll area scrolls.
    int totalHeight() const;
    int heightOf(int row) const;

signals:
    void heightsChanged();

private:
    enum class ItemState { unread, asked, shown, failed };
    void loadAsked();

    const ItemLoader loader_;
    std::vector<customer_ledger::MonthGroup> groups_;
    std::vector<Entry> entries_;
    // By the row's transaction id, so a rebuild keeps what was read.
    mutable std::map<QString, ItemState> itemStates_;
    std::map<QString, std::vector<TransactionItemLine>> items_;
    mutable std::vector<int> asked_;
    mutable bool isLoadQueued_ = false;
};

// One ledger row as painted: the style's tile, title, time and note, the signed amount and the
// status under it, the items box. Heights are fixed per part so the list is laid out without
// measuring text.
class TransactionRow {
public:
    static constexpr int titleHeight = 40;
    static constexpr int baseHeight = 68;
    static constexpr int noteHeight = 26;
    static constexpr int itemHeaderHeight = 26;
    static constexpr int itemLineHeight = 18;

    static int heightOf(const customer_ledger::LedgerRow& row, const std::vector<TransactionItemLine>* items);
    static void paint(QPainter& painter, const QRect& rect, const customer_ledger::LedgerRow& row,
                      const std::vector<TransactionItemLine>* items, bool isLoadingItems, const QWidget* widget);
};

class CustomerLedgerDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The list without scroll bars of its own, as tall as its entries.
class CustomerLedgerView final : public QListView {
    Q_OBJECT
public:
    explicit CustomerLedgerView(QWidget* parent = nullptr);
    void setLedger(CustomerLedgerModel* model);
    QSize sizeHint() const override;

private:
    void fitHeight();
};

}  // namespace korvala
