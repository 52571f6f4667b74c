/*
 * Sorts one customer-less legacy movement into cash, card or skipped and writes the rows of that
 * outcome through the run's writer. The first check that fails becomes the reason for skipping.
 * Each outcome leaves an audit event holding the source row as JSON, and only cash adds a drawer
 * row as well. The card check reads sale_payments from the core database, so the sales step has to
 * run before this one.
 */
#include <QDebug>

#include "core_next/infrastructure/migration/migration_bridge_engine.h"
#include "core_next/infrastructure/migration/migration_bridge_support.h"
#include "platform/errors.h"

namespace korvala {

using namespace migration_bridge;

namespace {

// The value other takes in mixed and unrecognized methods; such movements are skipped, because the
// amount cannot be assigned to one side.
enum class MovementChannel { cash, card, other };

bool containsAnyOf(const QString& word, std::initializer_list<const char*> parts) {
    for (const char* part : parts) {
        if (word.contains(QLatin1String(part))) return true;
    }
    return false;
}

// Mixed first, as the sales step reads the same words: a "karma kart" movement is no card.
MovementChannel channelOf(const std::optional<QString>& method) {
    // Expects lower-case text. A missing method counts as cash, and cash words must match whole
    // while the others match as parts: "kredi kartı" is a card through "kart", but "nakit ödeme"
    // ends as other.
    if (!method || *method == u"cash" || *method == u"nakit") return MovementChannel::cash;
    if (containsAnyOf(*method, {"mixed", "karma", "split", "parcali"})) return MovementChannel::other;
    if (containsAnyOf(*method, {"card", "kart"})) return MovementChannel::card;
    return MovementChannel::other;
}

// The card part the sales step gave the core sale, whether derived ("creditCard") or copied
// from a legacy payment row ("card", "kredi kartı").
std::int64_t coreCardPaymentCents(const MigrationRun& run, const QString& saleId) {
    std::int64_t total = 0;
    for (const SqliteRow& payment : run.core().queryCached(
             QStringLiteral("SELECT payment_type, amount_cents FROM sale_payments WHERE sale_id = ?"), {saleId})) {
        // Lower-cased first because channelOf looks for lower-case parts: "creditCard" as stored
        // does not contain "card".
        if (channelOf(payment.textOr("payment_type").toLower()) == MovementChannel::card) {
            total += payment.int64Or("amount_cents", 0);
        }
    }
    return total;
}

}  // namespace

// A customer-less movement is a fully paid sale or refund. Cash goes into the drawer as the core
// checkout books it; a card payment never touches the drawer, its money is the sale's card
// payment, so only the import record is kept. Anything else is left out and reported.
MigrationBridgeEngine::AnonymousMovement MigrationBridgeEngine::migrateAnonymousMovement(
    const MigrationRun& run, std::int64_t totalCents, std::int64_t createdAtMs, const SqliteRow& row,
    const QSet<QString>& validSalesSet, std::vector<MovementDiscrepancy>& skipped) {
    const auto lower = [&row](const char* column) -> std::optional<QString> {
        const auto text = textOf(row, QString::fromLatin1(column));
        return text ? std::optional<QString>(text->toLower().trimmed()) : std::nullopt;
    };
    const auto type = lower("type");
    const auto reference = textOf(row, QStringLiteral("reference_id"));
    const MovementChannel channel = channelOf(lower("payment_method"));
    const auto paidLira = numberOf(row, QStringLiteral("paid_amount"));
    // A missing paid amount is taken as fully paid. One that is present must equal the total, so
    // 10000 paid against 12500 is refused below.
    const std::int64_t paid = paidLira ? liraCents(paidLira) : totalCents;
    const std::int64_t debt = liraCents(numberOf(row, QStringLiteral("debt_amount")));
    const bool isSale = type == QStringLiteral("sale");
    const bool isRefund = type == QStringLiteral("refund");
    const QString id = textOr(row, QStringLiteral("id"));

    // The order of the checks matters. After the first, only a sale or refund with a positive,
    // fully paid total in cash or by card is left. The second rules out a sale without a
    // reference, which is what allows the last one to dereference it. A refund needs a non-empty
    // reference, but that reference is not looked up among the valid sales.
    std::optional<QString> reason;
    if (!(isSale || isRefund) || totalCents < 1 || paid != totalCents || debt != 0 || channel == MovementChannel::other) {
        reason = QStringLiteral("invalid_anonymous_cash_movement");
    } else if (isSale && (!reference || !validSalesSet.contains(*reference))) {
        reason = QStringLiteral("GEÇERSİZ MÜŞTERİSİZ SATIŞ REFERANSI: ") + reference.value_or(QStringLiteral("null"));
    } else if (isRefund && reference.value_or(QString()).isEmpty()) {
        reason = QStringLiteral("anonymous_refund_reference_required");
    } else if (id.isEmpty()) {
        reason = QStringLiteral("financial_id_required");
    } else if (isSale && channel == MovementChannel::card && coreCardPaymentCents(run, *reference) < totalCents) {
        // The card money is not booked here, so the core sale must already carry it. For a total
        // of 8000, card payments of 5000 and 2000 are too little, while 5000 and 3000 pass, as
        // does any larger sum.
        reason = QStringLiteral("anonymous_card_payment_missing");
    }

    const QString auditSql = QStringLiteral(
        "INSERT OR IGNORE INTO audit_events (id, event_type, entity_type, entity_id, timestamp, new_value, notes) "
        "VALUES (?, ?, 'financial_transaction', ?, ?, ?, ?)");
    const QString rowJson = dumpJson(rowToJson(row));
    if (reason) {
        const MovementDiscrepancy discrepancy{id, totalCents, *reason};
        qWarning().noquote() << "[MigrationBridgeEngine] customer-less movement left out:" << discrepancy.toString();
        // Movements without an id are numbered by how many were skipped before them: with three in
        // the list the event id ends in "without-id-3". The id must be built before the push_back
        // below, which moves the number on for the next one.
        const QString eventId = QStringLiteral("financial-skipped-") +
                                (id.isEmpty() ? QStringLiteral("without-id-") + QString::number(skipped.size()) : id);
        run.writer.write(auditSql,
                         {eventId, QStringLiteral("ANONYMOUS_MOVEMENT_SKIPPED"), id, createdAtMs, rowJson, *reason},
                         QStringLiteral("audit_events"), id);
        skipped.push_back(discrepancy);
        return AnonymousMovement::skipped;
    }

    // Card refunds come this way too, without a comparison against the sale's payments.
    if (channel == MovementChannel::card) {
        run.writer.write(auditSql,
                         {QStringLiteral("financial-import-") + id, QStringLiteral("ANONYMOUS_CARD_IMPORTED"), id,
                          createdAtMs, rowJson, SqliteValue()},
                         QStringLiteral("audit_events"), id);
        return AnonymousMovement::card;
    }
    // The type is set by now, since only "sale" and "refund" get past the checks. The fallback
    // text is built even when a description exists; for a sale with reference S1 it reads "sale
    // (S1)".
    const QString description = textOf(row, QStringLiteral("description"))
                                    .value_or(*type + QStringLiteral(" (") + reference.value_or(QString()) + QLatin1Char(')'));
    // The amount stays positive both ways and the type carries the direction: a refund of 4500 is
    // an OUTFLOW of 4500, not -4500.
    run.writer.write(QStringLiteral("INSERT OR IGNORE INTO cash_transactions (id, type, amount_cents, category, description, "
                                    "created_at) VALUES (?, ?, ?, ?, ?, ?)"),
                     {id, isSale ? QStringLiteral("INFLOW") : QStringLiteral("OUTFLOW"), totalCents,
                      isSale ? QStringLiteral("SALE") : QStringLiteral("REFUND"), description, createdAtMs},
                     QStringLiteral("cash_transactions"), id);
    // The event id is derived from the movement's id, so importing the same movement again forms
    // the same id, which OR IGNORE passes over where ids are unique.
    run.writer.write(auditSql,
                     {QStringLiteral("financial-import-") + id, QStringLiteral("ANONYMOUS_CASH_IMPORTED"), id, createdAtMs,
                      rowJson, SqliteValue()},
                     QStringLiteral("audit_events"), id);
    return AnonymousMovement::cash;
}

}  // namespace korvala
