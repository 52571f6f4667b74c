/*
 * Connects the order payment and cash-out flows to the container: booking, status change, refresh,
 * settings, customer lookup and receipt printing. The three public functions fill service structs
 * with closures, and the helpers above them do the work. Both flows share the booking services,
 * but each has its own refresh and its own receipt. Services are read when a closure is called, so
 * the container must outlive the structs.
 */
#include "providers/order_payment_services.h"

#include <utility>

#include "infrastructure/printing/printing_application_service.h"
#include "platform/errors.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/customers_controller.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/controllers/orders_controller.h"
#include "providers/customer_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/hardware_providers.h"
#include "providers/installment_providers.h"
#include "providers/ledger_repository_providers.h"
#include "providers/order_detail_providers.h"
#include "providers/order_providers.h"
#include "providers/print_documents_providers.h"
#include "providers/settings_providers.h"

namespace korvala {

namespace {

QCoro::Task<> deliverThroughList(ProviderContainer* container, QString orderId, QString status) {
    // Held for the whole call: the list may be rebuilt meanwhile.
    const std::shared_ptr<OrdersController> orders = container->read(ordersControllerProvider.notifier);
    // The arguments are owned by this coroutine and moved on, so nothing depends on the caller's
    // strings while the update is awaited.
    co_await orders->updateStatus(std::move(orderId), std::move(status));
}

// Takes its ids by value because they are used again after the await, when the caller's strings
// may be gone.
QCoro::Task<> refreshAfterCashOut(ProviderContainer* container, QString orderId, QString customerId) {
    const auto invalidate = [container](const ProviderBase& provider) {
        if (container->exists(provider)) container->invalidate(provider);
    };
    invalidate(orderPaymentInfoProvider.of(orderId));
    // The local pointer keeps the controller alive during the refresh, even if its provider is
    // rebuilt meanwhile.
    const std::shared_ptr<CustomersController> customers = container->read(customersControllerProvider.notifier);
    // The customer list is reloaded and awaited here, whereas refreshAfterOrderPayment only marks
    // it stale. The customer's own values are dropped after the reload.
    co_await customers->refresh();
    // An id of nothing but blanks, such as "  ", counts as no customer. Trimming serves this test
    // alone; the family keys use the id as given, since they must match the keys the screens used.
    if (!customerId.trimmed().isEmpty()) {
        invalidate(customerDetailProvider.of(customerId));
        invalidate(customerTransactionsProvider.of(customerId));
        invalidate(customerBalanceDetailsProvider.of(customerId));
    }
    invalidate(customerBalanceSummaryProvider);
    container->invalidateByName(QStringLiteral("dashboardProvider"));
    requestSyncAfterWrite(*container);
}

QCoro::Task<> queueDeliveryReceipt(ProviderContainer* container, OrderEntity order, std::vector<Json> items,
                                   std::optional<CustomerEntity> customer, Settings settings,
                                   OrderReceiptOptions options) {
    const std::shared_ptr<PrintingApplicationService> printing = container->read(printingApplicationServiceProvider);
    // The closure that starts the receipt returns a task, so this error is seen only by a caller
    // that awaits it.
    if (!printing) throw StateError(QStringLiteral("Yazdırma veritabanı hazır değil."));
    co_await printing->queueOrderReceipt(std::move(order), std::move(items), std::move(customer), std::move(settings),
                                         std::move(options));
}

// Marks values stale without awaiting a reload, so it can be an ordinary function that takes
// references.
void refreshAfterOrderPayment(ProviderContainer* container, const QString& orderId, const QString& customerId) {
    const auto invalidate = [container](const ProviderBase& provider) {
        if (container->exists(provider)) container->invalidate(provider);
    };
    invalidate(orderDetailProvider.of(orderId));
    invalidate(orderPaymentInfoProvider.of(orderId));
    // The order detail is computed from this list when the order has lines there, so dropping the
    // detail alone could bring back the old order.
    invalidate(ordersControllerProvider.notifier);
    invalidate(customersControllerProvider.notifier);
    container->invalidateByName(QStringLiteral("dashboardProvider"));
    requestSyncAfterWrite(*container);
    // An order without a customer has no such values to drop, while the overall balance summary
    // below is dropped either way.
    if (!customerId.trimmed().isEmpty()) {
        invalidate(customerDetailProvider.of(customerId));
        invalidate(customerTransactionsProvider.of(customerId));
        invalidate(customerBalanceDetailsProvider.of(customerId));
    }
    invalidate(customerBalanceSummaryProvider);
}

// The amount stays in MoneyCents up to the printing call; converting earlier would carry a
// floating value through the flow.
QCoro::Task<> queueOrderCollectionReceipt(ProviderContainer* container, CustomerEntity customer, QString method,
                                          std::optional<QString> description, Settings settings, MoneyCents amount) {
    const std::shared_ptr<PrintingApplicationService> printing = container->read(printingApplicationServiceProvider);
    if (!printing) throw StateError(QStringLiteral("Yazdırma veritabanı hazır değil."));
    // The receipt prints lira.
    co_await printing->queueCollectionReceipt(std::move(customer), std::move(method), std::move(description),
                                              std::move(settings), amount.toLira());
}

std::optional<Settings> shopSettings(ProviderContainer* container) {
    const std::shared_ptr<SettingsNotifier> settings = container->read(settingsNotifierProvider.notifier);
    // Loads only when no value is present, so repeated calls reuse what the notifier holds. An
    // empty result means that loading gave nothing.
    if (!settings->state().value()) settings->loadSettings();
    return settings->state().value();
}

// A failed read and an unknown customer look the same to the caller: both are an empty result, so
// a lookup error does not interrupt the payment flow.
std::optional<CustomerEntity> storedCustomer(ProviderContainer* container, const QString& customerId) {
    try {
        return container->read(customerRepositoryProvider)->findById(customerId);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

OrderPaymentBookingServices orderPaymentBookingServices(ProviderContainer& container) {
    // A plain pointer is copied into each closure; capturing the reference parameter's name by
    // value would try to copy the container itself.
    ProviderContainer* const c = &container;
    OrderPaymentBookingServices services;
    services.actions = [c] { return c->read(orderDetailsActionsProvider); };
    services.cards = [c] { return c->read(physicalCardPaymentServiceProvider); };
    services.hasTerminal = [c] { return hasConfiguredPosBridge(*c); };
    // Reads the ledger afresh instead of using the cached orderPaymentInfoProvider, so a payment
    // booked a moment ago counts. It uses the same walk as the detail screen, so both follow one
    // rule: payments of 40 and 25 and then a refund of 15 give 50.
    services.paidNow = [c](const QString& orderId) {
        const auto rows = c->read(financialTransactionRepositoryProvider)->getByReferenceId(orderId);
        return order_detail_provider_detail::walkOrderLedger(orderId, rows).totalPaid;
    };
    return services;
}

CashOutServices cashOutServices(ProviderContainer& container) {
    ProviderContainer* const c = &container;
    CashOutServices services;
    services.booking = orderPaymentBookingServices(container);
    // This closure only forwards. The pointer and the strings move into the helper coroutine's own
    // frame, so the task does not depend on the closure staying alive.
    services.updateStatus = [c](QString orderId, QString status) {
        return deliverThroughList(c, std::move(orderId), std::move(status));
    };
    services.refresh = [c](QString orderId, QString customerId) {
        return refreshAfterCashOut(c, std::move(orderId), std::move(customerId));
    };
    services.settings = [c] { return shopSettings(c); };
    services.findCustomer = [c](const QString& customerId) { return storedCustomer(c, customerId); };
    // Prints the order with its lines, and the customer may be absent; the receipt in
    // orderPaymentServices needs a customer and an amount instead.
    services.queueReceipt = [c](OrderEntity order, std::vector<Json> items, std::optional<CustomerEntity> customer,
                                Settings settings, OrderReceiptOptions options) {
        return queueDeliveryReceipt(c, std::move(order), std::move(items), std::move(customer), std::move(settings),
                                    std::move(options));
    };
    return services;
}

OrderPaymentServices orderPaymentServices(ProviderContainer& container) {
    ProviderContainer* const c = &container;
    OrderPaymentServices services;
    services.booking = orderPaymentBookingServices(container);
    // Returns nothing to await: when it comes back, the values are marked stale but not
    // necessarily read again.
    services.refresh = [c](const QString& orderId, const QString& customerId) {
        refreshAfterOrderPayment(c, orderId, customerId);
    };
    services.settings = [c] { return shopSettings(c); };
    services.findCustomer = [c](const QString& customerId) { return storedCustomer(c, customerId); };
    // The customer is not optional here, so the caller has to have found one, for instance through
    // findCustomer, before asking for this receipt.
    services.queueReceipt = [c](CustomerEntity customer, QString method, std::optional<QString> description,
                                Settings settings, MoneyCents amount) {
        return queueOrderCollectionReceipt(c, std::move(customer), std::move(method), std::move(description),
                                           std::move(settings), amount);
    };
    return services;
}

}  // namespace korvala
