/*
 * Checks when the scheduler begins a pass and what it makes of the outcome: triggers that meet a
 * running pass, held writes or an ended session, the state and texts after success and failure,
 * the counts read from the files, and the waits. Most tests use the scripted pass and compare the
 * shared log, in which a finished pass leaves "pass n | end n | session | whatsapp". The usual
 * order is to set up scripted_ or the device, make the scheduler, run a call with runTask or
 * trigger it, and let settle() bring it to rest before the log is read. The last test runs the
 * real pass against the fake cloud.
 */
#include <gtest/gtest.h>

#include "app/sync_scheduler/sync_scheduler_fixture.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "infrastructure/database/database_write_gate.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "infrastructure/services/version_checker.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

class SyncNotifierTest : public SyncSchedulerTest {};

// Screens' providers by the names the refresh knows them by.
const Provider<int> customers{QStringLiteral("allCustomersProvider"), [](Ref&) { return std::make_shared<int>(0); }};
// The counterpart to customers: a pass that touches only customers and products must leave this
// one built.
const Provider<int> invoices{QStringLiteral("gibInvoiceListProvider"), [](Ref&) { return std::make_shared<int>(0); }};

TEST_F(SyncNotifierTest, triggersDuringAPassCollapseIntoOneFollowUpRightAfterIt) {
    // The loop below does not wait between its calls, so the first pass is still in its 40 ms
    // sleep while the ten requests come in.
    scripted_.duration = std::chrono::milliseconds(40);
    SyncNotifier& sync = started(options());
    ASSERT_TRUE(sync.isPassRunning());
    for (int index = 0; index < 10; ++index) sync.requestSync();
    settle();

    // Ten requests give one further pass, not ten, and it begins only after the session check and
    // the WhatsApp flush of the first.
    EXPECT_EQ(joined(), "pass 1 | end 1 | session | whatsapp | pass 2 | end 2 | session | whatsapp");
    EXPECT_EQ(sync.state().status, SyncStatus::success);
    EXPECT_TRUE(sync.hasPeriodicTimer());
}

// Triggers while writes are held run nothing then, and one pass once the hold ends, with no
// further trigger: the maintenance lock lifted or gone, and a catalogue import's hold released.
TEST_F(SyncNotifierTest, triggersWhileWritesAreHeldRunOnePassOnceTheHoldEnds) {
    // hold takes the hold when called and returns the function that ends it, so each row decides
    // both how writes are stopped and how they are let go.
    struct Case {
        const char* name;
        std::function<std::function<void()>()> hold;
    };
    const std::vector<Case> cases{
        {"maintenance lock, then gone",
         [] {
             // This lock is never lifted; the hold ends because no lock is installed any more.
             DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::draining));
             return [] { DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr); };
         }},
        {"maintenance lock, then lifted",
         [] {
             // Here the lock object stays installed after it is lifted, so the scheduler has to
             // look at its phase and not just at its presence.
             std::shared_ptr<CutoffMaintenanceLock> lock = makeLock(CutoffMaintenancePhase::locked);
             DatabaseManager::setGlobalCutoffMaintenanceLock(lock);
             return [lock] { lock->lift(); };
         }},
        {"catalogue import writing",
         [] {
             // The returned function shares ownership, so the hold outlives the lambda that took
             // it.
             std::shared_ptr<CatalogImportWriteHold> hold = CatalogImportWriteHold::acquire(QStringLiteral("test"));
             return [hold] { hold->release(); };
         }},
    };
    for (const Case& held : cases) {
        SCOPED_TRACE(held.name);
        // The rows share one fixture, so the log and the pass number start again for each of them.
        log_.clear();
        scripted_.count = 0;
        SyncNotifier::Options chosen = options();
        // No trigger follows the release, so the scheduler has to notice the end of the hold by
        // itself; a short poll keeps that wait small.
        chosen.timings.heldTriggerPoll = std::chrono::milliseconds(5);
        SyncNotifier& sync = make(std::move(chosen));
        // Taken after the scheduler is made and before its first trigger, so that both kinds of
        // trigger below meet the hold.
        const std::function<void()> release = held.hold();
        const SyncState before = sync.state();
        runTask(sync.triggerSync());
        sync.requestSync();
        settle();
        EXPECT_EQ(joined(), "");
        // A held trigger is no failure: status, texts and counts stay as they were.
        EXPECT_EQ(sync.state(), before);

        release();
        // The count rises when a pass begins, so the wait also asks that the pass has ended. The
        // settle() after it gives an unwanted second pass the chance to show in the log.
        EXPECT_TRUE(QTest::qWaitFor([&] { return scripted_.count == 1 && !sync.isPassRunning(); }, 60'000));
        settle();
        EXPECT_EQ(joined(), "pass 1 | end 1 | session | whatsapp");
        // The next row's make replaces notifier_, so this scheduler is stopped first.
        notifier_->dispose();
        // Needed after the second row, whose lifted lock is still installed; for the others it
        // changes nothing.
        DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
    }
}

TEST_F(SyncNotifierTest, aPassSkippedForAnEndedSessionLeavesTheStateAsItWas) {
    Device& a = device();
    // Expiring the token on the cloud does not tell the client. The refused request below does,
    // and only then does the client count its session as invalidated.
    cloud_.expireToken(*a.client->jwtToken());
    EXPECT_ANY_THROW(runTask(a.client->get(QStringLiteral("/users/me"))));
    ASSERT_TRUE(a.client->isSessionInvalidated());
    SyncNotifier& sync = make(options());
    const SyncState before = sync.state();

    runTask(sync.triggerSync());

    // Nothing at all was logged: a skipped pass does not reach the session check or the WhatsApp
    // flush either.
    EXPECT_EQ(joined(), "");
    EXPECT_EQ(sync.state(), before);
    EXPECT_FALSE(sync.isPassRunning());
}

// Every outcome sends the WhatsApp queue on and recounts from the file.
TEST_F(SyncNotifierTest, outcomesOfAPassWithTheirTextsFlushAndCount) {
    // result is what the scripted pass returns, unless thrown is set: the failure comes first, so
    // the "thrown" row never hands out its good result. lastError is the raw text, shown the one
    // meant for the user.
    struct Case {
        const char* name;
        SyncV4Result result;
        std::optional<QString> thrown;
        SyncStatus status;
        std::optional<QString> lastError;
        std::optional<QString> shown;
    };
    SyncV4Result twoErrors;
    twoErrors.failed = 2;
    twoErrors.errors = {QStringLiteral("m-1: too_large"), QStringLiteral("m-2: bad")};
    // A failed change without any text: the scheduler has to supply "Sync failed" itself.
    SyncV4Result failedSilently;
    failedSilently.failed = 1;
    SyncV4Result good;
    good.synced = 3;
    const std::vector<Case> cases{
        {"success", good, std::nullopt, SyncStatus::success, std::nullopt, std::nullopt},
        {"first error text", twoErrors, std::nullopt, SyncStatus::error, QStringLiteral("m-1: too_large"),
         QStringLiteral("m-1: too_large")},
        {"no texts", failedSilently, std::nullopt, SyncStatus::error, QStringLiteral("Sync failed"), QStringLiteral("Sync failed")},
        {"thrown", good, QStringLiteral("sync_pull_incomplete"), SyncStatus::error, QStringLiteral("sync_pull_incomplete"),
         QStringLiteral("Verilerin bir bölümü alındı. Kalan kayıtlar sonraki eşitlemede tamamlanacak.")},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        scripted_.result = c.result;
        scripted_.failure = c.thrown;
        // Each row adds one change under a new id and none is ever sent, so the pending count
        // equals the row number: the third case expects 3.
        const QString id = QStringLiteral("p-%1").arg(++row);
        // Enqueued while the pass runs, so the expected count can come only from a recount after
        // that moment. id is captured by reference, which holds because the pass ends within this
        // round.
        scripted_.during = [&] { device().enqueue(id, QStringLiteral("product"), Json{{"id", toStd(id)}}); };
        SyncNotifier& sync = make(options());
        runTask(sync.triggerSync());

        // The flush comes last after a failed pass too.
        EXPECT_EQ(log_.back(), "whatsapp");
        EXPECT_EQ(sync.state().status, c.status);
        EXPECT_EQ(sync.state().lastError, c.lastError);
        EXPECT_EQ(sync.state().userFriendlyError, c.shown);
        EXPECT_EQ(sync.state().pendingOutboxCount, row);
        // The synced count and the time are set by a good pass; what an error does to them has its
        // own test below.
        if (c.status == SyncStatus::success) {
            EXPECT_EQ(sync.state().lastSyncedCount, 3);
            EXPECT_TRUE(sync.state().lastSyncAt.has_value());
        }
        notifier_->dispose();
    }
}

TEST_F(SyncNotifierTest, anErrorKeepsTheLastGoodCountAndTime) {
    scripted_.result.synced = 4;
    SyncNotifier& sync = make(options());
    runTask(sync.triggerSync());
    const auto goodAt = sync.state().lastSyncAt;
    // The second pass fails with a network error. The 4 and the time of the first pass must
    // survive it, and the user gets the text about an unreachable server instead of the
    // exception's.
    scripted_.failure = QStringLiteral("ApiException: Network error during request: Connection refused (Status: null)");
    runTask(sync.triggerSync());

    EXPECT_EQ(sync.state().status, SyncStatus::error);
    EXPECT_EQ(sync.state().lastSyncedCount, 4);
    EXPECT_EQ(sync.state().lastSyncAt, goodAt);
    EXPECT_EQ(sync.state().userFriendlyError,
              QStringLiteral("Sunucuya ulaşılamıyor. Satışlarınız ve işlemleriniz cihazda güvende saklanıyor; bağlantı "
                             "geldiğinde otomatik eşitlenecek."));
}

TEST_F(SyncNotifierTest, countsPendingAndUnresolvedChangesFromTheFile) {
    Device& a = device();
    a.enqueue(QStringLiteral("p-1"), QStringLiteral("product"), Json{{"id", "p-1"}});
    a.enqueue(QStringLiteral("c-1"), QStringLiteral("customer"), Json{{"id", "c-1"}});
    a.enqueue(QStringLiteral("c-2"), QStringLiteral("customer"), Json{{"id", "c-2"}});
    // Of the three changes, p-1 keeps the state enqueue gave it, c-1 is being sent and c-2 is in
    // conflict. The first two count as pending, so 2 is expected.
    a.sql().rawUpdate(QStringLiteral("UPDATE sync_outbox_v4 SET state = 'SENDING' WHERE entity_id = 'c-1'"));
    a.sql().rawUpdate(QStringLiteral("UPDATE sync_outbox_v4 SET state = 'CONFLICT' WHERE entity_id = 'c-2'"));
    // Three conflicts, of which only k-3 gets a resolved_at, which leaves 2 unresolved.
    for (const char* id : {"k-1", "k-2", "k-3"}) {
        a.sql().rawInsert(QStringLiteral("INSERT INTO sync_conflicts_v4 (mutation_id, entity_type, entity_id, server_revision, "
                                         "detected_at, resolved_at) VALUES (?, 'customer', ?, 1, '2026-01-01T00:00:00.000Z', ?)"),
                          {QString::fromLatin1(id), QString::fromLatin1(id),
                           QString::fromLatin1(id) == QLatin1String("k-3") ? SqliteValue(QStringLiteral("2026-01-02T00:00:00.000Z"))
                                                                          : SqliteValue()});
    }
    SyncNotifier& sync = make(options());

    sync.refreshPendingCount();

    EXPECT_EQ(sync.state().pendingOutboxCount, 2);
    EXPECT_EQ(sync.state().unresolvedConflictCount, 2);
    // start() was not called in this test, yet the timer is there after the recount.
    EXPECT_TRUE(sync.hasPeriodicTimer());
}

TEST_F(SyncNotifierTest, theUnsentCountAddsBothOutboxesWhicheverEngineRuns) {
    Device& a = device();
    a.enqueue(QStringLiteral("p-1"), QStringLiteral("product"), Json{{"id", "p-1"}});
    a.enqueue(QStringLiteral("c-1"), QStringLiteral("customer"), Json{{"id", "c-1"}});
    // A change being sent is still unsent, an acknowledged one is not: p-1 and c-1 count, c-2 does
    // not.
    a.sql().rawUpdate(QStringLiteral("UPDATE sync_outbox_v4 SET state = 'SENDING' WHERE entity_id = 'c-1'"));
    a.enqueue(QStringLiteral("c-2"), QStringLiteral("customer"), Json{{"id", "c-2"}});
    a.sql().rawUpdate(QStringLiteral("UPDATE sync_outbox_v4 SET state = 'ACKED' WHERE entity_id = 'c-2'"));
    SyncNotifier& sync = make(options());
    EXPECT_EQ(sync.unsentRowCount(), 2) << "the legacy outbox alone";

    const QString corePath = file(QStringLiteral("core.db"));
    {
        // The inner block gives up the test's own handle on the core file before the scheduler
        // counts in it.
        const std::shared_ptr<CoreAppDatabase> core = CoreAppDatabase::open(corePath);
        // Three sales in three states: PENDING and TRANSIENT_ERROR still have to go out, SYNCED
        // does not. These 2 and the 2 legacy rows make the 4 expected below.
        core->targetDb()->exec(QStringLiteral(
            "INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, client_timestamp, "
            "sync_state) VALUES ('e1', 'SALE', 's1', 'UPSERT', '{}', 1, 'PENDING'), "
            "('e2', 'SALE', 's2', 'UPSERT', '{}', 1, 'TRANSIENT_ERROR'), ('e3', 'SALE', 's3', 'UPSERT', '{}', 1, 'SYNCED')"));
    }
    // The count finds the core file through this path. The override is process-wide, so it is
    // taken back right after the one call that needs it.
    CoreAppDatabase::setCoreDatabasePathOverride(corePath);
    const int both = sync.unsentRowCount();
    CoreAppDatabase::setCoreDatabasePathOverride(std::nullopt);
    CoreAppDatabase::closeAllActiveConnections();
    EXPECT_EQ(both, 4) << "two sales the core outbox holds besides the legacy rows";
}

TEST_F(SyncNotifierTest, waitUntilSyncedReturnsByItsDeadlineDuringALongPass) {
    // The held pass cannot end, so only the 80 ms limit from options() can bring waitUntilSynced
    // back.
    scripted_.isHeld = true;
    SyncNotifier& sync = started(options());
    ASSERT_TRUE(sync.isPassRunning());

    runTask(sync.waitUntilSynced(), 60'000);

    EXPECT_TRUE(sync.isPassRunning());
    // Released before settle(), which would otherwise wait for a pass that does not end.
    scripted_.isHeld = false;
    settle();
    // The wait's own trigger became the follow-up.
    EXPECT_EQ(scripted_.count, 2);
}

TEST_F(SyncNotifierTest, waitUntilSyncedWithNoPassRunningLastsItsOwnPass) {
    // Longer than the 80 ms limit on purpose. A wait cut off by that limit would return before
    // "end 1" was logged; the full log shows that it lasted as long as the pass it began.
    scripted_.duration = std::chrono::milliseconds(150);
    SyncNotifier& sync = make(options());
    runTask(sync.waitUntilSynced(), 60'000);
    EXPECT_EQ(joined(), "pass 1 | end 1 | session | whatsapp");
}

TEST_F(SyncNotifierTest, afterThePreparationForAFactoryResetNothingRuns) {
    scripted_.duration = std::chrono::milliseconds(30);
    SyncNotifier& sync = started(options());
    ASSERT_TRUE(sync.isPassRunning());
    // Asks for a follow-up while pass 1 runs, so the preparation meets both a running pass and a
    // waiting one.
    sync.requestSync();
    runTask(sync.prepareForFactoryReset());
    // It waited for the running pass (and for the follow-up when that began first).
    const std::string before = joined();
    // rfind from position 0 can match only at the start, so this asks whether the log begins with
    // the whole first pass. What follows is left open, as the follow-up may or may not have begun
    // in time.
    EXPECT_EQ(before.rfind("pass 1 | end 1 | session | whatsapp", 0), 0u) << before;
    EXPECT_LE(scripted_.count, 2);

    sync.requestSync();
    sync.handleAppResumed();
    // Gives a call that was wrongly queued by the two triggers its turn before the log is
    // compared.
    ASSERT_TRUE(drainPostedCalls());

    EXPECT_EQ(joined(), before);
    EXPECT_TRUE(sync.isDisabled());
    // The state is back to a newly made one, without counts or times from before.
    EXPECT_EQ(sync.state(), SyncState());
    EXPECT_FALSE(sync.hasPeriodicTimer());
    EXPECT_THROW(runTask(sync.resetOperationalData()), StateError);
}

TEST_F(SyncNotifierTest, theResumeSignalAndThePeriodicTimerTrigger) {
    SyncNotifier::Options chosen = options();
    // Short enough for the timer to fire during the test.
    chosen.timings.periodicInterval = std::chrono::milliseconds(40);
    ApplicationResumeWatcher watcher;
    SyncNotifier& sync = make(std::move(chosen));
    sync.observeLifecycle(watcher);
    // Inactive comes first, so that the active state after it is a return to the application.
    watcher.applicationStateChanged(Qt::ApplicationInactive);
    watcher.applicationStateChanged(Qt::ApplicationActive);
    (void)QTest::qWaitFor([&] { return scripted_.count == 1 && !sync.isPassRunning(); }, 60'000);
    EXPECT_EQ(scripted_.count, 1);

    // No trigger follows from here, so a second pass can come only from the periodic timer.
    sync.refreshPendingCount();
    (void)QTest::qWaitFor([&] { return scripted_.count >= 2; }, 60'000);
    EXPECT_GE(scripted_.count, 2);
}

// The real pass against the fake cloud: what it pulled refreshes the screens showing it.
TEST_F(SyncNotifierTest, aRealPassPullsAndRefreshesTheScreensOfWhatItTouched) {
    // exists() is true only for a provider that has been built, so both are read once before the
    // pass.
    container_->read(customers);
    container_->read(invoices);
    // With a stored cursor, even 0, the pass pulls from there; without a row it would begin with a
    // bootstrap.
    device().sql().rawInsert(QStringLiteral("INSERT INTO sync_cursor_v4 (key, cursor) VALUES ('global', 0)"));
    remote(QStringLiteral("customer"), QStringLiteral("c-7"), Json{{"id", "c-7"}, {"name", "Ayşe Çelik"}});
    device().enqueue(QStringLiteral("p-1"), QStringLiteral("product"), Json{{"id", "p-1"}, {"name", "Fındık"}});
    SyncNotifier& sync = make(options(false));

    runTask(sync.triggerSync());

    EXPECT_EQ(sync.state().status, SyncStatus::success) << sync.state().lastError.value_or(QString()).toStdString();
    // One change went up and one came down, yet the count is 1 and not the sum of both.
    EXPECT_EQ(sync.state().lastSyncedCount, 1);
    EXPECT_EQ(sync.state().pendingOutboxCount, 0);
    // A refresh drops the built provider, and its next reader builds it again. The invoices were
    // not touched by the pass, so theirs stays.
    EXPECT_FALSE(container_->exists(customers));
    EXPECT_TRUE(container_->exists(invoices));
    EXPECT_TRUE(sync.passCorrelationId().has_value());
}

}  // namespace
}  // namespace korvala::testing
