#pragma once

#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "domain/repositories/product_entity.h"

class QLabel;
class QVariantAnimation;

namespace korvala {

// A square stepper button: the glyph in its colour on the same colour at 8 % opacity.
class QtyButton final : public QPushButton {
public:
    static constexpr int side = 44;
    QtyButton(const QString& glyph, const QColor& colour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QColor colour_;
};

// The actions of one line, already bound to its product.
struct CartLineActions {
    std::function<void()> onIncrement;
    std::function<void()> onDecrement;
    std::function<void()> onReweigh;
    std::function<void()> onRemoveLine;
    std::function<void()> onEditQuantity;
};

// One cart line: name, price × quantity, line amount and its controls (a stepper for pieces,
// re-weigh and remove for weighed goods). Its background flashes when it first shows and
// whenever its quantity changes; dragging it to the left past `removeFraction` of its width
// asks for its removal. The line stays until the cart loses it.
class CartLineView final : public QWidget {
public:
    static constexpr int highlightMs = 800;
    static constexpr double removeFraction = 0.4;

    CartLineView(const ProductEntity& product, std::int64_t quantity, CartLineActions actions, QWidget* parent = nullptr);

    // A different quantity flashes the line again.
    void setLine(const ProductEntity& product, std::int64_t quantity);

    const QString& productId() const { return product_.id; }
    std::int64_t quantity() const { return quantity_; }
    // How often the flash started; whether it runs now.
    int highlightRuns() const { return highlightRuns_; }
    bool isHighlighting() const;
    int dragOffset() const { return dragOffset_; }

    QLabel* nameLabel() const { return name_; }
    QLabel* detailLabel() const { return detail_; }
    QLabel* totalLabel() const { return total_; }
    QPushButton* plusButton() const { return plus_; }
    QPushButton* minusButton() const { return minus_; }
    QPushButton* quantityButton() const { return quantityButton_; }
    QPushButton* reweighButton() const { return reweigh_; }
    QPushButton* removeButton() const { return remove_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void render();
    void flash();
    void setDragOffset(int offset);

    ProductEntity product_;
    std::int64_t quantity_ = 0;
    const CartLineActions actions_;
    QWidget* card_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* total_ = nullptr;
    QPushButton* minus_ = nullptr;
    QPushButton* quantityButton_ = nullptr;
    QPushButton* plus_ = nullptr;
    QPushButton* reweigh_ = nullptr;
    QPushButton* remove_ = nullptr;
    QVariantAnimation* highlight_ = nullptr;
    int highlightRuns_ = 0;
    int dragOffset_ = 0;
    std::optional<int> dragStartX_;
};

}  // namespace korvala
