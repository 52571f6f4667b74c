#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/settings.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/sale_entity.h"
#include "infrastructure/services/physical_card_payment_service.h"
#include "platform/json.h"
#include "presentation/widgets/app_notification_host.h"

namespace korvala {

class ProviderContainer;
struct SalesFlowState;

// Asks the cashier a yes/no question ("Evet" / "Hayır"); true for "Evet". The page answers
// with a message box, tests answer directly.
class CashierQuestion {
public:
    virtual ~CashierQuestion() = default;
    virtual QCoro::Task<bool> ask(QString question) = 0;
};

// The e-archive invoice dialog for a recorded sale; none until the invoice screens are built.
struct SaleInvoiceOffer {
    std::function<void(const SaleEntity& sale, const std::optional<CustomerEntity>& customer, double amount)> open;
};

// The pay action of the counter sales page. It lives with the page's provider, not with the
// widget, so a sale whose page closes while it is recorded still settles the card journal and
// the flow; only banners need the page. Main thread.
class SalesPageController {
public:
    static inline const QString manualCardQuestion =
        QStringLiteral("Kart ödemesi harici POS cihazında onaylandı mı?");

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
    };

    SalesPageController(ProviderContainer& container, Options options);
    ~SalesPageController();

    // The page's message box; without one a card part taken outside a terminal is refused.
    void setCashierQuestion(std::shared_ptr<CashierQuestion> question) { options_.question = std::move(question); }
    // The page tells whether it is on screen.
    void setPageShown(bool isShown) { isPageShown_ = isShown; }
    bool isPageShown() const { return isPageShown_; }
    bool isSubmitting() const { return isSubmitting_; }

    QCoro::Task<> submitSale();
    bool ensureSalesActionPermitted(const QString& actionName);
    void showErrorSnackBar(const QString& message);
    QCoro::Task<std::optional<AuthorizedCardPayment>> confirmPhysicalCardPayment(double amount);
    QCoro::Task<> printReceipt(SaleEntity sale, std::optional<CustomerEntity> customer,
                               std::optional<Json> breakdown);

    // Pure parts of the action, shared with the tests.
    static double cardPartOf(const SalesFlowState& state);
    static std::optional<Json> cashMetadataOf(const SalesFlowState& state);
    static std::optional<Json> receiptBreakdownOf(const SalesFlowState& state);

private:
    bool hasPosBridge();
    std::optional<Settings> loadedSettings();

    ProviderContainer& container_;
    Options options_;
    bool isPageShown_ = false;
    bool isSubmitting_ = false;
    // Calls still running after the controller went keep this to see that it did.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
};

}  // namespace korvala
