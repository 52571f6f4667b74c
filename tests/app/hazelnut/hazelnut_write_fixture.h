/*
 * Gives the hazelnut write tests one set of helpers that work on either kind of shop file. SetUp
 * asks isCore() once to build the repository and the ledger for the file under test, and the other
 * helpers ask again wherever the two schemas differ. A test puts rows in with customer, warehouse,
 * escrow and ledgerEntry, calls repository_, then reads the result through queued, queuedPayload,
 * balanceCents or snapshot. These read through database() with plain SQL, so a mistake in a
 * repository's own reading cannot hide a mistake in its writing. The repositories and the ledger
 * lean on what ContractTest sets up, so they are built after it and dropped before it.
 */
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>

#include "app/core_next/repositories/contract_fixture.h"
#include "core_next/infrastructure/repositories/core_next_financial_transaction_repository.h"
#include "core_next/infrastructure/repositories/core_next_hazelnut_repository.h"
#include "core_next/infrastructure/routing/dual_database_routing_coordinator.h"
#include "infrastructure/repositories/sqlite_financial_transaction_repository.h"
#include "infrastructure/repositories/sqlite_hazelnut_repository.h"
#include "platform/errors.h"
#include "platform/state/provider_container.h"
#include "providers/database_providers.h"

namespace korvala::testing {

// The hazelnut writes on a real legacy file and a real core file, through the repository that
// serves each, with what they left read back by plain SQL.
class HazelnutWritesTest : public ContractTest {
protected:
    void SetUp() override {
        // The base comes first because gateway_, core_, clock_ and context_ are used right below.
        ContractTest::SetUp();
        if (isCore()) {
            // On the core file both pointers share one object: tests common to both files go
            // through repository_, and core_repository_ gives access to what only the core class
            // offers.
            core_repository_ = std::make_shared<CoreNextHazelnutRepository>(core_->targetDb(), clock_);
            repository_ = core_repository_;
            ledger_ = std::make_unique<CoreNextFinancialTransactionRepository>(context_);
        } else {
            repository_ = std::make_shared<SqliteHazelnutRepository>(*gateway_, clock_);
            ledger_ = std::make_unique<SqliteFinancialTransactionRepository>(*gateway_, QStringLiteral("local-device"), clock_);
        }
    }
    void TearDown() override {
        // The users of the databases go before the base takes those down. On the legacy file
        // core_repository_ is already null and its reset does nothing.
        ledger_.reset();
        repository_.reset();
        core_repository_.reset();
        ContractTest::TearDown();
    }

    // What makes a container's providers read the store that serves this file.
    std::vector<ProviderOverride> servingStoreOverrides() {
        if (isCore()) return DualDatabaseRoutingCoordinator::createRepositoryOverrides(core_, false);
        std::vector<ProviderOverride> overrides;
        DbGateway* gateway = gateway_.get();
        // The shared pointer is built on an empty owner, so it never deletes the gateway, which
        // stays the property of the fixture. A container made with these overrides must therefore
        // not outlive the test.
        overrides.push_back(dbGatewayProvider.overrideWith(
            [gateway](Ref&) { return std::shared_ptr<DbGateway>(std::shared_ptr<void>(), gateway); }));
        return overrides;
    }

    // Empties what the writes touch, for the next case of a table.
    // Customers go too unless `keepCustomers` (a ledger row holds on to its customer).
    void clearTables(bool keepCustomers = false) {
        // The order matters: escrow rows name a warehouse and a customer, so they are emptied
        // before both, and customers come last.
        for (const char* table : {"hazelnut_price_cuts", "customer_hazelnut_escrow", "warehouse_hazelnut_movements",
                                  "warehouses", "cash_expenses", "cash_transactions", "sync_outbox_v4", "customers"}) {
            if (keepCustomers && QLatin1String(table) == QLatin1String("customers")) continue;
            // The two files do not hold the same tables, and a DELETE on a missing one would
            // throw, so each is looked up first.
            if (hasTable(QLatin1String(table))) database().execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        }
        if (isCore()) database().execute(QStringLiteral("DELETE FROM sync_events"));
    }
    void customer(const QString& id, const QString& name) {
        // The core row takes a plain number as its time, while the legacy row needs both times as
        // ISO text.
        if (isCore()) {
            database().execute(QStringLiteral("INSERT INTO customers (id, name, updated_at) VALUES (?, ?, 0)"), {id, name});
        } else {
            database().execute(QStringLiteral("INSERT INTO customers (id, name, created_at, updated_at) VALUES (?, ?, ?, ?)"),
                               {id, name, QStringLiteral("2025-09-01T08:00:00.000"), QStringLiteral("2025-09-01T08:00:00.000")});
        }
    }
    void warehouse(const QString& id, const QString& name, double stockKg, double average) {
        database().execute(QStringLiteral("INSERT INTO warehouses (id, name, location, capacity_kg, current_stock_kg, "
                                          "average_rendiment, is_active, created_at, updated_at) "
                                          "VALUES (?, ?, 'Giresun', 20000.0, ?, ?, 1, ?, ?)"),
                           {id, name, stockKg, average, QStringLiteral("2025-09-01T09:00:00.000"),
                            QStringLiteral("2025-09-01T09:00:00.000")});
    }
    void escrow(const QString& id, const QString& customerId, const QString& warehouseId, double remainingKg,
                double rendiment, const std::optional<QString>& receipt = std::nullopt) {
        // The weights agree with each other, 1000 gross less 20 tare being 980 net, but
        // remaining_kg is the caller's own figure and is not checked against them. An escrow with
        // 100 kg left thus stands for one that is largely used up.
        database().execute(QStringLiteral("INSERT INTO customer_hazelnut_escrow (id, customer_id, warehouse_id, receipt_no, "
                                          "gross_kg, sack_count, tare_kg, net_kg, rendiment, remaining_kg, status, "
                                          "created_at, updated_at) VALUES (?, ?, ?, ?, 1000, 10, 20, 980, ?, ?, 'active', ?, ?)"),
                           {id, customerId, warehouseId, receipt ? SqliteValue(*receipt) : SqliteValue(), rendiment,
                            remainingKg, QStringLiteral("2025-09-02T09:00:00.000"), QStringLiteral("2025-09-02T09:00:00.000")});
    }
    // A movement of the customer's ledger written by the ledger of the file, as the counter
    // writes it; `note` is the text the user typed.
    void ledgerEntry(const QString& id, const QString& type, const QString& customerId, double amount,
                     const QString& note) {
        FinancialTransactionEntity entry;
        entry.id = id;
        entry.type = type;
        entry.customerId = customerId;
        entry.amount = amount;
        // A debt type puts the whole amount on the debt side, any other type on the paid side. A
        // manual_debt of 30 is stored as paid 0 and debt 30, a collection of 30 as paid 30 and
        // debt 0. Part payments cannot be made with this helper.
        const bool debt = type == u"sale" || type == u"manual_debt";
        entry.paidAmount = debt ? 0.0 : amount;
        entry.debtAmount = debt ? amount : 0.0;
        entry.createdAt = clock_.now();
        entry.paymentMethod = QStringLiteral("cash");
        Json metadata = Json::object();
        metadata["notes"] = toStd(note);
        entry.metadata = metadata;
        ledger_->create(entry);
        if (!isCore()) {
            // The legacy counter keeps the typed note in the row's text as well.
            database().execute(QStringLiteral("UPDATE financial_transactions SET description = ? WHERE id = ?"), {note, id});
        }
        // One minute passes after each entry, so that no two share a creation time and an order by
        // time is settled.
        clock_.advanceMilliseconds(60'000);
    }

    std::int64_t count(const QString& table, const QString& where = QStringLiteral("1")) {
        // Table and condition are pasted into the statement as text, so they must be written by
        // the test itself. The result is -1 when the query yields no value, which no real count
        // can equal.
        return database().queryInt64(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).value_or(-1);
    }
    bool hasTable(const QString& table) {
        // Goes through count with the table name placed in quotes inside the condition, so the
        // name must hold no quote of its own.
        return count(QStringLiteral("sqlite_master"), QStringLiteral("type = 'table' AND name = '%1'").arg(table)) > 0;
    }
    // The entity types queued, in order, as "a,b,c": the outbox of the hazelnut writes, and
    // the core file's own mutations.
    QString queued() {
        QStringList out;
        // A file without the outbox table reads the same as one with an empty outbox: both give an
        // empty string.
        if (!hasTable(QStringLiteral("sync_outbox_v4"))) return {};
        for (const SqliteRow& row : database().query(QStringLiteral("SELECT entity_type FROM sync_outbox_v4 ORDER BY rowid")))
            out << row.textOr(QStringLiteral("entity_type"));
        return out.join(QLatin1Char(','));
    }
    QString ledgerEvents() {
        QStringList out;
        // The legacy file answers with an empty string without being asked, because sync_events is
        // read on the core file only.
        if (!isCore()) return {};
        for (const SqliteRow& row : database().query(QStringLiteral("SELECT entity_type FROM sync_events ORDER BY rowid")))
            out << row.textOr(QStringLiteral("entity_type"));
        return out.join(QLatin1Char(','));
    }
    Json queuedPayload(const QString& entityType, int index = 0) {
        if (!hasTable(QStringLiteral("sync_outbox_v4"))) return Json();
        // The index counts from 0 among the rows of this entity type alone, not over the whole
        // outbox. Past the last row the result is a null Json, so a test that reads a field from
        // it fails there.
        const auto rows = database().query(
            QStringLiteral("SELECT payload FROM sync_outbox_v4 WHERE entity_type = ? ORDER BY rowid"), {entityType});
        if (index >= static_cast<int>(rows.size())) return Json();
        return parseJson(rows[static_cast<std::size_t>(index)].textOr(QStringLiteral("payload")));
    }
    // The whole of what a write may touch, to prove a refusal wrote nothing.
    QStringList snapshot() {
        QStringList out;
        for (const char* table : {"warehouses", "customer_hazelnut_escrow", "warehouse_hazelnut_movements",
                                  "hazelnut_price_cuts", "cash_expenses", "sync_outbox_v4"}) {
            if (!hasTable(QLatin1String(table))) continue;
            // Every column is taken and rows come in rowid order, so a changed cell shows up as
            // well as an added or removed row. Two snapshots are meant to be compared as whole
            // lists.
            for (const SqliteRow& row : database().query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)))) {
                QStringList cells;
                for (int i = 0; i < row.size(); ++i) cells << sqliteValueText(row.at(i));
                out << QLatin1String(table) + QLatin1Char(':') + cells.join(QLatin1Char('|'));
            }
        }
        // The ledger table has a different name on each file and enters the snapshot as a row
        // count, not cell by cell.
        const char* ledger = isCore() ? "ledger_entries" : "financial_transactions";
        out << QStringLiteral("ledger:%1").arg(count(QLatin1String(ledger)));
        if (isCore()) out << QStringLiteral("events:%1").arg(count(QStringLiteral("sync_events")));
        return out;
    }
    static QString sqliteValueText(const SqliteValue& value) {
        if (const auto* text = std::get_if<QString>(&value)) return *text;
        if (const auto* whole = std::get_if<std::int64_t>(&value)) return QString::number(*whole);
        // Seventeen significant digits are enough to tell any two doubles apart, so even the
        // smallest drift in a stock or an average changes the text.
        if (const auto* real = std::get_if<double>(&value)) return QString::number(*real, 'g', 17);
        return QStringLiteral("NULL");
    }
    // The producer's balance in kuruş as the file keeps it.
    std::int64_t balanceCents(const QString& customerId) {
        if (isCore()) {
            return database().queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = ?"), {customerId}).value_or(0);
        }
        const auto row = database().queryOne(QStringLiteral("SELECT balance FROM customers WHERE id = ?"), {customerId});
        // The legacy file keeps lira as a real number, so the product is rounded and not cut: 0.29
        // * 100 comes out just below 29 and must still give 29. An unknown customer gives 0 on
        // both files.
        return row ? static_cast<std::int64_t>(std::llround(row->realOr(QStringLiteral("balance"), 0.0) * 100.0)) : 0;
    }
    // The refusal's text, or "" when the call went through.
    static QString refusal(const std::function<void()>& call) {
        try {
            call();
        } catch (const AppError& error) {
            return error.message();
        }
        return {};
    }

    // Null on the legacy file, so use it only under isCore().
    std::shared_ptr<CoreNextHazelnutRepository> core_repository_;
    std::shared_ptr<SqliteHazelnutRepository> repository_;
    std::unique_ptr<IFinancialTransactionRepository> ledger_;
};

}  // namespace korvala::testing
