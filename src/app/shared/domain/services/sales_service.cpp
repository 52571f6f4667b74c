/*
 * Turns a checkout request into a stored sale, and later adds payments or returns to it. A new
 * sale is priced in whole kuruş, compared with any sale already stored under its key, checked
 * against the payment rules and only then written. The writing steps share one transaction, so
 * stock, payment, status and events stand or fall together. Amounts arrive and are stored as
 * doubles, so comparisons go through SafeMoney, by kuruş or with a margin chosen for the question
 * asked.
 */
#include "domain/services/sales_service.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "domain/events/event_publisher.h"
#include "domain/events/sale_events.h"
#include "domain/repositories/base_repository.h"
#include "domain/repositories/i_db_transaction_runner.h"
#include "domain/repositories/i_sale_repository.h"
#include "domain/services/i_refund_mutation_store.h"
#include "domain/services/inventory_service.h"
#include "domain/services/payment_service.h"
#include "domain/services/service_exceptions.h"
#include "domain/services/telemetry_sink.h"
#include "domain/utils/safe_money.h"
#include "platform/errors.h"
#include "platform/uuid.h"

namespace korvala {
namespace {

// createSale matches these exactly, case included, so "Cash" is refused. recordPayment does not
// consult the list and hands its method on as given.
const QStringList paymentMethods{QStringLiteral("cash"), QStringLiteral("card"), QStringLiteral("debt"),
                                 QStringLiteral("karma")};

// Throws at the first bad line, before anything is read or written. The isfinite tests are needed
// because NaN compares false with everything and would slip past the range tests alone. A price of
// 0 is allowed, a quantity of 0 is not.
void validateItems(const std::vector<SaleItemInput>& items) {
    for (const SaleItemInput& item : items) {
        if (!std::isfinite(item.saleQuantity) || item.saleQuantity <= 0) {
            throw NamedArgumentError(QStringLiteral("saleQuantity"), item.saleQuantity,
                                     QStringLiteral("Miktar sıfırdan büyük olmalıdır."));
        }
        if (!std::isfinite(item.unitPrice) || item.unitPrice < 0) {
            throw NamedArgumentError(QStringLiteral("unitPrice"), item.unitPrice,
                                     QStringLiteral("Birim fiyat negatif olamaz."));
        }
    }
}

// A sale line reduced to what makes two sales the same: product, quantity to the gram and
// price to the kuruş.
using LineKey = std::tuple<QString, std::int64_t, std::int64_t>;

// Rounding to integers lets keys be compared exactly, which doubles that went through storage may
// not allow. A quantity of 0.25 at 15.00 becomes 250 and 1500; quantities of 0.2501 and 0.25 give
// the same key.
LineKey lineKey(const QString& productId, double quantity, double unitPrice) {
    return {productId, std::llround(quantity * 1000.0), SafeMoney::toCents(unitPrice)};
}

// A missing or non-numeric field reads as 0 instead of throwing, so a damaged stored line shows up
// as a mismatch: validateItems lets no requested line have quantity 0.
double numberIn(const Json& map, const char* key) {
    const auto found = map.find(key);
    return found != map.end() && found->is_number() ? found->get<double>() : 0.0;
}

// Builds the same keys as requestedLines, but from the stored JSON items. An item without a text
// product_id gets an empty id and still counts as a line.
std::vector<LineKey> storedLines(const SaleEntity& sale) {
    std::vector<LineKey> keys;
    for (const Json& item : sale.items) {
        const auto productId = item.find("product_id");
        const QString id = productId != item.end() && productId->is_string()
                               ? QString::fromStdString(productId->get<std::string>())
                               : QString();
        keys.push_back(lineKey(id, numberIn(item, "quantity"), numberIn(item, "unit_price")));
    }
    // Sorted so that the order of lines does not matter when the two lists are compared. Repeated
    // lines stay: two lines of 1 piece do not equal one line of 2.
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::vector<LineKey> requestedLines(const std::vector<SaleItemInput>& items) {
    std::vector<LineKey> keys;
    for (const SaleItemInput& item : items) keys.push_back(lineKey(item.productId, item.saleQuantity, item.unitPrice));
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Equality to the kuruş, so noise in the last digits of a double does not turn a replay into a
// conflict.
bool sameAmount(double a, double b) { return SafeMoney::toCents(a) == SafeMoney::toCents(b); }

using Margin = SafeMoney::Margin;

// With a total of 100, paying 100 gives "completed", 40 gives "partial" and 0 gives "pending". The
// full-payment test runs first, so a sale discounted down to 0 is completed with nothing paid.
QString finalStatus(double paid, double total) {
    if (SafeMoney::compare(paid, total, Margin::settled) >= 0) return QStringLiteral("completed");
    if (SafeMoney::compare(paid, 0, Margin::settled) > 0) return QStringLiteral("partial");
    return QStringLiteral("pending");
}

}  // namespace

QString SalesService::itemLineText(const SaleItemInput& item) {
    const double quantity = item.saleQuantity;
    // Whole quantities print without decimals, others with one: 2 gives "2" and 1.5 gives "1.5".
    // Only the amount gets a decimal comma, so 1.5 at 40 ends in "60,00 ₺".
    const QString quantityText = quantity == std::trunc(quantity) ? QString::number(static_cast<long long>(quantity))
                                                                  : QString::number(quantity, 'f', 1);
    const QString name = item.productName ? item.productName->trimmed() : QStringLiteral("Ürün");
    QString amount = QString::number(SafeMoney::lineAmount(quantity, item.unitPrice), 'f', 2);
    amount.replace(QLatin1Char('.'), QLatin1Char(','));
    return quantityText + QStringLiteral(" x ") + name + QStringLiteral(" — ") + amount + QStringLiteral(" ₺");
}

// Decides whether a known key belongs to the same sale. Amounts, method, customer and lines must
// all agree; the cashier and the terminal metadata are not compared. Returns quietly on a match
// and throws on any difference, so the caller may hand back the stored sale right after it.
void SalesService::checkReplayMatches(const SaleEntity& stored, const CreateSaleRequest& request, double total,
                                      double discount) const {
    const bool matches = sameAmount(stored.totalAmount, total) && sameAmount(stored.paidAmount, request.paidAmount) &&
                         sameAmount(stored.discountAmount, discount) &&
                         stored.paymentMethod == request.paymentMethod &&
                         stored.customerId.trimmed() == request.customerId.trimmed() &&
                         storedLines(stored) == requestedLines(request.items);
    if (matches) return;
    throw StateError(QStringLiteral("İdempotency çakışması: \"%1\" anahtarı daha önce farklı tutar (%2 kuruş) ile "
                                    "kaydedilmiştir. İkinci işlem reddedildi.")
                         .arg(request.idempotencyKey)
                         .arg(SafeMoney::toCents(stored.totalAmount)));
}

// The order of the checks matters. Items and method are checked first because pricing relies on
// usable quantities and prices; the key lookup needs the computed total and discount; the payment
// rules come last and apply only to a sale not stored yet. Failures thrown here, before writeSale,
// publish no failure event and log no telemetry.
SaleEntity SalesService::createSale(const CreateSaleRequest& request) {
    QElapsedTimer stopwatch;
    stopwatch.start();
    if (request.items.empty()) throw SaleEmptyException();
    if (!paymentMethods.contains(request.paymentMethod)) {
        throw NamedArgumentError(QStringLiteral("paymentMethod"), request.paymentMethod, QStringLiteral("Geçersiz ödeme yöntemi."));
    }
    validateItems(request.items);

    // In kuruş, line by line, as the counter charged each line: a weighed line's half kuruş is
    // rounded where it is shown, not summed in doubles into a total the cart never had.
    std::int64_t subtotalCents = 0;
    // Stays set once any addition overflows: the |= keeps a later line that adds cleanly from
    // clearing it, though the running sum has already wrapped by then.
    bool overflowed = false;
    for (const SaleItemInput& item : request.items) {
        overflowed |= __builtin_add_overflow(subtotalCents, SafeMoney::lineCents(item.saleQuantity, item.unitPrice),
                                             &subtotalCents);
    }
    // A negative or NaN discount fails the comparison and counts as 0, and a discount cannot
    // exceed the goods: 25.00 off a subtotal of 1000 kuruş is cut to 1000, leaving a total of 0.
    const std::int64_t discountCents =
        request.discountAmount > 0 ? std::clamp(SafeMoney::toCents(request.discountAmount), std::int64_t{0}, subtotalCents)
                                   : 0;
    const double discount = SafeMoney::fromCents(discountCents);
    // Infinity marks an overflowed sum, so the isfinite check further down refuses the sale
    // instead of storing a wrapped total.
    const double total = overflowed ? std::numeric_limits<double>::infinity()
                                    : SafeMoney::fromCents(std::max<std::int64_t>(0, subtotalCents - discountCents));

    if (!request.idempotencyKey.isEmpty()) {
        // A replay ends here with the stored sale: no second stock decrease, payment or event.
        // Because this runs before the payment rules, a repeated request is answered from what was
        // stored.
        if (auto stored = deps_.sales.findByIdempotencyKey(request.idempotencyKey)) {
            checkReplayMatches(*stored, request, total, discount);
            return std::move(*stored);
        }
    }

    if (!std::isfinite(total) || total < 0) {
        throw NamedArgumentError(QStringLiteral("totalAmount"), total, QStringLiteral("Satış toplamı geçersiz."));
    }
    // The finite test is needed for NaN, which would pass the test for negative values. Overpaying
    // is refused here, so change given back in cash must not be part of paidAmount.
    if (!std::isfinite(request.paidAmount) || request.paidAmount < 0 ||
        SafeMoney::compare(request.paidAmount, total, Margin::paidInFull) > 0) {
        throw NamedArgumentError(QStringLiteral("paidAmount"), request.paidAmount,
                                 QStringLiteral("Ödenen tutar sıfır ile satış toplamı arasında olmalıdır."));
    }
    // A hair off the kuruş total (99.9995 on 100) is the total: the sale keeps no sub-kuruş debt.
    const double paid =
        SafeMoney::compare(request.paidAmount, total, Margin::paidInFull) == 0 ? total : request.paidAmount;
    const bool isDebt = request.paymentMethod == QLatin1String("debt");
    // Tested on the adjusted amount, and exactly: a "debt" sale starts with nothing paid, while a
    // sale part paid and part owed uses "karma".
    if (isDebt && paid != 0) {
        throw ArgumentError(QStringLiteral("Veresiye satışta başlangıç ödemesi sıfır olmalıdır; kısmi ödeme için karma "
                                           "yöntemini kullanın."));
    }
    // Whatever is left unpaid needs an account to stand on, so a "karma" sale of 100 with 60 paid
    // needs a customer, and the same sale paid in full does not. An id of blanks counts as none.
    if ((isDebt || SafeMoney::compare(total, paid, Margin::settled) > 0) && request.customerId.trimmed().isEmpty()) {
        throw ArgumentError(QStringLiteral("Borç/veresiye kalan satışlar için müşteri seçilmesi zorunludur."));
    }
    const bool paysAtOnce =
        request.paymentMethod == QLatin1String("cash") || request.paymentMethod == QLatin1String("card");
    // Underpayment is what this can still catch, since paying more than the total was refused
    // above.
    if (paysAtOnce && SafeMoney::compare(paid, total, Margin::paidInFull) != 0) {
        throw ArgumentError(QStringLiteral("Nakit ve kart satışları tam ödenmelidir; kısmi ödeme için karma yöntemini "
                                           "kullanın."));
    }

    // Status is left out on purpose of this copy: writeSale sets "processing" and then the final
    // status on copies of its own.
    SaleEntity sale;
    sale.id = QStringLiteral("sale-") + deps_.uuids.next();
    sale.customerId = request.customerId;
    sale.totalAmount = total;
    sale.paidAmount = paid;
    sale.discountAmount = discount;
    sale.paymentMethod = request.paymentMethod;
    sale.createdAt = deps_.clock.now();
    for (const SaleItemInput& item : request.items) sale.items.push_back(item.toMap());
    // Stored as none when empty: the column is unique, and keyless sales must not collide.
    if (!request.idempotencyKey.isEmpty()) sale.idempotencyKey = request.idempotencyKey;
    sale.isSynced = 0;
    sale.createdBy = request.cashierName;
    return writeSale(sale, request, stopwatch);
}

// Runs every write of a new sale and reports how it went. The stopwatch was started at the top of
// createSale, so the logged time includes validation and the key lookup as well as the
// transaction.
SaleEntity SalesService::writeSale(const SaleEntity& sale, const CreateSaleRequest& request,
                                   const QElapsedTimer& stopwatch) {
    SaleEntity finished;
    try {
        // No step is tried past its failure: the steps join one transaction without savepoints.
        finished = deps_.transactions.wholeTransaction([&] {
            // Stock is checked before the first write, and the products read here go on to
            // decreaseStock below, which ties the decrease to the same reading.
            const std::vector<ProductEntity> read = deps_.inventory.verifyStockAvailability(request.items);
            SaleEntity processing = sale;
            processing.status = QStringLiteral("processing");
            // The sale row is written before the payment and stock steps, under the interim status
            // "processing". The final status follows only once both have succeeded, in the same
            // transaction.
            deps_.sales.create(processing);
            deps_.payments.processSalePayment(sale.customerId, sale.paymentMethod, sale.id, request.terminalMetadata,
                                              sale.paidAmount, sale.totalAmount);
            deps_.inventory.decreaseStock(request.items, read);
            // Derived from the paid and total amounts fixed in createSale. This copy, not the
            // "processing" one, is what the caller receives.
            SaleEntity written = sale.copyWith(sale.paidAmount, finalStatus(sale.paidAmount, sale.totalAmount));
            deps_.sales.updateStatus(written);
            deps_.events.publish(saleCreatedEvent(sale, request));
            // Runs after the payment step, so the check sees the ledger as this sale leaves it.
            verifyLedger(sale.customerId);
            return written;
        });
    } catch (const std::exception& error) {
        // Published from outside the transaction body, so this event is not part of the work that
        // failed. It carries only a time; the amount and the error text go to telemetry.
        SaleFailedEvent failed;
        failed.createdAt = deps_.clock.now();
        deps_.events.publish(std::move(failed));
        deps_.telemetry.logEvent(QStringLiteral("sale_checkout"), Json{{"items_count", request.items.size()},
                                                                       {"total_amount", sale.totalAmount},
                                                                       {"time_ms", stopwatch.elapsed()},
                                                                       {"status", "failed"},
                                                                       {"error", error.what()}});
        // A bare throw passes on the original exception with its type, so callers can still tell a
        // stock failure from a payment failure.
        throw;
    }
    // After the commit and outside the write lock; the service never throws.
    deps_.telemetry.logEvent(QStringLiteral("sale_checkout"), Json{{"sale_id", toStd(sale.id)},
                                                                   {"items_count", request.items.size()},
                                                                   {"total_amount", sale.totalAmount},
                                                                   {"time_ms", stopwatch.elapsed()},
                                                                   {"status", "success"}});
    return finished;
}

// Reads customer, method and id from the sale, but lines and key from the request. Display texts
// and product ids are appended in the same line order, so entry n of both lists belongs to the
// same item.
SaleCreatedEvent SalesService::saleCreatedEvent(const SaleEntity& sale, const CreateSaleRequest& request) const {
    SaleCreatedEvent event;
    event.customerId = sale.customerId;
    for (const SaleItemInput& item : request.items) event.items.append(itemLineText(item));
    event.paymentMethod = sale.paymentMethod;
    event.saleId = sale.id;
    // A display number hashed from the id with a fixed seed, not a running count, so it says
    // nothing about the order of sales.
    event.saleNumber = std::llabs(static_cast<long long>(qHash(sale.id, 0)));
    event.idempotencyKey = request.idempotencyKey;
    for (const SaleItemInput& item : request.items) event.productIds.append(item.productId);
    event.createdAt = deps_.clock.now();
    return event;
}

// Adds a payment to an existing sale. The amount is checked before the transaction opens; checks
// that depend on the sale run inside it, so they judge the same reading that the update is built
// from.
void SalesService::recordPayment(const QString& paymentMethod, const QString& saleId,
                                 const std::optional<Json>& metadata, double amount) {
    if (!std::isfinite(amount) || amount <= 0) {
        throw NamedArgumentError(QStringLiteral("amount"), amount,
                                 QStringLiteral("Ödeme tutarı sıfırdan büyük olmalıdır."));
    }
    deps_.transactions.transaction([&] {
        const auto sale = deps_.sales.findById(saleId);
        if (!sale) throw SaleNotFoundException(saleId);
        if (sale->status.compare(QLatin1String("cancelled"), Qt::CaseInsensitive) == 0) {
            throw StateError(QStringLiteral("İptal edilmiş satışa ödeme eklenemez."));
        }
        // With 40 paid of 100, 60 remains. The same margin serves the three comparisons below, so
        // what counts as settled is judged alike when refusing a payment and when choosing the
        // status.
        const double remaining = sale->totalAmount - sale->paidAmount;
        if (SafeMoney::compare(remaining, 0, Margin::overpayment) <= 0) {
            throw StateError(QStringLiteral("Bu satışın ödemesi zaten tamamlanmıştır."));
        }
        if (SafeMoney::compare(amount, remaining, Margin::overpayment) > 0) {
            throw NamedArgumentError(
                QStringLiteral("amount"), amount,
                QStringLiteral("Ödeme tutarı kalan tutarı (%1) aşamaz.").arg(QString::number(remaining, 'f', 2)));
        }
        // An amount that passed by the margin alone may lie a hair above the rest. Cutting it to
        // the rest keeps the paid sum from going past the total and gives the ledger the same
        // figure as the sale.
        const double applied = std::min(amount, remaining);
        const double newPaid = sale->paidAmount + applied;
        const QString status = SafeMoney::compare(sale->totalAmount, newPaid, Margin::overpayment) > 0
                                   ? QStringLiteral("partial")
                                   : QStringLiteral("completed");
        deps_.sales.update(sale->copyWith(newPaid, status));
        // The paid amount passed here is the one before this payment, since sale still holds the
        // row as read; applied is handed over separately. For 60 on a sale with 40 of 100 paid,
        // the call gets 60, 40 and 100.
        deps_.payments.recordPartialPayment(sale->customerId, paymentMethod, saleId, metadata, applied,
                                            sale->paidAmount, sale->totalAmount);
        verifyLedger(sale->customerId);
        SaleChangedEvent changed;
        changed.saleId = saleId;
        changed.customerId = sale->customerId;
        deps_.events.publish(std::move(changed));
    });
}

// Lines are turned into refund requests before the transaction opens, so one line without a sale
// item id refuses the whole return before any write. Only that id and the quantity reach the
// refund store; prices in the lines are not used.
void SalesService::returnItems(const std::vector<SaleItemInput>& lines, const QString& reason,
                               const QString& refundMethod, const QString& saleId) {
    std::vector<RefundLineRequest> requests;
    for (const SaleItemInput& line : lines) {
        if (!line.saleItemId || line.saleItemId->isEmpty()) {
            throw ArgumentError(QStringLiteral("İade kalemi satış kalemi kimliği içermelidir."));
        }
        requests.push_back({*line.saleItemId, line.saleQuantity});
    }
    deps_.transactions.transaction([&] {
        deps_.refunds.create(requests, reason, refundMethod, saleId);
        SaleChangedEvent changed;
        changed.saleId = saleId;
        // The sale is looked up only to name its customer in the event; if none is found, the
        // event goes out with its customerId unset.
        if (const std::optional<SaleEntity> sale = deps_.sales.findById(saleId)) changed.customerId = sale->customerId;
        for (const SaleItemInput& line : lines) changed.productIds.append(line.productId);
        deps_.events.publish(std::move(changed));
    });
}

void SalesService::verifyLedger(const QString& customerId) const {
    // Calling an empty std::function would throw std::bad_function_call, and inside a transaction
    // that would undo the sale or payment, so an absent check is skipped.
    if (deps_.verifyLedgerInvariant) deps_.verifyLedgerInvariant(customerId);
}

}  // namespace korvala
