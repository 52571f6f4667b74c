/*
 * Exercises the maintenance lock that stops database writes: how its state is restored from stored
 * JSON, how writes are checked and counted, how listeners hear of it, and how DatabaseManager's
 * write gate obeys it. A lock reads its storage only when initializeFromStorage() is called, so
 * the tests do that before they look at its state. The gate tests set static members of
 * DatabaseManager and the last test sets static tenant aliases; each clears them at its end so
 * that later tests start clean.
 */
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "domain/services/tenant_identity_resolver.h"
#include "gate_support.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/database_write_gate.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "platform/shared_preferences.h"

namespace korvala::testing {
namespace {

// The text is captured by value because the storage callback lives on with the returned lock.
// std::nullopt stands for a key with nothing stored.
std::shared_ptr<CutoffMaintenanceLock> lockFromText(std::optional<QString> text) {
    auto storage = std::make_shared<SharedPreferencesMaintenanceStorage>(
        [text](const QString& key) -> std::optional<QString> {
            EXPECT_EQ(key, QStringLiteral("korvala_cutoff_maintenance_state_v1"));
            return text;
        });
    auto lock = std::make_shared<CutoffMaintenanceLock>(storage);
    lock->initializeFromStorage();
    return lock;
}

// Only an absent or blank record, releasing and an unknown phase name come back idle. Text that
// cannot be read as a record locks, and so do draining, locked and error, since the run that
// stored them did not finish.
TEST(CutoffMaintenanceLockTest, RestoreFailsClosed) {
    const QString interrupted = CutoffMaintenanceLock::interruptedMaintenanceMessage();
    const QString unreadable = SharedPreferencesMaintenanceStorage::unreadableRecordMessage();
    struct Case {
        const char* name;
        std::optional<QString> stored;
        CutoffMaintenancePhase phase;
        std::optional<QString> message;
    };
    // The message shows which path was taken: a stored text is kept, an unfinished phase without
    // one gets the interrupted message, and a bad record gets the unreadable message. The "wrong
    // kind" row locks although its phase says idle, because an array is no count.
    const Case cases[] = {
        {"nothing stored", std::nullopt, CutoffMaintenancePhase::idle, std::nullopt},
        {"blank", QStringLiteral("  "), CutoffMaintenancePhase::idle, std::nullopt},
        {"draining with message", QStringLiteral(R"({"phase":"draining","errorMessage":"Geçiş sürüyor"})"),
         CutoffMaintenancePhase::locked, QStringLiteral("Geçiş sürüyor")},
        {"locked without message", QStringLiteral(R"({"phase":"locked"})"), CutoffMaintenancePhase::locked, interrupted},
        {"error phase", QStringLiteral(R"({"phase":"error"})"), CutoffMaintenancePhase::locked, interrupted},
        {"releasing", QStringLiteral(R"({"phase":"releasing"})"), CutoffMaintenancePhase::idle, std::nullopt},
        {"unknown phase", QStringLiteral(R"({"phase":"paused"})"), CutoffMaintenancePhase::idle, std::nullopt},
        {"not json", QStringLiteral("{oops"), CutoffMaintenancePhase::locked, unreadable},
        {"not an object", QStringLiteral("[1]"), CutoffMaintenancePhase::locked, unreadable},
        {"wrong kind", QStringLiteral(R"({"phase":"idle","activeWriteCount":[1]})"), CutoffMaintenancePhase::locked,
         unreadable},
        {"number for text", QStringLiteral(R"({"phase":3})"), CutoffMaintenancePhase::locked, unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto state = lockFromText(c.stored)->state();
        EXPECT_EQ(state.phase, c.phase);
        EXPECT_EQ(state.errorMessage, c.message);
    }
}

TEST(CutoffMaintenanceLockTest, ReadsTheSharedPreferencesFile) {
    QTemporaryDir dir;
    SharedPreferences preferences(dir.filePath(QStringLiteral("shared_preferences.json")));
    preferences.setString(QStringLiteral("korvala_cutoff_maintenance_state_v1"),
                          QStringLiteral(R"({"phase":"lockingRequested","tenantId":"comp-1"})"));
    // Storage asks a callback for the preferences each time it is built this way, so a store that
    // cannot be reached is a case of its own, tested below.
    CutoffMaintenanceLock lock(SharedPreferencesMaintenanceStorage::withInstance([&] { return &preferences; }));
    lock.initializeFromStorage();
    EXPECT_EQ(lock.state().phase, CutoffMaintenancePhase::locked);
    EXPECT_EQ(lock.state().tenantId, QStringLiteral("comp-1"));

    // No preferences object is not the same as an empty record: nothing is known about the state,
    // so the lock closes.
    CutoffMaintenanceLock unreachable(SharedPreferencesMaintenanceStorage::withInstance([] { return nullptr; }));
    unreachable.initializeFromStorage();
    EXPECT_EQ(unreachable.state().phase, CutoffMaintenancePhase::locked);
}

// Single odd values are softened instead of refusing the record: 2.9 is cut to 2, a null reason
// and an unparsable time are left unset.
TEST(CutoffMaintenanceLockTest, StoredFormReadsLenientlyAndRoundTrips) {
    const auto read = CutoffMaintenanceState::fromJson(parseJson(QStringLiteral(
        R"({"phase":"locked","activeWriteCount":2.9,"tenantId":"t1","reason":null,"lockAcquiredAt":"dün"})")));
    EXPECT_EQ(read.activeWriteCount, 2);
    EXPECT_EQ(read.tenantId, QStringLiteral("t1"));
    EXPECT_FALSE(read.reason);
    EXPECT_FALSE(read.lockAcquiredAt);
    CutoffMaintenanceState full;
    full.phase = CutoffMaintenancePhase::draining;
    full.tenantId = QStringLiteral("comp-1");
    full.lockAcquiredAt = Timestamp::fromLocal(2026, 12, 21, 10, 0, 0, 123000);
    full.errorMessage = QStringLiteral("x");
    EXPECT_EQ(CutoffMaintenanceState::fromJson(full.toJson()), full);
}

TEST(CutoffMaintenanceLockTest, AssertAndTrackedWrites) {
    // The last argument is in microseconds, so 6000 shows up as .006 in the message below. The
    // fixed clock makes that text comparable as a whole.
    ManualClock clock(Timestamp::fromLocal(2026, 1, 2, 3, 4, 5, 6000));
    CutoffMaintenanceState stored;
    stored.phase = CutoffMaintenancePhase::locked;
    CutoffMaintenanceLock locked(std::make_shared<FixedMaintenanceStorage>(stored), clock);
    locked.initializeFromStorage();
    try {
        locked.assertWritePermitted(QStringLiteral("SalesController.createSale"));
        // Reached only when the call did not throw; without it a permitted write would pass
        // unnoticed.
        ADD_FAILURE() << "write permitted";
    } catch (const CutoffMaintenanceActiveException& error) {
        EXPECT_EQ(error.toString(), QStringLiteral("CutoffMaintenanceActiveException: [CutoffMaintenancePhase.locked] "
                                                   "Merkezi kesim kilidi devrede. Veritabanına yazma engellendi. "
                                                   "(operation: SalesController.createSale, time: 2026-01-02 03:04:05.006)"));
    }

    CutoffMaintenanceLock idle(std::make_shared<FixedMaintenanceStorage>(std::nullopt), clock);
    idle.initializeFromStorage();
    EXPECT_NO_THROW(idle.assertWritePermitted(QStringLiteral("x")));
    auto permitted = [] { return true; };
    auto phase = [] { return CutoffMaintenancePhase::idle; };
    // The outer write is still counted while the inner one runs: A raises the count to 1, B to 2,
    // and the innermost callback reads 2.
    const int inner = idle.drainer().runTrackedWrite(QStringLiteral("A"), QStringLiteral("a"), permitted, phase, [&] {
        return idle.drainer().runTrackedWrite(QStringLiteral("B"), QStringLiteral("b"), permitted, phase,
                                              [&] { return idle.state().activeWriteCount; });
    });
    EXPECT_EQ(inner, 2);
    EXPECT_THROW(idle.drainer().runTrackedWrite(QStringLiteral("A"), QStringLiteral("a"), permitted, phase,
                                                []() -> int { throw StateError(QStringLiteral("boom")); }),
                 StateError);
    // Back to zero after a write that threw, so the count is lowered on the exception path too. A
    // count left behind would look like a write still running.
    EXPECT_EQ(idle.state().activeWriteCount, 0);
    bool ran = false;
    try {
        // With permission refused the body must not run. The exception joins both names with a
        // colon and takes its phase from the callback, not from the lock, which is idle here.
        idle.drainer().runTrackedWrite(QStringLiteral("DbGateway.insert"), QStringLiteral("products"),
                                       [] { return false; }, [] { return CutoffMaintenancePhase::draining; },
                                       [&] { ran = true; });
    } catch (const CutoffMaintenanceActiveException& error) {
        EXPECT_EQ(error.operation(), QStringLiteral("DbGateway.insert:products"));
        EXPECT_EQ(error.phase(), CutoffMaintenancePhase::draining);
    }
    EXPECT_FALSE(ran);
}

TEST(CutoffMaintenanceLockTest, ListenersGetTheRestoredStateFirst) {
    const auto lock = lockFromText(QStringLiteral(R"({"phase":"locked"})"));
    QObject context;
    std::vector<CutoffMaintenancePhase> seen;
    // The listener is told the state that already holds, not just later changes, but through the
    // event loop of the context object; hence nothing is seen until processEvents().
    lock->listen(&context, [&](const CutoffMaintenanceState& state) { seen.push_back(state.phase); });
    EXPECT_TRUE(seen.empty());  // delivered asynchronously
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, std::vector<CutoffMaintenancePhase>{CutoffMaintenancePhase::locked});
}

TEST(WriteGateTest, GlobalLockChecksAndTheBackupGate) {
    // Records the pauses the gate asks for, so an empty list proves that it answered without
    // polling.
    CallbackSleeper sleeper;
    DatabaseManager::setSleeper(&sleeper);
    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
    // The backup flag concerns waitForWriteLock() alone: with no lock set, the three maintenance
    // checks below still permit the write.
    DatabaseManager::setBackupInProgress(true);
    EXPECT_TRUE(isCutoffMaintenanceWritePermitted());
    EXPECT_EQ(currentCutoffMaintenanceState(), CutoffMaintenanceState::idleState());
    EXPECT_NO_THROW(assertCutoffMaintenanceWritePermitted(QStringLiteral("x")));

    // Files being replaced: refused at once, nothing polled.
    EXPECT_THROW(DatabaseManager::waitForWriteLock(), DatabaseLockedException);
    EXPECT_TRUE(sleeper.pauses.empty());

    // The backup flag is still on, so this also shows the order of the checks: the maintenance
    // exception comes before DatabaseLockedException.
    DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked));
    try {
        DatabaseManager::waitForWriteLock(QStringLiteral("OrderController.save"));
        ADD_FAILURE() << "gate opened";
    } catch (const CutoffMaintenanceActiveException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Merkezi kesim kilidi devrede. Veritabanına yazma engellendi."));
        EXPECT_EQ(error.operation(), QStringLiteral("OrderController.save"));
    }
    EXPECT_TRUE(sleeper.pauses.empty());
    EXPECT_FALSE(isCutoffMaintenanceWritePermitted());
    EXPECT_EQ(currentCutoffMaintenanceState().phase, CutoffMaintenancePhase::locked);
    EXPECT_THROW(assertCutoffMaintenanceWritePermitted(QStringLiteral("x")), CutoffMaintenanceActiveException);

    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
    DatabaseManager::setBackupInProgress(false);
    sleeper.pauses.clear();
    EXPECT_NO_THROW(DatabaseManager::waitForWriteLock());
    EXPECT_TRUE(sleeper.pauses.empty());
    // The sleeper is a local object; the static pointer to it must be gone before the test
    // returns.
    DatabaseManager::setSleeper(nullptr);
}

TEST(TenantIdentityResolverTest, NormalisesAndMatchesBothForms) {
    TenantIdentityResolver::configureAliases({{QStringLiteral("comp-1700000000000-abcdef12"), QStringLiteral("findikci")}});
    struct Case {
        std::optional<QString> a, b;
        bool matches;
    };
    // In the first row the alias is looked up before lower-casing: the capital form misses it and
    // ends as comp-1700000000000-abcdef12, while the other side becomes findikci, so they differ.
    // Empty text matches nothing, not even itself.
    const Case cases[] = {
        {QStringLiteral("  Comp-1700000000000-ABCDEF12 "), QStringLiteral("comp-1700000000000-abcdef12"), false},
        {QStringLiteral("  MyShop "), QStringLiteral("myshop"), true},
        {QStringLiteral(""), QStringLiteral(""), false},
        {QStringLiteral("a"), std::nullopt, false},
        {QStringLiteral("comp-1700000000000-abcdef12"), QStringLiteral("findikci"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.a.value_or(QStringLiteral("<none>")) + QLatin1Char('/') + c.b.value_or(QStringLiteral("<none>"))).toStdString());
        EXPECT_EQ(TenantIdentityResolver::matches(c.a, c.b), c.matches);
    }
    EXPECT_EQ(TenantIdentityResolver::normalize(QStringLiteral(" comp-1700000000000-abcdef12 ")), QStringLiteral("findikci"));
    EXPECT_EQ(TenantIdentityResolver::normalize(QStringLiteral("COMP-1700000000000-ABCDEF12")),
              QStringLiteral("comp-1700000000000-abcdef12"));
    TenantIdentityResolver::configureAliases({});
}

}  // namespace
}  // namespace korvala::testing
