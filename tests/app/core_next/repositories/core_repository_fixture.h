/*
 * Gives each repository test a freshly opened core database and a context that joins its
 * connection, a manual clock and a counting id source. Tests build repositories from that context,
 * look into the same database through db(), and read what was queued for sync through outbox and
 * outboxCount.
 */
#pragma once

#include <memory>

#include "../core_database_test_support.h"
#include "core_next/domain/models/sync_mutation.h"
#include "core_next/infrastructure/repositories/core_next_repository_support.h"
#include "platform/json.h"
#include "platform/timestamp.h"
#include "platform/uuid.h"

namespace korvala::testing {

class CountingUuidSource final : public UuidSource {
public:
    QString next() override {
        // Pads the count to twelve decimal digits, so the first id ends in 000000000001.
        return QStringLiteral("00000000-0000-4000-8000-%1").arg(++counter_, 12, 10, QLatin1Char('0'));
    }

private:
    int counter_ = 0;
};

// A real core file in a temporary folder, with a pinned clock and predictable ids.
class CoreRepositoryTest : public CoreDatabaseTest {
protected:
    void SetUp() override {
        CoreDatabaseTest::SetUp();
        database_ = CoreAppDatabase::open(file(QStringLiteral("core.db")));
        context_.connection = database_->targetDb();
        context_.clock = &clock_;
        context_.uuids = std::make_shared<CountingUuidSource>();
    }
    void TearDown() override {
        database_.reset();
        CoreDatabaseTest::TearDown();
    }

    SqliteConnection& db() { return *database_->targetDb(); }

    std::vector<SyncMutation> outbox(const QString& entityType) {
        std::vector<SyncMutation> rows;
        // Ordering by rowid returns the events in the order they were inserted.
        for (const SqliteRow& row :
             db().query(QStringLiteral("SELECT * FROM sync_events WHERE entity_type = ? ORDER BY rowid"), {entityType})) {
            rows.push_back(SyncMutation::fromDbRow(row));
        }
        return rows;
    }
    std::int64_t outboxCount() { return db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sync_events")).value_or(0); }

    // Declared before context_, which keeps a pointer to it: members are destroyed in reverse
    // order, so the clock outlives the context.
    ManualClock clock_{Timestamp::fromLocal(2025, 3, 10, 12, 0, 0)};
    std::shared_ptr<CoreAppDatabase> database_;
    CoreNextRepositoryContext context_;
};

}  // namespace korvala::testing
