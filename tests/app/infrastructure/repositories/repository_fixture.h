/*
 * Gives the repository tests a common base: a new database for each test, a gateway over it, quick
 * inserts and a view of the queued changes. A derived SetUp() has to call this one before it uses
 * gateway(). The inserts and the outbox readers go through db() in plain SQL and so do not depend
 * on the repositories under test.
 */
#pragma once

#include <memory>

#include "app/infrastructure/database/legacy_db_fixture.h"
#include "domain/events/event_publisher.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "platform/json.h"

namespace korvala::testing {

// A fresh legacy file (full schema, triggers, default rows) behind a real gateway, which holds
// the events published inside its transactions.
class RepositoryTest : public LegacyDbTest {
protected:
    // The base goes first, as the gateway is built on the manager_ that it provides.
    void SetUp() override {
        LegacyDbTest::SetUp();
        gateway_ = std::make_unique<DbGatewayImpl>(*manager_, events_);
    }
    // The gateway was given a reference to the manager, so it goes before the base takes its own
    // parts down.
    void TearDown() override {
        gateway_.reset();
        LegacyDbTest::TearDown();
    }

    // Valid from SetUp() to TearDown(); outside that span the pointer is null.
    DbGateway& gateway() { return *gateway_; }

    void addProduct(const QString& id, const QString& name, double price = 10.0, double quantity = 10.0) {
        db().execute(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at) "
                                    "VALUES (?, ?, ?, ?, '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"),
                     {id, name, price, quantity});
    }
    void addCustomer(const QString& id, const QString& name, const QString& phone = {}) {
        db().execute(QStringLiteral("INSERT INTO customers (id, name, phone, created_at, updated_at) "
                                    "VALUES (?, ?, ?, '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"),
                     {id, name, phone});
    }

    struct OutboxRow {
        QString mutationId;
        QString operation;
        QString state;
        Json payload;
    };
    // The rows of one entity in rising id order, so back() is the one with the highest id. Each
    // payload is parsed here, which lets tests ask for its keys.
    std::vector<OutboxRow> outbox(const QString& entityType, const QString& entityId) {
        std::vector<OutboxRow> rows;
        for (const SqliteRow& row : db().query(
                 QStringLiteral("SELECT mutation_id, operation, state, payload FROM sync_outbox_v4 "
                                "WHERE entity_type = ? AND entity_id = ? ORDER BY id"),
                 {entityType, entityId})) {
            rows.push_back({row.textOr(QStringLiteral("mutation_id")), row.textOr(QStringLiteral("operation")),
                            row.textOr(QStringLiteral("state")), parseJson(row.textOr(QStringLiteral("payload")))});
        }
        return rows;
    }
    // Counts the whole table, whatever the entity or state.
    std::int64_t outboxCount() {
        return db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sync_outbox_v4")).value_or(0);
    }

    // Declared before the gateway that is built on it, so it is destroyed after it.
    EventPublisher events_;
    std::unique_ptr<DbGatewayImpl> gateway_;
};

}  // namespace korvala::testing
