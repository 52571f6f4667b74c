#pragma once

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>
#include <any>
#include <functional>
#include <memory>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/products_controller.h"
#include "presentation/mixins/barcode_scanner_mixin.h"
#include "presentation/pages/products_page_model.h"

class QDialog;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace korvala {

class CatalogPictureCache;
class PosActiveFilterBar;
class PosPageLayout;
class ProviderContainer;
class Router;
struct AppNotice;

// The shown products for the list view; the cards are painted, not built as widgets.
class ProductCardsModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setProducts(ProductList products, bool showsLoadingMore);
    void setSelection(const products_page::LabelSelection* selection) { selection_ = selection; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // None for the spinner cell after the last card.
    const ProductEntity* productAt(int row) const;
    bool isSelectable() const { return selection_ && selection_->isActive(); }
    bool isSelected(const QString& id) const { return selection_ && selection_->contains(id); }
    void selectionChanged();

private:
    ProductList products_;
    bool showsLoadingMore_ = false;
    const products_page::LabelSelection* selection_ = nullptr;
};

// Paints one product card: stock stripe, the label check box, picture, name, brand or
// category, price with its edit mark, stock badge and quantity. The view's "cellWidth" and
// "cellHeight" properties give the cell.
class ProductCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    ProductCardDelegate(CatalogPictureCache* pictures, QWidget* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The price's tap area of the card in `cell`, in the view's coordinates.
    static QRect priceArea(const QRect& cell, bool isGrid);

private:
    // The placeholder every card without a picture shows, drawn once for its colours.
    const QPixmap& placeholder(const QColor& fill, const QColor& icon, qreal ratio) const;

    CatalogPictureCache* const pictures_;
    mutable QPixmap placeholder_;
    mutable QColor placeholderFill_;
    mutable QColor placeholderIcon_;
};

struct ProductsPageOptions {
    // Default: the router's push of a location with its extra value.
    std::function<void(QString location, std::any extra)> push;
    // Default: the application's notice banner.
    std::function<void(AppNotice)> notify;
    // Paces the scanner's keys; default: the system clock.
    const Clock* clock = nullptr;
    // The "Depolar" tab's view; none: warehousesTabViewProvider's, else a neutral page.
    std::function<QWidget*(QWidget* parent)> warehouses;
};

// The products tab at "/products": the products page's list with its search, filters, paging
// and stock summary, the quick price change, the shelf-label selection and the scanner. Keeps
// only view state; the rest lives in the providers. Main thread; the container outlives it.
class ProductsPage final : public QWidget, public BarcodeScannerMixin {
    Q_OBJECT
public:
    using Options = ProductsPageOptions;

    explicit ProductsPage(ProviderContainer& container, Options options = {}, QWidget* parent = nullptr);
    ~ProductsPage() override;

    bool canHandleBarcodeScan() const override;
    void onBarcodeScanned(const QString& code) override;

    PosPageLayout* layoutFrame() const { return layout_; }
    QListView* list() const { return list_; }
    ProductCardsModel* cards() const { return cards_; }
    QToolButton* filterButton() const { return filterButton_; }
    QLabel* filterBadge() const { return badge_; }
    QToolButton* labelButton() const { return labelButton_; }
    QToolButton* selectAllButton() const { return selectAllButton_; }
    QPushButton* floatingButton() const { return floating_; }
    PosActiveFilterBar* activeFilters() const { return activeBar_; }
    QStackedWidget* listArea() const { return area_; }
    QLabel* messageLabel() const { return message_; }
    QPushButton* clearFiltersButton() const { return clearButton_; }
    QWidget* summaryBar() const { return summary_; }
    QTimer& searchTimer() { return searchTimer_; }
    const products_page::LabelSelection& labelSelection() const { return selection_; }
    int activeTab() const { return activeTab_; }
    QDialog* quickPriceDialog() const { return priceDialog_; }

    void setActiveTab(int tab);
    void showFilterSheet();
    // A tap on a card: its mark in label mode, else the product form.
    void activateCard(int row);
    void longPressCard(int row);
    // The price's tap: the permission first, then the dialog.
    void requestQuickPrice(int row);
    void openLabelSelection();
    void closeLabelSelection();
    void toggleAllMatchingLabels();
    void queueShelfLabels();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindList();
    void render();
    void renderSummary(const ProductListState& state);
    void applyListLayout();
    void onSearchChanged(const QString& text);
    void onSearchToggled(bool isOpen);
    void clearEverything();
    void maybeLoadMore();
    void showQuickPrice(const ProductEntity& product);
    void push(const QString& location, std::any extra = {});
    void notify(AppNotice notice);
    void notifyText(const QString& text, bool isError, bool isLong);
    QWidget* buildTopBar();
    QWidget* buildEmptyState();
    double textScale() const;

    ProviderContainer& container_;
    Options options_;
    std::shared_ptr<ProductsController> controller_;
    ListenerSubscription stateSubscription_;
    ListenerSubscription replacedSubscription_;
    std::vector<ListenerSubscription> filterSubscriptions_;
    ListenerSubscription loadingMoreSubscription_;
    ListenerSubscription summarySubscription_;
    QTimer searchTimer_;
    QTimer pressTimer_;
    int pressedRow_ = -1;
    bool isLongPressed_ = false;
    products_page::LabelSelection selection_;
    bool isSelectingAll_ = false;
    int activeTab_ = 0;
    PosPageLayout* layout_ = nullptr;
    QToolButton* filterButton_ = nullptr;
    QLabel* badge_ = nullptr;
    QToolButton* labelButton_ = nullptr;
    QToolButton* selectAllButton_ = nullptr;
    QPushButton* floating_ = nullptr;
    QWidget* summary_ = nullptr;
    std::array<QPushButton*, 2> tabs_{};
    std::array<QLabel*, 4> chipLabels_{};
    QWidget* chips_ = nullptr;
    QStackedWidget* tabArea_ = nullptr;
    PosActiveFilterBar* activeBar_ = nullptr;
    QStackedWidget* area_ = nullptr;
    QWidget* loading_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* empty_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QListView* list_ = nullptr;
    ProductCardsModel* cards_ = nullptr;
    QPointer<QDialog> priceDialog_;
    bool isSearchOpen_ = false;
};

void registerProductsPage(Router& router, ProviderContainer& container);

}  // namespace korvala
