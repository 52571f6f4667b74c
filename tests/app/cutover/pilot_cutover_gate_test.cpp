/*
 * Checks how the cut-over gate decides whether a start runs on the core database or stays on the
 * legacy one. The fixture writes a shop that passes every check, and a table of cases then breaks
 * one thing at a time and compares status, reason, overrides and stored preferences. An approval
 * needs more than sound files: the routing generator must answer with overrides, and a requested
 * sales engine must pass a probe. The remaining tests cover a locked legacy file, odd generators,
 * the probe and the time limit. Both the generator and the open core connections are process-wide,
 * so tests clear them between evaluations.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <future>
#include <thread>
#include <map>

#include "core_next/infrastructure/routing/dual_database_routing_coordinator.h"
#include "cutover_fixture.h"
#include "infrastructure/bootstrap/legacy_migration_figures.h"
#include "infrastructure/bootstrap/pilot_cutover_wiring.h"
#include "providers/core_next_providers.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

using Status = PilotGateStatus;
namespace keys = cutover_keys;

// Equals the default stamp of writeCore(), so a default shop belongs to this company. If one
// changes, the other has to follow, or the approved cases end in a tenant mismatch.
const QString kTenant = QStringLiteral("comp-1700000000000-0a1b2c3d");
// Handed to the gate as its pilot company. Evaluations for this company can have their flags
// switched on by the gate itself; those for kTenant depend on the stored flags.
const QString kPilot = QStringLiteral("comp-1700000000001-ffffffff");

class PilotCutoverGateTest : public CutoverTest {
protected:
    void SetUp() override {
        CutoverTest::SetUp();
        // Installed for the whole process, since the gate is not given a generator when it is
        // built. Tests that need another one replace it in their body.
        setRoutingOverrideGenerator(realOverrides);
    }
    void TearDown() override {
        // Removes a generator that may refer to locals of the finished test.
        setRoutingOverrideGenerator({});
        CutoverTest::TearDown();
    }

    // Everything a passing start needs: flags, completed state, a verified backup, a matching core file.
    void writeApprovedShop() {
        writeLegacyShop();
        writeCore();
        preferences_->setBool(keys::pilotEnabled, true);
        preferences_->setBool(keys::salesEngineEnabled, true);
        preferences_->setString(keys::migrationState, QStringLiteral("completed"));
        // The snapshot comes last because it copies the legacy file as written above. Rows that a
        // case adds to the legacy file later are not in it, and it still counts as proof: the
        // cloud cut-over case adds six customers afterwards and is approved.
        preferences_->setString(keys::backupPath, snapshotLegacy(file(QStringLiteral("backup.db"))));
    }
    void recordFiguresNow() {
        // Records the figures as they stand at the call, so a case that wants to look like new
        // activity has to change the legacy file afterwards.
        SqliteConnection legacy(legacyPath(), SqliteConnection::OpenMode::ReadOnly);
        preferences_->setString(kLegacyMigrationFiguresKey, readLegacyMigrationFigures(legacy).toJson());
    }

    // Runs one evaluation to its end through the wired gate, which brings the real sales-engine
    // probe. Without a company the tenant comparison is left out; the limit is shortened by the
    // timeout test.
    PilotGateResult evaluate(const std::optional<QString>& tenant = kTenant,
                             std::chrono::milliseconds limit = PilotCutoverGate::kDefaultTimeLimit) {
        const PilotCutoverGate gate = makePilotCutoverGate(limit, kPilot);
        return runTask(gate.evaluate(preferences_, tenant, legacyPath(), corePath()));
    }
};



// Opens the protected helpers to the table's lambdas, which get the fixture as a reference and
// could not call protected members through it.
class GateTableTest : public PilotCutoverGateTest {
public:
    void writeApproved() { writeApprovedShop(); }
    void recordFigures() { recordFiguresNow(); }
    SharedPreferences& prefs() { return *preferences_; }
    QString legacy() const { return legacyPath(); }
    QString core() const { return corePath(); }
    QString at(const QString& name) const { return file(name); }
    QString snapshot(const QString& destination) { return snapshotLegacy(destination); }
    void legacySql(const QString& sql) { onLegacy(sql); }
    void coreSql(const QString& sql) { onCore(sql); }
    void shop(int legacyCustomers, int coreCustomers) {
        writeLegacyShop(legacyCustomers);
        writeCore(kTenant, coreCustomers);
    }
    PilotGateResult run(const std::optional<QString>& tenant) { return evaluate(tenant); }
};

// One row of the table. The arrangement runs in a fresh folder, and just the preference keys
// listed in the row are checked afterwards, so an empty map makes no statement about them.
struct GateCase {
    const char* name;
    std::function<void(GateTableTest&)> arrange;
    std::optional<QString> tenant;
    Status status;
    QString reason;  // a prefix of the reason
    // Preference values afterwards (a text, "true"/"false" for flags, "<absent>").
    std::map<QString, QString> preferences;
};

// Turns a stored value into text for comparison. The flag is tried before the text, and a value
// that is neither, such as a number, gives "<other>". A flag and a text "true" print alike, so
// this does not tell the two types apart.
QString stored(SharedPreferences& preferences, const QString& key) {
    if (!preferences.contains(key)) return QStringLiteral("<absent>");
    if (const auto flag = preferences.getBool(key)) return *flag ? QStringLiteral("true") : QStringLiteral("false");
    return preferences.getString(key).value_or(QStringLiteral("<other>"));
}

// The start shared by the approvals with and without the sales engine, so the table checks the
// engine separately through its flag and the override count.
const QString kApproved = QStringLiteral("Tüm pilot cutover kontrolleri ve Vudu Divu satış motoru");

TEST_F(GateTableTest, EachCheckDecidesInItsOrder) {
    // Most rows start from the approved shop and spoil one thing, so the status names the check
    // that met it. Reasons are compared as prefixes because some go on with paths or error texts.
    const std::vector<GateCase> cases{
        {"flag off, no pilot", [](auto&) {}, kTenant, Status::disabledByDefault, "Pilot cutover bayrağı kapalı", {}},
        {"flag off, pilot company without a prepared core",
         [](GateTableTest& t) { t.prefs().setString(keys::migrationState, QStringLiteral("failed_recoverable")); }, kPilot,
         Status::disabledByDefault, "Pilot cutover bayrağı kapalı", {{keys::pilotEnabled, "<absent>"}}},
        {"flag off, pilot company with a completed migration",
         [](GateTableTest& t) {
             // For the pilot company a completed migration is enough: the gate stores both flags
             // itself and clears the kill switch. The company stamp is deleted because the shop is
             // stamped for kTenant and would otherwise be a mismatch for kPilot.
             t.writeApproved();
             t.prefs().remove(keys::pilotEnabled);
             t.prefs().remove(keys::salesEngineEnabled);
             t.prefs().setBool(keys::killSwitch, true);
             t.coreSql(QStringLiteral("DELETE FROM app_settings WHERE key = 'tenant_id'"));
         },
         kPilot, Status::pilotActiveApproved, kApproved,
         {{keys::pilotEnabled, "true"}, {keys::salesEngineEnabled, "true"}, {keys::killSwitch, "false"}}},
        {"unfinished rollback",
         [](GateTableTest& t) {
             t.writeApproved();
             // The flags, backup and core file are in order here, so the rollback state alone must
             // stop the start, and the reason quotes that state.
             t.prefs().setString(keys::rollbackState, QStringLiteral("in_progress"));
         },
         kTenant, Status::blockedUnsafeRollback, "Geri dönüş aktarımı tamamlanmamış (durum: in_progress).", {}},
        {"kill switch",
         [](GateTableTest& t) {
             t.writeApproved();
             // The same switch that the gate clears for the pilot company blocks any start for
             // kTenant, since that company gets no automatic activation.
             t.prefs().setBool(keys::killSwitch, true);
         },
         kTenant, Status::blockedKillSwitch, "Acil durum devre kesici", {}},
        {"a wrong-typed pilot flag reads as off",
         [](GateTableTest& t) {
             t.writeApproved();
             // A text "true" is not a flag. The gate must treat the wrong type as switched off and
             // neither convert it nor fail on it.
             t.prefs().setString(keys::pilotEnabled, QStringLiteral("true"));
         },
         kTenant, Status::disabledByDefault, "Pilot cutover bayrağı kapalı", {}},
        {"unknown migration state",
         [](GateTableTest& t) {
             t.writeApproved();
             // State names are matched exactly. The capital form is unknown, is read as
             // not_started and so blocks, as the reason shows.
             t.prefs().setString(keys::migrationState, QStringLiteral("COMPLETED"));
         },
         kTenant, Status::blockedMigrationNotCompleted, "Vudu Divu migration tamamlanmamış (durum: not_started).", {}},
        {"no recorded backup, even with a safe snapshot beside the legacy file",
         [](GateTableTest& t) {
             t.writeApproved();
             t.prefs().remove(keys::backupPath);
             // Cutting the last part of the path gives the databases folder. A snapshot under this
             // name is sound but is not one the gate looks for, so the backup path must stay
             // absent.
             t.snapshot(t.legacy().section('/', 0, -2) + QStringLiteral("/korvala_pos_safe_snapshot.db"));
         },
         kTenant, Status::blockedMissingBackupProof, "Pilot geçiş öncesinde doğrulanmış yedekleme kanıtı bulunamadı.",
         {{keys::backupPath, "<absent>"}}},
        {"a too small backup is replaced by the upgrade backup",
         [](GateTableTest& t) {
             t.writeApproved();
             // The recorded backup has 511 bytes and is turned down; the upgrade backup beside the
             // legacy file has 600 and is accepted in its place.
             writeFile(t.at(QStringLiteral("small.db")), QByteArray(511, 'x'));
             t.prefs().setString(keys::backupPath, t.at(QStringLiteral("small.db")));
             writeFile(t.legacy().section('/', 0, -2) + QStringLiteral("/korvala_pos_upgrade_backup.db"), QByteArray(600, 'x'));
         },
         kTenant, Status::pilotActiveApproved, kApproved, {}},
        {"a backup whose manifest names another legacy file, a core file and an unverified copy in the cut-over folder",
         [](GateTableTest& t) {
             t.writeApproved();
             const QString backup = t.at(QStringLiteral("backup.db"));
             QString manifest = QString::fromUtf8(readFile(SqliteSnapshot::manifestPath(backup)));
             // Three candidates have to fail together. The recorded backup keeps its bytes, but
             // its manifest now names a different legacy file, so it proves nothing for this shop.
             manifest.replace(t.legacy(), t.legacy() + QStringLiteral(".other"));
             writeFile(SqliteSnapshot::manifestPath(backup), manifest.toUtf8());
             const QString folder = t.legacy().section('/', 0, -2) + QStringLiteral("/core_cutover/");
             QFile::copy(t.core(), folder + QStringLiteral("core_1.db"));
             writeFile(folder + QStringLiteral("core_1.db"), readFile(t.core()));
             // A plain copy has the right content but no manifest, so the gate cannot take it for
             // a verified snapshot, whatever its name.
             writeFile(folder + QStringLiteral("legacy_2.db"), readFile(t.legacy()));
         },
         kTenant, Status::blockedMissingBackupProof, "Pilot geçiş öncesinde doğrulanmış yedekleme kanıtı",
         {{keys::backupPath, "<backup>"}}},
        {"a verified legacy snapshot in the cut-over folder is proof",
         [](GateTableTest& t) {
             t.writeApproved();
             // The preference still points at the removed file. The gate has to find the snapshot
             // in the cut-over folder and store its path in place of the old one, which the
             // expected preference checks.
             QFile::remove(t.at(QStringLiteral("backup.db")));
             t.snapshot(t.legacy().section('/', 0, -2) + QStringLiteral("/core_cutover/legacy_3.db"));
         },
         kTenant, Status::pilotActiveApproved, kApproved, {{keys::backupPath, "<cutover legacy_3>"}}},
        {"no core file",
         [](GateTableTest& t) {
             t.writeApproved();
             QFile::remove(t.core());
         },
         kTenant, Status::blockedTargetDatabaseNotFound, "Hedef Vudu Divu veritabanı dosyası bulunamadı: ", {}},
        {"empty core file",
         [](GateTableTest& t) {
             t.writeApproved();
             // The file exists but holds nothing, which must be reported as corrupt and not as
             // missing.
             writeFile(t.core(), {});
         },
         kTenant, Status::blockedTargetDatabaseCorrupt, "Hedef Vudu Divu veritabanı dosyası 0 bayt veya bozuk header", {}},
        {"core file that is no database",
         [](GateTableTest& t) {
             t.writeApproved();
             // Large enough to get past the check for an empty file, so the failure comes from
             // opening it as a database and carries a different reason.
             writeFile(t.core(), QByteArray(4096, 'z'));
         },
         kTenant, Status::blockedTargetDatabaseCorrupt, "Hedef veritabanı açılış/doğrulama hatası: ", {}},
        {"schema 10",
         [](GateTableTest& t) {
             t.writeApproved();
             // Ten is the first version above the accepted range 3..9. Just the number changes;
             // the tables are still those of the current schema.
             t.coreSql(QStringLiteral("PRAGMA user_version = 10"));
         },
         kTenant, Status::blockedTargetSchemaMismatch, "Hedef veritabanı şema sürümü uyumsuz (10 not in 3..9).", {}},
        {"missing sales-engine table",
         [](GateTableTest& t) {
             t.writeApproved();
             // With foreign keys enforced, SQLite deletes a table's rows before dropping it and
             // can refuse because of rows that refer to them. Switching them off makes the drop
             // independent of the schema's references.
             t.coreSql(QStringLiteral("PRAGMA foreign_keys = OFF; DROP TABLE cash_transactions"));
         },
         kTenant, Status::blockedTargetMissingTables, "Hedef veritabanında Vudu Divu satış motoru için", {}},
        {"missing core table",
         [](GateTableTest& t) {
             t.writeApproved();
             // Same status as the case before but another reason: the core tables and those of the
             // sales engine are reported separately.
             t.coreSql(QStringLiteral("PRAGMA foreign_keys = OFF; DROP TABLE sync_events"));
         },
         kTenant, Status::blockedTargetMissingTables, "Hedef veritabanında kritik Vudu Divu tabloları eksik.", {}},
        {"core stamped for another company",
         [](GateTableTest& t) { t.writeApproved(); }, QStringLiteral("comp-1700000000000-99999999"),
         Status::blockedTenantMismatch,
         "Tenant ID uyuşmazlığı: İstenen \"comp-1700000000000-99999999\" != DB \"comp-1700000000000-0a1b2c3d\".", {}},
        {"stored tenant in other letter case",
         [](GateTableTest& t) {
             t.writeApproved();
             // The stamp becomes COMP-1700000000000-0A1B2C3D while the request keeps its small
             // letters. Company ids are compared without regard to case, so this is still a match.
             t.coreSql(QStringLiteral("UPDATE app_settings SET value = upper(value) WHERE key = 'tenant_id'"));
         },
         kTenant, Status::pilotActiveApproved, kApproved, {}},
        {"empty stored tenant",
         [](GateTableTest& t) {
             t.writeApproved();
             t.coreSql(QStringLiteral("UPDATE app_settings SET value = '' WHERE key = 'tenant_id'"));
         },
         kTenant, Status::blockedTenantMismatch, "Tenant ID uyuşmazlığı", {}},
        {"legacy has more customers",
         [](GateTableTest& t) {
             t.writeApproved();
             // Six more rows make 3 + 6 = 9 legacy customers against 3 in the core file, which is
             // the 9 in the expected reason. This refusal also stores the pilot flag as false.
             t.legacySql(QStringLiteral("INSERT INTO customers (id, name) VALUES ('extra-1', 'A'), ('extra-2', 'B'), "
                                        "('extra-3', 'C'), ('extra-4', 'D'), ('extra-5', 'E'), ('extra-6', 'F')"));
         },
         kTenant, Status::blockedParityMismatch, "Legacy veritabanında hedef veritabanından daha fazla müşteri var (9 > ",
         {{keys::pilotEnabled, "false"}}},
        {"more legacy customers in a file the cloud cut-over built",
         [](GateTableTest& t) {
             t.writeApproved();
             t.legacySql(QStringLiteral("INSERT INTO customers (id, name) VALUES ('extra-1', 'A'), ('extra-2', 'B'), "
                                        "('extra-3', 'C'), ('extra-4', 'D'), ('extra-5', 'E'), ('extra-6', 'F')"));
             // The same 9 against 3 is accepted once the core file carries this marker for the
             // company, since such a file was not built from the legacy customers. The marker's
             // company id is in capitals and must still match.
             t.coreSql(QStringLiteral("INSERT INTO app_settings (key, value, updated_at) VALUES ('cloud_core_cutover_v1', "
                                      "'COMP-1700000000000-0A1B2C3D', 1)"));
         },
         kTenant, Status::pilotActiveApproved, kApproved, {}},
        {"a legacy sale after the recorded migration",
         [](GateTableTest& t) {
             t.writeApproved();
             // The figures are recorded before the sale is added; the other way round they would
             // include it and the case would be approved. The refusal sets the migration back to
             // failed_recoverable but leaves the pilot flag on, unlike the customer mismatch.
             t.recordFigures();
             t.legacySql(QStringLiteral("INSERT INTO sales (id, total_amount) VALUES ('late-sale', 45.50)"));
         },
         kTenant, Status::blockedMigrationNotCompleted, "Migration sonrasında legacy veritabanında yeni hareketler var",
         {{keys::migrationState, "failed_recoverable"}, {keys::pilotEnabled, "true"}}},
        {"unchanged recorded figures",
         [](GateTableTest& t) {
             t.writeApproved();
             // The counterpart of the late sale: recorded figures that still agree must not block
             // a start.
             t.recordFigures();
         },
         kTenant, Status::pilotActiveApproved, kApproved, {{keys::migrationState, "completed"}}},
        {"no company id: tenant not compared",
         [](GateTableTest& t) { t.writeApproved(); }, std::nullopt, Status::pilotActiveApproved, kApproved, {}},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One test body runs the whole table, so every row gets its own folder and preferences by
        // calling the fixture's steps by hand.
        TearDown();
        QDir(path()).removeRecursively();
        SetUp();
        // Created for each row because several arrangements copy files into it, and a plain file
        // write does not create folders.
        QDir().mkpath(databases() + QStringLiteral("/core_cutover"));
        c.arrange(*this);
        // Read before the gate runs, because an evaluation may replace the stored path and the row
        // wants to know whether it did.
        const QString backupBefore = prefs().getString(keys::backupPath).value_or(QString());
        const PilotGateResult result = run(c.tenant);
        EXPECT_EQ(toString(result.status), toString(c.status));
        EXPECT_TRUE(result.reason.startsWith(c.reason)) << result.reason.toStdString();
        EXPECT_EQ(result.isPilotActive, c.status == Status::pilotActiveApproved);
        if (c.status == Status::pilotActiveApproved) {
            // The sales engine accounts for four of these: without it an approval has 15.
            EXPECT_EQ(result.overrides.size(), 19u);
            EXPECT_TRUE(result.isSalesEngineActive);
        } else {
            EXPECT_TRUE(result.overrides.empty());
            EXPECT_FALSE(result.isSalesEngineActive);
            // Nothing the gate opened stays open once it refused.
            EXPECT_EQ(openDescriptorsOf(core()), 0);
            // Counted before the connections are closed at the end of the loop; after that call a
            // handle the gate had left open could go unnoticed.
            EXPECT_EQ(openDescriptorsOf(legacy()), 0);
        }
        for (const auto& [key, value] : c.preferences) {
            QString expected = value;
            // The table is built before the folders of its rows exist, so it holds placeholders
            // for paths, which are filled in here.
            if (value == "<backup>") expected = backupBefore;
            if (value == "<cutover legacy_3>") expected = databases() + QStringLiteral("/core_cutover/legacy_3.db");
            EXPECT_EQ(stored(prefs(), key), expected) << key.toStdString();
        }
        // A refusal of these kinds may change the pilot flag but must not remove it.
        if (c.status == Status::blockedParityMismatch || c.status == Status::blockedMigrationNotCompleted) {
            EXPECT_NE(stored(prefs(), keys::pilotEnabled), QStringLiteral("<absent>"));
        }
        // The probe container and the generator's handles go with the result.
        CoreAppDatabase::closeAllActiveConnections();
    }
}

TEST_F(PilotCutoverGateTest, ALegacyFileLockedForAMomentIsWaitedForNotTakenForAParityFault) {
    writeApprovedShop();
    // With figures recorded the gate also has to read sales data from the legacy file, so the lock
    // is in the way of more than the customer count.
    recordFiguresNow();
    std::promise<void> isLocked;
    std::thread holder([&] {
        SqliteConnection other(legacyPath(), SqliteConnection::OpenMode::ReadWrite);
        // The lock outlasts the COMMIT in this mode and ends when the connection is destroyed
        // after the sleep. The added table changes none of the recorded figures.
        other.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
        other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        other.exec(QStringLiteral("CREATE TABLE lock_probe (x)"));
        other.exec(QStringLiteral("COMMIT"));
        isLocked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    });
    // Ensures the file is already locked when the gate starts; otherwise the evaluation might slip
    // in first and prove nothing.
    isLocked.get_future().wait();
    const PilotGateResult result = evaluate();
    holder.join();
    EXPECT_TRUE(result.isPilotActive) << result.toString().toStdString();
}

TEST_F(PilotCutoverGateTest, TheResultPrintsItsFields) {
    writeApprovedShop();
    const PilotGateResult result = evaluate();
    EXPECT_EQ(result.toString(), QStringLiteral("PilotGateResult(isPilotActive: true, status: pilotActiveApproved, reason: ") +
                                     result.reason + QStringLiteral(", overridesCount: 19, isSalesEngineActive: true)"));
    preferences_->setBool(keys::salesEngineEnabled, false);
    // The first approval leaves its core connection open, so it is closed before the second
    // evaluation opens the file again.
    CoreAppDatabase::closeAllActiveConnections();
    const PilotGateResult legacySales = evaluate();
    EXPECT_EQ(legacySales.status, Status::pilotActiveApproved);
    // Switching the sales engine off is no refusal: the start is approved with 19 - 4 = 15
    // overrides, and the reason ends with a note that sales stay on the legacy path.
    EXPECT_EQ(legacySales.overrides.size(), 15u);
    EXPECT_FALSE(legacySales.isSalesEngineActive);
    EXPECT_TRUE(legacySales.reason.endsWith(QStringLiteral("(Satış motoru legacy modda).")));
}

TEST_F(PilotCutoverGateTest, GeneratorsThatAnswerNothingOrAreMissingKeepTheLegacyEngine) {
    writeApprovedShop();
    struct Case {
        const char* name;
        RoutingOverrideGenerator generator;
        Status status;
        QString reason;
    };
    // The shop passes every file check here, so the generator's answer alone decides. The statuses
    // separate a generator that is not set, one that declines and one that throws.
    const std::vector<Case> cases{
        {"none set", {}, Status::blockedMissingConfiguration,
         "Pilot cutover güvenlik onayları tamamlandı; ancak runtime override generator enjekte edilmedi"},
        {"no answer",
         [](RoutingOverrideRequest) -> QCoro::Task<std::optional<std::vector<ProviderOverride>>> { co_return std::nullopt; },
         Status::blockedResolverRejection, "Koordinatör veya resolver hedef geçişi reddetti"},
        {"empty list",
         [](RoutingOverrideRequest) -> QCoro::Task<std::optional<std::vector<ProviderOverride>>> {
             // An empty list must be treated like no answer, or the gate would approve a start
             // that replaces no provider.
             co_return std::vector<ProviderOverride>{};
         },
         Status::blockedResolverRejection, "Koordinatör veya resolver hedef geçişi reddetti"},
        {"overrides without the sales engine although it was asked for",
         [](RoutingOverrideRequest request) -> QCoro::Task<std::optional<std::vector<ProviderOverride>>> {
             // The request's sales flag is ignored on purpose, which yields the 15 overrides of a
             // legacy-sales start. The gate has to notice that the engine it asked for is not
             // among them.
             co_return DualDatabaseRoutingCoordinator::createRepositoryOverrides(CoreAppDatabase::open(request.targetDbPath),
                                                                                 false);
         },
         Status::blockedMissingConfiguration, "Vudu Divu satış motoru talep edildi ancak"},
        {"a sale recorder that cannot be built",
         [](RoutingOverrideRequest request) -> QCoro::Task<std::optional<std::vector<ProviderOverride>>> {
             auto overrides = DualDatabaseRoutingCoordinator::createRepositoryOverrides(
                 CoreAppDatabase::open(request.targetDbPath), false);
             // The override exists but throws when the provider is built, so checking that it is
             // present would not be enough. The probe has to build it, and the exception's text
             // must reach the reason.
             overrides.push_back(coreNextSaleRecorderProvider.overrideWith(
                 [](Ref&) -> std::shared_ptr<SaleRecorder> { throw StateError(QStringLiteral("executor_wiring_failed")); }));
             co_return overrides;
         },
         Status::blockedMissingConfiguration,
         "Vudu Divu satış motoru sağlayıcıları doğrulanırken hata oluştu: executor_wiring_failed"},
        {"a generator that throws",
         [](RoutingOverrideRequest) -> QCoro::Task<std::optional<std::vector<ProviderOverride>>> {
             throw StateError(QStringLiteral("routing_exploded"));
             // Never reached, but it makes the lambda a coroutine. Without it the exception would
             // leave the call itself and not come out when the task is awaited.
             co_return std::nullopt;
         },
         Status::blockedUnknownError, "Pilot cutover değerlendirmesinde beklenmeyen hata (fail-closed): routing_exploded"},
    };
    // The cases share one shop, so they also show that these refusals leave its flags and files
    // fit for the next evaluation. A refusal that switched the pilot flag off would change the
    // status of the case after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRoutingOverrideGenerator(c.generator);
        const PilotGateResult result = evaluate();
        EXPECT_EQ(toString(result.status), toString(c.status));
        EXPECT_EQ(result.reason.left(c.reason.size()), c.reason);
        EXPECT_TRUE(result.overrides.empty());
        CoreAppDatabase::closeAllActiveConnections();
    }
}

// The gate cannot see the providers itself: whoever builds it says how the sales engine's
// wiring is checked, and without that check a requested engine never goes live.
TEST_F(PilotCutoverGateTest, WithoutASalesEngineProbeOnlyTheLegacySalesPathIsApproved) {
    writeApprovedShop();
    // An empty probe means nobody can vouch for the sales engine, so a request for it must end as
    // missing configuration even though the overrides are complete.
    const PilotCutoverGate unprobed({}, PilotCutoverGate::kDefaultTimeLimit, kPilot);
    const PilotGateResult asked = runTask(unprobed.evaluate(preferences_, kTenant, legacyPath(), corePath()));
    EXPECT_EQ(toString(asked.status), toString(Status::blockedMissingConfiguration));
    EXPECT_TRUE(asked.reason.startsWith(QStringLiteral("Vudu Divu satış motoru talep edildi ancak")));
    EXPECT_TRUE(asked.overrides.empty());
    CoreAppDatabase::closeAllActiveConnections();

    // Keeps the size of the list at each call, which shows both that the probe ran exactly once
    // and that it was given the generator's overrides.
    std::vector<size_t> probed;
    const PilotCutoverGate refusing(
        [&probed](const std::vector<ProviderOverride>& overrides) {
            probed.push_back(overrides.size());
            return false;
        },
        PilotCutoverGate::kDefaultTimeLimit, kPilot);
    EXPECT_EQ(runTask(refusing.evaluate(preferences_, kTenant, legacyPath(), corePath())).status,
              Status::blockedMissingConfiguration);
    ASSERT_EQ(probed.size(), 1u);
    EXPECT_GT(probed.front(), 0u);
    CoreAppDatabase::closeAllActiveConnections();

    // With the engine not requested there is nothing to probe, so the same gate now approves.
    preferences_->setBool(keys::salesEngineEnabled, false);
    const PilotGateResult legacySales = runTask(unprobed.evaluate(preferences_, kTenant, legacyPath(), corePath()));
    EXPECT_EQ(toString(legacySales.status), toString(Status::pilotActiveApproved));
    EXPECT_FALSE(legacySales.isSalesEngineActive);
}

TEST_F(PilotCutoverGateTest, TheGeneratorGetsTheRequestedCompanyOrTheDefault) {
    writeApprovedShop();
    std::vector<RoutingOverrideRequest> requests;
    // The request is stored before it is moved on. The generator refers to a local of this test,
    // which is why it must not stay installed after the test.
    setRoutingOverrideGenerator([&requests](RoutingOverrideRequest request) {
        requests.push_back(request);
        return realOverrides(std::move(request));
    });
    evaluate(kTenant);
    CoreAppDatabase::closeAllActiveConnections();
    evaluate(std::nullopt);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].requestedTenantId, kTenant);
    // Without a company the generator still gets a usable id, while the comparison with the core
    // file's stamp is left out.
    EXPECT_EQ(requests[1].requestedTenantId, QStringLiteral("default_tenant"));
    EXPECT_EQ(requests[0].legacyDbPath, legacyPath());
    EXPECT_EQ(requests[0].targetDbPath, corePath());
    EXPECT_TRUE(requests[0].enableSalesEngine);
}

// A generator that answers only after the limit: the gate gives up, and the late evaluation
// writes nothing once it resumes.
TEST_F(PilotCutoverGateTest, AHangingGeneratorTimesOutAndTheLateEvaluationWritesNothing) {
    writeApprovedShop();
    // The pilot company starts without its flag, so the gate has something to write before the
    // generator is asked. Deleting the stamp below avoids a mismatch with kTenant's core file.
    preferences_->remove(keys::pilotEnabled);
    onCore(QStringLiteral("DELETE FROM app_settings WHERE key = 'tenant_id'"));
    // Shared because the generator finishes after the evaluation has returned. A lambda's captures
    // live in the lambda and not in the coroutine, so the generator has to stay installed until
    // the late run has resumed.
    const auto resumed = std::make_shared<bool>(false);
    setRoutingOverrideGenerator([resumed](RoutingOverrideRequest request) -> QCoro::Task<std::optional<std::vector<ProviderOverride>>> {
        QTimer timer;
        timer.setSingleShot(true);
        // 300 ms against a limit of 50 ms, so the gate has given up well before the generator goes
        // on.
        timer.start(300);
        co_await qCoro(timer).waitForTimeout();
        *resumed = true;
        QCoro::Task<std::optional<std::vector<ProviderOverride>>> routing = realOverrides(std::move(request));
        auto overrides = co_await std::move(routing);
        co_return overrides;
    });
    const PilotGateResult result = evaluate(kPilot, std::chrono::milliseconds(50));
    EXPECT_EQ(result.status, Status::blockedTimeout);
    EXPECT_EQ(result.reason, QStringLiteral("Pilot cutover kapısı zaman aşımına uğradı (50ms). Legacy akış korundu."));
    EXPECT_TRUE(result.overrides.empty());
    // The pilot flags were written before the limit passed.
    EXPECT_EQ(preferences_->getBool(keys::pilotEnabled), true);

    // The state of the file at the moment of refusal, with the flags already in it. The late run
    // must not change it.
    const QByteArray atTimeout = readFile(preferences_->filePath());
    // The timer fires through the event loop, so the loop has to be kept running here. Five
    // seconds is the upper bound in case the generator never resumes.
    QElapsedTimer waited;
    waited.start();
    while (!*resumed && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // If the generator had not resumed, the comparison below would pass without showing anything.
    ASSERT_TRUE(*resumed);
    QCoreApplication::processEvents();
    // Compares the whole file and not single keys, so a late write to any preference is noticed.
    EXPECT_EQ(readFile(preferences_->filePath()), atTimeout);
}

}  // namespace
}  // namespace korvala::testing
