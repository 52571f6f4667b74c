#pragma once

#include <QAbstractListModel>
#include <QDialog>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/customers_controller.h"

class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace korvala {

class PosActiveFilterBar;
class PosPageLayout;
class ProviderContainer;
class Router;
struct AppNotice;

// The shown customers for the list view; cards are painted, not built as widgets.
class CustomerCardsModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setCustomers(CustomerList customers, CustomerSortOption order, bool showsLoadingMore);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // None for the spinner row after the last card.
    const CustomerEntity* customerAt(int row) const;
    CustomerSortOption order() const { return order_; }
    bool isLoadingMoreRow(int row) const { return showsLoadingMore_ && row == int(customers_.size()); }

private:
    CustomerList customers_;
    CustomerSortOption order_ = CustomerSortOption::nameAsc;
    bool showsLoadingMore_ = false;
};

// Paints one customer card: accent stripe, avatar, name, phone, address, debt date, amount pill,
// escrow pill and chevron. Cells are at most 520 wide from 720 px on.
class CustomerCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int cardHeight = 132;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The open and due instalments, on the window's bottom edge: 40 % to 90 % of its height,
// opening at 65 %. A row with a customer asks for its details, one without gives a notice.
class DueInstallmentsSheet final : public QDialog {
    Q_OBJECT
public:
    DueInstallmentsSheet(ProviderContainer& container, QWidget* parent);
    QWidget* rowsArea() const { return rows_; }
    // The rows' buttons, in list order.
    std::vector<QPushButton*> rowButtons() const { return buttons_; }

signals:
    void rowChosen(QString customerId);
    void rowWithoutCustomer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill();
    void place();

    ProviderContainer& container_;
    QWidget* rows_ = nullptr;
    std::vector<QPushButton*> buttons_;
};

struct CustomersPageOptions {
    // Default: the router's push of a location.
    std::function<void(QString location)> push;
    // Default: the application's notice banner.
    std::function<void(AppNotice)> notify;
};

// The customers tab at "/customers": the list of the customers controller with its search,
// filter, order and paging, the balance summary, the due banner and its sheet. Keeps only view
// state; the rest lives in the providers, so it survives leaving the tab. Main thread; the
// container outlives the page.
class CustomersPage final : public QWidget {
    Q_OBJECT
public:
    using Options = CustomersPageOptions;

    explicit CustomersPage(ProviderContainer& container, Options options = {}, QWidget* parent = nullptr);
    ~CustomersPage() override;

    PosPageLayout* layoutFrame() const { return layout_; }
    QListView* list() const { return list_; }
    CustomerCardsModel* cards() const { return cards_; }
    QToolButton* filterButton() const { return filterButton_; }
    QLabel* filterBadge() const { return badge_; }
    PosActiveFilterBar* activeFilters() const { return activeBar_; }
    QPushButton* dueBanner() const { return banner_; }
    QWidget* summaryBar() const { return summary_; }
    QStackedWidget* listArea() const { return area_; }
    QLabel* messageLabel() const { return message_; }
    QPushButton* clearFiltersButton() const { return clearButton_; }
    QDialog* dueSheet() const { return sheet_; }
    QTimer& searchTimer() { return searchTimer_; }

    void showDueInstallmentsSheet();
    void showFilterSheet();
    void openCustomer(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindList();
    void render();
    void renderSummary();
    void applyListLayout();
    void onSearchChanged(const QString& text);
    void onSearchToggled(bool isOpen);
    void clearEverything();
    void maybeLoadMore();
    void push(const QString& location);
    void notify(AppNotice notice);
    QWidget* buildSummary();
    QWidget* buildEmptyState();

    ProviderContainer& container_;
    Options options_;
    std::shared_ptr<CustomersController> controller_;
    std::shared_ptr<CustomersController> sales_;
    ListenerSubscription stateSubscription_;
    ListenerSubscription replacedSubscription_;
    ListenerSubscription salesSubscription_;
    ListenerSubscription filterSubscription_;
    ListenerSubscription orderSubscription_;
    ListenerSubscription loadingMoreSubscription_;
    QTimer searchTimer_;
    PosPageLayout* layout_ = nullptr;
    QToolButton* filterButton_ = nullptr;
    QLabel* badge_ = nullptr;
    QWidget* summary_ = nullptr;
    std::array<QLabel*, 6> summaryLabels_{};
    std::array<QWidget*, 3> summaryChips_{};
    PosActiveFilterBar* activeBar_ = nullptr;
    QPushButton* banner_ = nullptr;
    QStackedWidget* area_ = nullptr;
    QWidget* loading_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* empty_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QListView* list_ = nullptr;
    CustomerCardsModel* cards_ = nullptr;
    QPointer<QDialog> sheet_;
    bool isSearchOpen_ = false;
};

void registerCustomersPage(Router& router, ProviderContainer& container);

}  // namespace korvala
