#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "presentation/controllers/order_wizard_state.h"

namespace korvala {

struct ProductEntity;
class ProductsController;

// Asks how many kilograms of a weighed product the order takes.
class WeightPrompt {
public:
    virtual ~WeightPrompt() = default;
    // The quantity chosen for `entry`, shown starting from `currentQuantity`; none when
    // cancelled. Must not throw.
    virtual QCoro::Task<std::optional<double>> askWeight(ProductEntity entry, double currentQuantity) = 0;
};

struct OrderBarcodeEntryOptions {
    // The product list scans are looked up in (it may be rebuilt between scans).
    std::function<std::shared_ptr<ProductsController>()> products;
    std::function<void(OrderWizardNotice)> notify;
};

// Scans into the wizard's cart. A code is looked up whole first, as the counter does; only a
// miss is read as a scale label, so a product whose own barcode starts with "2" is never
// taken for a weight of another. Each scan reads the cart after its own look-up, so two quick
// scans of one product add two pieces. Nothing runs once this entry has ended. Main thread.
class OrderBarcodeEntry {
public:
    OrderBarcodeEntry(OrderWizardState& state, OrderBarcodeEntryOptions options);

    // Shared with the step that shows it; without one a scanned weighed product is not added.
    void setWeightPrompt(std::shared_ptr<WeightPrompt> prompt) { weightPrompt_ = std::move(prompt); }

    // A scanned or typed code; blank codes are ignored. Ends when the cart took it or a notice
    // said why not.
    QCoro::Task<> handleBarcodeSubmit(QString code);
    // The scanner's way in: the product search is emptied, and a scan that comes before the
    // product list has loaded waits for it; a failed load is told, the code not taken.
    QCoro::Task<> onBarcodeScanned(QString code);

    // Bounds the awaits of this entry.
    QObject* context() { return &guard_; }

private:
    // `quantity` becomes the entry's line unless it is beyond stock: one notice either way.
    void putInCart(const ProductEntity& entry, double quantity, const OrderWizardNotice& refusal,
                   const OrderWizardNotice& added);
    void addCounted(const ProductEntity& entry);
    QCoro::Task<> addWeighed(ProductEntity entry, double current);
    void addScaleWeight(const ProductEntity& found, std::int64_t grams);
    ProductEntity entryFor(const ProductEntity& found) const;
    void notify(OrderWizardNotice notice) const;

    OrderWizardState& state_;
    const OrderBarcodeEntryOptions options_;
    std::shared_ptr<WeightPrompt> weightPrompt_;
    QObject guard_;
};

}  // namespace korvala
