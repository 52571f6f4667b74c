#pragma once

#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/orders_controller.h"
#include "presentation/mixins/barcode_scanner_mixin.h"
#include "presentation/pages/orders_page_model.h"

class QGridLayout;
class QListView;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace korvala {

class OrderRowDelegate;
class OrderRowsModel;
class OrdersBulkActions;
class OrdersEmptyView;
class OrdersErrorView;
class OrdersQuickActionBar;
class PosFilterBar;
class PosPageLayout;
class ProviderContainer;
class Router;
struct AppNotice;

struct OrdersPageOptions {
    // The route's "status" query; none opens the chip last used.
    std::optional<QString> routeStatus;
    // Default: the system clock. Must outlive the page.
    const Clock* clock = nullptr;
    // Default: the application's notice banner.
    std::function<void(AppNotice)> notify;
};

// The orders tab at "/orders": the orders controller's list in day groups, status chips with
// counts, the search, selection with the quick action bar, and scans from a keyboard wedge.
// Keeps only view state; the filters and the list live in the providers, so a page built again
// shows them as left. Main thread; the container outlives the page.
class OrdersPage final : public QWidget, public BarcodeScannerMixin {
    Q_OBJECT
public:
    using Options = OrdersPageOptions;

    explicit OrdersPage(ProviderContainer& container, Options options = {}, QWidget* parent = nullptr);
    ~OrdersPage() override;

    PosPageLayout* layoutFrame() const { return layout_; }
    PosFilterBar* chips() const { return chips_; }
    // Built the first time it is asked for or selection mode shows it.
    OrdersQuickActionBar* quickBar();
    QListView* list() const { return list_; }
    OrderRowsModel* rows() const { return rows_; }
    QStackedWidget* body() const { return area_; }
    // The error and empty views are built the first time they are asked for or shown.
    OrdersErrorView* errorView();
    OrdersEmptyView* emptyView();
    QPushButton* emptyCreateButton();
    QPushButton* addButton() const { return add_; }
    // Built the first time it is asked for or shown.
    QProgressBar* progressLine();
    OrdersBulkActions* bulkActions() const { return bulk_.get(); }
    QTimer& searchTimer() { return searchTimer_; }
    const QString& statusFilter() const { return statusFilter_; }
    const orders_page::Selection& selection() const { return selection_; }
    const OrderStatusCounts& statusCounts() const { return counts_; }

    // The user's gestures on a row, as the list's mouse and keys give them.
    void tapRow(int row);
    void longPressRow(int row);
    void selectStatus(const QString& status);
    void showOrderForm();
    void refreshCounts();

    bool canHandleBarcodeScan() const override;
    void onBarcodeScanned(const QString& code) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindController();
    void render();
    void renderChips();
    // False when the counts could not be read: the last ones stay.
    bool readCounts();
    void renderSelection();
    void applyListLayout();
    void placeQuickBar();
    void setSelection(orders_page::Selection selection);
    void onSearchChanged();
    void onSearchToggled(bool isOpen);
    void runSearch(QString text);
    void maybeLoadMore();
    void pullToRefresh();
    void notify(AppNotice notice);
    void openDetails(const QString& orderId);
    std::optional<QString> currentRoutePath() const;
    void followRouteStatus(const QString& location);
    QCoro::Task<> countsAfterWrite();
    QWidget* buildFilterArea();
    QScrollArea* emptyArea();
    QWidget* loadingView();

    ProviderContainer& container_;
    Options options_;
    const Clock& clock_;
    std::shared_ptr<OrdersController> controller_;
    ListenerSubscription stateSubscription_;
    ListenerSubscription replacedSubscription_;
    ListenerSubscription loadingMoreSubscription_;
    QTimer searchTimer_;
    QTimer countsTimer_;
    // The list the counts were last read for, or grew from by further pages.
    std::optional<OrderList> shownList_;
    // The list the rows were last drawn from.
    std::optional<OrderList> renderedList_;
    orders_page::Selection renderedSelection_;
    QString statusFilter_;
    orders_page::Selection selection_;
    OrderStatusCounts counts_ = orders_page::zeroCounts();
    std::vector<std::pair<QColor, QIcon>> chipLooks_;
    bool chipLooksDark_ = false;
    std::unique_ptr<OrdersBulkActions> bulk_;
    PosPageLayout* layout_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QGridLayout* filterGrid_ = nullptr;
    PosFilterBar* chips_ = nullptr;
    OrdersQuickActionBar* quickBar_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QStackedWidget* area_ = nullptr;
    QWidget* loading_ = nullptr;
    OrdersErrorView* error_ = nullptr;
    QScrollArea* emptyScroll_ = nullptr;
    OrdersEmptyView* empty_ = nullptr;
    QPushButton* emptyCreate_ = nullptr;
    QPushButton* add_ = nullptr;
    QListView* list_ = nullptr;
    OrderRowsModel* rows_ = nullptr;
    OrderRowDelegate* delegate_ = nullptr;
    QTimer longPressTimer_;
    int pressedRow_ = -1;
    bool isLongPressDone_ = false;
    std::optional<int> dragStartY_;
    bool isScrollRestored_ = false;
    QPointer<Router> router_;
};

void registerOrdersPage(Router& router, ProviderContainer& container);

}  // namespace korvala
