/*
 * Gives each database test its own manager and resets the process-wide sleeper, backup flag and
 * maintenance lock around it, so one test's settings do not reach the next.
 */
#pragma once

#include <QDir>
#include <memory>

#include "infrastructure/database/database_manager.h"
#include "platform/sleeper.h"
#include "platform/sqlite.h"
#include "support/temp_dir.h"

namespace korvala::testing {

// A manager over a temporary application-support folder, with the gate's pauses recorded.
class LegacyDbTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        DatabaseManager::setSleeper(&sleeper_);
        DatabaseManager::setBackupInProgress(false);
        DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
        manager_ = makeManager();
    }
    // The manager goes first, while the sleeper is still registered; the pointer to sleeper_ is
    // then withdrawn before the fixture that owns it is destroyed.
    void TearDown() override {
        manager_.reset();
        DatabaseManager::setSleeper(nullptr);
        DatabaseManager::setBackupInProgress(false);
        DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
    }

    std::unique_ptr<DatabaseManager> makeManager(DatabaseManagerOptions options = {}) {
        // The root is captured by value, so the callback does not depend on the fixture's
        // lifetime.
        const QString root = path();
        options.applicationSupportFolder = [root] { return root; };
        if (!options.inMemory) options.inMemory = false;
        return std::make_unique<DatabaseManager>(std::move(options));
    }

    QString dbPath() const { return manager_->getLegacyDatabasePath(); }
    SqliteConnection& db() { return manager_->getDatabase(); }

    RecordingSleeper sleeper_;
    std::unique_ptr<DatabaseManager> manager_;
};

}  // namespace korvala::testing
