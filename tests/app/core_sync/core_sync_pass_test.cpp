#include <gtest/gtest.h>

#include "app/core_sync/core_sync_test_support.h"
#include "core_next/infrastructure/sync/core_next_sync_coordinator.h"
#include "core_next/infrastructure/sync/core_next_sync_executor.h"
#include "core_next/infrastructure/sync/sync_conflict_resolver.h"
#include "infrastructure/services/telemetry_service.h"

namespace korvala::testing {
namespace {

using namespace core_next;

class CoreSyncPassTest : public CoreSyncTest {
protected:
    void SetUp() override {
        CoreSyncTest::SetUp();
        client = makeClient(std::chrono::milliseconds(500));
    }
    PullWorkerResult pass() {
        CoreNextSyncCoordinator coordinator(database, *client, ingestors);
        return runTask(coordinator.synchronize());
    }
    QString failedPass() {
        try {
            pass();
        } catch (const StateError& error) {
            return error.message();
        }
        return QStringLiteral("<succeeded>");
    }
    CoreNextSyncSources sources() {
        return {[this] { return cloud.baseUrl(); },
                []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, nullptr, [] { return kDevice; }};
    }
    std::size_t serverSales() {
        std::size_t sales = 0;
        for (const auto& change : cloud.sync().changes(FakeCloud::kCompanyId)) sales += change.entityType == QLatin1String("sale");
        return sales;
    }

    std::unique_ptr<SyncV4HttpClient> client;
};

TEST_F(CoreSyncPassTest, AnEmptyPassPullsOnePage) {
    const PullWorkerResult result = pass();
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.batchCount, 1);
    EXPECT_FALSE(result.needsFollowUpPush);
    EXPECT_TRUE(pushedBatches().isEmpty());
}

TEST_F(CoreSyncPassTest, ProblemsAreListedInOrderWithTheUnresolvedBreakdown) {
    addRow({.eventId = QStringLiteral("c1"), .entityId = QStringLiteral("cust-1")});
    cloud.sync().forceStatus(503);
    EXPECT_EQ(failedPass(), QStringLiteral("forced; SyncServerException: forced (status: 503); "
                                           "sync_outbox_unresolved(TRANSIENT_ERROR:customer:1[forced])"));
    cloud.sync().forceStatus(std::nullopt);

    db().execute(QStringLiteral("DELETE FROM sync_events"));
    for (const QString& id : {QStringLiteral("s1"), QStringLiteral("s2")}) {
        addRow({.eventId = id, .entityType = QStringLiteral("sale"), .entityId = id, .payload = {{"customer_id", "cust-5"}}});
        cloud.sync().rejectOn(id, QStringLiteral("sale_total_mismatch"));
    }
    appendRemote(QStringLiteral("customer"), QStringLiteral("cust-5"));
    // The refused sales no longer hold their customer's remote change back.
    EXPECT_EQ(failedPass(), QStringLiteral("sync_push_incomplete; sync_outbox_unresolved(REJECTED:sale:2[sale_total_mismatch])"));
    EXPECT_EQ(applied, QStringList{QStringLiteral("customer:cust-5@1")});
}

TEST_F(CoreSyncPassTest, AConflictCuredByThePullIsPushedAgainInTheSamePass) {
    addRow({.eventId = QStringLiteral("c1"), .entityId = QStringLiteral("cust-1")});
    auto pushes = std::make_shared<int>(0);
    cloud.route("POST", QStringLiteral("/api/v4/sync/push"), [pushes](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
        if (++*pushes > 1) return std::nullopt;
        return ScriptedResponse::json(
            200, R"({"results":[],"conflicts":[{"mutation_id":"c1","server_revision":3}],"rejected":[]})");
    });
    const PullWorkerResult result = pass();
    EXPECT_TRUE(result.success);
    EXPECT_EQ(pushedBatches(), (QList<QStringList>{{"c1"}, {"c1"}}));
    EXPECT_EQ(rowState(QStringLiteral("c1")).state, QStringLiteral("SYNCED"));
}

TEST_F(CoreSyncPassTest, RowsWrittenDuringThePassGoOutOrAskForAFollowUp) {
    addRow({.eventId = QStringLiteral("r1")});
    cloud.route("GET", QStringLiteral("/api/v4/sync/pull"), [this](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
        if (rowState(QStringLiteral("r2")).state == QLatin1String("missing")) addRow({.eventId = QStringLiteral("r2")});
        return std::nullopt;
    });
    const PullWorkerResult calm = pass();
    EXPECT_TRUE(calm.success);
    EXPECT_FALSE(calm.needsFollowUpPush);
    EXPECT_EQ(pushedBatches(), (QList<QStringList>{{"r1"}, {"r2"}}));

    // A till that writes while every push is answered outruns the pass's cycles.
    auto written = std::make_shared<int>(0);
    cloud.route("POST", QStringLiteral("/api/v4/sync/push"), [this, written](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
        addRow({.eventId = QStringLiteral("w%1").arg(++*written)});
        return std::nullopt;
    });
    addRow({.eventId = QStringLiteral("w0")});
    const PullWorkerResult busy = pass();
    EXPECT_TRUE(busy.success);
    EXPECT_TRUE(busy.needsFollowUpPush);
    EXPECT_EQ(*written, CoreNextSyncCoordinator::kMaxPushCycles);
    EXPECT_EQ(rowState(QStringLiteral("w50")).state, QStringLiteral("PENDING"));
}

TEST_F(CoreSyncPassTest, FiftyFullPagesLeaveThePullIncompleteAndTheNextPassGoesOn) {
    for (int index = 0; index < 50 * 200 + 3; ++index) appendRemote(QStringLiteral("product"), QStringLiteral("p%1").arg(index));
    EXPECT_EQ(failedPass(), QStringLiteral("sync_pull_incomplete"));
    EXPECT_EQ(setting(QStringLiteral("sync_pull_cursor")), QStringLiteral("10000"));
    const PullWorkerResult next = pass();
    EXPECT_EQ(next.appliedCount, 3);
    EXPECT_EQ(next.cursor, 10003);
}

TEST_F(CoreSyncPassTest, ABlankDeviceIdStopsThePassBeforeAnythingIsSent) {
    addRow({.eventId = QStringLiteral("r1")});
    auto blank = makeClient(std::chrono::seconds(1), QStringLiteral(" "));
    CoreNextSyncCoordinator coordinator(database, *blank, ingestors);
    EXPECT_THROW(runTask(coordinator.synchronize()), StateError);
    EXPECT_TRUE(cloud.requests().isEmpty());
    EXPECT_EQ(rowState(QStringLiteral("r1")).state, QStringLiteral("PENDING"));
}

TEST_F(CoreSyncPassTest, TheRepairWaitsForADrainedOutboxAndMarksItselfOnce) {
    appendRemote(QStringLiteral("customer"), QStringLiteral("cust-1"));
    addRow({.eventId = QStringLiteral("t1"), .state = QStringLiteral("TRANSIENT_ERROR"), .attempts = 1});
    SyncV4PullIngestionService engine(database, kDevice, ingestors);
    SyncV4PullWorker worker(*client, engine);
    QStringList log;
    const auto attempt = [&] {
        const bool ran = runTask(CoreNextBootstrapRepair::runIfNeeded(database, worker));
        log << QStringLiteral("%1 requests=%2 marker=%3")
                   .arg(ran ? QStringLiteral("true") : QStringLiteral("false"))
                   .arg(cloud.requestsTo("GET", QStringLiteral("/api/v4/sync/bootstrap")).size())
                   .arg(setting(CoreNextBootstrapRepair::kMarkerKey).value_or(QStringLiteral("-")));
    };
    attempt();
    db().execute(QStringLiteral("UPDATE sync_events SET sync_state = 'SYNCED'"));
    attempt();
    attempt();
    EXPECT_EQ(log, (QStringList{"false requests=0 marker=-", "true requests=1 marker=completed", "false requests=1 marker=completed"}));

    db().execute(QStringLiteral("DELETE FROM app_settings WHERE key = 'sync_v4_full_bootstrap_repair_v1'"));
    cloud.sync().forceStatus(403);
    try {
        runTask(CoreNextBootstrapRepair::runIfNeeded(database, worker));
        ADD_FAILURE() << "no failure";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("sync_bootstrap_repair_failed: SyncForbiddenException: forced (status: 403)"));
    }
    EXPECT_FALSE(setting(CoreNextBootstrapRepair::kMarkerKey).has_value());
}

TEST_F(CoreSyncPassTest, OneStallReportPerSignatureWithinItsWindow) {
    addRow({.eventId = QStringLiteral("s1"), .entityType = QStringLiteral("sale"), .state = QStringLiteral("REJECTED"),
            .attempts = 1, .lastError = QStringLiteral("sale_total_mismatch")});
    ManualClock clock;
    TelemetryService telemetry(file(QStringLiteral("telemetry.jsonl")), clock);
    SyncConflictResolver resolver(telemetry, clock);
    QList<Json> crashes;
    SyncConflictResolver::setCrashSink([&](const QString& message, const Json& tags, const Json&) {
        crashes << Json{{"message", toStd(message)}, {"tags", tags}};
    });
    const auto reports = [&] { return readFile(telemetry.logFilePath()).count("sync_core_next_stalled"); };
    const QString error = QStringLiteral("sync_outbox_unresolved(REJECTED:sale:1[sale_total_mismatch])");
    resolver.reportSyncFailure(error, database, QStringLiteral("corr-1"));
    clock.advanceMilliseconds(10 * 60'000);
    resolver.reportSyncFailure(error, database, QStringLiteral("corr-1"));
    EXPECT_EQ(reports(), 1);
    clock.advanceMilliseconds(6 * 60'000);
    resolver.reportSyncFailure(error, database, QStringLiteral("corr-1"));
    EXPECT_EQ(reports(), 2);
    ASSERT_EQ(crashes.size(), 2);
    EXPECT_EQ(crashes.first()["message"], "CoreNext sync stalled: " + toStd(error));
    EXPECT_EQ(crashes.first()["tags"], Json({{"module", "sync_v4_core_next"}, {"correlationId", "corr-1"}}));
    SyncConflictResolver::setCrashSink(nullptr);
}

TEST(CoreNextSyncExecutorAddress, FollowsTheApiBase) {
    for (const auto& [base, expected] : std::vector<std::pair<QString, QString>>{
             {"https://api.example.test/api/v1", "https://api.example.test/api/v4/sync"},
             {"https://api.example.test/api/v1//", "https://api.example.test/api/v4/sync"},
             {"https://api.example.test", "https://api.example.test/api/v4/sync"},
             {"https://api.example.test/api/v4/sync/", "https://api.example.test/api/v4/sync"}}) {
        EXPECT_EQ(CoreNextSyncExecutor::syncBaseUrl(base), expected) << base.toStdString();
    }
}

TEST_F(CoreSyncPassTest, TheExecutorRepairsThenSynchronisesAndPassesFailuresOn) {
    appendRemote(QStringLiteral("customer"), QStringLiteral("cust-1"));
    CoreNextSyncExecutor executor(database, sources(), std::chrono::seconds(2), ingestors);
    const PullWorkerResult repaired = runTask(executor.run());
    EXPECT_EQ(repaired.batchCount, 2);
    EXPECT_EQ(repaired.changedDomains, SyncV4PullIngestionService::allDomains());
    const PullWorkerResult plain = runTask(executor.run());
    EXPECT_EQ(plain.batchCount, 1);
    EXPECT_TRUE(plain.changedDomains.isEmpty());

    cloud.sync().forceStatus(426);
    addRow({.eventId = QStringLiteral("r1")});
    try {
        runTask(executor.run());
        ADD_FAILURE() << "426 passed";
    } catch (const StateError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("forced; SyncProtocolUpgradeRequiredException: forced (status: 426)")))
            << error.message().toStdString();
    }
}

TEST_F(CoreSyncPassTest, AnAnswerLostAfterTheServerAppliedThePushIsAcknowledgedNextTime) {
    addRow({.eventId = QStringLiteral("sale-ev-1"), .entityType = QStringLiteral("sale"), .entityId = QStringLiteral("sale-1")});
    cloud.sync().dropNextPushesUnanswered(2);
    EXPECT_NE(failedPass(), QStringLiteral("<succeeded>"));
    EXPECT_EQ(rowState(QStringLiteral("sale-ev-1")).state, QStringLiteral("TRANSIENT_ERROR"));
    pass();
    EXPECT_EQ(rowState(QStringLiteral("sale-ev-1")).state, QStringLiteral("SYNCED"));
    EXPECT_EQ(serverSales(), 1u);
}

}  // namespace
}  // namespace korvala::testing
