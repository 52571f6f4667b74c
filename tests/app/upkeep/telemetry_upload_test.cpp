#include <gtest/gtest.h>

#include "infrastructure/services/telemetry_bridge.h"
#include "infrastructure/services/telemetry_service.h"
#include "infrastructure/services/telemetry_upload_service.h"
#include "upkeep_fixture.h"

namespace korvala::testing {
namespace {

class TelemetryUploadTest : public UpkeepTest {
protected:
    void SetUp() override {
        UpkeepTest::SetUp();
        service_ = makeService(client_);
    }

    std::unique_ptr<TelemetryUploadService> makeService(std::shared_ptr<ApiClient> client) {
        TelemetryUploadDependencies dependencies;
        dependencies.executor = [this]() -> DbExecutor* { return gateway_.get(); };
        dependencies.isDatabaseOpen = [this] { return !manager_->isClosed(); };
        dependencies.isMaintenanceIdle = [this] {
            return !lock_ || lock_->state().phase == CutoffMaintenancePhase::idle;
        };
        dependencies.client = std::move(client);
        return std::make_unique<TelemetryUploadService>(std::move(dependencies));
    }

    QStringList storedNames() {
        QStringList names;
        for (const SqliteRow& row : db().query(QStringLiteral("SELECT metric_name FROM client_telemetry_logs ORDER BY id")))
            names << row.textOr(QStringLiteral("metric_name"));
        return names;
    }
    void record(int count, int from = 0) {
        for (int i = from; i < from + count; ++i) service_->recordMetric(QStringLiteral("metric-%1").arg(i));
        settle();
    }
    int uploadRequests() const { return cloud_.requestsTo("POST", TelemetryUploadService::kPath).size(); }

    std::shared_ptr<CutoffMaintenanceLock> lock_;
    std::unique_ptr<TelemetryUploadService> service_;
};

TEST_F(TelemetryUploadTest, anAcceptedBatchLeavesTheTableAndCarriesMaskedMetadata) {
    service_->recordMetric(QStringLiteral("sync_session_expired"),
                           Json{{"status", 401}, {"access_token", "eyJ-secret"}, {"nested", {{"password", "x"}}}}, 2.5);
    service_->recordMetric(QStringLiteral("realtime_connect"));
    // Nothing is written inside the caller's stretch.
    EXPECT_EQ(service_->pendingWriteCount(), 2);
    settle();
    ASSERT_EQ(storedNames(), (QStringList{"sync_session_expired", "realtime_connect"}));

    runTask(service_->uploadMetricsBatch());

    ASSERT_EQ(upkeep_.batches().size(), 1);
    const Json& metrics = upkeep_.batches().front()["metrics"];
    ASSERT_EQ(metrics.size(), 2u);
    EXPECT_EQ(metrics[0]["metric_name"], "sync_session_expired");
    EXPECT_EQ(metrics[0]["metric_value"], 2.5);
    EXPECT_EQ(metrics[0]["metadata"]["status"], 401);
    EXPECT_EQ(metrics[0]["metadata"]["access_token"], "***");
    EXPECT_EQ(metrics[0]["metadata"]["nested"]["password"], "***");
    EXPECT_FALSE(upkeep_.batches().front().dump().find("eyJ-secret") != std::string::npos);
    const HttpRequestRecord request = cloud_.requestsTo("POST", TelemetryUploadService::kPath).front();
    EXPECT_TRUE(request.header("idempotency-key").startsWith("telemetry-"));
    EXPECT_TRUE(storedNames().isEmpty());
}

TEST_F(TelemetryUploadTest, aMetricRecordedInsideARolledBackTransactionIsStillStored) {
    EXPECT_THROW(gateway_->transaction([&] {
        service_->recordMetric(QStringLiteral("inside"));
        throw StateError(QStringLiteral("boom"));
    }),
                 StateError);
    settle();
    EXPECT_EQ(storedNames(), QStringList{"inside"});
}

TEST_F(TelemetryUploadTest, theOldestRowsGoFirstInBatchesOfTheFixedSize) {
    record(TelemetryUploadService::batchSize + 20);
    runTask(service_->uploadMetricsBatch());
    ASSERT_EQ(upkeep_.batches().size(), 1);
    const Json& metrics = upkeep_.batches().front()["metrics"];
    ASSERT_EQ(metrics.size(), static_cast<size_t>(TelemetryUploadService::batchSize));
    EXPECT_EQ(metrics.front()["metric_name"], "metric-0");
    EXPECT_EQ(storedNames().size(), 20);
    EXPECT_EQ(storedNames().front(), QStringLiteral("metric-%1").arg(TelemetryUploadService::batchSize));
}

TEST_F(TelemetryUploadTest, aRefusedOrFailedUploadKeepsTheRows) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases = {
        {"server error", [this] { upkeep_.failWith(FakeUpkeepService::Endpoint::telemetry, 500); }},
        {"bad request", [this] { upkeep_.failWith(FakeUpkeepService::Endpoint::telemetry, 400); }},
        {"refused connection",
         [this] {
             auto closed = std::make_shared<ApiClient>(QStringLiteral("http://127.0.0.1:1/api/v1"));
             closed->setJwtToken(QStringLiteral("token"));
             service_ = makeService(closed);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service_ = makeService(client_);
        upkeep_.failWith(FakeUpkeepService::Endpoint::telemetry, std::nullopt);
        db().execute(QStringLiteral("DELETE FROM client_telemetry_logs"));
        c.arrange();
        record(3);
        runTask(service_->uploadMetricsBatch());
        EXPECT_EQ(storedNames(), (QStringList{"metric-0", "metric-1", "metric-2"}));
        EXPECT_TRUE(upkeep_.batches().isEmpty());
    }
}

TEST_F(TelemetryUploadTest, closedDatabaseHeldLockOrNoSessionSkipWithoutARequest) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
    };
    const std::vector<Case> cases = {
        {"database closed", [this] { manager_->close(); },
         [this] { manager_->getDatabase(); }},
        {"maintenance lock held",
         [this] {
             lock_ = std::make_shared<CutoffMaintenanceLock>(
                 std::make_shared<FixedMaintenanceStorage>(CutoffMaintenancePhase::locked));
             lock_->initializeFromStorage();
         },
         [this] { lock_.reset(); }},
        {"nobody signed in", [this] { client_->setJwtToken(std::nullopt); },
         [this] { client_->setJwtToken(cloud_.issueToken()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record(2);
        c.arrange();
        runTask(service_->uploadMetricsBatch());
        EXPECT_EQ(uploadRequests(), 0);
        c.undo();
        EXPECT_EQ(storedNames().size(), 2);
        db().execute(QStringLiteral("DELETE FROM client_telemetry_logs"));
    }
}

TEST_F(TelemetryUploadTest, metricsWaitInMemoryWhileTheDatabaseIsClosed) {
    manager_->close();
    record(2);
    EXPECT_EQ(service_->pendingWriteCount(), 2);
    manager_->getDatabase();
    service_->flushPendingWrites();
    EXPECT_EQ(storedNames(), (QStringList{"metric-0", "metric-1"}));
}

TEST_F(TelemetryUploadTest, theTableKeepsItsNewestRows) {
    record(TelemetryUploadService::maxStoredRows + 5);
    const QStringList names = storedNames();
    ASSERT_EQ(names.size(), TelemetryUploadService::maxStoredRows);
    EXPECT_EQ(names.front(), QStringLiteral("metric-5"));
    EXPECT_EQ(names.back(), QStringLiteral("metric-%1").arg(TelemetryUploadService::maxStoredRows + 4));
}

TEST_F(TelemetryUploadTest, aFailingWriteThatIsLoggedItselfDoesNotFeedItself) {
    TelemetryService::setInstance(std::make_unique<TelemetryService>(file(QStringLiteral("telemetry.jsonl"))));
    std::shared_ptr<TelemetryUploadService> shared(service_.release());
    {
        TelemetryBridge bridge(TelemetryService::instance(), shared);
        db().execute(QStringLiteral("DROP TABLE client_telemetry_logs"));
        shared->recordMetric(QStringLiteral("first"));
        for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
        // The failed insert was logged as an error and queued once more, and no further.
        EXPECT_LE(shared->pendingWriteCount(), 3);
    }
    TelemetryService::setInstance(nullptr);
}

}  // namespace
}  // namespace korvala::testing
