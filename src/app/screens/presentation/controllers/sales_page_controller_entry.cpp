// How goods and customers enter the counter sale: scanned codes, catalogue taps and the scale.
#include <QDebug>
#include <cmath>

#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/scale_barcode_parser.h"
#include "domain/services/sound_feedback_service.h"
#include "platform/guarded_task_runner.h"
#include "domain/repositories/i_customer_repository.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/sales_controller.h"
#include "presentation/controllers/sales_flow_notifier.h"
#include "presentation/controllers/settings_notifier.h"
#include "presentation/controllers/sales_page_controller.h"

#include "config/number_formatting.h"
#include "presentation/mixins/barcode_scanner_mixin.h"

namespace korvala {
namespace {

// What the cart already holds of a product, in the cart's own unit: grams for weighed goods,
// pieces for the rest. A product without a line counts as 0, so callers can add to the result
// without a separate case.
std::int64_t cartQuantityOf(const SalesFlowState& state, const QString& productId) {
    const std::int64_t* quantity = findCartLine(state.cartQuantities, productId);
    return quantity ? *quantity : 0;
}

}  // namespace

QString SalesPageController::stockKilogramText(double kilograms) {
    // Three decimals at most, trailing zeros dropped, with the screens' decimal comma.
    return NumberFormatting::toTurkishQuantity(kilograms, 3);
}

// Turns the price on a label into grams, from the price of 1000 grams. Half the unit price is
// added before the division, so the result rounds to the nearest gram: 200 cents at 300 a kilogram
// gives (200000 + 150) / 300 = 667. The product is formed in 128 bits because cents times 1000 can
// leave 64 bits. A price that is not positive, or a result too large for 64 bits, gives 0.
std::int64_t SalesPageController::gramsForPrice(std::int64_t priceCents, const ProductEntity& product) {
    const std::int64_t unit = product.priceCents();
    if (unit <= 0 || priceCents <= 0) return 0;
    const __int128 grams = (static_cast<__int128>(priceCents) * 1000 + unit / 2) / unit;
    return grams > INT64_MAX ? 0 : static_cast<std::int64_t>(grams);
}

std::shared_ptr<SalesFlowNotifier> SalesPageController::flow() const {
    return services_.flow();
}

bool SalesPageController::canHandleBarcodeScan() {
    // Keys wait while a sale is being paid; a scan then would change the cart being recorded.
    if (isDialogAbovePage_ || isSubmitting_) return false;
    try {
        if (flow()->state().isSubmitting) return false;
        return services_.isSalesTabActive();
    } catch (const std::exception& error) {
        // When the cart or the tab cannot be read, the scan is refused, since nothing then shows
        // that it belongs to this page.
        qWarning().noquote() << "[SalesPage] reading the shell tab failed:" << userMessageOf(error);
        return false;
    }
}

void SalesPageController::onBarcodeScanned(const QString& code) {
    // A stray key or two is no code, whoever delivered it.
    if (code.trimmed().size() < BarcodeScannerMixin::minimumCodeLength) return;
    // Asked before the search is emptied, so a refused scan leaves the search as it was.
    if (!ensureSalesActionPermitted(QStringLiteral("Barkodla ürün ekleme"))) return;
    // What the scanner typed into the search field must not stay behind as a filter.
    if (clearSearchField_) clearSearchField_();
    try {
        services_.clearCatalogueSearch();
    } catch (const std::exception& error) {
        // Logged and passed over: the code is looked up whether or not the search could be
        // emptied.
        qWarning().noquote() << "[SalesPage] emptying the catalogue search failed:" << userMessageOf(error);
    }
    GuardedTaskRunner::start(context_.get(), handleBarcodeSubmit(code), QStringLiteral("[SalesPage] barcode"));
}

std::optional<ProductEntity> SalesPageController::findProduct(const QString& code) {
    return services_.findCatalogueProduct(code);
}

// Tries three meanings in a fixed order and stops at the first that fits: product code, scale
// label, customer id. Exceptions from any of them end here as a snack bar.
QCoro::Task<> SalesPageController::handleBarcodeSubmit(QString code) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) co_return;
    try {
        // The whole code first: an internal code that starts like a scale label and belongs
        // to a product sells that product, never another one with a weight read from its digits.
        if (std::optional<ProductEntity> product = findProduct(trimmed)) {
            // For weighed goods this await can last as long as the scale dialog, and the
            // controller may be gone when it returns. That is why co_return follows at once and no
            // member is touched after it.
            co_await addScannedProduct(std::move(*product));
            co_return;
        }
        if (!isPageShown_) co_return;
        // True means the label was dealt with, even if the sale was refused, so a label that is
        // too light or out of stock does not go on to the customer lookup.
        if (co_await addScaleLabel(trimmed)) co_return;
        if (!isPageShown_) co_return;
        selectCustomerByCode(trimmed);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[SalesPage] the scanned code failed:" << userMessageOf(error);
        showErrorSnackBar(userMessageOf(error));
    }
}

// False hands the code back to the caller for its next meaning; true ends the scan, with or
// without a change to the cart.
QCoro::Task<bool> SalesPageController::addScaleLabel(QString code) {
    const std::optional<ScaleBarcodeResult> label = ScaleBarcodeParser::tryParse(code);
    if (!label || !label->isValid) co_return false;
    const bool isPriced = label->type == ScaleBarcodeType::priceEmbedded;
    // A label carries either a price or a weight, and its type tells which field to read. Zero or
    // less in that field leaves nothing to sell by, so the code is treated as no label.
    if ((isPriced ? label->priceCents : label->weightGrams) <= 0) co_return false;
    std::optional<ProductEntity> product;
    // The first candidate that names a catalogue product wins, so the parser's order decides
    // between several matches.
    for (const QString& candidate : label->lookupCandidates) {
        product = findProduct(candidate);
        if (product) break;
    }
    if (!product) co_return false;
    if (!isPageShown_) co_return true;
    if (!product->isWeighed()) {
        // Sold by the piece: the label only named it.
        co_await addScannedProduct(std::move(*product));
        co_return true;
    }
    // A weight label gives its grams directly; a price label has them worked out from the
    // product's current price.
    const std::int64_t grams = isPriced ? gramsForPrice(label->priceCents, *product) : label->weightGrams;
    if (grams < product->minimumWeightGrams) {
        showErrorSnackBar(product->name + QStringLiteral(" için okunan ağırlık (") + QString::number(grams) +
                          QStringLiteral(" gr) minimum ağırlığın (") + QString::number(product->minimumWeightGrams) +
                          QStringLiteral(" gr) altındadır."));
        co_return true;
    }
    const std::shared_ptr<SalesFlowNotifier> cart = flow();
    // The check takes the whole line as it would become. With 400 g in the cart, a 250 g label
    // asks for 650 g and is refused when the stock is 0.6 kg.
    if (!checkStockAvailable(*product, cartQuantityOf(cart->state(), product->id) + grams)) co_return true;
    cart->addMeasuredToCart(*product, grams);
    playBarcodeBeep();
    showSuccessBanner(product->name + QStringLiteral(" (") + QString::number(grams) + QStringLiteral(" gr) sepete eklendi."),
                      std::chrono::milliseconds(1000));
    co_return true;
}

// Adds one piece, or sends weighed goods to the scale because their code says nothing of the
// weight. Beep and banner come after addToCart, so a refused or failed add makes no sound of
// success. Exceptions pass to handleBarcodeSubmit.
QCoro::Task<> SalesPageController::addScannedProduct(ProductEntity product) {
    if (!isPageShown_) co_return;
    if (product.isWeighed()) {
        co_await handleProductSelected(std::move(product));
        co_return;
    }
    const std::shared_ptr<SalesFlowNotifier> cart = flow();
    if (!checkStockAvailable(product, cartQuantityOf(cart->state(), product.id) + 1)) co_return;
    cart->addToCart(product);
    playBarcodeBeep();
    showSuccessBanner(product.name + QStringLiteral(" sepete eklendi."), std::chrono::milliseconds(800));
}

// Last step of the scan, reached when the code was neither a product nor a usable scale label;
// hence the message that speaks of both product and customer.
void SalesPageController::selectCustomerByCode(const QString& code) {
    // Only the exact id: the first hit of a text search would put a stray scan's debt sale on
    // someone else's account.
    const std::optional<CustomerEntity> customer = services_.customers()->findById(code);
    if (!customer) {
        showErrorSnackBar(QStringLiteral("Barkod ile eşleşen ürün veya müşteri bulunamadı: ") + code);
        return;
    }
    flow()->selectCustomer(customer);
    showSuccessBanner(customer->name + QStringLiteral(" cari müşteri olarak seçildi."), std::chrono::milliseconds(1200));
}

// Adds a chosen product without the beep and banner of a scan. It asks for permission itself,
// because it can be reached without passing onBarcodeScanned, and shows its own errors for the
// piece path.
QCoro::Task<> SalesPageController::handleProductSelected(ProductEntity product) {
    if (!ensureSalesActionPermitted(QStringLiteral("Ürün ekleme"))) co_return;
    if (product.isWeighed()) {
        co_await promptScaleForProduct(std::move(product), false);
        co_return;
    }
    try {
        const std::shared_ptr<SalesFlowNotifier> cart = flow();
        if (!checkStockAvailable(product, cartQuantityOf(cart->state(), product.id) + 1)) co_return;
        cart->addToCart(product);
    } catch (const std::exception& error) {
        showErrorSnackBar(userMessageOf(error));
    }
}

// Weighs a line again: the new weight replaces the one in the cart instead of being added to it.
QCoro::Task<> SalesPageController::handleReweighProduct(ProductEntity product) {
    if (!ensureSalesActionPermitted(QStringLiteral("Tartı güncelleme"))) co_return;
    co_await promptScaleForProduct(std::move(product), true);
}

QCoro::Task<> SalesPageController::promptScaleForProduct(ProductEntity product, bool isReweigh) {
    // A copy in the coroutine's own frame, which stays readable after the controller is destroyed;
    // reading alive_ through a dead controller would not be.
    const std::shared_ptr<bool> alive = alive_;
    const std::int64_t inCart = cartQuantityOf(flow()->state(), product.id);
    // Refuses before anyone puts goods on the scale for nothing. Reweighing asks for a single
    // gram, since the line's present weight is about to be replaced: with 2 kg in stock and 2000 g
    // in the cart, 2001 would be refused although a new weight may well fit.
    if (!checkStockAvailable(product, isReweigh ? 1 : inCart + 1)) co_return;
    if (!options_.scale) {
        qWarning().noquote() << "[SalesPage] no scale dialog to weigh" << product.id;
        co_return;
    }
    // Held locally so that the dialog object outlives the await even if the controller and its
    // options go meanwhile.
    const std::shared_ptr<ScaleWeightPrompt> scale = options_.scale;
    std::optional<std::int64_t> answered;
    // The message is kept until the liveness check below has passed, because showing it needs the
    // controller.
    QString failure;
    try {
        answered = co_await scale->weigh(product);
    } catch (const std::exception& error) {
        failure = userMessageOf(error);
    }
    // The dialog's own event loop may have closed the page and ended this controller.
    if (!*alive) co_return;
    if (!failure.isEmpty()) {
        qWarning().noquote() << "[SalesPage] the scale dialog failed:" << failure;
        showErrorSnackBar(failure);
        co_return;
    }
    // No answer, or a page no longer shown, leaves the cart as it is.
    if (!answered || !isPageShown_) co_return;
    try {
        // The cart may have changed while the dialog was open.
        const std::shared_ptr<SalesFlowNotifier> cart = flow();
        const std::int64_t grams = *answered;
        // With 300 g in the cart and 700 g on the scale, adding asks for 1000 g and reweighing for
        // 700 g. The cart is read again here; inCart from before the dialog may be stale.
        const std::int64_t requested = isReweigh ? grams : cartQuantityOf(cart->state(), product.id) + grams;
        if (!checkStockAvailable(product, requested)) co_return;
        if (isReweigh) {
            cart->updateQuantity(product, grams);
        } else {
            cart->addMeasuredToCart(product, grams);
        }
    } catch (const std::exception& error) {
        showErrorSnackBar(userMessageOf(error));
    }
}

// Takes the total the cart would hold, not the increase, in grams for weighed goods and in pieces
// otherwise. It shows the refusal itself, so callers just stop on false. Products without stock
// tracking pass at any amount.
bool SalesPageController::checkStockAvailable(const ProductEntity& product, std::int64_t requested) {
    if (!product.trackStock) return true;
    if (product.quantity <= 0) {
        showErrorSnackBar(product.name + QStringLiteral(" stokta kalmadı."));
        return false;
    }
    if (product.isWeighed()) {
        // Stock is in kilograms and the request in grams. Rounding removes the binary error of the
        // product: 1.005 * 1000 comes out just under 1005 as a double, and without it the last
        // gram could not be sold.
        if (static_cast<double>(requested) <= std::round(product.quantity * 1000.0)) return true;
        showErrorSnackBar(product.name + QStringLiteral(" için yetersiz stok (Mevcut: ") +
                          stockKilogramText(product.quantity) + QStringLiteral(" kg)."));
        return false;
    }
    if (static_cast<double>(requested) <= product.quantity) return true;
    showErrorSnackBar(product.name + QStringLiteral(" için yetersiz stok (Mevcut: ") +
                      QString::number(std::llround(product.quantity)) + QStringLiteral(" adet)."));
    return false;
}

void SalesPageController::playBarcodeBeep() {
    const std::optional<Settings> settings = loadedSettings();
    // Silent until the settings have loaded, as well as when the sound is turned off.
    if (!settings || !settings->soundNotificationEnabled) return;
    options_.playBeep();
}

}  // namespace korvala
