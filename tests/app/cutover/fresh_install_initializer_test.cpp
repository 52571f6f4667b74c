/*
 * Checks when a start may put a shop directly on the core database, and what it leaves behind
 * either way. A table of prepared folders is run through the initializer: refusals must leave no
 * files and no new preference keys, while successes must leave a baseline file and the flags that
 * the cut-over gate reads. Each success is then handed to the real gate, which has to approve it,
 * so the initializer and the gate are tested as a pair. A separate test holds the legacy file
 * locked from a second thread to show that the inspection waits.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "core_next/infrastructure/routing/dual_database_routing_coordinator.h"
#include "cutover_fixture.h"
#include "infrastructure/bootstrap/core_next_fresh_install_initializer.h"
#include "infrastructure/bootstrap/pilot_cutover_wiring.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

namespace keys = cutover_keys;

// Repeats the protected fixture helpers as public methods. The case lambdas receive a
// FreshInstallTest&, and the test body is a class derived from it, which may not reach protected
// members through a reference to its base.
class FreshInstallTest : public CutoverTest {
public:
    QString baseline() const { return databases() + QStringLiteral("/KorvalaBackups/core_next_fresh_baseline.db"); }
    // Gives a legacy file that still counts as a new shop: a user, a setting and one customer row
    // do not stop the start, while adding product p1 or customer c1 in the table below does.
    void writeLegacyWithoutBusiness() {
        SqliteConnection db(legacyPath());
        db.exec(QStringLiteral(
            "CREATE TABLE customers (id TEXT PRIMARY KEY, name TEXT, balance REAL DEFAULT 0);"
            "INSERT INTO customers (id, name) VALUES ('', 'Peşin Müşteri');"
            "CREATE TABLE products (id TEXT PRIMARY KEY, name TEXT, stock_quantity REAL);"
            "CREATE TABLE sales (id TEXT PRIMARY KEY, total_amount REAL);"
            "CREATE TABLE orders (id TEXT PRIMARY KEY);"
            "CREATE TABLE users (id TEXT PRIMARY KEY, username TEXT);"
            "INSERT INTO users VALUES ('u1', 'admin');"
            "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT);"
            "INSERT INTO settings VALUES ('store_name', 'Fındık Dükkânı');"));
    }
    SharedPreferences& prefs() { return *preferences_; }
    std::shared_ptr<SharedPreferences> sharedPrefs() { return preferences_; }
    QString legacy() const { return legacyPath(); }
    QString core() const { return corePath(); }
    void legacySql(const QString& sql) { onLegacy(sql); }
};

// How the baseline came about: byteCopy must equal the core file byte for byte, verifiedSnapshot
// must have a manifest and verify against the legacy file, and none goes with a refusal.
enum class Baseline { none, byteCopy, verifiedSnapshot };

struct FreshCase {
    const char* name;
    std::function<void(FreshInstallTest&)> arrange;
    bool result;
    Baseline baseline;
};

// The start's own writer holding the legacy file a moment must not keep a new shop off the
// core engine: the inspection waits for the lock.
TEST_F(FreshInstallTest, ALegacyFileLockedForAMomentIsWaitedFor) {
    writeLegacyWithoutBusiness();
    std::promise<void> isLocked;
    std::thread holder([&] {
        SqliteConnection other(legacy(), SqliteConnection::OpenMode::ReadWrite);
        // In this mode SQLite keeps the lock after COMMIT until the connection closes, so the file
        // stays blocked through the sleep and is freed when `other` is destroyed. The lock_probe
        // table stays in the file and must not count as shop data.
        other.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
        other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        other.exec(QStringLiteral("CREATE TABLE lock_probe (x)"));
        other.exec(QStringLiteral("COMMIT"));
        isLocked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    });
    // Without this wait the initializer could finish before the lock is taken, and the test would
    // pass without having waited for anything.
    isLocked.get_future().wait();
    const bool result = CoreNextFreshInstallInitializer::ensureCoreNextForFreshInstall(core(), legacy(), prefs());
    // Joined before the expectations, since destroying a thread that is still joinable ends the
    // process.
    holder.join();
    EXPECT_TRUE(result);
    EXPECT_TRUE(QFileInfo::exists(baseline()));
}

TEST_F(FreshInstallTest, StartsANewShopOnTheCoreDatabaseOnlyWhenThereIsNothingToMigrate) {
    // Size matters for files that are no database: 100 bytes count as no legacy shop and lead to a
    // start, while 4096 bytes of filler are refused. The recorded states refuse even though no
    // legacy file exists in those cases.
    const std::vector<FreshCase> cases{
        {"no legacy file", [](FreshInstallTest&) {}, true, Baseline::byteCopy},
        {"legacy file of 100 bytes", [](FreshInstallTest& t) { writeFile(t.legacy(), QByteArray(100, 'x')); }, true,
         Baseline::byteCopy},
        {"legacy with settings and users only", [](FreshInstallTest& t) { t.writeLegacyWithoutBusiness(); }, true,
         Baseline::verifiedSnapshot},
        {"legacy with one product",
         [](FreshInstallTest& t) {
             t.writeLegacyWithoutBusiness();
             t.legacySql(QStringLiteral("INSERT INTO products (id, name) VALUES ('p1', 'Çay')"));
         },
         false, Baseline::none},
        {"legacy with one named customer",
         [](FreshInstallTest& t) {
             t.writeLegacyWithoutBusiness();
             t.legacySql(QStringLiteral("INSERT INTO customers (id, name) VALUES ('c1', 'Ayşe')"));
         },
         false, Baseline::none},
        {"a legacy file that is no database", [](FreshInstallTest& t) { writeFile(t.legacy(), QByteArray(4096, 'z')); }, false,
         Baseline::none},
        {"failed migration recorded",
         [](FreshInstallTest& t) { t.prefs().setString(keys::migrationState, QStringLiteral("failed_recoverable")); }, false,
         Baseline::none},
        {"kill switch", [](FreshInstallTest& t) { t.prefs().setBool(keys::killSwitch, true); }, false, Baseline::none},
        {"unfinished rollback",
         [](FreshInstallTest& t) { t.prefs().setString(keys::rollbackState, QStringLiteral("failed_blocked")); }, false,
         Baseline::none},
        {"cloud cut-over recorded", [](FreshInstallTest& t) { t.prefs().setString(keys::cloudCutoverPath, QString()); }, false,
         Baseline::none},
        {"a wrong-typed migration state", [](FreshInstallTest& t) { t.prefs().setInt(keys::migrationState, 4); }, false,
         Baseline::none},
    };
    for (const FreshCase& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest calls SetUp once for the whole test, so each row rebuilds the folder by hand.
        // The framework's own TearDown then pairs with the last SetUp.
        TearDown();
        QDir(path()).removeRecursively();
        SetUp();
        c.arrange(*this);
        // Taken after the arrangement, so keys that the case itself stored are not mistaken for
        // traces of the initializer. The comparison covers key names, not their values.
        const QStringList keysBefore = prefs().keys();
        const bool result = CoreNextFreshInstallInitializer::ensureCoreNextForFreshInstall(core(), legacy(), prefs());
        EXPECT_EQ(result, c.result);
        if (!c.result) {
            EXPECT_EQ(prefs().keys(), keysBefore);
            EXPECT_FALSE(QFileInfo::exists(core()));
            EXPECT_FALSE(QFileInfo::exists(baseline()));
            continue;
        }
        EXPECT_EQ(prefs().getString(keys::backupPath), baseline());
        EXPECT_EQ(prefs().getString(keys::migrationState), QStringLiteral("completed"));
        EXPECT_EQ(prefs().getBool(keys::killSwitch), false);
        EXPECT_EQ(prefs().getBool(keys::salesEngineEnabled), true);
        EXPECT_EQ(prefs().getBool(keys::pilotEnabled), true);
        EXPECT_EQ(CoreAppDatabase::coreDatabasePathOverride(), core());
        const bool hasManifest = QFileInfo::exists(SqliteSnapshot::manifestPath(baseline()));
        EXPECT_EQ(hasManifest, c.baseline == Baseline::verifiedSnapshot);
        if (c.baseline == Baseline::verifiedSnapshot) {
            EXPECT_TRUE(SqliteSnapshot::verify(baseline(), legacy()));
        } else {
            // Compared before the gate runs below, because the gate opens the core file and the
            // bytes need not stay equal after that.
            EXPECT_EQ(readFile(baseline()), readFile(core()));
        }

        // The gate then finds its backup proof and serves the new shop from the core file.
        setRoutingOverrideGenerator(realOverrides);
        const PilotCutoverGate gate = makePilotCutoverGate();
        // No company is passed, so the gate does not compare the core file's stamp with one.
        const PilotGateResult gated = runTask(gate.evaluate(sharedPrefs(), std::nullopt, legacy(), core()));
        // The generator is set for the whole process, not for one gate, so it is cleared before
        // the next row or test can pick it up.
        setRoutingOverrideGenerator({});
        EXPECT_EQ(toString(gated.status), QStringLiteral("pilotActiveApproved")) << gated.reason.toStdString();
        // A second call answers false although the shop now runs on the core file: true means that
        // this call did the set-up, not that the core engine is in use.
        EXPECT_FALSE(CoreNextFreshInstallInitializer::ensureCoreNextForFreshInstall(core(), legacy(), prefs()));
    }
}

}  // namespace
}  // namespace korvala::testing
