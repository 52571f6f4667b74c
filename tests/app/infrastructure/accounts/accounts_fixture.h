/*
 * Opens a file-backed database in a temporary folder and puts a gateway on top, with the clock,
 * ids and sleeper supplied by the test. Derived fixtures run this SetUp first and then build on
 * gateway_. The sleeper and the backup flag are static in DatabaseManager, so they outlast a test
 * and are set at both ends.
 */
#pragma once

#include <QDir>
#include <memory>

#include "infrastructure/database/database_manager.h"
#include "domain/events/event_publisher.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "platform/sleeper.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"
#include "platform/uuid.h"
#include "support/temp_dir.h"

namespace korvala::testing {

// Ids "id-0001", "id-0002", ... so expectations can name them.
class CountingUuidSource final : public UuidSource {
public:
    QString next() override { return QStringLiteral("id-%1").arg(++count_, 4, 10, QLatin1Char('0')); }

private:
    int count_ = 0;
};

// A real v66 legacy file in a temporary folder, reached through the gateway as in production.
class AccountsDbTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        DatabaseManager::setSleeper(&sleeper_);
        DatabaseManager::setBackupInProgress(false);
        DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
        DatabaseManagerOptions options;
        // Read only after TempDirTest::SetUp() has run; the lambda keeps its own copy of the
        // string.
        const QString root = path();
        options.applicationSupportFolder = [root] { return root; };
        options.inMemory = false;
        options.clock = &clock_;
        manager_ = std::make_unique<DatabaseManager>(std::move(options));
        gateway_ = std::make_unique<DbGatewayImpl>(*manager_, events_);
    }
    void TearDown() override {
        // The gateway goes first because it was built on the manager.
        gateway_.reset();
        manager_.reset();
        DatabaseManager::setSleeper(nullptr);
        DatabaseManager::setBackupInProgress(false);
    }

    SqliteConnection& db() { return manager_->getDatabase(); }
    std::int64_t count(const QString& sql, const std::vector<SqliteValue>& args = {}) {
        // A query without a value gives -1, which no row count can equal.
        return db().queryInt64(sql, args).value_or(-1);
    }

    ManualClock clock_{Timestamp::fromUtc(2026, 3, 1, 9, 0, 0)};
    CountingUuidSource uuids_;
    RecordingSleeper sleeper_;
    std::unique_ptr<DatabaseManager> manager_;
    EventPublisher events_;
    std::unique_ptr<DbGatewayImpl> gateway_;
};

}  // namespace korvala::testing
