/*
 * Seeds a database with customers and products, feeds hand-made changes through a pull engine and
 * reads the outcome back as plain texts or numbers that tests can compare. A test builds records
 * with change(), applies them with pull() or bootstrap(), then looks at the tables through the
 * reading helpers. A new engine is made for each call, so whatever carries over from one pull to
 * the next lies in the fixture's database. Local rows must be added before the pull that is meant
 * to meet them.
 */
#pragma once

#include "app/core_sync/core_sync_test_support.h"
#include "core_next/infrastructure/database/ledger_balance_rule.h"
#include "core_next/infrastructure/sync/sync_v4_pull_domain_ingestors.h"
#include "platform/timestamp.h"

namespace korvala::testing {

// A core file fed through the standard ingestors of the pull engine.
class IngestionTest : public CoreSyncTest {
protected:
    static core_next::SyncPullChange change(std::int64_t revision, const QString& type, const QString& id,
                                            Json payload = Json::object(), const QString& device = kOtherDevice,
                                            const QString& operation = QStringLiteral("UPSERT")) {
        core_next::SyncPullChange pulled;
        pulled.revision = revision;
        pulled.mutationId = QStringLiteral("m%1-%2").arg(revision).arg(id);
        pulled.deviceId = device;
        pulled.entityType = type;
        pulled.entityId = id;
        pulled.operation = operation;
        pulled.payload = std::move(payload);
        // A fixed moment, so a test can expect an exact time where the payload carries none, as
        // the tombstone test does with 09:00 UTC on 10 March.
        pulled.createdAt = QStringLiteral("2025-03-10T09:00:00.000Z");
        return pulled;
    }
    core_next::PullIngestionResult pull(std::vector<core_next::SyncPullChange> changes, std::int64_t next = 0) {
        if (next == 0) {
            // Has to run before the list is moved from below. Changes 40 and 41 give 41; an empty
            // list leaves 0.
            for (const auto& pulled : changes) next = std::max(next, pulled.revision);
        }
        core_next::SyncV4PullIngestionService engine(database, kDevice);
        return engine.ingestPull({std::move(changes), next});
    }
    core_next::PullIngestionResult bootstrap(std::vector<core_next::SyncPullChange> changes, std::int64_t next) {
        core_next::SyncV4PullIngestionService engine(database, kDevice);
        return engine.ingestBootstrap({std::move(changes), next});
    }
    // Runs a routine on an open transaction, as the engine would.
    template <typename Body>
    void inTransaction(Body body) {
        database->transaction([&](SqliteConnection& connection) {
            body(connection);
            return 0;
        });
    }

    void addCustomer(const QString& id, std::int64_t balance = 0, const QString& phone = QString()) {
        db().execute(QStringLiteral("INSERT INTO customers (id, name, phone, balance_cents, updated_at) VALUES (?, ?, ?, ?, 1)"),
                     {id, QStringLiteral("Yerel ") + id, phone.isEmpty() ? SqliteValue() : SqliteValue(phone), balance});
    }
    void addProduct(const QString& id, const QString& barcode, double stock = 0, const QString& unit = QStringLiteral("adet"),
                    const QString& saleType = QStringLiteral("piece")) {
        db().execute(QStringLiteral("INSERT INTO products (id, barcode, name, price_cents, unit, sale_type, stock_quantity, updated_at) "
                                    "VALUES (?, ?, ?, 100, ?, ?, ?, 1)"),
                     {id, barcode, QStringLiteral("Yerel ") + id, unit, saleType, stock});
    }
    // One row of a table as "column=value" texts, in the order given.
    QStringList row(const QString& table, const QString& id, const QStringList& columns) {
        // Table and column names are spliced into the statement and only the id is bound, so pass
        // literals from the test.
        const auto found = db().queryOne(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(columns.join(QStringLiteral(", ")), table), {id});
        if (!found) return {QStringLiteral("missing")};
        QStringList values;
        for (int index = 0; index < found->size(); ++index) {
            const SqliteValue& value = found->at(index);
            // Stays for whatever is neither a whole number, a real nor a text, so a NULL column
            // can be expected as "column=null".
            QString shown = QStringLiteral("null");
            if (const auto* whole = std::get_if<std::int64_t>(&value)) shown = QString::number(*whole);
            // QString::number gives a real six significant digits: 7.5 reads 7.5, but 1234567.0
            // reads 1.23457e+06.
            if (const auto* real = std::get_if<double>(&value)) shown = QString::number(*real);
            if (const auto* text = std::get_if<QString>(&value)) shown = *text;
            values << found->name(index) + QLatin1Char('=') + shown;
        }
        return values;
    }
    std::int64_t balance(const QString& customerId) {
        // A customer that is not there reads -999999 and not 0, which would pass for a settled
        // account.
        return db().queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = ?"), {customerId}).value_or(-999999);
    }
    // Comes from the ledger rule and not from the stored column, so a test can hold the two
    // against each other.
    std::int64_t ledgerSum(const QString& customerId) { return LedgerBalanceRule::computeLedgerBalanceCents(db(), customerId); }
    double stock(const QString& productId) {
        // The product must exist, since the found row is dereferenced at once.
        return db().queryOne(QStringLiteral("SELECT stock_quantity FROM products WHERE id = ?"), {productId})
            ->realOr(QStringLiteral("stock_quantity"), -1);
    }
    QStringList inboxRows() {
        QStringList rows;
        for (const SqliteRow& parked : db().query(QStringLiteral("SELECT revision, entity_type, entity_id, error FROM sync_inbox ORDER BY revision"))) {
            // The three texts go in with one arg call, so a percent sign and digit inside an error
            // is not taken for a place marker.
            rows << QStringLiteral("%1 %2:%3 %4").arg(parked.int64Or(QStringLiteral("revision"), 0))
                        .arg(parked.textOr(QStringLiteral("entity_type")), parked.textOr(QStringLiteral("entity_id")),
                             parked.textOr(QStringLiteral("error")));
        }
        return rows;
    }
};

}  // namespace korvala::testing

// Readable failures for the row lists the ingestion tests compare.
inline void PrintTo(const QStringList& list, std::ostream* out) { *out << "[" << list.join(QStringLiteral(" | ")).toStdString() << "]"; }
