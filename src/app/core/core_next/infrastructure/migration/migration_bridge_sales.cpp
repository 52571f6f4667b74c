/*
 * Copies legacy sales with their payments, and in a full-scope run their item lines, into the core
 * tables. Each sale is checked, written and followed at once by its payments, which are derived
 * from the sale itself when the legacy file has none for it. Sale ids are gathered on the way, and
 * the item step keeps only lines whose sale is in that set, so sales must come first. Products
 * that items name but the core does not know get a placeholder. Amounts are whole kuruş, and a
 * sale that breaks a rule stops the run with a StateError.
 */
#include "core_next/infrastructure/migration/migration_bridge_engine.h"
#include "core_next/infrastructure/migration/migration_bridge_support.h"
#include "platform/errors.h"

namespace korvala {

using namespace migration_bridge;

namespace {

struct DerivedPayment {
    QString type;
    QString note;
};

// Case-sensitive with lower-case parts, so the word must already be in lower case, as
// writePayments makes it.
bool containsAny(const QString& word, std::initializer_list<const char*> parts) {
    for (const char* part : parts) {
        if (word.contains(QLatin1String(part))) return true;
    }
    return false;
}

// Tested by containment, mixed first: a "karma kart" sale is mixed.
DerivedPayment derivePayment(const QString& word) {
    if (containsAny(word, {"mixed", "karma", "split", "parcali"})) {
        return {QStringLiteral("mixed"),
                QStringLiteral("Eski Karma Satış (Tarihsel Parçalı Kırılım Bilinmiyor: ") + word + QLatin1Char(')')};
    }
    // Cash is also the answer for a word that no list matches; the note keeps the word itself, so
    // the guess can be traced. "kredi kartı" contains "kart" and gives creditCard.
    QString type = QStringLiteral("cash");
    if (containsAny(word, {"card", "kart"})) type = QStringLiteral("creditCard");
    else if (containsAny(word, {"bank", "havale", "eft"})) type = QStringLiteral("bankTransfer");
    else if (containsAny(word, {"debt", "veresiye"})) type = QStringLiteral("onAccount");
    return {type, QStringLiteral("Eski Satış Aktarımı (") + word + QLatin1Char(')')};
}

// The text goes on after "Satış ", so callers start it with the sale id. As it does not return,
// the checks in saleAmounts need no return after it.
[[noreturn]] void failSaleCheck(const QString& text) {
    throw StateError(QStringLiteral("GEÇMİŞ SATIŞ MUTABAKAT HATASI: Satış ") + text);
}

// All three in kuruş; the open debt is not stored but taken as total minus paid where it is
// needed.
struct SaleAmounts {
    std::int64_t total = 0;
    std::int64_t paid = 0;
    std::int64_t discount = 0;
};

// The second column is read only if the first has no number. A 0 in the first counts as a number
// and is kept.
std::optional<double> firstNumber(const SqliteRow& row, const char* first, const char* second) {
    const auto value = numberOf(row, QString::fromLatin1(first));
    return value ? value : numberOf(row, QString::fromLatin1(second));
}

// The total must be worked out first, because a sale without a paid value takes its paid amount
// from it: a total of 12550 is passed on as 125.5 lira.
SaleAmounts saleAmounts(const SqliteRow& row, const QString& id, const QString& status) {
    SaleAmounts amounts;
    amounts.total = MigrationBridgeEngine::resolveAmountCents(firstNumber(row, "total_amount", "total"),
                                                             numberOf(row, QStringLiteral("total_amount_minor")));
    auto paidLira = firstNumber(row, "paid_amount", "paid");
    if (!paidLira) paidLira = static_cast<double>(amounts.total) / 100.0;  // no paid column: fully paid
    amounts.paid = MigrationBridgeEngine::resolveAmountCents(paidLira, numberOf(row, QStringLiteral("paid_amount_minor")));
    amounts.discount = MigrationBridgeEngine::resolveAmountCents(firstNumber(row, "discount_amount", "discount"),
                                                                numberOf(row, QStringLiteral("discount_amount_minor")));
    // Refund rows may be negative, so they skip the checks below. The word must match exactly, in
    // capitals.
    if (status == u"REFUND") return amounts;
    const QString kurus = QStringLiteral(" kuruş)");
    if (amounts.total < 0) {
        failSaleCheck(id + QStringLiteral(" için toplam tutar (") + QString::number(amounts.total) + kurus +
                      QStringLiteral(" negatif olamaz."));
    }
    if (amounts.paid < 0) {
        failSaleCheck(id + QStringLiteral(" için tahsilat tutarı (") + QString::number(amounts.paid) + kurus +
                      QStringLiteral(" negatif olamaz."));
    }
    // After this check total minus paid cannot be negative, so the debt written for the sale is 0
    // or more. A total of 10000 with 12000 paid stops here.
    if (amounts.total < amounts.paid) {
        failSaleCheck(id + QStringLiteral(" için tahsilat tutarı (") + QString::number(amounts.paid) + kurus +
                      QStringLiteral(" toplam tutarı (") + QString::number(amounts.total) + kurus + QStringLiteral(" aşamaz."));
    }
    return amounts;
}

const QString kPaymentSql = QStringLiteral(
    "INSERT OR IGNORE INTO sale_payments (id, sale_id, payment_type, amount_cents, reference_note, created_at) "
    "VALUES (?, ?, ?, ?, ?, ?)");

// Stored payments win: a single legacy row is enough to skip the derived ones. Otherwise the sale
// gives up to two rows: a total of 10000 with 4000 paid by "nakit" gives cash 4000 and onAccount
// 6000.
void writePayments(const MigrationRun& run, bool hasPaymentTable, const QString& id, const SqliteRow& sale,
                   const SaleAmounts& amounts, std::int64_t createdAt) {
    const QString table = QStringLiteral("sale_payments");
    if (hasPaymentTable) {
        const auto rows = run.legacy.queryCached(QStringLiteral("SELECT * FROM sale_payments WHERE sale_id = ?"), {id});
        for (const SqliteRow& row : rows) {
            const QString type = textOf(row, QStringLiteral("payment_type")).value_or(QStringLiteral("cash"));
            // amount_cents is read only when amount_minor has no number.
            auto minor = numberOf(row, QStringLiteral("amount_minor"));
            if (!minor) minor = numberOf(row, QStringLiteral("amount_cents"));
            run.writer.write(kPaymentSql,
                             {textOf(row, QStringLiteral("id")).value_or(id + QStringLiteral("-pay-") + type), id, type,
                              MigrationBridgeEngine::resolveAmountCents(numberOf(row, QStringLiteral("amount")), minor),
                              nullable(strictText(row, QStringLiteral("reference_note"))), createdAt},
                             table, id);
        }
        if (!rows.empty()) return;
    }
    const QString word = textOf(sale, QStringLiteral("payment_method")).value_or(QStringLiteral("cash")).toLower().trimmed();
    const DerivedPayment derived = derivePayment(word);
    // Zero and negative parts write nothing, so a sale with total 0 gets no payment row at all.
    if (amounts.paid > 0) {
        run.writer.write(kPaymentSql,
                         {id + QStringLiteral("-pay-legacy-paid"), id, derived.type, amounts.paid, derived.note, createdAt},
                         table, id);
    }
    // The open rest is always onAccount, whatever payment method the sale names.
    if (amounts.total - amounts.paid > 0) {
        run.writer.write(kPaymentSql,
                         {id + QStringLiteral("-pay-legacy-debt"), id, QStringLiteral("onAccount"),
                          amounts.total - amounts.paid, QStringLiteral("Eski Satış Vadeli Borç"), createdAt},
                         table, id);
    }
}

void writeSale(const MigrationRun& run, bool hasPaymentTable, const SqliteRow& row, const QSet<QString>& customerIds,
               QSet<QString>& validSalesSet) {
    const SqliteValue& idValue = row.contains(QStringLiteral("id")) ? row.value(QStringLiteral("id")) : SqliteValue();
    // Payments and items are tied to the sale by this id, so one stored as a number or NULL stops
    // the run instead of being converted.
    if (!std::holds_alternative<QString>(idValue)) throw StateError(QStringLiteral("legacy_sale_id_not_text"));
    const QString id = std::get<QString>(idValue);
    // Entered here so that the sale's item lines, and ledger rows that refer to it, are recognised
    // later.
    validSalesSet.insert(id);
    const QString status = textOf(row, QStringLiteral("status")).value_or(QStringLiteral("COMPLETED"));
    const SaleAmounts amounts = saleAmounts(row, id, status);
    const std::int64_t createdAt = epochMs(row, QStringLiteral("created_at"), run.nowMs());
    const QString customer = textOr(row, QStringLiteral("customer_id")).trimmed();
    // The subtotal is rebuilt as total plus discount: total 9000 with discount 1000 gives 10000. A
    // customer not among the known ids becomes NULL, while the sale itself is kept. Receipt number
    // and idempotency key fall back to the sale id.
    const int written = run.writer.write(
        QStringLiteral("INSERT OR IGNORE INTO sales (id, receipt_no, customer_id, subtotal_cents, discount_cents, "
                       "vat_total_cents, total_cents, paid_cents, debt_cents, status, idempotency_key, created_at) "
                       "VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?)"),
        {id, textOf(row, QStringLiteral("receipt_no")).value_or(id),
         customerIds.contains(customer) ? SqliteValue(customer) : SqliteValue(), amounts.total + amounts.discount,
         amounts.discount, amounts.total, amounts.paid, amounts.total - amounts.paid, status,
         textOf(row, QStringLiteral("idempotency_key")).value_or(id), createdAt},
        QStringLiteral("sales"), id);
    // INSERT OR IGNORE raises no error when a unique value is already taken, so the result of the
    // write is checked here, with a text naming the two values that may clash. Payments follow
    // only once this check has returned.
    requireRecordKept(run, written, QStringLiteral("sales"), id,
                      QStringLiteral("fiş numarası veya işlem anahtarı başka bir satışta kullanılıyor"));
    writePayments(run, hasPaymentTable, id, row, amounts, createdAt);
}

// Lines of a sale outside validSalesSet are passed over and not counted.
int migrateItems(const MigrationRun& run, const QHash<QString, QString>& productBarcodeMap,
                 const QSet<QString>& validSalesSet, QSet<QString>& productIds) {
    int count = 0;
    for (const SqliteRow& item : run.legacy.query(QStringLiteral("SELECT * FROM sale_items"))) {
        const QString saleId = textOr(item, QStringLiteral("sale_id"));
        if (!validSalesSet.contains(saleId)) continue;
        QString productId = textOr(item, QStringLiteral("product_id"));
        if (!productIds.contains(productId)) {
            // All lines without a product id share one placeholder id. The second test keeps it
            // from being written again once productIds holds it.
            if (productId.isEmpty()) productId = QStringLiteral("p-legacy-orphaned");
            if (!productIds.contains(productId)) {
                writePlaceholderProduct(run, productId, QStringLiteral("ORPHAN-") + productId,
                                        textOf(item, QStringLiteral("product_name")).value_or(QStringLiteral("Eski Bilinmeyen Ürün")),
                                        0, productIds);
            }
        }
        // The barcode comes from the line, then from the product map, and at last from the product
        // id: "BC-p9" for product p9.
        QString barcode = textOf(item, QStringLiteral("barcode")).value_or(productBarcodeMap.value(productId));
        if (barcode.isEmpty()) barcode = QStringLiteral("BC-") + productId;
        const std::int64_t unitPrice = minorFirstCents(item, QStringLiteral("unit_price_minor"), QStringLiteral("unit_price"));
        std::int64_t total = minorFirstCents(item, QStringLiteral("subtotal_minor"), QStringLiteral("subtotal"));
        if (!hasValue(item, QStringLiteral("subtotal")) && !hasValue(item, QStringLiteral("subtotal_minor"))) total = unitPrice;
        // Tested for presence, not value: a rate of 0 is kept, and only a line with neither
        // vat_rate nor vat gets 20.
        const auto vat = integerOf(item, QStringLiteral("vat_rate"));
        // The running count covers the whole table, so two lines of sale s1 without ids still
        // differ, as in "s1-item-7" and "s1-item-8".
        const QString id = textOf(item, QStringLiteral("id")).value_or(saleId + QStringLiteral("-item-") + QString::number(count));
        run.writer.write(QStringLiteral("INSERT OR IGNORE INTO sale_items (id, sale_id, product_id, barcode, product_name, "
                                        "unit_price_cents, quantity, discount_cents, vat_rate, total_cents) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {id, saleId, productId, barcode,
                          textOf(item, QStringLiteral("product_name")).value_or(QStringLiteral("Ürün")), unitPrice,
                          numberOf(item, QStringLiteral("quantity")).value_or(1.0),
                          integerOf(item, QStringLiteral("discount_amount_minor")).value_or(0),
                          vat ? *vat : integerOf(item, QStringLiteral("vat")).value_or(20), total},
                         QStringLiteral("sale_items"), id);
        ++count;
    }
    return count;
}

}  // namespace

// Returns the counts together with the set of sale ids for the steps that follow. Without a legacy
// sales table the set stays empty, so every item line is passed over.
SalesMigrationResult MigrationBridgeEngine::migrateSalesAndItems(const MigrationRun& run,
                                                                 const QHash<QString, QString>& productBarcodeMap,
                                                                 const QSet<QString>& customerIds,
                                                                 QSet<QString>& productIds) {
    SalesMigrationResult result;
    if (legacyTableExists(run.legacy, QStringLiteral("sales"))) {
        // Looked up once here instead of once for each sale.
        const bool hasPaymentTable = legacyTableExists(run.legacy, QStringLiteral("sale_payments"));
        for (const SqliteRow& row : run.legacy.query(QStringLiteral("SELECT * FROM sales"))) {
            ++result.sCount;
            writeSale(run, hasPaymentTable, row, customerIds, result.validSalesSet);
        }
    }
    if (run.fullScope && legacyTableExists(run.legacy, QStringLiteral("sale_items"))) {
        result.itemCount = migrateItems(run, productBarcodeMap, result.validSalesSet, productIds);
    }
    return result;
}

}  // namespace korvala
