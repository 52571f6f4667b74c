#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <memory>

#include "app/infrastructure/database/legacy_db_fixture.h"
#include "domain/events/event_publisher.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "infrastructure/network/api_client.h"
#include "platform/known_folders.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/fake_cloud/fake_upkeep_service.h"
#include "support/run_task.h"

namespace korvala::testing {

// A stored maintenance record, so a real lock starts in the phase it names.
class FixedMaintenanceStorage final : public IMaintenancePersistenceStorage {
public:
    explicit FixedMaintenanceStorage(CutoffMaintenancePhase phase) : phase_(phase) {}
    std::optional<CutoffMaintenanceState> loadState() override {
        CutoffMaintenanceState state;
        state.phase = phase_;
        return state;
    }

private:
    CutoffMaintenancePhase phase_;
};

// A legacy file behind a real gateway, the fake cloud with the upkeep endpoints and a client
// signed in to it; known folders point into the test's folder.
class UpkeepTest : public LegacyDbTest {
protected:
    void SetUp() override {
        LegacyDbTest::SetUp();
        KnownFolders::overrideRootForTesting(path());
        gateway_ = std::make_unique<DbGatewayImpl>(*manager_, events_);
        ASSERT_TRUE(cloud_.listen());
        client_ = std::make_shared<ApiClient>(cloud_.baseUrl(), std::chrono::seconds(5));
        client_->setJwtToken(cloud_.issueToken());
    }
    void TearDown() override {
        gateway_.reset();
        KnownFolders::overrideRootForTesting(QString());
        LegacyDbTest::TearDown();
    }

    // Lets queued deliveries and writes run.
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    EventPublisher events_;
    std::unique_ptr<DbGatewayImpl> gateway_;
    FakeCloud cloud_;
    FakeUpkeepService upkeep_{cloud_};
    std::shared_ptr<ApiClient> client_;
};

}  // namespace korvala::testing
