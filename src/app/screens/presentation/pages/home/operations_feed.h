#pragma once

#include <QLabel>
#include <QWidget>
#include <functional>
#include <vector>

#include "core_next/infrastructure/repositories/i_dashboard_repository.h"
#include "presentation/pages/home/home_card_frame.h"

namespace korvala {

class ElidedLabel;

// One side of the feed's switch.
class FeedTabButton final : public HomeTapArea {
    Q_OBJECT
public:
    FeedTabButton(const QString& label, const QString& glyph, bool isSelected, std::function<void()> onTap,
                  QWidget* parent = nullptr);
    bool isSelected() const { return isSelected_; }
    ElidedLabel* label() const { return label_; }

private:
    const bool isSelected_;
    ElidedLabel* label_;
};

// The stored status as a small pill in the status's colours with its short label.
class OrderCompactBadge final : public QLabel {
    Q_OBJECT
public:
    explicit OrderCompactBadge(const QString& status, QWidget* parent = nullptr);
};

struct OperationsFeedActions {
    // Told the tab the user chose; the page keeps it and builds the feed again.
    std::function<void(int tab)> selectTab;
    // None leaves the rows of that kind shown but disabled.
    std::function<void(const QString& orderId)> openOrder;
    std::function<void(const QString& saleId)> openSale;
};

// The latest orders or the latest sales, as loaded, newest first; keeps no state of its own.
// Left and Right switch the tabs; Enter opens the focused row.
class OperationsFeed final : public HomeCardFrame {
    Q_OBJECT
public:
    using Actions = OperationsFeedActions;
    OperationsFeed(int selectedTab, Actions actions, const std::vector<DashboardRecentOrder>& orders,
                   const std::vector<SaleEntity>& sales, QWidget* parent = nullptr);

    int selectedTab() const { return selectedTab_; }
    FeedTabButton* tabButton(int tab) const { return tab == 0 ? ordersTab_ : salesTab_; }
    // The rows of the selected tab, in order.
    const std::vector<HomeTapArea*>& rows() const { return rows_; }
    // The empty text when the selected list is empty, else null.
    QLabel* emptyLabel() const { return empty_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    HomeTapArea* saleRow(const SaleEntity& sale);
    HomeTapArea* orderRow(const DashboardRecentOrder& order);

    const int selectedTab_;
    const Actions actions_;
    FeedTabButton* ordersTab_ = nullptr;
    FeedTabButton* salesTab_ = nullptr;
    std::vector<HomeTapArea*> rows_;
    QLabel* empty_ = nullptr;
};

}  // namespace korvala
