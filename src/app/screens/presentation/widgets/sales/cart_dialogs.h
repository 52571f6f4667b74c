#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

#include "presentation/widgets/sales/cart_panel_model.h"

class QLabel;
class QLineEdit;

namespace korvala {

struct ProductEntity;
class PosDialogFooter;

// Types the quantity of a counted line. Modal; "Güncelle" stays disabled while the text has an
// error, so invalid text never reaches the cart. onApply runs once, before it closes.
class CartQuantityDialog final : public QDialog {
public:
    CartQuantityDialog(const ProductEntity& product, std::int64_t current, std::function<void(std::int64_t)> onApply,
                       QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QLabel* stockLabel() const { return stock_; }
    // The limit, or the error in its place.
    QLabel* hintLabel() const { return hint_; }
    PosDialogFooter* footer() const { return footer_; }

private:
    void refresh();

    const CartQuantityInput input_;
    const std::int64_t current_;
    const std::function<void(std::int64_t)> onApply_;
    QLabel* stock_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLabel* hint_ = nullptr;
    PosDialogFooter* footer_ = nullptr;
};

// "Sepeti Temizle": "Evet, Temizle" closes it and then clears; "İptal" or Escape closes it.
class ClearCartDialog final : public QDialog {
public:
    ClearCartDialog(std::function<void()> onClear, QWidget* parent = nullptr);
    PosDialogFooter* footer() const { return footer_; }

private:
    PosDialogFooter* footer_ = nullptr;
};

}  // namespace korvala
