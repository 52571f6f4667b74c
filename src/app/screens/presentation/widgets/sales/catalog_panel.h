#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/state/state_notifier.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace korvala {

struct ProductEntity;
class CatalogCardDelegate;
class CatalogProductsModel;
class PosSpinner;
class ProductsController;
class ProviderContainer;

// The counter's product grid over the sales catalogue list, with its optional search bar.
// Cards are painted, never built as widgets, so only the ones on screen cost anything; the
// next page is asked for 400 px before the end. The list, its filters and its paging belong
// to the sales products controller. The container must outlive the panel. Main thread.
class CatalogPanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr int searchDelayMs = 300;
    static constexpr int nextPageDistance = 400;

    struct Inputs {
        bool showSearch = false;
        // Hides the search bar (the page's toggle goes off); the typed text stays.
        std::function<void()> onCloseSearch;
        // A click on any card, an out-of-stock one included.
        std::function<void(const ProductEntity&)> onProductSelected;
    };

    CatalogPanel(ProviderContainer& container, Inputs inputs, QWidget* parent = nullptr);
    ~CatalogPanel() override;

    // Turning it off drops a pending search delay; the text stays in the field.
    void setShowSearch(bool show);
    bool isSearchShown() const { return showSearch_; }
    // What the clear button does: drops the delay, empties the field and the search text.
    void clearSearch();

    // For the page and tests: the parts a user touches.
    QLineEdit* searchField() const { return search_; }
    QToolButton* clearButton() const { return clear_; }
    QListView* gridView() const { return grid_; }
    CatalogProductsModel* model() const { return model_; }
    QLabel* emptyTitle() const { return emptyTitle_; }
    QLabel* emptyText() const { return emptyText_; }
    QPushButton* emptyAction() const { return emptyAction_; }
    QLabel* errorTitle() const { return errorTitle_; }
    // Columns and tile size of the grid as laid out now.
    int columnCount() const;
    QSize tileSize() const;

signals:
    // Besides the callback of the inputs, for a page that prefers to connect.
    void productSelected(const korvala::ProductEntity& product);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildSearchBar();
    QWidget* buildGridArea();
    void buildErrorView();
    void buildGrid();
    void buildEmptyView();
    void bindProviders();
    void renderList();
    void relayoutGrid();
    void onSearchEdited(const QString& text);
    void writeSearch(const QString& text);
    void clearSearchAndFilters();
    void maybeLoadNextPage();
    double textScale() const;
    std::shared_ptr<ProductsController> controller() const;

    ProviderContainer& container_;
    Inputs inputs_;
    bool showSearch_ = false;
    QTimer searchDelay_;

    QWidget* searchBar_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* clear_ = nullptr;
    QStackedWidget* area_ = nullptr;
    PosSpinner* spinner_ = nullptr;
    QWidget* errorView_ = nullptr;
    QLabel* errorTitle_ = nullptr;
    QListView* grid_ = nullptr;
    CatalogProductsModel* model_ = nullptr;
    CatalogCardDelegate* delegate_ = nullptr;
    QWidget* emptyView_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QPushButton* emptyAction_ = nullptr;
    QTimer spinnerTick_;

    ListenerSubscription listSubscription_;
    ListenerSubscription loadingMoreSubscription_;
    ListenerSubscription fontScaleSubscription_;
};

}  // namespace korvala
