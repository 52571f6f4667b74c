#include "infrastructure/repositories/sqlite_hazelnut_advance_ops.h"

#include <QByteArrayView>
#include <QDebug>
#include <sqlite3.h>
#include <unordered_map>
#include <QSet>
#include <map>

#include "domain/services/hazelnut_advance_ledger_helper.h"
#include "domain/utils/safe_money.h"
#include "infrastructure/repositories/repository_sql.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "platform/uuid.h"

namespace korvala::sqlite_hazelnut_advance_ops {

namespace {

using Helper = HazelnutAdvanceLedgerHelper;

Json decodeObject(const QString& text, const char* warning) {
    if (text.trimmed().isEmpty()) return Json::object();
    const std::optional<Json> decoded = tryParseJson(text.toUtf8());
    if (decoded && decoded->is_object()) return *decoded;
    qDebug().noquote() << warning << (decoded ? QStringLiteral("not an object") : QStringLiteral("invalid JSON"));
    return Json::object();
}

QString sourceOf(const Json& metadata) {
    const auto found = metadata.find("source");
    return found != metadata.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

QByteArrayView rawText(const SqliteStatement& row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row.handle(), column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(row.handle(), column)) : QByteArrayView();
}

// The ledger's times as epoch milliseconds. The stored "yyyy-MM-ddTHH:mm:ss.zzz" local text is
// read by hand, the zone looked up once per hour of the ledger; other text goes through
// Timestamp::parse. Unreadable: 0.
class LedgerTimes {
public:
    std::int64_t msOf(QByteArrayView text) {
        const auto digits = [&](int from, int count, int& out) {
            out = 0;
            for (int i = from; i < from + count; ++i) {
                const char c = text[i];
                if (c < '0' || c > '9') return false;
                out = out * 10 + (c - '0');
            }
            return true;
        };
        int year, month, day, hour, minute, second, millis = 0;
        const bool fixed = (text.size() == 19 || text.size() == 23) && text[4] == '-' && text[7] == '-' &&
                           text[10] == 'T' && text[13] == ':' && text[16] == ':' && digits(0, 4, year) &&
                           digits(5, 2, month) && digits(8, 2, day) && digits(11, 2, hour) && digits(14, 2, minute) &&
                           digits(17, 2, second) && (text.size() == 19 || (text[19] == '.' && digits(20, 3, millis)));
        if (!fixed || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
            const std::optional<Timestamp> time = Timestamp::parse(QString::fromUtf8(text));
            return time ? time->epochMilliseconds() : 0;
        }
        const std::int64_t key = ((std::int64_t{year} * 100 + month) * 100 + day) * 100 + hour;
        auto found = hours_.find(key);
        if (found == hours_.end()) {
            found = hours_.emplace(key, Timestamp::fromLocal(year, month, day, hour).epochMilliseconds()).first;
        }
        return found->second + minute * 60'000LL + second * 1000LL + millis;
    }

private:
    std::unordered_map<std::int64_t, std::int64_t> hours_;
};

std::int64_t centsOf(const SqliteStatement& row, int column) {
    return row.isNull(column) ? 0 : SafeMoney::toCents(row.columnDouble(column));
}

}  // namespace

std::int64_t maxLogicalClock(DbExecutor& db, const std::optional<QString>& customerId) {
    if (customerId) {
        return queryCount(db, QStringLiteral("SELECT MAX(logical_clock) as max_clock FROM financial_transactions "
                                             "WHERE customer_id = ?"),
                          {*customerId});
    }
    return queryCount(db, QStringLiteral("SELECT MAX(logical_clock) as max_clock FROM financial_transactions"));
}

void insertLedgerRow(DbExecutor& db, const Json& row, Timestamp time) {
    insertMap(db, QStringLiteral("financial_transactions"), row);
    Json payload = row;
    payload["created_at"] = toStd(time.toUtcIso());
    SyncOutboxV4::enqueue(db, QString::fromStdString(row.at("id").get<std::string>()),
                          QStringLiteral("financial_transaction"), QStringLiteral("UPSERT"), payload);
}

void recordCashExpense(DbExecutor& db, const QString& id, std::int64_t amountCents, const QString& category,
                       const QString& description, Timestamp time) {
    Json row = Json::object();
    row["id"] = toStd(id);
    // The legacy till keeps lira.
    row["amount"] = SafeMoney::fromCents(amountCents);
    row["category"] = toStd(category);
    row["description"] = toStd(description);
    row["created_at"] = toStd(time.toLocalIso());
    row["is_deleted"] = 0;
    insertMap(db, QStringLiteral("cash_expenses"), row);
    Json payload = row;
    payload["created_at"] = toStd(time.toUtcIso());
    SyncOutboxV4::enqueue(db, id, QStringLiteral("cash_expense"), QStringLiteral("UPSERT"), payload);
}

QString recordAdvancePayment(DbExecutor& db, const HazelnutAdvanceRequest& request, const Clock& clock) {
    Helper::checkAdvance(request);
    const QString key = request.operationKey.value_or(QString()).trimmed();
    if (!key.isEmpty() &&
        queryCount(db, QStringLiteral("SELECT COUNT(*) FROM financial_transactions WHERE id = ?"), {key}) > 0) {
        return key;
    }
    const Timestamp now = clock.now();
    const QString id = key.isEmpty() ? uuidV4() : key;
    const double lira = request.amount.toLira();
    Json row = Json::object();
    row["id"] = toStd(id);
    row["customer_id"] = toStd(request.customerId);
    row["type"] = "manual_debt";
    row["amount"] = lira;
    row["debt_amount"] = lira;
    row["amount_minor"] = request.amount.value();
    row["debt_amount_minor"] = request.amount.value();
    row["paid_amount"] = 0.0;
    row["paid_amount_minor"] = 0;
    row["payment_method"] = toStd(request.paymentMethod);
    row["reference_id"] = toStd(id);
    row["description"] = toStd(Helper::advanceDescription(request));
    row["metadata"] = toStd(dumpJson(Helper::advanceMetadata(request)));
    row["created_at"] = toStd(now.toLocalIso());
    row["logical_clock"] = maxLogicalClock(db, request.customerId) + 1;
    row["device_id"] = "local-device";
    row["is_synced"] = 0;
    insertLedgerRow(db, row, now);
    if (Helper::isCashMethod(request.paymentMethod)) {
        recordCashExpense(db, uuidV4(), request.amount.value(), QStringLiteral("Fındık Avansı"),
                          QStringLiteral("Fındık Karşılığı Avans Ödemesi - ") + request.customerName, now);
    }
    return id;
}

std::vector<HazelnutAdvanceSummary> getActiveCustomerAdvances(DbExecutor& db, const QString& customerId,
                                                              const Clock& clock) {
    struct AdvanceRow {
        QString id;
        Json terms;
        QString paymentMethod;
        QString createdAt;
    };
    std::vector<AdvanceRow> advanceRows;
    std::map<QString, std::int64_t> settled;
    db.rawQueryEach(
        QStringLiteral("SELECT id, metadata, payment_method, created_at, paid_amount FROM financial_transactions "
                       "WHERE customer_id = ? AND type = 'manual_debt' AND is_deleted = 0 "
                       "AND (metadata LIKE '%\"source\":\"hazelnut_advance\"%' "
                       "OR metadata LIKE '%\"source\": \"hazelnut_advance\"%') ORDER BY created_at ASC"),
        {customerId}, [&](const SqliteStatement& row) {
            Json terms = decodeObject(row.columnText(1), "[HazelnutAdvanceOps] Metadata parse warning: ");
            // Only the source key makes an advance, not the word inside a note.
            if (sourceOf(terms) != Helper::advanceSource()) return;
            AdvanceRow advance{row.columnText(0), std::move(terms), row.columnText(2), row.columnText(3)};
            const std::int64_t paid = centsOf(row, 4);
            if (paid > 0) settled[advance.id] = paid;
            advanceRows.push_back(std::move(advance));
        });
    if (advanceRows.empty()) return {};
    QSet<QString> advanceIds;
    for (const AdvanceRow& advance : advanceRows) advanceIds.insert(advance.id);

    std::vector<LedgerDebitEntry> debits;
    std::vector<LedgerPaymentEntry> payments;
    LedgerTimes times;
    db.rawQueryEach(
        QStringLiteral("SELECT id, type, amount, paid_amount, debt_amount, description, metadata, created_at "
                       "FROM financial_transactions WHERE customer_id = ? AND is_deleted = 0 ORDER BY created_at ASC"),
        {customerId}, [&](const SqliteStatement& row) {
            const QByteArray type = rawText(row, 1).trimmed().toByteArray().toLower();
            const std::int64_t amount = centsOf(row, 2);
            const std::int64_t paid = centsOf(row, 3);
            const std::int64_t debt = centsOf(row, 4);
            if (type == "manual_debt" || type == "debt" || type == "sale") {
                std::int64_t cents = debt;
                if (cents < 1) cents = type == "sale" ? std::max<std::int64_t>(amount - paid, 0) : amount;
                if (cents < 1) return;
                const QString id = row.columnText(0);
                debits.push_back({id, times.msOf(rawText(row, 7)), cents, advanceIds.contains(id)});
            } else if (type == "payment" || type == "collection" || type == "cancellation" || type == "refund") {
                const std::int64_t cents = paid < 1 ? amount : paid;
                if (cents < 1) return;
                LedgerPaymentEntry payment{row.columnText(0), times.msOf(rawText(row, 7)), cents, {}, std::nullopt};
                // Tags and allocations count only where the trade wrote the payment; every
                // source of the trade names it, so other metadata need not be decoded.
                const QByteArrayView metadataText = rawText(row, 6);
                const Json metadata = metadataText.contains(QByteArrayView("hazelnut_"))
                                          ? decodeObject(QString::fromUtf8(metadataText), "[HazelnutAdvanceOps] Tx meta parse warning: ")
                                          : Json::object();
                if (Helper::isTradePaymentSource(sourceOf(metadata))) {
                    payment.description = row.columnText(5);
                    if (const auto list = metadata.find("settled_advances"); list != metadata.end() && list->is_array()) {
                        Json objects = Json::array();
                        for (const Json& element : *list) {
                            if (element.is_object()) objects.push_back(element);
                        }
                        payment.allocations = std::move(objects);
                    } else if (const auto advance = metadata.find("advance_transaction_id"); advance != metadata.end()) {
                        Json one = Json::object();
                        one["id"] = *advance;
                        one["amount_cents"] = cents;
                        payment.allocations = Json::array({one});
                    }
                }
                payments.push_back(std::move(payment));
            }
        });
    const std::map<QString, std::int64_t> open =
        Helper::computeRemainingByAdvanceFromChronoLedger(debits, settled, payments);

    const double balance = queryReal(db, QStringLiteral("SELECT balance FROM customers WHERE id = ?"), {customerId});
    const std::int64_t debt = balance < 0.0 ? SafeMoney::toCents(-balance) : 0;

    std::vector<Helper::OpenAdvance> candidates;
    candidates.reserve(advanceRows.size());
    for (const AdvanceRow& advance : advanceRows) {
        HazelnutAdvanceSummary summary = Helper::summaryFromTerms(advance.id, advance.terms);
        summary.paymentMethod = advance.paymentMethod.isEmpty() ? QStringLiteral("cash") : advance.paymentMethod;
        const std::optional<Timestamp> created = Timestamp::parse(advance.createdAt);
        summary.createdAt = created ? *created : clock.now();
        const auto found = open.find(advance.id);
        candidates.push_back({std::move(summary), found == open.end() ? 0 : found->second});
    }
    return Helper::capByDebt(std::move(candidates), debt);
}

}  // namespace korvala::sqlite_hazelnut_advance_ops
