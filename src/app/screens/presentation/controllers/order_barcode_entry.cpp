/*
 * Turns a scanned or typed code into a cart line, or into a notice saying why it was not added.
 * onBarcodeScanned waits for the product list if needed and then joins handleBarcodeSubmit, which
 * tries the code as a product first and as a scale label second. The counted, weighed and scale
 * paths each work out the line's new quantity and meet in putInCart, the one place that checks it
 * against stock and changes the cart. Awaits are bound to guard_, since the entry may end while
 * one is pending.
 */
#include "presentation/controllers/order_barcode_entry.h"

#include <QPointer>
#include <exception>

#include "domain/repositories/product_entity.h"
#include "domain/services/scale_barcode_parser.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/products_controller.h"

namespace korvala {

namespace notices = order_wizard_notices;

OrderBarcodeEntry::OrderBarcodeEntry(OrderWizardState& state, OrderBarcodeEntryOptions options)
    : state_(state), options_(std::move(options)) {}

void OrderBarcodeEntry::notify(OrderWizardNotice notice) const {
    if (options_.notify) options_.notify(std::move(notice));
}

// Prefers the product as the cart already holds it, so the stock checks and the new quantity use
// the same data as the existing line.
ProductEntity OrderBarcodeEntry::entryFor(const ProductEntity& found) const {
    const ProductEntity* inCart = state_.cartProduct(found.id);
    return inCart ? *inCart : found;
}

QCoro::Task<> OrderBarcodeEntry::onBarcodeScanned(QString code) {
    state_.update([this] { state_.searchText.clear(); });
    const std::shared_ptr<ProductsController> products = options_.products();
    if (products && !products->state().latest()) {
        // Taken before the await because guard_ is a member and dies with this entry; the pointer
        // lives in the coroutine and turns null then.
        const QPointer<QObject> alive(&guard_);
        try {
            co_await GuardedTaskRunner::guarded(&guard_, products->whenBuilt());
        } catch (...) {
            // Must come before notify, which reads options_ of an entry that may be gone.
            if (!alive) co_return;
            notify({QStringLiteral("Ürün listesi yüklenemediği için barkod eklenmedi: ") +
                        ErrorBoundary::errorText(std::current_exception()),
                    true});
            co_return;
        }
    }
    co_await handleBarcodeSubmit(std::move(code));
}

QCoro::Task<> OrderBarcodeEntry::handleBarcodeSubmit(QString code) {
    const QString text = code.trimmed();
    if (text.isEmpty()) co_return;
    const std::shared_ptr<ProductsController> products = options_.products();
    if (!products) co_return;
    if (const std::optional<ProductEntity> found = products->findProductByIdOrBarcode(text)) {
        const ProductEntity entry = entryFor(*found);
        const double current = state_.quantityOf(entry.id);
        if (state_.effectiveOrderStock(entry) <= 0.0) {
            notify(notices::notInStock(entry.name));
        } else if (entry.isWeighed()) {
            co_await addWeighed(entry, current);
        } else {
            addCounted(entry);
        }
        co_return;
    }
    // Reached only when the whole code matched no product.
    const std::optional<ScaleBarcodeResult> scale = ScaleBarcodeParser::tryParse(text);
    if (scale && scale->isValid && scale->weightGrams > 0) {
        // Candidates are tried in the parser's order and the first one found wins. If none is
        // found, control falls through to the no-match notice.
        for (const QString& candidate : scale->lookupCandidates) {
            if (const std::optional<ProductEntity> found = products->findProductByIdOrBarcode(candidate)) {
                addScaleWeight(*found, scale->weightGrams);
                co_return;
            }
        }
    }
    notify(notices::noMatch(code));
}

void OrderBarcodeEntry::putInCart(const ProductEntity& entry, double quantity, const OrderWizardNotice& refusal,
                                  const OrderWizardNotice& added) {
    // `quantity` is the line's new total, not an amount to add. The check comes before the update,
    // so a refusal leaves the cart unchanged.
    if (state_.exceedsStock(entry, quantity)) {
        notify(refusal);
        return;
    }
    state_.update([&] {
        state_.setQuantity(entry, quantity);
        state_.syncCartMutationState();
    });
    notify(added);
}

void OrderBarcodeEntry::addCounted(const ProductEntity& entry) {
    // With 3 pieces in the cart this asks for 4.
    putInCart(entry, state_.quantityOf(entry.id) + 1.0, notices::stockLimit(entry.name, entry.quantity),
              notices::added(entry.name));
}

QCoro::Task<> OrderBarcodeEntry::addWeighed(ProductEntity entry, double current) {
    if (!weightPrompt_) co_return;
    // The local copy keeps the prompt alive across the await even if setWeightPrompt replaces it
    // meanwhile.
    const std::shared_ptr<WeightPrompt> prompt = weightPrompt_;
    const std::optional<double> chosen = co_await GuardedTaskRunner::guarded(&guard_, prompt->askWeight(entry, current));
    // Written as a negation so that NaN is turned away along with zero and negative weights.
    if (!chosen || !(*chosen > 0.0)) co_return;
    // The chosen weight replaces the line: 1.5 in the cart and 2.0 chosen gives 2.0, not 3.5.
    putInCart(entry, *chosen, notices::insufficientStock(entry.name, entry.quantity), notices::addedByWeight(entry.name, *chosen));
}

// A scale label's weight is added whatever the product's unit: a counted product takes the
// kilograms as pieces.
void OrderBarcodeEntry::addScaleWeight(const ProductEntity& found, std::int64_t grams) {
    const ProductEntity entry = entryFor(found);
    // Here the weight is added: 1.5 in the cart and a 750 g label give 2.25.
    putInCart(entry, state_.quantityOf(entry.id) + double(grams) / 1000.0,
              notices::insufficientStock(entry.name, entry.quantity), notices::addedByScale(entry.name, grams));
}

}  // namespace korvala
