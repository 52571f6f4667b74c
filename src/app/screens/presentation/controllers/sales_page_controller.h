#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/settings.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/sale_entity.h"
#include "domain/services/sale_recorder.h"
#include "infrastructure/services/physical_card_payment_service.h"
#include "platform/json.h"
#include "presentation/controllers/cashier_question.h"
#include "presentation/widgets/app_notification_host.h"

namespace korvala {

struct HardwareConfig;
class ICustomerRepository;
class IProductRepository;
class ISaleRepository;
class SalesController;
class SalesFlowNotifier;
class SettingsNotifier;
struct AuthUser;
struct ProductEntity;
struct SaleInvoiceOffer;
struct SalesFlowState;

// Weighs one product sold by weight: whole grams (never under the product's minimum nor under
// 1), or none when cancelled. The page opens the live scale dialog, tests answer directly.
class ScaleWeightPrompt {
public:
    virtual ~ScaleWeightPrompt() = default;
    virtual QCoro::Task<std::optional<std::int64_t>> weigh(ProductEntity product) = 0;
};

// What the counter reads, each when it is needed (the screens behind them are rebuilt as the
// shop's files change); the wiring hands them in.
struct SalesPageServices {
    std::function<std::shared_ptr<SalesFlowNotifier>()> flow;
    std::function<std::shared_ptr<SalesController>()> sales;
    std::function<std::shared_ptr<PhysicalCardPaymentService>()> cards;
    std::function<std::shared_ptr<const AuthUser>()> currentUser;
    std::function<std::shared_ptr<HardwareConfig>()> hardware;
    std::function<std::shared_ptr<SettingsNotifier>()> settings;
    std::function<std::shared_ptr<SaleInvoiceOffer>()> invoiceOffer;
    std::function<std::shared_ptr<ISaleRepository>()> saleRecords;
    std::function<std::shared_ptr<IProductRepository>()> products;
    std::function<std::shared_ptr<ICustomerRepository>()> customers;
    // The counter's catalogue: a product by id or barcode, and emptying its search.
    std::function<std::optional<ProductEntity>(const QString& code)> findCatalogueProduct;
    std::function<void()> clearCatalogueSearch;
    // The sales tab is the shell's active one.
    std::function<bool()> isSalesTabActive;
};

// The e-archive invoice dialog for a recorded sale; none until the invoice screens are built.
struct SaleInvoiceOffer {
    std::function<void(const SaleEntity& sale, const std::optional<CustomerEntity>& customer, MoneyCents amount)> open;
};

// The pay action of the counter sales page. It lives with the page's provider, not with the
// widget, so a sale whose page closes while it is recorded still settles the card journal and
// the flow; only banners need the page. Main thread.
class SalesPageController {
public:
    static inline const QString& manualCardQuestion = CashierQuestion::manualCardQuestion;
    // Asked when the terminal's answer to an earlier attempt was lost and it cannot be asked.
    static inline const QString terminalOutcomeQuestion = QStringLiteral("Kart ödemesi POS cihazında onaylandı mı?");

    struct Options {
        // Red and green banners; the process-wide host by default.
        std::function<void(AppNotice)> notify;
        std::shared_ptr<CashierQuestion> question;
        // The sale sound; SoundFeedbackService by default.
        std::function<void()> playSaleSuccess;
        // Receipts; SalesController.queueSaleReceipt by default.
        std::function<QCoro::Task<>(SaleEntity, std::vector<Json>, std::optional<CustomerEntity>, Settings,
                                    std::optional<Json>)>
            queueReceipt;
        std::shared_ptr<ScaleWeightPrompt> scale;
        // The scan sound; SoundFeedbackService by default.
        std::function<void()> playBeep;
    };

    SalesPageController(SalesPageServices services, Options options);
    ~SalesPageController();

    // The page's message box; without one a card part taken outside a terminal is refused.
    void setCashierQuestion(std::shared_ptr<CashierQuestion> question) { options_.question = std::move(question); }
    // The page tells whether it is on screen. Coming on screen with settings that cannot be
    // read shows that receipts cannot be printed.
    void setPageShown(bool isShown);
    bool isPageShown() const { return isPageShown_; }
    bool isSubmitting() const { return isSubmitting_; }
    // The page's scale dialog; without one weighed goods cannot be added.
    void setScalePrompt(std::shared_ptr<ScaleWeightPrompt> scale) { options_.scale = std::move(scale); }
    // The page empties its catalogue search field with this when a code is scanned.
    void setSearchFieldClearer(std::function<void()> clear) { clearSearchField_ = std::move(clear); }
    // The page tells whether a route or dialog of its own lies above it.
    void setDialogAbovePage(bool isAbove) { isDialogAbovePage_ = isAbove; }

    QCoro::Task<> submitSale();
    bool ensureSalesActionPermitted(const QString& actionName);
    void showErrorSnackBar(const QString& message);
    QCoro::Task<std::optional<AuthorizedCardPayment>> confirmPhysicalCardPayment(MoneyCents amount);
    // Reads the recorded sale by its id and queues its receipt; a failure shows its banner.
    QCoro::Task<> printReceipt(QString saleId, std::optional<CustomerEntity> customer, std::optional<Json> breakdown);

    // Barcode and product entry. Lookups are synchronous, so scanned codes resolve in the order
    // they arrive; only the scale dialog waits.
    // The sales tab is the active shell tab, nothing lies above the page and no sale is being paid.
    bool canHandleBarcodeScan();
    // The scanner's entry point: empties the catalogue search and resolves the code.
    void onBarcodeScanned(const QString& code);
    QCoro::Task<> handleBarcodeSubmit(QString code);
    // A catalogue tap, or one more of a cart line.
    QCoro::Task<> handleProductSelected(ProductEntity product);
    QCoro::Task<> handleReweighProduct(ProductEntity product);
    QCoro::Task<> promptScaleForProduct(ProductEntity product, bool isReweigh);
    // `requested` is the cart quantity asked for (grams or pieces); shows its own banner on refusal.
    bool checkStockAvailable(const ProductEntity& product, std::int64_t requested);
    void playBarcodeBeep();

    // Pure parts of the action, shared with the tests.
    // The refusal a cart meets before anything is charged; empty when it may be paid.
    static QString checkoutRefusalOf(const SalesFlowState& state);
    // The payment the engine records, with the terminal's ledger when a card part was taken.
    static SalePayment paymentOf(const SalesFlowState& state, const std::optional<Json>& cardLedger);
    static MoneyCents cardPartOf(const SalesFlowState& state);
    // Lira on the wire, as the stored metadata and the receipt read them.
    static std::optional<Json> cashMetadataOf(const SalesFlowState& state);
    static std::optional<Json> receiptBreakdownOf(const SalesFlowState& state);
    // Stock in kilograms with at most three decimals and a decimal point: 2.5, 3, 0.75.
    static QString stockKilogramText(double kilograms);
    // Grams a price label buys of a weighed product, rounded to the nearest gram; 0 for no price.
    static std::int64_t gramsForPrice(std::int64_t priceCents, const ProductEntity& product);

private:
    struct CardPart {
        std::optional<AuthorizedCardPayment> authorization;
        std::optional<Json> ledger;
    };
    // The approved card part (empty for none); none when the terminal or the cashier did not
    // approve it, the flow then failed.
    QCoro::Task<std::optional<CardPart>> takeCardPart(MoneyCents amount);
    void settleFailedSale(const QString& failure);
    void settleRecordedSale(const RecordedSale& recorded, const SalesFlowState& snapshot);
    void showRecordedNotice(const RecordedSale& recorded, const std::optional<CustomerEntity>& customer);
    bool hasPosBridge();
    // The cashier settles a card attempt whose outcome the terminal never told: "Evet" gives
    // its approval, "Hayır" closes it and charges again under a fresh key.
    QCoro::Task<std::optional<AuthorizedCardPayment>> settleUnknownCardOutcome(QString key, MoneyCents amount);
    std::optional<Settings> loadedSettings();
    // The loaded record, else the record read once more.
    std::optional<Settings> settingsForReceipt();
    void warnWhenSettingsUnreadable();
    // Green banners show only while the page is on screen.
    void showSuccessBanner(const QString& text, std::chrono::milliseconds duration);
    std::shared_ptr<SalesFlowNotifier> flow() const;
    std::optional<ProductEntity> findProduct(const QString& code);
    // True when the code was a usable scale label whose product was found (handled, whatever
    // the outcome); false sends it on to the customer lookup.
    QCoro::Task<bool> addScaleLabel(QString code);
    QCoro::Task<> addScannedProduct(ProductEntity product);
    void selectCustomerByCode(const QString& code);

    const SalesPageServices services_;
    Options options_;
    std::function<void()> clearSearchField_;
    bool isPageShown_ = false;
    bool isDialogAbovePage_ = false;
    bool isSubmitting_ = false;
    // Calls still running after the controller went keep this to see that it did.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
};

}  // namespace korvala
