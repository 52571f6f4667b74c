/*
 * Turns sales, payments, collections, manual debts, refunds, cancellations and order revisions
 * into ledger rows. A recording method first refuses or skips bad input and repeats, then takes a
 * part-filled row from posting, sets the amounts and hands it to the ledger; events go out only
 * after that write. In a sale row the amount splits into a paid part and a debt part. New debt
 * from sales and order revisions passes checkCreditLimit before anything is written, so a refusal
 * leaves the ledger untouched.
 */
#include "domain/services/payment_service.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

#include "domain/events/event_publisher.h"
#include "domain/events/ledger_events.h"
#include "domain/repositories/financial_transaction_entity.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_db_transaction_runner.h"
#include "domain/repositories/i_financial_transaction_repository.h"
#include "domain/services/service_exceptions.h"
#include "domain/utils/safe_money.h"

namespace korvala {
namespace {

using Margin = SafeMoney::Margin;

// A debt, balance or rest of at least one kuruş.
bool isOpen(double amount) { return SafeMoney::compare(amount, 0, Margin::settled) > 0; }

// A negative balance means the customer owes: -250 gives a debt of 250. A credit balance, or a
// debt too small for isOpen, gives 0.
double openDebtOf(double balance) { return isOpen(-balance) ? -balance : 0.0; }

void requireFiniteAtLeastZero(const char* name, double value) {
    // The finite test is needed because NaN passes `value < 0` unnoticed.
    if (!std::isfinite(value) || value < 0) {
        throw NamedArgumentError(QString::fromLatin1(name), value,
                                 QStringLiteral("Geçersiz tutar: %1").arg(QLatin1String(name)));
    }
}

// The caller's entries laid over `base`; none when the result is empty.
std::optional<Json> mergedMetadata(Json base, const std::optional<Json>& extra) {
    // The caller's value wins on a shared key, and metadata that is not a JSON object is ignored.
    if (extra && extra->is_object()) {
        for (const auto& [key, value] : extra->items()) base[key] = value;
    }
    if (base.empty()) return std::nullopt;
    return base;
}

}  // namespace

// The seed is read through deps_, which is initialised first because the class declares it before
// random_. Swapping those two members would read the clock before it is bound.
PaymentService::PaymentService(Dependencies dependencies)
    : deps_(std::move(dependencies)),
      random_(static_cast<std::minstd_rand::result_type>(deps_.clock.now().microseconds())) {}

// Joins the prefix, the clock's microseconds and four random digits padded with zeros: "trans",
// 5000000 and 42 give "trans-50000000042". The digits make two ids from the same microsecond
// unlikely to match.
QString PaymentService::generateTxId(const QString& prefix) {
    std::uniform_int_distribution<int> digits(0, 9999);
    return QStringLiteral("%1-%2%3")
        .arg(prefix)
        .arg(deps_.clock.now().microseconds())
        .arg(digits(random_), 4, 10, QLatin1Char('0'));
}

bool PaymentService::isDuplicateTransaction(const QString& referenceId, const QString& type) {
    // Rows without a reference are never taken for repeats of each other, so two such sales are
    // both recorded.
    if (referenceId.isEmpty()) return false;
    // The type is part of the question, so a sale's own row does not block a refund that carries
    // the same reference.
    return deps_.ledger.existsByReferenceId(referenceId, type);
}

// Fills only what all rows share. The caller must still set the amounts, and the reference, method
// and metadata where they apply, before handing the row to the ledger.
FinancialTransactionEntity PaymentService::posting(const QString& prefix, const QString& type,
                                                   const QString& customerId) {
    FinancialTransactionEntity entry;
    entry.id = generateTxId(prefix);
    entry.type = type;
    entry.customerId = customerId;
    entry.createdAt = deps_.clock.now();
    entry.logicalClock = 0;
    return entry;
}

void PaymentService::publishPaymentRecorded() { deps_.events.publish(PaymentRecordedEvent{}); }

void PaymentService::checkCreditLimit(const QString& customerId, double addedDebt) {
    const auto customer = deps_.customers.findById(customerId);
    // An unknown customer, a missing limit and a limit of zero or less all mean that no limit
    // applies.
    if (!customer || !customer->creditLimit || *customer->creditLimit <= 0) return;
    const double limit = *customer->creditLimit;
    const double current = openDebtOf(customer->balance);
    double added = addedDebt;
    // Credit the customer already holds absorbs new debt first. With a balance of 100, a limit of
    // 500 and 550 of new debt, only 450 counts and the sale passes. With a balance of -200, new
    // debt of 350 projects to 550 and throws.
    if (isOpen(customer->balance)) added = std::max(0.0, added - customer->balance);
    const double projected = current + added;
    if (SafeMoney::compare(projected, limit, Margin::settled) > 0) throw CreditLimitExceededException(customer->name, limit, projected);
}

void PaymentService::processSalePayment(const QString& customerId, const QString& paymentMethod,
                                        const QString& referenceId, const std::optional<Json>& metadata,
                                        double paidAmount, double totalAmount) {
    requireFiniteAtLeastZero("totalAmount", totalAmount);
    // totalAmount is checked first, so this comparison has a finite number on both sides. Money
    // handed over beyond the total must be left out by the caller.
    if (!std::isfinite(paidAmount) || paidAmount < 0 || paidAmount > totalAmount) {
        throw NamedArgumentError(QStringLiteral("paidAmount"), paidAmount,
                                 QStringLiteral("Geçersiz tutar: paidAmount"));
    }
    // Comes before the credit check: a repeated call must end quietly, not be refused because the
    // first one's debt already sits in the balance.
    if (isDuplicateTransaction(referenceId, QStringLiteral("sale"))) return;
    const double debt = totalAmount - paidAmount;
    // A rest too small to count as open needs neither a customer nor room under the limit.
    if (isOpen(debt)) {
        if (customerId.trimmed().isEmpty()) {
            throw ArgumentError(QStringLiteral("Borç/veresiye kalan satışlar için müşteri seçilmesi zorunludur."));
        }
        checkCreditLimit(customerId, debt);
    }
    FinancialTransactionEntity entry = posting(QStringLiteral("trans"), QStringLiteral("sale"), customerId);
    entry.amount = totalAmount;
    entry.paidAmount = paidAmount;
    entry.debtAmount = debt > 0 ? debt : 0.0;
    entry.referenceId = referenceId;
    entry.paymentMethod = paymentMethod;
    // A JSON null is treated like no metadata, leaving the row's field unset.
    if (metadata && !metadata->is_null()) entry.metadata = *metadata;
    deps_.ledger.create(entry);
    // A sale left wholly on account brings in no money, so it announces no payment.
    if (paidAmount > 0) publishPaymentRecorded();
}

void PaymentService::recordPartialPayment(const QString& customerId, const QString& paymentMethod,
                                          const QString& referenceId, const std::optional<Json>& metadata,
                                          double amount, double alreadyPaid, double totalAmount) {
    if (!std::isfinite(amount) || amount <= 0) {
        throw NamedArgumentError(QStringLiteral("amount"), amount, QStringLiteral("Geçersiz tutar: amount"));
    }
    if (!std::isfinite(alreadyPaid) || !std::isfinite(totalAmount) || alreadyPaid < 0 || totalAmount < 0 ||
        alreadyPaid + amount > totalAmount) {
        throw ArgumentError(QStringLiteral("Ödeme satışın kalan tutarını aşamaz."));
    }
    FinancialTransactionEntity entry = posting(QStringLiteral("trans"), QStringLiteral("payment"), customerId);
    entry.amount = amount;
    entry.paidAmount = amount;
    // The row stores what is left of the sale after this payment, not the change it makes: total
    // 100, already paid 30 and now 50 leaves 20.
    const double debt = totalAmount - (alreadyPaid + amount);
    entry.debtAmount = debt > 0 ? debt : 0.0;
    entry.referenceId = referenceId;
    entry.paymentMethod = paymentMethod;
    entry.metadata = mergedMetadata(Json::object(), metadata);
    deps_.ledger.create(entry);
    publishPaymentRecorded();
}

double PaymentService::checkCollection(const QString& customerId, double amount) {
    // The stored balance alone decides: the whole record would also work out its debt dates
    // from every ledger row of the customer.
    const double openDebt = deps_.customers.exists(customerId) ? openDebtOf(deps_.customers.getBalance(customerId)) : 0.0;
    // An unknown customer counts as having no debt and is refused here too.
    if (!isOpen(openDebt)) {
        throw StateError(QStringLiteral("Müşterinin açık borcu bulunmamaktadır. Alacak kaydı oluşturulamaz."));
    }
    // The overpayment margin lets an amount slightly above the debt through; what it allows is set
    // in SafeMoney.
    if (SafeMoney::compare(amount, openDebt, Margin::overpayment) > 0) {
        throw ArgumentError(QStringLiteral("Tahsilat tutarı (₺%1) mevcut borcu (₺%2) aşamaz.")
                                .arg(QString::number(amount, 'f', 2), QString::number(openDebt, 'f', 2)));
    }
    return openDebt;
}

QString PaymentService::recordCollection(const QString& customerId, const QString& paymentMethod,
                                         const std::optional<QString>& notes, const std::optional<Json>& metadata,
                                         double amount) {
    const QString id = deps_.transactions.transaction([&] {
        // Checked again inside the transaction even if the caller asked beforehand, since the
        // balance may have changed while a card was being charged.
        checkCollection(customerId, amount);
        FinancialTransactionEntity entry =
            posting(QStringLiteral("trans-coll"), QStringLiteral("collection"), customerId);
        entry.amount = amount;
        entry.paidAmount = amount;
        entry.paymentMethod = paymentMethod;
        Json base = Json::object();
        // The note is only the base, so a "notes" entry in the caller's metadata replaces it.
        if (notes) base["notes"] = toStd(*notes);
        entry.metadata = mergedMetadata(std::move(base), metadata);
        deps_.ledger.create(entry);
        return entry.id;
    });
    // Sent after the transaction call has returned, so a collection that was refused or failed to
    // save announces nothing.
    publishPaymentRecorded();
    CollectionRecordedEvent event;
    event.transactionId = id;
    event.customerId = customerId;
    deps_.events.publish(std::move(event));
    return id;
}

void PaymentService::recordManualDebt(const QString& customerId, const QString& notes, double amount) {
    if (!std::isfinite(amount) || amount <= 0) {
        throw ArgumentError(QStringLiteral("Borç tutarı sıfırdan büyük olmalıdır."));
    }
    FinancialTransactionEntity entry = posting(QStringLiteral("trans-debt"), QStringLiteral("manual_debt"), customerId);
    entry.amount = amount;
    entry.paidAmount = 0.0;
    // Nothing is paid in, so the whole amount is debt.
    entry.debtAmount = amount;
    Json metadata{{"source", "customer_screen"}};
    const QString trimmed = notes.trimmed();
    // A blank note adds no key to the row, while the event below still carries the empty text.
    if (!trimmed.isEmpty()) metadata["notes"] = toStd(trimmed);
    entry.metadata = metadata;
    deps_.ledger.create(entry);
    ManualDebtAddedEvent event;
    event.transactionId = entry.id;
    event.customerId = customerId;
    event.notes = trimmed;
    deps_.events.publish(std::move(event));
}

bool PaymentService::isAccountRefundMethod(const QString& refundMethod) {
    static const QStringList accountMethods{QStringLiteral("balance"),    QStringLiteral("cari"),
                                            QStringLiteral("on_account"), QStringLiteral("onaccount"),
                                            QStringLiteral("credit"),     QStringLiteral("veresiye")};
    // Spaces around the name and letter case don't matter, so " Veresiye " matches; any other
    // difference makes it a method that pays money out.
    return accountMethods.contains(refundMethod.trimmed().toLower());
}

void PaymentService::processRefund(const QString& customerId, const QString& referenceId,
                                   const QString& refundMethod, const QString& fallbackId, double amount,
                                   std::optional<std::int64_t> cashLimitCents) {
    // Unlike a collection or a manual debt, a refund of nothing is skipped without an error.
    if (!std::isfinite(amount) || amount <= 0) return;
    QString reference = referenceId.trimmed();
    // Gives the duplicate check a key to work with, since an empty reference is never seen as a
    // repeat. The same fallbackId must come with a retry for it to be recognised.
    if (reference.isEmpty()) reference = QStringLiteral("refund-") + fallbackId;
    if (isDuplicateTransaction(reference, QStringLiteral("refund"))) {
        qDebug().noquote() << QStringLiteral("[PaymentService] \U0001F6E1\uFE0F Duplicate refund ignored for ref: ") +
                                  reference;
        return;
    }
    FinancialTransactionEntity entry = posting(QStringLiteral("trans-refund"), QStringLiteral("refund"), customerId);
    entry.amount = amount;
    const bool toBalance = isAccountRefundMethod(refundMethod);
    const std::int64_t amountCents = SafeMoney::toCents(amount);
    // The split is done in whole cents so that both parts add up to the refund. Of 10000 cents, a
    // cash share of 6000 stores 60 as paid and 40 as credited to the account. Account methods pay
    // out nothing, and without a limit everything is paid out.
    const std::int64_t cashCents =
        toBalance ? 0 : cashLimitCents ? SafeMoney::cashRefundShareCents(*cashLimitCents, 0, amountCents) : amountCents;
    // A refund paid wholly in money keeps the caller's exact amount instead of a round trip
    // through cents. The toBalance test matters when an account refund comes to 0 cents: both
    // sides are then equal, and the amount would be stored as paid as well as credited.
    entry.paidAmount = cashCents == amountCents && !toBalance ? amount : SafeMoney::fromCents(cashCents);
    entry.debtAmount = toBalance ? amount : SafeMoney::fromCents(amountCents - cashCents);
    entry.referenceId = reference;
    entry.paymentMethod = refundMethod;
    deps_.ledger.create(entry);
}

void PaymentService::processSaleCancellation(const QString& customerId, const QString& referenceId,
                                             double paidAmount, double totalAmount) {
    auto rows = deps_.ledger.getByReferenceId(referenceId);
    // When the lookup by reference finds nothing, the customer's own rows are searched for the
    // same reference, so an earlier cancellation can still be noticed.
    if (rows.empty()) {
        for (const auto& row : deps_.ledger.getByCustomerId(customerId)) {
            if (row.referenceId == referenceId) rows.push_back(row);
        }
    }
    // A cancellation row whose reason is "order_revision" does not count, so an order that was
    // revised can still be cancelled once. Any other cancellation row makes this call do nothing.
    const bool alreadyCancelled = std::any_of(rows.begin(), rows.end(), [](const FinancialTransactionEntity& row) {
        if (row.type != QLatin1String("cancellation")) return false;
        const bool isRevision = row.metadata && row.metadata->is_object() && row.metadata->contains("reason") &&
                                row.metadata->at("reason") == "order_revision";
        return !isRevision;
    });
    if (alreadyCancelled) return;
    FinancialTransactionEntity entry =
        posting(QStringLiteral("trans-cancel"), QStringLiteral("cancellation"), customerId);
    entry.amount = totalAmount;
    entry.paidAmount = paidAmount;
    entry.debtAmount = totalAmount - paidAmount;
    entry.referenceId = referenceId;
    deps_.ledger.create(entry);
    // The audit callback is optional, and calling an empty std::function would throw. It runs
    // after the ledger write, so only a cancellation that was recorded is logged.
    if (deps_.auditLog) {
        const Json details{{"saleId", toStd(referenceId)},
                           {"customerId", toStd(customerId)},
                           {"totalAmount", totalAmount},
                           {"paidAmount", paidAmount}};
        deps_.auditLog(QStringLiteral("sale_cancelled"), QString::fromStdString(details.dump()));
    }
}

void PaymentService::reviseOrderPayment(const QString& newCustomerId, const QString& previousCustomerId,
                                        const QString& orderId, const QString& paymentMethod,
                                        const std::optional<Json>& metadata, double paidAmount,
                                        double totalAmount) {
    requireFiniteAtLeastZero("totalAmount", totalAmount);
    requireFiniteAtLeastZero("paidAmount", paidAmount);
    const auto rows = deps_.ledger.getByReferenceId(orderId);
    const FinancialTransactionEntity* saleRow = nullptr;
    double laterPaid = 0.0;
    for (const auto& row : rows) {
        // Points into rows, which must stay alive and unchanged until the last use of saleRow
        // below.
        if (!saleRow && row.type == QLatin1String("sale")) saleRow = &row;
        if (row.type == QLatin1String("payment") || row.type == QLatin1String("collection")) {
            laterPaid += row.paidAmount;
        }
    }
    // paidAmount covers everything paid so far, but later payments have rows of their own and must
    // not be counted twice. With a total of 1000, 600 paid and 200 of that paid later, upfront is
    // 400, debt is 600 and 400 stays open. The check that totalAmount is not negative keeps the
    // clamp's bounds in order.
    const double upfront = std::clamp(paidAmount - laterPaid, 0.0, totalAmount);
    const double debt = std::clamp(totalAmount - upfront, 0.0, totalAmount);
    const double openAfter = std::max(0.0, debt - laterPaid);
    if (isOpen(openAfter)) {
        if (newCustomerId.trimmed().isEmpty()) {
            throw ArgumentError(QStringLiteral("Borç/veresiye kalan siparişler için müşteri seçilmesi zorunludur."));
        }
        double alreadyCounted = 0.0;
        // For the same customer, the sale's old rest is already in the balance, so only the
        // increase is tested. An old debt of 500 with 200 paid later counts 300; if 400 is open
        // now, 100 is checked. A different customer is tested for the whole open rest.
        if (saleRow && newCustomerId.trimmed() == previousCustomerId.trimmed()) {
            alreadyCounted = std::max(0.0, saleRow->debtAmount - laterPaid);
        }
        const double added = std::max(0.0, openAfter - alreadyCounted);
        // A revision that does not raise the debt passes even when the customer is already over
        // the limit.
        if (isOpen(added)) checkCreditLimit(newCustomerId, added);
    }
    QString method = paymentMethod.trimmed();
    // The caller's method comes first, then the one stored on the sale. Only when both are blank
    // is it derived from the split: 400 upfront with 600 of debt gives "karma", debt alone "debt",
    // and a settled or zero total "cash".
    if (method.isEmpty() && saleRow && saleRow->paymentMethod) method = *saleRow->paymentMethod;
    if (method.isEmpty()) {
        if (isOpen(debt) && isOpen(upfront)) {
            method = QStringLiteral("karma");
        } else if (isOpen(debt)) {
            method = QStringLiteral("debt");
        } else {
            method = QStringLiteral("cash");
        }
    }
    // Used only when a new row is created below; the revision carries the caller's entries without
    // "origin".
    const Json orderMetadata = mergedMetadata(Json{{"origin", "order"}}, metadata).value_or(Json::object());
    OrderSaleRevision revision;
    revision.customerId = newCustomerId;
    revision.orderId = orderId;
    revision.totalAmount = totalAmount;
    revision.paidAmount = upfront;
    revision.debtAmount = debt;
    revision.paymentMethod = method;
    revision.metadata = metadata && metadata->is_object() ? *metadata : Json::object();
    // A count above zero means an existing sale row was revised. Otherwise the order has none to
    // update, and one is created with the same figures.
    if (deps_.ledger.updateOrderSaleTransaction(revision) > 0) return;
    FinancialTransactionEntity entry =
        posting(QStringLiteral("trans-order-sale"), QStringLiteral("sale"), newCustomerId);
    entry.amount = totalAmount;
    entry.paidAmount = upfront;
    entry.debtAmount = debt;
    entry.referenceId = orderId;
    entry.paymentMethod = method;
    entry.metadata = orderMetadata;
    deps_.ledger.create(entry);
}

}  // namespace korvala
