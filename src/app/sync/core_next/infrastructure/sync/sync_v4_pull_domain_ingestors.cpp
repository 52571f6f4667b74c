#include "core_next/infrastructure/sync/sync_v4_pull_domain_ingestors.h"

#include <algorithm>

#include "core_next/infrastructure/database/ledger_balance_rule.h"
#include "core_next/infrastructure/repositories/core_next_financial_tx_helpers.h"
#include "core_next/infrastructure/sales/core_refund_projection.h"
#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"
#include "core_next/infrastructure/sync/sync_v4_unreflected_delta_helper.h"
#include "domain/utils/ledger_entry_titles.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala::core_next {

namespace {

using Engine = SyncV4PullIngestionService;

std::int64_t ingestNowMs() { return SystemClock::instance().now().epochMilliseconds(); }

// Empty when the change's time cannot be parsed; the callers here then fall back to the clock.
std::optional<std::int64_t> epochOfChange(const SyncPullChange& change) {
    const Json created(toStd(change.createdAt));
    return Engine::parseEpochMs(&created);
}

// A missing text and a blank one both come back empty, so callers can test for the two with
// isEmpty.
QString trimmedText(const Json& payload, const char* key) { return pulledText(payload, key).value_or(QString()).trimmed(); }

// How one pulled movement lands in the ledger.
struct LedgerEntryPlan {
    // The type to store, which can differ from the pulled one: a SALE is stored as DEBIT or
    // SALE_PAID.
    QString entryType;
    // The figure shown in the ledger row. Its direction is not in the sign here but in
    // balanceDelta.
    std::int64_t amountCents = 0;
    // Signed effect on the customer's balance: debt is negative, credit positive, 0 moves nothing.
    // It is used for a new row when the server sent no balance of its own.
    std::int64_t balanceDelta = 0;
    QString description;
};

// Reads the payload and touches no table. A sale of 10000 cents with 4000 paid and no debt figure
// leaves 6000 open and becomes a DEBIT of 6000 with a delta of -6000.
LedgerEntryPlan planEntry(const Json& payload) {
    const std::int64_t total = Engine::centsOf(payload, "amount");
    const std::int64_t paid = Engine::centsOf(payload, "paid_amount");
    const std::int64_t debt = Engine::centsOf(payload, "debt_amount");
    const QString type = pulledText(payload, "type").value_or(QStringLiteral("payment")).trimmed().toUpper();
    // An overpaid sale owes nothing: 5000 with 7000 paid gives -2000, clamped to 0. The upper
    // bound is itself held at 0 or more, since std::clamp is undefined when the high end lies
    // below the low end.
    const std::int64_t remaining = std::clamp<std::int64_t>(total - paid, 0, std::max<std::int64_t>(total, 0));
    // A debt figure in the payload wins over the computed remainder. Zero counts as not given, so
    // total 10000 with debt 0 and paid 10000 still comes out as 0 and not as open debt.
    const std::int64_t openDebt = debt != 0 ? debt : remaining;

    LedgerEntryPlan plan;
    if (type == QLatin1String("SALE") || type == QLatin1String("MANUAL_DEBT") || type == QLatin1String("DEBT")) {
        // A sale with nothing open is kept in the ledger at its full total, but with a delta of 0.
        plan = openDebt != 0 ? LedgerEntryPlan{QStringLiteral("DEBIT"), openDebt, -openDebt, {}}
                             : LedgerEntryPlan{QStringLiteral("SALE_PAID"), total, 0, {}};
    } else if (type == QLatin1String("COLLECTION") || type == QLatin1String("PAYMENT")) {
        // The paid figure is what came in, so it is used from one cent up; a payload that fills in
        // the total alone is booked at that total.
        const std::int64_t amount = paid >= 1 ? paid : total;
        plan = {type, amount, amount, {}};
    } else if (type == QLatin1String("CANCELLATION")) {
        // Cancelling gives back what was still open: for a sale of 10000 with 4000 paid the
        // customer is credited 6000, not the whole amount.
        plan = {type, openDebt, openDebt, {}};
    } else if (type == QLatin1String("REFUND")) {
        // Decides how much of the refund goes against debt. Total 3000 with nothing paid and no
        // debt figure credits 3000. Total 3000 with 3000 paid leaves 0 owed, so it becomes
        // REFUND_CASH, recorded at 3000 without moving the balance.
        const std::int64_t owed = debt != 0 ? debt : paid != 0 ? remaining : total;
        plan = owed >= 1 ? LedgerEntryPlan{type, owed, owed, {}} : LedgerEntryPlan{QStringLiteral("REFUND_CASH"), total, 0, {}};
    } else {
        // A type not handled above is still recorded under its own name, with no effect on the
        // balance.
        plan = {type, total, 0, {}};
    }

    // Has to follow the branches, because each of them assigns the whole plan and would clear a
    // description set earlier.
    plan.description = trimmedText(payload, "description");
    if (plan.description.isEmpty()) {
        // Default titles for entries without a text. The refund case tests the planned type by
        // prefix, which covers REFUND and REFUND_CASH alike.
        if (type == QLatin1String("COLLECTION") || type == QLatin1String("PAYMENT")) plan.description = QStringLiteral("Tahsilat");
        else if (type == QLatin1String("CANCELLATION")) plan.description = QStringLiteral("Sipariş / Satış İptali");
        else if (plan.entryType.startsWith(QLatin1String("REFUND"))) plan.description = QStringLiteral("İade");
        else plan.description = ledgerEntryTitle(type.toLower(), openDebt > 0, trimmedText(payload, "source"));
    }
    // In these cases the row's amount is just one part of the story: a sale of 10000 with 4000
    // paid stores 6000. The tag carries total, paid and open amounts in the description, and is
    // added to a pulled description as well as to a default one.
    if ((type == QLatin1String("SALE") && paid > 0 && openDebt > 0) || (type == QLatin1String("CANCELLATION") && total != openDebt)) {
        plan.description += CoreNextFinancialTxHelpers::amountsTag(total, paid, openDebt);
    }
    return plan;
}

// Overwrites the balance with a finished figure; any delta must already be added in.
void setBalance(SqliteConnection& transaction, const QString& customerId, std::int64_t balance, std::int64_t now) {
    transaction.executeCached(QStringLiteral("UPDATE customers SET balance_cents = ?, updated_at = ? WHERE id = ?"),
                              {balance, now, customerId});
}

void ingestDeletedTransaction(SqliteConnection& transaction, const SyncPullChange& change, const QString& id,
                              const QString& localDeviceId) {
    // Read before the delete, because the payload may name no customer and the ledger row is then
    // the one place left that does.
    const auto former = transaction.queryOneCached(QStringLiteral("SELECT customer_id FROM ledger_entries WHERE id = ? LIMIT 1"), {id});
    const bool wasDeleted = transaction.executeCached(QStringLiteral("DELETE FROM ledger_entries WHERE id = ?"), {id}) > 0;
    // Runs after the delete so that a recompute leaves the removed row out. With no row removed
    // the ledger has not changed, so wasDeleted also keeps a needless recompute away.
    SyncV4PullDomainIngestors::applyServerCustomerBalance(
        transaction, change, localDeviceId, former ? former->textOr(QStringLiteral("customer_id")).trimmed() : QString(), wasDeleted);
    // Prefers the deletion time, then the time of the change, then the clock.
    const std::int64_t stamp =
        Engine::parseEpochMs(pulledValue(change.payload, "deleted_at")).value_or(epochOfChange(change).value_or(ingestNowMs()));
    // Written even when no ledger row was held. The id is derived from the transaction's, so the
    // same deletion pulled twice replaces its audit row instead of adding another.
    transaction.executeCached(
        QStringLiteral("INSERT OR REPLACE INTO audit_events (id, event_type, entity_type, entity_id, timestamp, new_value, "
                       "device_id, notes) VALUES (?, 'FINANCIAL_TOMBSTONE_IMPORTED', 'financial_transaction', ?, ?, ?, ?, ?)"),
        {QStringLiteral("sync-financial-tombstone-") + id, id, stamp, dumpJson(change.payload), change.deviceId,
         QStringLiteral("Sunucudaki silinmiş finansal kayıt denetim izi.")});
}

// The ledger row of a transaction already held: brought to the pulled figures, balances
// recomputed from the ledger; nothing happens when the figures and the customer agree.
void updateHeldEntry(SqliteConnection& transaction, const SqliteRow& held, const QString& id, const QString& customer,
                     const LedgerEntryPlan& plan, std::int64_t now) {
    const QString formerCustomer = held.textOr(QStringLiteral("customer_id")).trimmed();
    // Type, amount and customer decide. A pulled change that differs in the description alone
    // writes nothing.
    if (held.textOr(QStringLiteral("entry_type")) == plan.entryType &&
        held.int64Or(QStringLiteral("amount_cents"), 0) == plan.amountCents && formerCustomer == customer) {
        return;
    }
    // The creation time, the sale reference and the balance noted on the row stay as first stored.
    transaction.executeCached(
        QStringLiteral("UPDATE ledger_entries SET customer_id = ?, entry_type = ?, amount_cents = ?, description = ? WHERE id = ?"),
        {customer, plan.entryType, plan.amountCents, plan.description, id});
    LedgerBalanceRule::recomputeAndPersistCustomerBalance(transaction, customer, now);
    // When the entry moves from customer A to B, both ledgers changed, so A needs its own
    // recompute. A former walk-in customer is passed over, as applyServerCustomerBalance does.
    if (!formerCustomer.isEmpty() && formerCustomer != LedgerBalanceRule::walkInCustomerId && formerCustomer != customer) {
        LedgerBalanceRule::recomputeAndPersistCustomerBalance(transaction, formerCustomer, now);
    }
}

// Checkout wrote its own debt row for the sale; the server's copy of the same debt takes its
// place under the pulled id instead of counting the debt twice.
bool adoptLocalSaleDebt(SqliteConnection& transaction, const QString& id, const QString& customer,
                        const QString& referenceSaleId, const LedgerEntryPlan& plan, std::int64_t now) {
    // Matches checkout's own type, debitSale. The takeover below changes that type, so the same
    // row cannot be claimed by a second transaction.
    const auto local = transaction.queryOneCached(
        QStringLiteral("SELECT id FROM ledger_entries WHERE customer_id = ? AND reference_sale_id = ? AND entry_type = 'debitSale' LIMIT 1"),
        {customer, referenceSaleId});
    if (!local) return false;
    // Moving the row to the pulled id means the next pull of this transaction finds it as a held
    // entry. The caller has already checked that no row has that id, so the change of key does not
    // collide.
    transaction.executeCached(
        QStringLiteral("UPDATE ledger_entries SET id = ?, entry_type = ?, amount_cents = ?, description = ? WHERE id = ?"),
        {id, plan.entryType, plan.amountCents, plan.description, local->textOr(QStringLiteral("id"))});
    LedgerBalanceRule::recomputeAndPersistCustomerBalance(transaction, customer, now);
    return true;
}

}  // namespace

// Both ids must be filled in. Two blank ones would otherwise compare equal, and a change of
// unknown origin would pass as this device's own and leave the balance alone.
bool isOwnDeviceChange(const SyncPullChange& change, const QString& localDeviceId) {
    const QString local = localDeviceId.trimmed();
    const QString origin = change.deviceId.trimmed();
    return !local.isEmpty() && !origin.isEmpty() && local == origin;
}

// The order of the steps carries the meaning: the held row is looked up first, then checkout's
// debt row, and only what is left is inserted and allowed to move the balance by its delta.
// Swapping them could count one transaction twice.
void SyncV4PullDomainIngestors::ingestFinancialTransaction(SqliteConnection& transaction, const SyncPullChange& change,
                                                           bool isDelete, const QString& localDeviceId) {
    const QString id = change.entityId.trimmed();
    if (id.isEmpty()) return;
    if (isDelete) {
        ingestDeletedTransaction(transaction, change, id, localDeviceId);
        return;
    }
    const Json& payload = change.payload;
    const std::int64_t now = ingestNowMs();
    // Tries created_at, then date, then the time of the change, then the clock.
    const std::int64_t created = Engine::parseEpochMs(pulledValue(payload, "created_at"))
                                     .value_or(Engine::parseEpochMs(pulledValue(payload, "date")).value_or(epochOfChange(change).value_or(now)));
    const QString namedCustomer = trimmedText(payload, "customer_id");
    // With walk-in allowed the call returns an id on every path, which the dereference relies on.
    const QString customer =
        *ensureCustomerPlaceholder(transaction, pulledText(payload, "customer_name"), now, namedCustomer, true);
    const LedgerEntryPlan plan = planEntry(payload);
    // Normalised exactly as in planEntry. The plan's own type would not do here, since a SALE no
    // longer carries that name there and a refund may have become REFUND_CASH.
    const QString type = pulledText(payload, "type").value_or(QStringLiteral("payment")).trimmed().toUpper();

    // A transaction seen before ends here, so a refund pulled again does not reach the item
    // projection at the bottom a second time.
    if (const auto held = transaction.queryOneCached(
            QStringLiteral("SELECT id, customer_id, entry_type, amount_cents FROM ledger_entries WHERE id = ? LIMIT 1"), {id})) {
        updateHeldEntry(transaction, *held, id, customer, plan, now);
        return;
    }
    const QString referenceSaleId = trimmedText(payload, "reference_id");
    // False means checkout left no debt row for this sale and customer, and the transaction goes
    // on to be inserted.
    if (type == QLatin1String("SALE") && !referenceSaleId.isEmpty() &&
        adoptLocalSaleDebt(transaction, id, customer, referenceSaleId, plan, now)) {
        return;
    }

    const bool isOwn = isOwnDeviceChange(change, localDeviceId);
    // The balance may move when the change has a server revision, came from another device and
    // names a customer. Otherwise the row is still inserted, but beside an unchanged balance.
    const bool serverApplies = change.revision >= 1 && !isOwn && !namedCustomer.isEmpty();
    const std::optional<std::int64_t> server =
        serverApplies ? serverAuthoritativeBalance(transaction, change, customer) : std::nullopt;
    const std::optional<SqliteRow> stored =
        transaction.queryOneCached(QStringLiteral("SELECT balance_cents FROM customers WHERE id = ?"), {customer});
    const std::int64_t current = stored ? stored->int64Or(QStringLiteral("balance_cents"), 0) : 0;
    // With a stored balance of -2000 and a delta of -6000: a server figure of -7500 gives -7500,
    // no server figure gives -8000, and a change from this device leaves -2000.
    const std::int64_t balanceAfter = server ? *server : serverApplies ? current + plan.balanceDelta : current;
    const std::optional<QString> reference = pulledText(payload, "reference_id");
    const int inserted = transaction.executeCached(
        QStringLiteral("INSERT OR IGNORE INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, amount_cents, "
                       "balance_after_cents, description, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, customer, reference ? SqliteValue(*reference) : SqliteValue(), plan.entryType, plan.amountCents, balanceAfter,
         plan.description, created});
    // Tied to the insert, so an ignored row cannot shift the balance. A server figure is written
    // even when the delta is 0, because it may correct earlier drift.
    if (inserted > 0 && serverApplies && (plan.balanceDelta != 0 || server)) setBalance(transaction, customer, balanceAfter, now);

    const Json* items = pulledValue(payload, "items");
    // The goods of a refund are handed on when another device made it and the payload lists items.
    if (!isOwn && type == QLatin1String("REFUND") && items && items->is_array() && !items->empty()) {
        CoreRefundProjection::applyRemoteRefundTransaction(transaction, created, change.deviceId, now, payload,
                                                           change.revision, id);
    }
}

// Sets the balance from the server's figure when there is one, else recomputes it if the caller
// asks, else leaves it. The fallback customer serves payloads that name none, such as a deletion.
void SyncV4PullDomainIngestors::applyServerCustomerBalance(SqliteConnection& transaction, const SyncPullChange& change,
                                                           const QString& localDeviceId, const QString& fallbackCustomerId,
                                                           bool shouldRecompute) {
    QString customer = trimmedText(change.payload, "customer_id");
    if (customer.isEmpty()) customer = fallbackCustomerId;
    if (customer.isEmpty() || customer == LedgerBalanceRule::walkInCustomerId) return;
    // The same conditions on revision and origin as for an inserted transaction, so both paths
    // agree on whose changes may move a balance.
    if (change.revision <= 0 || isOwnDeviceChange(change, localDeviceId)) return;
    const std::int64_t now = ingestNowMs();
    if (const auto server = serverAuthoritativeBalance(transaction, change, customer)) {
        setBalance(transaction, customer, *server, now);
    } else if (shouldRecompute) {
        LedgerBalanceRule::recomputeAndPersistCustomerBalance(transaction, customer, now);
    }
}

// Empty when the payload carries no balance, which lets the caller choose between delta and
// recompute.
std::optional<std::int64_t> SyncV4PullDomainIngestors::serverAuthoritativeBalance(SqliteConnection& transaction,
                                                                                  const SyncPullChange& change,
                                                                                  const QString& customerId) {
    const Json* balance = pulledValue(change.payload, "customer_balance_cents");
    if (!balance || customerId.isEmpty()) return std::nullopt;
    // Local entries the server's figure does not include yet are added on top, or they would
    // vanish from the balance: a server figure of -5000 with -1200 still unreflected gives -6200.
    return Engine::numInt(balance) + SyncV4UnreflectedDeltaHelper::calculateUnreflectedCustomerDelta(transaction, customerId);
}

// Makes sure a record's customer exists and returns its trimmed id. The result is empty in a
// single case, a blank id where the caller does not allow the walk-in customer.
std::optional<QString> SyncV4PullDomainIngestors::ensureCustomerPlaceholder(SqliteConnection& transaction,
                                                                           const std::optional<QString>& customerName,
                                                                           std::int64_t ingestNowMs,
                                                                           const std::optional<QString>& customerId,
                                                                           bool allowWalkIn,
                                                                           const std::optional<QString>& customerPhone) {
    const QString id = customerId.value_or(QString()).trimmed();
    if (id.isEmpty()) {
        if (!allowWalkIn) return std::nullopt;
        // Needs no lookup first: an existing walk-in row makes the insert a no-op and keeps its
        // balance.
        transaction.executeCached(
            QStringLiteral("INSERT OR IGNORE INTO customers (id, name, balance_cents, credit_limit_cents, is_active, is_deleted, "
                           "updated_at) VALUES (?, 'Misafir Müşteri', 0, 0, 1, 0, ?)"),
            {LedgerBalanceRule::walkInCustomerId, ingestNowMs});
        return LedgerBalanceRule::walkInCustomerId;
    }
    // A customer already held keeps the stored name and phone; the passed ones serve a new row.
    if (!transaction.queryOneCached(QStringLiteral("SELECT id FROM customers WHERE id = ?"), {id})) {
        const QString name = customerName.value_or(QString()).trimmed();
        const QString phone = customerPhone.value_or(QString()).trimmed();
        transaction.executeCached(
            QStringLiteral("INSERT OR IGNORE INTO customers (id, name, phone, balance_cents, credit_limit_cents, is_active, "
                           "is_deleted, updated_at) VALUES (?, ?, ?, 0, 0, 1, 0, ?)"),
            {id, name.isEmpty() ? QStringLiteral("Müşteri (") + id + QLatin1Char(')') : name,
             phone.isEmpty() ? SqliteValue() : SqliteValue(phone), ingestNowMs});
    }
    return id;
}

QString SyncV4PullDomainIngestors::ensureProductPlaceholder(SqliteConnection& transaction,
                                                            const std::optional<QString>& barcode, std::int64_t ingestNowMs,
                                                            const std::optional<QString>& productName,
                                                            const std::optional<QString>& productId,
                                                            std::int64_t unitPriceCents) {
    QString id = productId.value_or(QString()).trimmed();
    // Records without a product id all share one orphan product.
    if (id.isEmpty()) id = kOrphanProductId;
    if (transaction.queryOneCached(QStringLiteral("SELECT id FROM products WHERE id = ?"), {id})) return id;

    // An ignored insert would leave the id naming no row and fail the caller's write on every
    // pass; a barcode another product holds gives way to the placeholder's own.
    const auto isHeld = [&](const QString& code) {
        return transaction.queryOneCached(QStringLiteral("SELECT id FROM products WHERE barcode = ?"), {code}).has_value();
    };
    QString code = barcode.value_or(QString()).trimmed();
    // For id "p9" a blank or taken barcode turns into "ORPHAN-p9".
    if (code.isEmpty() || isHeld(code)) code = QStringLiteral("ORPHAN-") + id;
    // If that is taken too, "ORPHAN-p9-2" and "ORPHAN-p9-3" follow until one is free.
    for (int attempt = 2; isHeld(code); ++attempt) code = QStringLiteral("ORPHAN-%1-%2").arg(id).arg(attempt);
    const QString name = productName.value_or(QString()).trimmed();
    transaction.executeCached(
        QStringLiteral("INSERT INTO products (id, barcode, name, price_cents, vat_rate, unit, stock_quantity, "
                       "critical_threshold, is_active, is_deleted, updated_at) VALUES (?, ?, ?, ?, 20, 'piece', 0, 0, 0, 1, ?)"),
        {id, code, name.isEmpty() ? QStringLiteral("Ürün (") + id + QLatin1Char(')') : name,
         std::max<std::int64_t>(unitPriceCents, 0), ingestNowMs});
    return id;
}

}  // namespace korvala::core_next
