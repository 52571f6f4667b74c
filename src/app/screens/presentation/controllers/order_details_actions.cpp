/*
 * Gathers what an order's label or receipt needs and queues it for printing, and passes card and
 * partial payments on to their services. Each print resolves the settings first and stops without
 * them; the customer and product names are looked up where the caller or the order lacks them, and
 * a failure there is logged and printing goes on with less. The services come from function
 * objects in services_, asked afresh at each use through required(). The payment calls at the end
 * catch nothing, so their errors reach the caller.
 */
#include "presentation/controllers/order_details_actions.h"

#include <QDebug>

#include "domain/printing/printing_repository.h"
#include "domain/repositories/base_repository.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_financial_transaction_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/i_settings_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/payment_service.h"
#include "infrastructure/printing/printing_application_service.h"
#include "infrastructure/services/physical_card_payment_service.h"
#include "platform/errors.h"
#include "presentation/controllers/orders_notification_helpers.h"

namespace korvala {
namespace {

// Treats an unset source and a source that returns null alike: both throw a StateError built from
// the name, such as "settings_repository_unavailable". A non-null result is guaranteed, so callers
// use it without testing.
template <class T>
std::shared_ptr<T> required(const std::function<std::shared_ptr<T>()>& source, const char* name) {
    std::shared_ptr<T> value = source ? source() : nullptr;
    if (!value) throw StateError(QString::fromLatin1(name) + QStringLiteral("_unavailable"));
    return value;
}

QString productIdOf(const Json& item) { return map_read::text(item, "product_id"); }

// Text made only of spaces counts as no name.
bool isNamed(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

}  // namespace

std::optional<Settings> OrderDetailsActions::resolveSettings(const std::optional<Settings>& given) {
    // Settings handed in by the caller win and the repository is not asked.
    if (given) return given;
    try {
        return required(services_.settings, "settings_repository")->getSettings();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[OrderDetailsActions] settings:" << QString::fromUtf8(error.what());
        // None tells the print methods to stop; they turn it into the message the user sees.
        return std::nullopt;
    }
}

std::optional<CustomerEntity> OrderDetailsActions::resolveCustomer(const std::optional<CustomerEntity>& given,
                                                                   const OrderEntity& order) {
    // Without a customer id there is nothing to look up, so `given` goes back as it is, possibly
    // none.
    if (given || order.customerId.isEmpty()) return given;
    try {
        return required(services_.customers, "customer_repository")->findById(order.customerId);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[OrderDetailsActions] customer:" << QString::fromUtf8(error.what());
        return std::nullopt;
    }
}

// Tries the item's "product_name", then its "name", and asks the product repository only if both
// are blank or the name found is just the product id. An item with id "p-17" and name "p-17" is
// looked up; one named "Tea" is not.
std::optional<QString> OrderDetailsActions::resolvedName(const Json& item) {
    std::optional<QString> own = map_read::optionalText(item, "product_name");
    if (!isNamed(own)) own = map_read::optionalText(item, "name");
    const QString productId = productIdOf(item);
    if ((!isNamed(own) || *own == productId) && !productId.isEmpty()) {
        try {
            const auto product = required(services_.products, "product_repository")->findById(productId);
            if (product && !product->name.trimmed().isEmpty()) return product->name;
        } catch (const std::exception& error) {
            qDebug().noquote() << "[OrderDetailsActions] product:" << QString::fromUtf8(error.what());
        }
    }
    // Also reached after a look-up without result: an item whose name equals its id keeps that id
    // as its name, while a blank one gives none and leaves the substitute to the caller.
    return isNamed(own) ? own : std::nullopt;
}

std::vector<Json> OrderDetailsActions::labelItems(const OrderEntity& order) {
    std::vector<Json> items;
    for (const Json& item : order.items) {
        // The whole item is copied, so the label keeps its other fields and only the name is
        // replaced. An item without a name shows its product id.
        Json copy = item;
        copy["product_name"] = resolvedName(item).value_or(productIdOf(item)).toStdString();
        items.push_back(std::move(copy));
    }
    return items;
}

std::vector<Json> OrderDetailsActions::receiptItems(const OrderEntity& order) {
    std::vector<Json> items;
    for (const Json& item : order.items) {
        const QString productId = productIdOf(item);
        // Unlike the label's copy, a receipt line is built new with five fields, so anything else
        // in the item is left out. An item without a name is printed as "Ürün".
        Json line = Json::object();
        line["product_id"] = productId.toStdString();
        line["product_name"] = resolvedName(item).value_or(QStringLiteral("Ürün")).toStdString();
        line["barcode"] = productId.toStdString();
        // An absent quantity or price becomes a JSON null, so the key is present in every line.
        line["quantity"] = item.contains("quantity") ? item.at("quantity") : Json();
        line["unit_price"] = item.contains("unit_price") ? item.at("unit_price") : Json();
        items.push_back(std::move(line));
    }
    return items;
}

MoneyCents OrderDetailsActions::paidForLabel(const OrderEntity& order) {
    try {
        const auto ledger = required(services_.ledger, "financial_transaction_repository");
        auto rows = ledger->getByReferenceId(order.id);
        // The customer's rows are a second choice, read only if nothing refers to the order
        // itself. They can cover other orders too, which is why paidOnOrder is also given the
        // order's id.
        if (rows.empty() && !order.customerId.isEmpty()) rows = ledger->getByCustomerId(order.customerId);
        return OrdersNotificationOps::paidOnOrder(rows, order.id);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[OrderDetailsActions] ledger:" << QString::fromUtf8(error.what());
        // A ledger that can't be read does not stop the label; it is queued with zero paid.
        return MoneyCents::zero;
    }
}

QCoro::Task<> OrderDetailsActions::printLabel(std::optional<Settings> settings, std::optional<CustomerEntity> customer,
                                              OrderEntity order) {
    const std::optional<Settings> resolved = resolveSettings(settings);
    if (!resolved) throw StateError(QStringLiteral("Ayarlar yüklenemedi."));
    // Stays false if the check below throws, and the settings alone then decide whether a label
    // printer exists.
    bool hasDevice = false;
    try {
        hasDevice = required(services_.printers, "printing_repository")->hasUsableDevice(PrintDocumentKind::orderLabel);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[OrderDetailsActions] label printer:" << QString::fromUtf8(error.what());
    }
    // Either a name or an IP is enough, but only while the label printer is enabled: enabled with
    // a blank name and a filled IP passes, disabled with both filled does not.
    const bool isNamedInSettings = resolved->labelPrinterEnabled && (isNamed(resolved->labelPrinterName) ||
                                                                     isNamed(resolved->labelPrinterIp));
    if (!hasDevice && !isNamedInSettings) {
        throw StateError(QStringLiteral("Lütfen Ayarlar sayfasından bir etiket yazıcısı tanımlayın."));
    }
    // The look-ups come after the printer check, so a refused print costs no repository reads for
    // them. They must also stay ahead of the queue call, which moves `order` away.
    std::optional<CustomerEntity> known = resolveCustomer(customer, order);
    const MoneyCents paid = paidForLabel(order);
    std::vector<Json> items = labelItems(order);
    const auto printing = required(services_.printing, "printing_application_service");
    co_await printing->queueOrderLabel(std::move(order), std::move(items), *resolved, std::move(known), paid.toLira());
}

QCoro::Task<> OrderDetailsActions::printReceipt(std::optional<Settings> settings,
                                                std::optional<CustomerEntity> customer, OrderEntity order) {
    const std::optional<Settings> resolved = resolveSettings(settings);
    if (!resolved) throw StateError(QStringLiteral("Ayarlar yüklenemedi."));
    std::optional<CustomerEntity> known = resolveCustomer(customer, order);
    // A customer without an id is dropped, so the receipt is queued with none. Labels do not do
    // this.
    if (known && known->id.isEmpty()) known.reset();
    std::vector<Json> items = receiptItems(order);
    const auto printing = required(services_.printing, "printing_application_service");
    co_await printing->queueOrderReceipt(std::move(order), std::move(items), std::move(known), *resolved);
}

// The first of two steps: the payment returned here is what commitCardPayment needs once there is
// an order id to tie it to. The caller supplies the key; none is made here.
QCoro::Task<AuthorizedCardPayment> OrderDetailsActions::authorizeCardPayment(QString idempotencyKey, MoneyCents amount) {
    // Held in a local so the service stays alive until the authorisation has finished.
    const auto cards = required(services_.cards, "physical_card_payment_service");
    co_return co_await cards->authorize(std::move(idempotencyKey), amount);
}

void OrderDetailsActions::commitCardPayment(const AuthorizedCardPayment& payment, const QString& orderId) {
    required(services_.cards, "physical_card_payment_service")->markLocalCommit(payment, orderId);
}

void OrderDetailsActions::recordPartialPayment(const QString& customerId, const QString& method,
                                               const QString& orderId, const std::optional<Json>& metadata,
                                               MoneyCents amount, MoneyCents alreadyPaid, MoneyCents orderTotal) {
    // The three amounts are converted to lira only at this call; up to here they stay MoneyCents.
    required(services_.payments, "payment_service")
        ->recordPartialPayment(customerId, method, orderId, metadata, amount.toLira(), alreadyPaid.toLira(),
                               orderTotal.toLira());
}

}  // namespace korvala
