#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "presentation/controllers/sales_flow_state.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace korvala {

class CartLineView;
class CartQuantityDialog;
class ClearCartDialog;

// The cart column: header with the item count and "Temizle", the lines newest first, and the
// checkout section at its foot. It holds no cart of its own: `setLines` shows the flow's two
// maps, and every action goes out to the page, which gates and applies it. A line keeps its
// view (and so its flash) by product id while it stays in the cart.
class CartPanel final : public QWidget {
public:
    struct Actions {
        std::function<void()> onClearCart;
        std::function<void(const ProductEntity&)> onDecrement;
        std::function<void(const ProductEntity&)> onIncrement;
        std::function<void(const ProductEntity&)> onReweigh;
        std::function<void(const ProductEntity&)> onRemoveLine;
        std::function<void(const ProductEntity&, std::int64_t)> onQuantityChanged;
    };

    // At least one line and a half stay in view above the checkout.
    static constexpr int minimumLinesHeight = 96;

    // The panel takes `checkoutSection` (may be null).
    CartPanel(Actions actions, QWidget* checkoutSection, QWidget* parent = nullptr);

    void setLines(const CartLines<std::int64_t>& quantities, const CartLines<ProductEntity>& products);

    // The line views top to bottom.
    std::vector<CartLineView*> lineViews() const;
    CartLineView* lineView(const QString& productId) const;
    QLabel* countBadge() const { return count_; }
    QPushButton* clearButton() const { return clear_; }
    QWidget* emptyState() const { return empty_; }
    QScrollArea* scrollArea() const { return scroll_; }

    void confirmClearCart();
    void showQuantityDialog(const QString& productId);
    // The dialog the panel has open, if any.
    CartQuantityDialog* quantityDialog() const;
    ClearCartDialog* clearDialog() const;

private:
    QWidget* buildHeader();
    QWidget* buildEmptyState();
    CartLineView* makeLine(const ProductEntity& product, std::int64_t quantity);
    const ProductEntity* productOf(const QString& id) const;

    const Actions actions_;
    CartLines<std::int64_t> quantities_;
    CartLines<ProductEntity> products_;
    std::map<QString, CartLineView*> lines_;
    // Product ids top to bottom.
    std::vector<QString> order_;
    QLabel* count_ = nullptr;
    QPushButton* clear_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* empty_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    QPointer<CartQuantityDialog> quantityDialog_;
    QPointer<ClearCartDialog> clearDialog_;
};

}  // namespace korvala
