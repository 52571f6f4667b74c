/*
 * Prepares one test run on either the legacy or the core database, chosen by the Backend
 * parameter. The core branch opens core.db and fills context_, while the legacy branch builds a
 * gateway on the base fixture's manager; the handle of the other branch stays null. The folders
 * are set on the CoreAppDatabase class itself, so SetUp points them into the test's own folder
 * before opening, and TearDown restores the platform defaults after closing.
 */
#pragma once

#include <memory>
#include <string>

#include "app/infrastructure/database/legacy_db_fixture.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/repositories/core_next_repository_support.h"
#include "core_repository_fixture.h"
#include "domain/events/event_publisher.h"
#include "infrastructure/database/db_gateway_impl.h"

namespace korvala::testing {

enum class Backend { legacy, core };

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::legacy ? "legacy" : "core";
}

// One repository interface, served either by the legacy repository on a real legacy file or by
// its core twin on a real core file; a contract test runs the same calls against both.
class ContractTest : public LegacyDbTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        LegacyDbTest::SetUp();
        const QString root = path();
        CoreAppDatabase::setFolders({[root] { return root + QStringLiteral("/sqlite"); },
                                     [root] { return root + QStringLiteral("/support"); }});
        if (isCore()) {
            core_ = CoreAppDatabase::open(file(QStringLiteral("core.db")));
            context_.connection = core_->targetDb();
            // The context holds a pointer to clock_, so a test that moves the clock moves the time
            // the context gives as well.
            context_.clock = &clock_;
            context_.uuids = std::make_shared<CountingUuidSource>();
        } else {
            gateway_ = std::make_unique<DbGatewayImpl>(*manager_, events_);
        }
    }
    void TearDown() override {
        gateway_.reset();
        core_.reset();
        CoreAppDatabase::closeAllActiveConnections();
        CoreAppDatabase::setFolders(CoreDatabaseFolders::platformDefaults());
        LegacyDbTest::TearDown();
    }

    bool isCore() const { return GetParam() == Backend::core; }
    // On the legacy backend core_ is null, so it may be dereferenced only after the isCore()
    // check.
    SqliteConnection& database() { return isCore() ? *core_->targetDb() : db(); }

    ManualClock clock_{Timestamp::fromLocal(2025, 3, 10, 12, 0, 0)};
    std::shared_ptr<CoreAppDatabase> core_;
    CoreNextRepositoryContext context_;
    EventPublisher events_;
    std::unique_ptr<DbGatewayImpl> gateway_;
};

}  // namespace korvala::testing
