// The receipt rows of a sale pulled from another device.
#include <algorithm>
#include <cmath>

#include "core_next/infrastructure/sync/sync_v4_pull_domain_ingestors.h"
#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala::core_next {

namespace {

using Engine = SyncV4PullIngestionService;


// Stores a sale from another device once, as a sales row, its payments and its lines, and leaves a
// sale whose id already exists untouched. Money is kept in hundredths, and weighed goods are
// brought to kilograms by normalizeWireQuantity and then stored by insertLine in thousandths of
// that. paymentParts decides whether the payment split in the payload can be used; if not, one
// paid row and one owed row are derived from the totals. Everything runs in the caller's
// transaction, and a line can still be refused after the sale and payment rows are written, so the
// caller has to roll back on an exception.
bool isWeighedProduct(const SqliteRow& product) {
    const QString saleType = product.textOr(QStringLiteral("sale_type"));
    const QString unit = product.textOr(QStringLiteral("unit"));
    return saleType == QLatin1String("weighed") || unit == QLatin1String("kg") || unit == QLatin1String("gram");
}

// Only a JSON boolean true counts; the number 1 or the text "true" doesn't mark the line as
// weighed.
bool isFlaggedWeighed(const Json& line) {
    const Json* flag = pulledValue(line, "is_weighed");
    return flag && flag->is_boolean() && flag->get<bool>();
}

// Another sale already holding a unique value of the sale's.
bool isHeldByAnother(SqliteConnection& transaction, const char* column, const QString& value, const QString& saleId) {
    // The column name is spliced into the SQL text because a name can't be bound, so it must be a
    // literal from the code. The value and the id are bound.
    return transaction.queryOneCached(QStringLiteral("SELECT id FROM sales WHERE %1 = ? AND id <> ? LIMIT 1").arg(QLatin1String(column)),
                                      {value, saleId})
        .has_value();
}

void insertLine(SqliteConnection& transaction, const QString& saleId, const Json& line, int position, std::int64_t now) {
    const std::int64_t unitPrice = pulledKurus(line, "unit_price_cents", {"unit_price"});
    std::int64_t total = 0;
    // Same precedence as for order lines: total_cents, then subtotal times 100, then price times
    // quantity, where a missing quantity counts as 1.
    if (const Json* cents = pulledValue(line, "total_cents")) total = Engine::numInt(cents);
    else if (const Json* subtotal = pulledValue(line, "subtotal")) total = std::llround(Engine::numDouble(subtotal) * 100.0);
    else total = std::llround(static_cast<double>(unitPrice) * Engine::numDouble(pulledValue(line, "quantity"), 1.0));

    const std::optional<QString> barcode = pulledText(line, "barcode");
    const QString name = pulledText(line, "product_name").value_or(QString()).trimmed();
    const QString productId = SyncV4PullDomainIngestors::ensureProductPlaceholder(
        transaction, barcode, now, name.isEmpty() ? std::nullopt : std::optional<QString>(name), pulledText(line, "product_id"),
        unitPrice);
    // Read back after the placeholder call, because unit and sale_type of the stored product
    // decide how the quantity is converted.
    const auto product = transaction.queryOneCached(QStringLiteral("SELECT id, unit, sale_type FROM products WHERE id = ?"), {productId});
    if (!product) throw StateError(QStringLiteral("invalid_sale_item_quantity"));

    // For a weighed product, 1.25 on the wire stays 1.25 kg here and is stored as 1250. For a
    // piece product 3 stays 3.
    double quantity = SyncV4PullDomainIngestors::normalizeWireQuantity(line, *product);
    if (isWeighedProduct(*product) || isFlaggedWeighed(line)) quantity *= 1000.0;
    const std::int64_t stored = std::llround(quantity);
    // Checked after rounding: 0.0004 kg becomes 0.4, rounds to 0 and is refused, although the wire
    // quantity was positive.
    if (stored < 1) throw PullChangeRefused(QStringLiteral("invalid_sale_item_quantity"));

    QString lineId = pulledText(line, "id").value_or(QString()).trimmed();
    if (lineId.isEmpty()) lineId = QStringLiteral("sync-si-%1-%2-%3").arg(saleId, productId).arg(position);
    const QString code = barcode.value_or(QString());
    // The product id stands in for a missing barcode. OR IGNORE leaves a line alone if its id is
    // already stored.
    transaction.executeCached(
        QStringLiteral("INSERT OR IGNORE INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, quantity, "
                       "discount_cents, vat_rate, total_cents) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 20, ?)"),
        {lineId, saleId, productId, code.isEmpty() ? productId : code,
         name.isEmpty() ? QStringLiteral("Ürün (") + productId + QLatin1Char(')') : name, unitPrice, static_cast<double>(stored), total});
}

// The parts a mixed sale names, when they are of known kinds and add up to what was paid and
// what went on the account; none otherwise, and the sale is stored as paid and owed.
std::vector<std::pair<QString, std::int64_t>> paymentParts(const Json& payload, std::int64_t paid, std::int64_t debt) {
    // The match is exact and case-sensitive, so "creditcard" isn't a known kind and voids the
    // split.
    static const QStringList kinds{QStringLiteral("cash"), QStringLiteral("creditCard"), QStringLiteral("bankTransfer"),
                                   QStringLiteral("onAccount")};
    const Json* listed = pulledValue(payload, "payments");
    if (!listed || !listed->is_array() || listed->empty()) return {};
    std::vector<std::pair<QString, std::int64_t>> parts;
    std::int64_t paidParts = 0;
    std::int64_t owedParts = 0;
    for (const Json& part : *listed) {
        const QString kind = pulledText(part, "payment_type").value_or(QString()).trimmed();
        const std::int64_t amount = pulledKurus(part, "amount_cents", {"amount"});
        // One bad part discards the whole list, since the rest could no longer add up. The check
        // precedes the zero test, so a zero part of an unknown kind also voids it.
        if (!kinds.contains(kind) || amount < 0) return {};
        if (amount == 0) continue;
        (kind == QLatin1String("onAccount") ? owedParts : paidParts) += amount;
        parts.emplace_back(kind, amount);
    }
    // With paid 7000 and debt 3000, cash 5000 and creditCard 2000 match the paid sum; as no owed
    // part is listed, onAccount 3000 is added. If the list had named onAccount 2500, the mismatch
    // with 3000 would return an empty list.
    if (paidParts != paid) return {};
    if (owedParts == 0 && debt > 0) parts.emplace_back(QStringLiteral("onAccount"), debt);
    else if (owedParts != debt) return {};
    return parts;
}

}  // namespace

// Returns kilograms for weighed goods and a whole count for pieces. The hard case is a weighed
// line of 10 or more without the is_weighed flag, which may be in grams or kilograms and is
// decided by its unit name or its prices.
double SyncV4PullDomainIngestors::normalizeWireQuantity(const Json& line, const SqliteRow& product) {
    const double quantity = Engine::numDouble(pulledValue(line, "quantity"));
    // The finite test is needed on its own, because NaN compares false with <= 0 and would pass.
    if (!std::isfinite(quantity) || quantity <= 0) throw PullChangeRefused(QStringLiteral("invalid_item_quantity"));
    const bool isFlagged = isFlaggedWeighed(line);
    const bool isWeighed = isWeighedProduct(product) || isFlagged;
    if (!isWeighed && quantity != std::floor(quantity)) throw PullChangeRefused(QStringLiteral("fractional_piece_quantity"));
    // Pieces need no conversion, a flagged line is taken as already in kilograms, and so is any
    // weighed quantity below 10.
    if (!isWeighed || quantity < 10 || isFlagged) return quantity;
    // A line that names grams is grams whatever its prices; read as kilograms it would be
    // stored a thousand times too large.
    const QString unit = pulledText(line, "quantity_unit").value_or(QString()).trimmed().toLower();
    if (unit == QLatin1String("gram") || unit == QLatin1String("g")) return quantity / 1000.0;
    const double unitPrice = Engine::numDouble(pulledValue(line, "unit_price"));
    const double subtotal = Engine::numDouble(pulledValue(line, "subtotal"));
    // Without both prices there is nothing to test against, so the quantity stays in kilograms.
    if (unitPrice <= 0 || subtotal <= 0) return quantity;
    // Grams are assumed only if they explain the subtotal to within 0.05. At 80 per kg, quantity
    // 350 and subtotal 28, 80 * 350 / 1000 is 28, so the result is 0.35; with a subtotal of 28000
    // it stays 350.
    return std::fabs(unitPrice * quantity / 1000.0 - subtotal) <= 0.05 ? quantity / 1000.0 : quantity;
}

void SyncV4PullDomainIngestors::persistRemoteSaleRow(SqliteConnection& transaction, const SyncPullChange& change) {
    const QString saleId = change.entityId.trimmed();
    // An existing sale is left as it is, payments and lines included; this method doesn't update.
    if (saleId.isEmpty() || transaction.queryOneCached(QStringLiteral("SELECT id FROM sales WHERE id = ?"), {saleId})) return;
    const Json& payload = change.payload;
    const std::int64_t now = SystemClock::instance().now().epochMilliseconds();
    const Json changeTime(toStd(change.createdAt));
    const std::int64_t created =
        Engine::parseEpochMs(pulledValue(payload, "created_at")).value_or(Engine::parseEpochMs(&changeTime).value_or(now));
    const std::optional<QString> customer =
        ensureCustomerPlaceholder(transaction, pulledText(payload, "customer_name"), now, pulledText(payload, "customer_id"), false);

    const std::int64_t total = pulledKurus(payload, "total_cents", {"total_amount"});
    const std::int64_t paid = pulledKurus(payload, "paid_cents", {"paid_amount"});
    const std::int64_t discount = pulledKurus(payload, "discount_cents", {"discount_amount"});
    const Json* subtotalCents = pulledValue(payload, "subtotal_cents");
    // Without its own field the subtotal is rebuilt as the total before discount: 9000 plus 1000
    // gives 10000.
    const std::int64_t subtotal = subtotalCents ? Engine::numInt(subtotalCents) : total + discount;
    const Json* debtCents = pulledValue(payload, "debt_cents");
    // A total of 9000 with 6000 paid leaves 3000 owed, and an overpayment leaves 0. The test for a
    // positive total also keeps the bounds of std::clamp in order, which a negative total would
    // reverse.
    const std::int64_t debt = debtCents ? Engine::numInt(debtCents) : total > 0 ? std::clamp<std::int64_t>(total - paid, 0, total) : 0;
    QString status = pulledText(payload, "status").value_or(QString()).trimmed().toUpper();
    if (status.isEmpty()) status = QStringLiteral("COMPLETED");

    QString receipt = pulledText(payload, "receipt_no").value_or(QString()).trimmed();
    if (receipt.isEmpty()) receipt = QStringLiteral("SYNC-") + saleId;
    // Resolved before the insert, because OR IGNORE would silently skip the sales row on a unique
    // clash while the payment and line inserts below still ran.
    if (isHeldByAnother(transaction, "receipt_no", receipt, saleId)) receipt += QLatin1Char('-') + saleId;
    const QString key = pulledText(payload, "idempotency_key").value_or(QString()).trimmed();
    // A key held by another sale is stored as NULL, so the sale is kept without its key. NULLs
    // don't clash with each other in an SQLite unique index.
    const bool isKeyFree = !key.isEmpty() && !isHeldByAnother(transaction, "idempotency_key", key, saleId);
    transaction.executeCached(
        QStringLiteral("INSERT OR IGNORE INTO sales (id, receipt_no, customer_id, subtotal_cents, discount_cents, vat_total_cents, "
                       "total_cents, paid_cents, debt_cents, status, idempotency_key, created_at) VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?)"),
        {saleId, receipt, customer ? SqliteValue(*customer) : SqliteValue(), subtotal, discount, total, paid, debt, status,
         isKeyFree ? SqliteValue(key) : SqliteValue(), created});

    // Used only when no payment split was accepted: "card" becomes creditCard and any other method
    // is stored as cash.
    const QString method = pulledText(payload, "payment_method").value_or(QStringLiteral("cash")).trimmed().toLower();
    const QString insertPayment = QStringLiteral(
        "INSERT OR IGNORE INTO sale_payments (id, sale_id, payment_type, amount_cents, created_at) VALUES (?, ?, ?, ?, ?)");
    const std::vector<std::pair<QString, std::int64_t>> parts = paymentParts(payload, paid, debt);
    for (std::size_t index = 0; index < parts.size(); ++index) {
        // The index counts accepted parts, zero amounts left out, and keeps two parts of the same
        // kind apart.
        transaction.executeCached(insertPayment, {QStringLiteral("sp-part-%1-%2").arg(index).arg(saleId), saleId, parts[index].first,
                                                  parts[index].second, created});
    }
    // Without a split, a sale with 6000 paid and 3000 owed gets two rows here: one for the paid
    // sum and one on account.
    if (parts.empty() && paid > 0) {
        transaction.executeCached(insertPayment, {QStringLiteral("sp-paid-") + saleId, saleId,
                                                  method == QLatin1String("card") ? QStringLiteral("creditCard") : QStringLiteral("cash"),
                                                  paid, created});
    }
    if (parts.empty() && debt > 0) {
        transaction.executeCached(insertPayment, {QStringLiteral("sp-debt-") + saleId, saleId, QStringLiteral("onAccount"), debt, created});
    }

    const Json* items = pulledValue(payload, "items");
    if (!items || !items->is_array()) return;
    int position = 0;
    for (const Json& line : *items) {
        if (line.is_object()) insertLine(transaction, saleId, line, position, now);
        // Advanced for malformed entries too, so a generated line id reflects the entry's place in
        // the payload.
        ++position;
    }
}

}  // namespace korvala::core_next
