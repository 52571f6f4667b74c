/*
 * Imports one legacy money movement that has no customer. Type, amounts, payment method, reference
 * and id are all checked before the first write, and a row that fails a check throws StateError.
 * An accepted row gives one cash_transactions entry and one audit_events entry that keeps the
 * legacy row as JSON.
 */
#include "core_next/infrastructure/migration/migration_bridge_engine.h"
#include "core_next/infrastructure/migration/migration_bridge_support.h"
#include "platform/errors.h"

namespace korvala {

using namespace migration_bridge;

// Only a fully paid cash sale or refund can stand without a customer: anything else would be
// a debt or a card payment that nobody owns.
void MigrationBridgeEngine::migrateAnonymousCashMovement(const MigrationRun& run, std::int64_t totalCents,
                                                         std::int64_t createdAtMs, const SqliteRow& row,
                                                         const QSet<QString>& validSalesSet) {
    const auto lower = [&row](const char* column) -> std::optional<QString> {
        const auto text = textOf(row, QString::fromLatin1(column));
        return text ? std::optional<QString>(text->toLower()) : std::nullopt;
    };
    const auto type = lower("type");
    const auto reference = textOf(row, QStringLiteral("reference_id"));
    const auto method = lower("payment_method");
    const auto paidLira = numberOf(row, QStringLiteral("paid_amount"));
    // A missing paid_amount counts as paid in full, while one that is present must match the total
    // to the cent. For a total of 1250 cents, 12.50 lira passes and 12.00 lira is refused.
    const std::int64_t paid = paidLira ? liraCents(paidLira) : totalCents;
    const std::int64_t debt = liraCents(numberOf(row, QStringLiteral("debt_amount")));
    const bool isSale = type == QStringLiteral("sale");
    const bool isRefund = type == QStringLiteral("refund");
    // A missing payment method counts as cash. The text was lowered above, so "CASH" and "Nakit"
    // pass as well.
    const bool isCash = !method || *method == u"cash" || *method == u"nakit";
    if (!(isSale || isRefund) || totalCents < 1 || paid != totalCents || debt != 0 || !isCash) {
        throw StateError(QStringLiteral("invalid_anonymous_cash_movement"));
    }
    // A sale must refer to a member of validSalesSet. A refund below needs only a reference that
    // is not empty; it is not looked up.
    if (isSale && (!reference || !validSalesSet.contains(*reference))) {
        throw StateError(QStringLiteral("GEÇERSİZ MÜŞTERİSİZ SATIŞ REFERANSI: ") + reference.value_or(QStringLiteral("null")));
    }
    if (isRefund && reference.value_or(QString()).isEmpty()) {
        throw StateError(QStringLiteral("anonymous_refund_reference_required"));
    }
    const QString id = textOr(row, QStringLiteral("id"));
    if (id.isEmpty()) throw StateError(QStringLiteral("financial_id_required"));

    // The type can be dereferenced because the check above let only "sale" and "refund" through.
    // Without a description, a sale with reference S-17 gets "sale (S-17)".
    const QString description = textOf(row, QStringLiteral("description"))
                                    .value_or(*type + QStringLiteral(" (") + reference.value_or(QString()) + QLatin1Char(')'));
    // The amount is positive in both directions; INFLOW or OUTFLOW carries the sign. The legacy id
    // is kept as the row's id, so with OR IGNORE a repeated import does not book the same money
    // twice.
    run.writer.write(QStringLiteral("INSERT OR IGNORE INTO cash_transactions (id, type, amount_cents, category, description, "
                                    "created_at) VALUES (?, ?, ?, ?, ?, ?)"),
                     {id, isSale ? QStringLiteral("INFLOW") : QStringLiteral("OUTFLOW"), totalCents,
                      isSale ? QStringLiteral("SALE") : QStringLiteral("REFUND"), description, createdAtMs},
                     QStringLiteral("cash_transactions"), id);
    // The audit id is derived from the legacy id, 42 giving "financial-import-42", so a repeated
    // import arrives at the same id instead of a new one.
    run.writer.write(QStringLiteral("INSERT OR IGNORE INTO audit_events (id, event_type, entity_type, entity_id, timestamp, "
                                    "new_value) VALUES (?, 'ANONYMOUS_CASH_IMPORTED', 'financial_transaction', ?, ?, ?)"),
                     {QStringLiteral("financial-import-") + id, id, createdAtMs, dumpJson(rowToJson(row))},
                     QStringLiteral("audit_events"), id);
}

}  // namespace korvala
