/*
 * Runs whole sync passes, push and pull together, against the fake cloud and checks what they
 * leave in the outbox, the cursor, the settings and the server's log. Most tests queue outbox rows
 * or remote changes, script the cloud's answers where needed, and then call pass() or
 * failedPass(). Others drive the bootstrap repair, the stall reports or the executor, which puts
 * the repair in front of the pass. What one pass leaves for the next lives in the core file and
 * the cloud, as each pass() builds a new coordinator.
 */
#include <gtest/gtest.h>

#include <QDir>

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
    // The base class goes first, because makeClient builds its address from a cloud that is
    // already listening. Half a second of timeout keeps the tests with unanswered requests short.
    void SetUp() override {
        CoreSyncTest::SetUp();
        client = makeClient(std::chrono::milliseconds(500));
    }
    PullWorkerResult pass() {
        CoreNextSyncCoordinator coordinator(database, *client, ingestors);
        return runTask(coordinator.synchronize());
    }
    // Turns the outcome into text that one EXPECT can compare. Only a StateError is caught; an
    // exception of another type escapes and fails the test.
    QString failedPass() {
        try {
            pass();
        } catch (const StateError& error) {
            return error.message();
        }
        return QStringLiteral("<succeeded>");
    }
    // The address is read from the cloud at each call, and the executor derives the sync address
    // from it. No token is offered, which works because SetUp turned authorisation off.
    CoreNextSyncSources sources() {
        return {[this] { return cloud.baseUrl(); },
                []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, nullptr, [] { return kDevice; }};
    }
    // Counts log entries, not distinct sales, so a sale stored twice would show as 2.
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
    // An empty server still costs one request: the pass has to ask before it knows there is
    // nothing to fetch.
    EXPECT_EQ(result.batchCount, 1);
    EXPECT_FALSE(result.needsFollowUpPush);
    EXPECT_TRUE(pushedBatches().isEmpty());
}

TEST_F(CoreSyncPassTest, ProblemsAreListedInOrderWithTheUnresolvedBreakdown) {
    addRow({.eventId = QStringLiteral("c1"), .entityId = QStringLiteral("cust-1")});
    cloud.sync().forceStatus(503);
    // Problems are joined with "; ". The last one reads as state, entity type, number of rows and,
    // in brackets, their shared error.
    EXPECT_EQ(failedPass(), QStringLiteral("forced; SyncServerException: forced (status: 503); "
                                           "sync_outbox_unresolved(TRANSIENT_ERROR:customer:1[forced])"));
    cloud.sync().forceStatus(std::nullopt);

    // Without this the customer row from the first half would be pushed again and blur the second
    // result.
    db().execute(QStringLiteral("DELETE FROM sync_events"));
    for (const QString& id : {QStringLiteral("s1"), QStringLiteral("s2")}) {
        addRow({.eventId = id, .entityType = QStringLiteral("sale"), .entityId = id, .payload = {{"customer_id", "cust-5"}}});
        cloud.sync().rejectOn(id, QStringLiteral("sale_total_mismatch"));
    }
    appendRemote(QStringLiteral("customer"), QStringLiteral("cust-5"));
    // The refused sales no longer hold their customer's remote change back.
    EXPECT_EQ(failedPass(), QStringLiteral("sync_push_incomplete; sync_outbox_unresolved(REJECTED:sale:2[sale_total_mismatch])"));
    // Revision 1 shows that neither the forced failure nor the refused sales left an entry in the
    // server's log.
    EXPECT_EQ(applied, QStringList{QStringLiteral("customer:cust-5@1")});
}

// An empty error and none are one group; the five largest are named, largest first, equal counts
// by state, kind and error; sent and locally resolved events are not counted.
TEST_F(CoreSyncPassTest, TheUnresolvedBreakdownNamesTheFiveLargestGroups) {
    struct Rows {
        const char* state;
        const char* type;
        std::optional<QString> error;
        int count;
    };
    // The rows fold into six countable groups: the two first REJECTED sale lines add up to 2 + 1 =
    // 3, and an error of blanks is shown like no error. Three groups have one row each and sort as
    // CONFLICT, RESET_REVIEW, UNKNOWN, so UNKNOWN comes sixth and is left out.
    const Rows rows[] = {
        {"REJECTED", "sale", std::nullopt, 2},           {"REJECTED", "sale", QString(), 1},
        {"REJECTED", "customer", QStringLiteral("x"), 3}, {"FAILED", "product", QStringLiteral("boom"), 4},
        {"UNKNOWN", "sale", QStringLiteral("z"), 1},       {"RESET_REVIEW", "sale", QStringLiteral("  "), 1},
        {"CONFLICT", "customer", QStringLiteral("late"), 1}, {"SYNCED", "sale", std::nullopt, 9},
        {"RESOLVED_LOCAL", "sale", std::nullopt, 9},
    };
    int serial = 0;
    for (const Rows& group : rows) {
        for (int index = 0; index < group.count; ++index) {
            addRow({.eventId = QStringLiteral("r%1").arg(++serial), .entityType = QString::fromLatin1(group.type),
                    .state = QString::fromLatin1(group.state), .attempts = 9, .lastError = group.error});
        }
    }
    EXPECT_EQ(failedPass(), QStringLiteral("sync_outbox_unresolved(FAILED:product:4[boom], REJECTED:customer:3[x], "
                                           "REJECTED:sale:3, CONFLICT:customer:1[late], RESET_REVIEW:sale:1)"));
}

TEST_F(CoreSyncPassTest, AConflictCuredByThePullIsPushedAgainInTheSamePass) {
    addRow({.eventId = QStringLiteral("c1"), .entityId = QStringLiteral("cust-1")});
    // Held by shared pointer because the handler stays with the cloud, a fixture member that
    // outlives this test's locals.
    auto pushes = std::make_shared<int>(0);
    cloud.route("POST", QStringLiteral("/api/v4/sync/push"), [pushes](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
        // Returning nullopt hands the request to the cloud's ordinary handling, so just the first
        // push meets the scripted conflict.
        if (++*pushes > 1) return std::nullopt;
        return ScriptedResponse::json(
            200, R"({"results":[],"conflicts":[{"mutation_id":"c1","server_revision":3}],"rejected":[]})");
    });
    const PullWorkerResult result = pass();
    EXPECT_TRUE(result.success);
    // One call of pass() produced both batches: the row went out, met the conflict, and went out
    // again after the pull.
    EXPECT_EQ(pushedBatches(), (QList<QStringList>{{"c1"}, {"c1"}}));
    EXPECT_EQ(rowState(QStringLiteral("c1")).state, QStringLiteral("SYNCED"));
}

TEST_F(CoreSyncPassTest, RowsWrittenDuringThePassGoOutOrAskForAFollowUp) {
    addRow({.eventId = QStringLiteral("r1")});
    cloud.route("GET", QStringLiteral("/api/v4/sync/pull"), [this](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
        // Writes r2 while the pass is already past its first push. The check for "missing" keeps
        // later pulls, including those of the second pass, from inserting the same event again.
        if (rowState(QStringLiteral("r2")).state == QLatin1String("missing")) addRow({.eventId = QStringLiteral("r2")});
        return std::nullopt;
    });
    const PullWorkerResult calm = pass();
    EXPECT_TRUE(calm.success);
    // A further push cycle of the same pass took r2 along, so nothing is left to ask a follow-up
    // for.
    EXPECT_FALSE(calm.needsFollowUpPush);
    EXPECT_EQ(pushedBatches(), (QList<QStringList>{{"r1"}, {"r2"}}));

    // A till that writes while every push is answered outruns the pass's cycles.
    auto written = std::make_shared<int>(0);
    // Each answered push leaves one new row behind: the first sends w0 and adds w1, the second
    // sends w1 and adds w2, and so on. The outbox is therefore never empty when a cycle ends.
    cloud.route("POST", QStringLiteral("/api/v4/sync/push"), [this, written](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
        addRow({.eventId = QStringLiteral("w%1").arg(++*written)});
        return std::nullopt;
    });
    addRow({.eventId = QStringLiteral("w0")});
    const PullWorkerResult busy = pass();
    EXPECT_TRUE(busy.success);
    // Running out of cycles is no failure. The pass succeeds and the flag tells the caller that
    // rows are waiting.
    EXPECT_TRUE(busy.needsFollowUpPush);
    EXPECT_EQ(*written, CoreNextSyncCoordinator::kMaxPushCycles);
    // The fiftieth push sent w49 and wrote w50, which no cycle was left to send.
    EXPECT_EQ(rowState(QStringLiteral("w50")).state, QStringLiteral("PENDING"));
}

TEST_F(CoreSyncPassTest, FiftyFullPagesLeaveThePullIncompleteAndTheNextPassGoesOn) {
    // Three changes more than fifty pages of 200 can carry: 50 * 200 = 10000, and 10003 are
    // waiting.
    for (int index = 0; index < 50 * 200 + 3; ++index) appendRemote(QStringLiteral("product"), QStringLiteral("p%1").arg(index));
    EXPECT_EQ(failedPass(), QStringLiteral("sync_pull_incomplete"));
    // The pages already applied are kept although the pass reports a failure, so the next one
    // starts at 10000 and has three changes to fetch.
    EXPECT_EQ(setting(QStringLiteral("sync_pull_cursor")), QStringLiteral("10000"));
    const PullWorkerResult next = pass();
    EXPECT_EQ(next.appliedCount, 3);
    EXPECT_EQ(next.cursor, 10003);
}

TEST_F(CoreSyncPassTest, ABlankDeviceIdStopsThePassBeforeAnythingIsSent) {
    addRow({.eventId = QStringLiteral("r1")});
    // A single space, not an empty string: blank ids are refused as well.
    auto blank = makeClient(std::chrono::seconds(1), QStringLiteral(" "));
    CoreNextSyncCoordinator coordinator(database, *blank, ingestors);
    EXPECT_THROW(runTask(coordinator.synchronize()), StateError);
    EXPECT_TRUE(cloud.requests().isEmpty());
    // The row was not claimed either; had it been marked as in flight, a pass that sent nothing
    // would have changed the outbox.
    EXPECT_EQ(rowState(QStringLiteral("r1")).state, QStringLiteral("PENDING"));
}

TEST_F(CoreSyncPassTest, TheRepairWaitsForADrainedOutboxAndMarksItselfOnce) {
    appendRemote(QStringLiteral("customer"), QStringLiteral("cust-1"));
    addRow({.eventId = QStringLiteral("t1"), .state = QStringLiteral("TRANSIENT_ERROR"), .attempts = 1});
    SyncV4PullIngestionService engine(database, kDevice, ingestors);
    // The worker is used without a coordinator, so nothing here pushes t1 and the outbox changes
    // only through the SQL below.
    SyncV4PullWorker worker(*client, engine);
    QStringList log;
    // Logs one line per try. The request count is a running total, so a try that asks nothing
    // repeats the number before it.
    const auto attempt = [&] {
        const bool ran = runTask(CoreNextBootstrapRepair::runIfNeeded(database, worker));
        log << QStringLiteral("%1 requests=%2 marker=%3")
                   .arg(ran ? QStringLiteral("true") : QStringLiteral("false"))
                   .arg(cloud.requestsTo("GET", QStringLiteral("/api/v4/sync/bootstrap")).size())
                   .arg(setting(CoreNextBootstrapRepair::kMarkerKey).value_or(QStringLiteral("-")));
    };
    attempt();
    // Settles the row by hand, which is what the repair was waiting for: the next attempt runs,
    // and the one after it finds the marker and stays idle.
    db().execute(QStringLiteral("UPDATE sync_events SET sync_state = 'SYNCED'"));
    attempt();
    attempt();
    EXPECT_EQ(log, (QStringList{"false requests=0 marker=-", "true requests=1 marker=completed", "false requests=1 marker=completed"}));

    // Taking the marker away makes the repair due again, this time against a cloud that answers
    // 403.
    db().execute(QStringLiteral("DELETE FROM app_settings WHERE key = 'sync_v4_full_bootstrap_repair_v1'"));
    cloud.sync().forceStatus(403);
    try {
        runTask(CoreNextBootstrapRepair::runIfNeeded(database, worker));
        ADD_FAILURE() << "no failure";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("sync_bootstrap_repair_failed: SyncForbiddenException: forced (status: 403)"));
    }
    // The marker is written for a finished repair only, so a failed one is tried again at the next
    // opportunity.
    EXPECT_FALSE(setting(CoreNextBootstrapRepair::kMarkerKey).has_value());
}

TEST_F(CoreSyncPassTest, OneStallReportPerSignatureWithinItsWindow) {
    addRow({.eventId = QStringLiteral("s1"), .entityType = QStringLiteral("sale"), .state = QStringLiteral("REJECTED"),
            .attempts = 1, .lastError = QStringLiteral("sale_total_mismatch")});
    // Telemetry and resolver share this clock, so the report window moves only when the test
    // advances it.
    ManualClock clock;
    TelemetryService telemetry(file(QStringLiteral("telemetry.jsonl")), clock);
    SyncConflictResolver resolver(telemetry, clock);
    QList<Json> crashes;
    // The sink is set through a static function and refers to the local list, so it must not be
    // called once this test has ended.
    SyncConflictResolver::setCrashSink([&](const QString& message, const Json& tags, const Json&) {
        crashes << Json{{"message", toStd(message)}, {"tags", tags}};
    });
    const auto reports = [&] { return readFile(telemetry.logFilePath()).count("sync_core_next_stalled"); };
    const QString error = QStringLiteral("sync_outbox_unresolved(REJECTED:sale:1[sale_total_mismatch])");
    resolver.reportSyncFailure(error, database, QStringLiteral("corr-1"));
    clock.advanceMilliseconds(10 * 60'000);
    resolver.reportSyncFailure(error, database, QStringLiteral("corr-1"));
    EXPECT_EQ(reports(), 1);
    // Now 16 minutes after the first report but 6 after the suppressed one. As a gap of 10 minutes
    // was still too short, the second report shows that the window runs from the last report sent,
    // not from the last attempt.
    clock.advanceMilliseconds(6 * 60'000);
    resolver.reportSyncFailure(error, database, QStringLiteral("corr-1"));
    EXPECT_EQ(reports(), 2);
    ASSERT_EQ(crashes.size(), 2);
    EXPECT_EQ(crashes.first()["message"], "CoreNext sync stalled: " + toStd(error));
    EXPECT_EQ(crashes.first()["tags"], Json({{"module", "sync_v4_core_next"}, {"correlationId", "corr-1"}}));
    SyncConflictResolver::setCrashSink(nullptr);
}

TEST(CoreNextSyncExecutorAddress, FollowsTheApiBase) {
    // An "/api/v1" ending is replaced, trailing slashes are dropped, a bare host gets the whole
    // path, and an address that already points at the sync path is not extended twice.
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
    // The repair's bootstrap page and the pull's page are added together. The second run finds the
    // marker and has the pull's page alone.
    EXPECT_EQ(repaired.batchCount, 2);
    // A repair reports every domain as changed, even though just one customer was waiting on the
    // server.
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
        // The repair is already marked as done, so this failure comes from the ordinary pass and
        // carries no repair prefix. Only the beginning is compared, as further problems may follow
        // it.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("forced; SyncProtocolUpgradeRequiredException: forced (status: 426)")))
            << error.message().toStdString();
    }
}

// Pages a broken or hostile cloud might send: a cursor or revision that is no whole number,
// or a cursor that goes back, fails the page whole and the cursor stays.
TEST_F(CoreSyncPassTest, HostileCursorsAndRevisionsFailThePageAndKeepTheCursor) {
    // The handler reads this page anew at each request, so a test changes the answer by assigning
    // to it.
    auto page = std::make_shared<Json>();
    cloud.route("GET", QStringLiteral("/api/v4/sync/pull"), [page](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
        return ScriptedResponse::json(200, dumpJsonBytes(*page));
    });
    // Revision and cursor are taken as raw JSON, so fractions and text reach the client just as
    // the case gives them.
    const auto pageOf = [](const Json& revision, const Json& next, const char* id) {
        return Json{{"changes", Json::array({Json{{"revision", revision}, {"entity_type", "customer"}, {"entity_id", id},
                                                  {"device_id", "device-B"}, {"payload", Json::object()}}})},
                    {"next_cursor", next}};
    };
    struct Case {
        const char* name;
        Json revision;
        Json next;
        const char* error;
    };
    // Each case spoils one value and leaves the other at 45, just above the stored 44, so the
    // error can come from the spoilt one alone. A cursor of 12 is a proper number and fails only
    // because it lies below 44.
    const Case cases[] = {
        {"negative cursor", 45, -5, "sync_revision_not_whole: next_cursor"},
        {"fractional cursor", 45, 12.5, "sync_revision_not_whole: next_cursor"},
        {"lower cursor", 45, 12, "sync_cursor_moved_backwards"},
        {"cursor without digits", 45, "abc", "sync_revision_not_whole: next_cursor"},
        {"fractional revision", 1.5, 45, "sync_revision_not_whole: revision"},
        {"revision without digits", "x", 45, "sync_revision_not_whole: revision"},
    };
    setSetting(QStringLiteral("sync_pull_cursor"), QStringLiteral("44"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *page = pageOf(c.revision, c.next, "c-hostile");
        const QString error = failedPass();
        EXPECT_TRUE(error.contains(QStringLiteral("SyncFormatException"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.error))) << error.toStdString();
        EXPECT_EQ(setting(QStringLiteral("sync_pull_cursor")), QStringLiteral("44"));
        // The list is plain memory that no rollback empties, so it also shows that no ingestor ran
        // before the page was refused, even where the revision itself was good.
        EXPECT_TRUE(applied.isEmpty());
    }
    // Refused once, not asked again and again as if the network had failed.
    EXPECT_EQ(cloud.requestsTo("GET", QStringLiteral("/api/v4/sync/pull")).size(), std::size(cases));

    *page = pageOf("45", " 45 ", "c-ok");
    // Whole numbers written as text pass, with blanks around them too: " 45 " is read as 45.
    EXPECT_EQ(pass().cursor, 45);
    // A page without a cursor leaves it where it was.
    *page = Json{{"changes", Json::array()}};
    EXPECT_TRUE(pass().success);
    EXPECT_EQ(setting(QStringLiteral("sync_pull_cursor")), QStringLiteral("45"));
    EXPECT_EQ(applied, QStringList{QStringLiteral("customer:c-ok@45")});
}

// A type this build does not know waits in the inbox and is counted, and neither this pass nor
// any later one fails for it; nor does it make the one-shot repair load everything every time.
TEST_F(CoreSyncPassTest, AnUnknownTypeIsParkedAndCountedWithoutFailingLaterPasses) {
    appendRemote(QStringLiteral("loyalty_card"), QStringLiteral("l-1"), {{"points", 5}});
    appendRemote(QStringLiteral("loyalty_card"), QStringLiteral("l-2"), {{"points", 7}});
    appendRemote(QStringLiteral("customer"), QStringLiteral("c-1"));
    CoreNextSyncExecutor executor(database, sources(), std::chrono::seconds(2), ingestors);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const PullWorkerResult result = runTask(executor.run());
        // Still 2 after the second run, not 4: changes that are already parked are not counted
        // again.
        EXPECT_EQ(result.parkedChanges, (QMap<QString, int>{{QStringLiteral("loyalty_card"), 2}}));
    }
    appendRemote(QStringLiteral("customer"), QStringLiteral("c-2"));
    EXPECT_EQ(pass().parkedChanges.value(QStringLiteral("loyalty_card")), 2);
    // Revisions 1 and 2 belong to the parked cards, so the customers carry 3 and 4. Each was
    // applied once, although the first run both repaired and pulled.
    EXPECT_EQ(applied, (QStringList{"customer:c-1@3", "customer:c-2@4"}));
    EXPECT_EQ(cloud.requestsTo("GET", QStringLiteral("/api/v4/sync/bootstrap")).size(), 1);
    EXPECT_EQ(setting(CoreNextBootstrapRepair::kMarkerKey), QStringLiteral("completed"));
}

// With the real ingestors: a pulled reset is carried out and empties the pictures once, and a
// picture address from the cloud is kept only when it is a web or data address.
TEST_F(CoreSyncPassTest, PulledResetsAndPictureAddressesMeetTheRealIngestors) {
    const QString support = file(QStringLiteral("support"));
    const QString pictures = QDir(support).filePath(QStringLiteral("product_images"));
    // Uses the standard table instead of the logging ingestors, so results are read from the
    // products table and not from `applied`.
    const auto standardPass = [&] {
        CoreNextSyncCoordinator coordinator(database, *client, PullIngestorTable::standard(), support);
        return runTask(coordinator.synchronize());
    };
    const auto product = [](const char* picture) { return Json{{"name", "Fındık"}, {"price", 10}, {"image_url", picture}}; };
    appendRemote(QStringLiteral("product"), QStringLiteral("p-web"), product("http://cdn.test/f.png"));
    standardPass();
    // Gives the reset a folder to remove; without it the later check that the folder is gone would
    // prove nothing.
    ASSERT_TRUE(QDir().mkpath(pictures));

    // Becomes revision 2, after the first p-web. The products appended below come later and so are
    // not swept away by it.
    appendRemote(QStringLiteral("system_reset"), QStringLiteral("catalog"), {{"scope", "catalog"}});
    for (const auto& [id, picture] : std::vector<std::pair<QString, const char*>>{
             {"p-up", "../../etc/passwd"}, {"p-root", "/etc/passwd"}, {"p-file", "file:///etc/passwd"},
             {"p-data", "data:image/png;base64,iVBORw0KGgo="}, {"p-web", "/home/kasa/f.png"}}) {
        appendRemote(QStringLiteral("product"), id, product(picture));
    }
    const PullWorkerResult reset = standardPass();
    EXPECT_EQ(reset.resetScopes, QSet<QString>{QStringLiteral("catalog")});
    EXPECT_TRUE(reset.parkedChanges.isEmpty());
    EXPECT_FALSE(QDir(pictures).exists());
    EXPECT_EQ(setting(QStringLiteral("sync_catalog_reset_revision")), QStringLiteral("2"));
    QStringList stored;
    for (const SqliteRow& row : db().query(QStringLiteral("SELECT id, image_url, is_deleted FROM products ORDER BY id"))) {
        // Null pictures show as "-", and a missing deletion flag would show as -1 rather than pass
        // for 0.
        stored << row.textOr(QStringLiteral("id")) + u'=' + row.textOr(QStringLiteral("image_url"), QStringLiteral("-")) + u'/' +
                      QString::number(row.int64Or(QStringLiteral("is_deleted"), -1));
    }
    // The web picture stays when a path comes in its place; the products after the reset live.
    EXPECT_EQ(stored, (QStringList{"p-data=data:image/png;base64,iVBORw0KGgo=/0", "p-file=-/0", "p-root=-/0", "p-up=-/0",
                                   "p-web=http://cdn.test/f.png/0"}));

    // Met again after the cursor was cleared, the reset is no news and the pictures stay.
    ASSERT_TRUE(QDir().mkpath(pictures));
    // Cursor 0 makes the server send everything again, the reset included. Its revision 2 is
    // already stored as carried out, so it is passed over.
    setSetting(QStringLiteral("sync_pull_cursor"), QStringLiteral("0"));
    EXPECT_TRUE(standardPass().resetScopes.isEmpty());
    EXPECT_TRUE(QDir(pictures).exists());
}

TEST_F(CoreSyncPassTest, AnAnswerLostAfterTheServerAppliedThePushIsAcknowledgedNextTime) {
    addRow({.eventId = QStringLiteral("sale-ev-1"), .entityType = QStringLiteral("sale"), .entityId = QStringLiteral("sale-1")});
    // The first pass has to use up both lost answers, since a further one would make the plain
    // pass() below throw.
    cloud.sync().dropNextPushesUnanswered(2);
    EXPECT_NE(failedPass(), QStringLiteral("<succeeded>"));
    EXPECT_EQ(rowState(QStringLiteral("sale-ev-1")).state, QStringLiteral("TRANSIENT_ERROR"));
    pass();
    EXPECT_EQ(rowState(QStringLiteral("sale-ev-1")).state, QStringLiteral("SYNCED"));
    // The server took the same mutation more than once, but its id kept the sale from being stored
    // again.
    EXPECT_EQ(serverSales(), 1u);
}

}  // namespace
}  // namespace korvala::testing
