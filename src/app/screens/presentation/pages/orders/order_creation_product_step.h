#pragma once

#include <QCoro/QCoroTask>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/order_wizard_state.h"
#include "presentation/widgets/sales/product_filter_sort_choices.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace korvala {

struct ProductEntity;
class OrderCreationView;
class OrderProductGridView;
class OrderProductTileDelegate;
class OrderProductTilesModel;
class ProductFilterSummary;
class ProductsController;
class ProviderContainer;
class WeightInputPrompt;
enum class OrderTileZone;

// The wizard's "Ürünler" step: search, filters and the camera on top, the filter summary, and
// the grid of the orders product list. Tiles, their steppers, the weight dialog and scans go
// into the wizard's cart by its rules. The container and the wizard outlive it.
class OrderCreationProductStep final : public QWidget {
    Q_OBJECT
public:
    static constexpr int searchDelayMs = 300;
    static constexpr int nextPageDistance = 400;
    static constexpr int outOfStockNoticeMs = 2000;

    OrderCreationProductStep(ProviderContainer& container, OrderCreationView& wizard, QWidget* parent = nullptr);
    ~OrderCreationProductStep() override;

    // A tap on a tile (or Space on it).
    void handleProductTap(const ProductEntity& product);
    void applyFilters(ProductFilterChoice choice);
    void openFilters();
    void openSearch();
    void closeSearch();

    // For tests and the keyboard: the parts a user touches.
    QToolButton* searchButton() const { return searchButton_; }
    QLineEdit* searchField() const { return search_; }
    QToolButton* searchCloseButton() const { return searchClose_; }
    QToolButton* filterButton() const { return filterButton_; }
    QLabel* filterBadge() const { return filterBadge_; }
    QToolButton* cameraButton() const { return cameraButton_; }
    ProductFilterSummary* summary() const { return summary_; }
    OrderProductGridView* grid() const { return grid_; }
    OrderProductTilesModel* model() const { return model_; }
    QStackedWidget* area() const { return area_; }
    QLabel* messageLabel() const { return message_; }
    QPushButton* retryButton() const { return retry_; }
    WeightInputPrompt* weightPrompt() const { return prompt_.get(); }
    // The pause after the last key before the query is written; tests set its length and read
    // what is left of it instead of racing it.
    QTimer& searchDelayTimer() { return searchDelay_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildTopRow();
    void buildArea();
    void bindProviders();
    void renderList();
    void renderFilters();
    void renderSearch();
    void relayoutGrid();
    void maybeLoadNextPage();
    void tapZone(const ProductEntity& product, OrderTileZone zone);
    void typed(const ProductEntity& product, double quantity);
    void keepFocusInGrid();
    void notify(const std::optional<OrderWizardNotice>& notice);
    QCoro::Task<> askWeight(ProductEntity entry, double current);
    std::shared_ptr<ProductsController> controller() const;
    ProductEntity entryOf(const ProductEntity& product) const;

    ProviderContainer& container_;
    OrderCreationView& wizard_;
    std::shared_ptr<WeightInputPrompt> prompt_;
    QTimer searchDelay_;

    QToolButton* searchButton_ = nullptr;
    QWidget* searchBox_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* searchClose_ = nullptr;
    QToolButton* filterButton_ = nullptr;
    QLabel* filterBadge_ = nullptr;
    QToolButton* cameraButton_ = nullptr;
    ProductFilterSummary* summary_ = nullptr;
    QStackedWidget* area_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* messageView_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* retry_ = nullptr;
    OrderProductGridView* grid_ = nullptr;
    OrderProductTilesModel* model_ = nullptr;
    OrderProductTileDelegate* delegate_ = nullptr;

    ListenerSubscription stateSubscription_;
    ListenerSubscription listSubscription_;
    ListenerSubscription loadingMoreSubscription_;
    std::vector<ListenerSubscription> filterSubscriptions_;
};

}  // namespace korvala
