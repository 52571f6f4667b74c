#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/models/settings.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/order_entity.h"
#include "platform/json.h"

namespace korvala {

class ICustomerRepository;
class IFinancialTransactionRepository;
class IProductRepository;
class ISettingsRepository;
class PaymentService;
class PhysicalCardPaymentService;
class PrintingApplicationService;
class PrintingRepository;
struct AuthorizedCardPayment;

// The order screens' print and payment steps: an order's label and receipt on the print queue,
// and the terminal authorisation, its commit and a payment recorded on the order. Stateless;
// every collaborator is read at its use. Main thread.
class OrderDetailsActions {
public:
    struct Services {
        std::function<std::shared_ptr<ISettingsRepository>()> settings;
        std::function<std::shared_ptr<PrintingRepository>()> printers;
        std::function<std::shared_ptr<PrintingApplicationService>()> printing;
        std::function<std::shared_ptr<ICustomerRepository>()> customers;
        std::function<std::shared_ptr<IProductRepository>()> products;
        std::function<std::shared_ptr<IFinancialTransactionRepository>()> ledger;
        std::function<std::shared_ptr<PhysicalCardPaymentService>()> cards;
        std::function<std::shared_ptr<PaymentService>()> payments;
    };

    explicit OrderDetailsActions(Services services) : services_(std::move(services)) {}

    // Without settings the shop's are read ("Ayarlar yüklenemedi." when they cannot be). The
    // label needs a usable label printer or one named in the settings. Look-ups of the
    // customer, the products and the ledger never fail a print: what cannot be read is left out.
    QCoro::Task<> printLabel(std::optional<Settings> settings, std::optional<CustomerEntity> customer, OrderEntity order);
    QCoro::Task<> printReceipt(std::optional<Settings> settings, std::optional<CustomerEntity> customer,
                               OrderEntity order);

    // The terminal's approval for `amount`; refusals and declines unchanged.
    QCoro::Task<AuthorizedCardPayment> authorizeCardPayment(QString idempotencyKey, MoneyCents amount);
    // The journal entry of `payment` becomes committed against the order.
    void commitCardPayment(const AuthorizedCardPayment& payment, const QString& orderId);
    // One payment row on the order; refused past what is left of `orderTotal`.
    void recordPartialPayment(const QString& customerId, const QString& method, const QString& orderId,
                              const std::optional<Json>& metadata, MoneyCents amount, MoneyCents alreadyPaid,
                              MoneyCents orderTotal);

    // The items' names as the shop knows them now: an item named by its product id (or not
    // at all) takes its product's name.
    std::vector<Json> labelItems(const OrderEntity& order);
    std::vector<Json> receiptItems(const OrderEntity& order);
    // Sale, payment and collection rows of the order; 0 when the ledger cannot be read.
    MoneyCents paidForLabel(const OrderEntity& order);

private:
    std::optional<Settings> resolveSettings(const std::optional<Settings>& given);
    std::optional<CustomerEntity> resolveCustomer(const std::optional<CustomerEntity>& given, const OrderEntity& order);
    std::optional<QString> resolvedName(const Json& item);

    Services services_;
};

}  // namespace korvala
