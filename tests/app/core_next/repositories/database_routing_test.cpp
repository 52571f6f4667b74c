/*
 * Exercises how the application decides at startup between its legacy database and a core target
 * file, and what the provider container serves once a target is chosen. One group of tests
 * prepares real SQLite files in various states and checks the resolver's decision, path and
 * reason. It then goes up a level to the coordinator, which runs that check, opens the file and
 * turns it into provider overrides. The other group feeds those overrides into a container and
 * works with the repositories behind them. The core database path override is static state shared
 * across tests, so the test that sets it also clears it.
 */
#include <gtest/gtest.h>

#include "infrastructure/repositories/sqlite_report_repository.h"

#include <QFile>

#include "../core_database_test_support.h"
#include "core_next/infrastructure/repositories/core_next_customer_repository.h"
#include "core_next/infrastructure/routing/dual_database_routing_coordinator.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"
#include "platform/sleeper.h"
#include "platform/state/provider_container.h"
#include "providers/core_next_providers.h"
#include "providers/end_of_day_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala::testing {
namespace {

// Holds what the routing tests share: target files built on disk, a sleeper whose pauses can be
// read back, and a legacy path that is only ever compared as text, so no legacy file is needed.
class DatabaseRoutingTest : public CoreDatabaseTest {
protected:
    // Lets CoreAppDatabase create the schema, then stores the tenant row. The default is
    // "Tenant-1" while resolve() asks for "tenant-1", so each test using both defaults also relies
    // on the comparison ignoring case. Passing nullopt writes no tenant row.
    QString makeTarget(const QString& name, const std::optional<QString>& tenant = QStringLiteral("Tenant-1")) {
        const QString target = file(name);
        auto database = CoreAppDatabase::open(target);
        if (tenant) {
            database->targetDb()->execute(QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES ('tenant_id', ?, 1)"),
                                          {*tenant});
        }
        // Closed before returning, so the resolver meets the file without this handle still open
        // on it.
        database->close();
        return target;
    }
    // Goes through a plain connection rather than CoreAppDatabase, so a test can put the file into
    // states the application's own open would not be asked to produce. The connection ends with
    // the function, before the resolver looks at the file.
    void onTarget(const QString& target, const QString& sql) {
        SqliteConnection connection(target, SqliteConnection::OpenMode::ReadWrite);
        connection.exec(sql);
    }
    // An empty factory leaves the opening to the resolver, which then works on the real file; a
    // test passes its own factory to count or fail the opens.
    DatabaseRoutingResult resolve(const QString& target, const std::optional<QString>& tenant = QStringLiteral("tenant-1"),
                                  SqliteConnectionFactory factory = {}) {
        return DatabaseRoutingResolver(sleeper_).resolve(factory, legacy_, tenant, target);
    }

    RecordingSleeper sleeper_;
    const QString legacy_ = QStringLiteral("/data/korvala_pos.db");
};

TEST_F(DatabaseRoutingTest, MissingOrSmallTargetsKeepTheLegacyDatabase) {
    struct Case {
        QString target;
        RoutingDecision decision;
        QString reason;
    };
    // One byte under the accepted minimum: 511 bytes are refused by size alone, while the 512
    // bytes used in the next test get as far as being opened.
    writeFile(file(QStringLiteral("small.db")), QByteArray(511, 'x'));
    // An unset, blank or absent target means there is nothing to switch to, which gives
    // legacyFallback. A file that exists but is too small gives blockedFailClosed instead, so
    // callers can tell the two apart.
    for (const Case& c : std::vector<Case>{
             {QString(), RoutingDecision::legacyFallback, "Hedef Vudu Divu dosya yolu tanımlı değil."},
             {QStringLiteral("   "), RoutingDecision::legacyFallback, "Hedef Vudu Divu dosya yolu tanımlı değil."},
             {file(QStringLiteral("absent.db")), RoutingDecision::legacyFallback,
              "Hedef dosya diskte bulunamadı. Boş DB oluşturulması engellendi."},
             {file(QStringLiteral("small.db")), RoutingDecision::blockedFailClosed, "Hedef dosya bozuk veya 0 bayt."}}) {
        SCOPED_TRACE(c.reason.toStdString());
        const auto result = resolve(c.target);
        EXPECT_EQ(result.decision, c.decision);
        // The legacy path comes back for both outcomes, so the path alone does not tell a fallback
        // from a block.
        EXPECT_EQ(result.path, legacy_);
        EXPECT_EQ(result.reason, c.reason);
    }
    // Opening a missing path with SQLite's create flag would leave an empty database behind, and a
    // later start would then find a file there. The check for existence has to come before any
    // open.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("absent.db"))));
}

TEST_F(DatabaseRoutingTest, ANonDatabaseFileIsBlockedWithoutRetry) {
    // Large enough to pass the size check but without a SQLite header, so the refusal comes from
    // reading the file, and the reason carries the validation prefix.
    writeFile(file(QStringLiteral("junk.db")), QByteArray(512, 'x'));
    const auto result = resolve(file(QStringLiteral("junk.db")));
    EXPECT_EQ(result.decision, RoutingDecision::blockedFailClosed);
    EXPECT_TRUE(result.reason.startsWith(QStringLiteral("Hedef DB doğrulama hatası: "))) << result.reason.toStdString();
    // Pauses belong to lock errors. Content that is not a database will not change by waiting, so
    // it must fail on the first attempt.
    EXPECT_TRUE(sleeper_.pauses().empty());
}

TEST_F(DatabaseRoutingTest, SchemaVersionMustLieBetween3And9) {
    const QString target = makeTarget(QStringLiteral("core.db"));
    struct Case {
        int version;
        std::optional<QString> reason;
    };
    // Both ends of the range are inclusive: 2 and 10 fall just outside and are blocked, 3 and 9
    // are the last accepted values.
    for (const Case& c : std::vector<Case>{{2, QStringLiteral("Hedef DB şema sürümü uyumsuz (2 not in 3..9).")},
                                           {10, QStringLiteral("Hedef DB şema sürümü uyumsuz (10 not in 3..9).")},
                                           {3, std::nullopt},
                                           {9, std::nullopt}}) {
        SCOPED_TRACE(c.version);
        onTarget(target, QStringLiteral("PRAGMA user_version = %1;").arg(c.version));
        const auto result = resolve(target);
        if (c.reason) {
            EXPECT_EQ(result.decision, RoutingDecision::blockedFailClosed);
            EXPECT_EQ(result.reason, *c.reason);
        } else {
            EXPECT_EQ(result.decision, RoutingDecision::targetSelected) << result.reason.toStdString();
            EXPECT_EQ(result.path, target);
            EXPECT_EQ(result.reason, QStringLiteral("Triple-Check ve Tenant doğrulaması başarılı."));
        }
    }
}

TEST_F(DatabaseRoutingTest, TenantAndReconciliationChecks) {
    // Stored with surrounding spaces and mixed case. The resolver trims and ignores case when
    // comparing, so "TENANT-1" matches, yet the mismatch message below shows the trimmed value in
    // its stored case, "Tenant-1".
    const QString target = makeTarget(QStringLiteral("core.db"), QStringLiteral("  Tenant-1 "));
    EXPECT_EQ(resolve(target, QStringLiteral("TENANT-1")).decision, RoutingDecision::targetSelected);
    const auto other = resolve(target, QStringLiteral("tenant-2"));
    EXPECT_EQ(other.decision, RoutingDecision::blockedFailClosed);
    EXPECT_EQ(other.reason, QStringLiteral("Tenant ID uyuşmazlığı: İstenen \"tenant-2\" != DB \"Tenant-1\"."));
    // A caller without a tenant is blocked even though the file names one; a missing request is
    // not read as "any tenant".
    EXPECT_EQ(resolve(target, std::nullopt).decision, RoutingDecision::blockedFailClosed);

    struct Case {
        QString status;
        RoutingDecision decision;
    };
    // A bad reconciliation status falls back to legacy rather than blocking, unlike a tenant
    // mismatch. Each pass replaces the same row, and "ok" comes last, so it also shows that an
    // earlier "blocked" does not stick.
    for (const Case& c : std::vector<Case>{{"diverged", RoutingDecision::legacyFallback},
                                           {"blocked", RoutingDecision::legacyFallback},
                                           {"ok", RoutingDecision::targetSelected}}) {
        SCOPED_TRACE(c.status.toStdString());
        onTarget(target, QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES "
                                        "('cutover_reconciliation_status', '%1', 1);")
                             .arg(c.status));
        const auto result = resolve(target, QStringLiteral("tenant-1"));
        EXPECT_EQ(result.decision, c.decision);
        if (c.decision == RoutingDecision::legacyFallback) {
            EXPECT_EQ(result.reason, QStringLiteral("Canlı işlem mutabakatı engellendi (durum: %1). Güvenlik gereği Legacy "
                                                    "veritabanı korunuyor.")
                                         .arg(c.status));
        }
    }
}

// Each case gets its own file because dropping a table cannot be undone for the next one. The
// three reasons keep apart a settings table without a tenant row, a missing sync_events table and
// a missing settings table.
TEST_F(DatabaseRoutingTest, MissingTenantOrCoreTablesBlock) {
    const QString noTenant = makeTarget(QStringLiteral("a.db"), std::nullopt);
    EXPECT_EQ(resolve(noTenant).reason, QStringLiteral("Hedef DB işletme kimliği eksik."));
    const QString noOutbox = makeTarget(QStringLiteral("b.db"));
    onTarget(noOutbox, QStringLiteral("DROP TABLE sync_events;"));
    EXPECT_EQ(resolve(noOutbox).reason, QStringLiteral("Hedef DB kritik Vudu Divu tablolarını içermiyor."));
    const QString noSettings = makeTarget(QStringLiteral("c.db"));
    onTarget(noSettings, QStringLiteral("DROP TABLE app_settings;"));
    EXPECT_EQ(resolve(noSettings).reason, QStringLiteral("Hedef DB işletme kimliği ayarlarını içermiyor."));
}

TEST_F(DatabaseRoutingTest, LockedProbeGivesUpAfterFourAttempts) {
    const QString target = makeTarget(QStringLiteral("core.db"));
    int opens = 0;
    // Fails every open with code 5, SQLite's SQLITE_BUSY, and counts the calls, so the retry loop
    // runs to its end without a real lock.
    const SqliteConnectionFactory locked = [&opens](const QString&, SqliteConnection::OpenMode) -> std::unique_ptr<SqliteConnection> {
        ++opens;
        throw SqliteError(QStringLiteral("database is locked"), 5);
    };
    const auto result = resolve(target, QStringLiteral("tenant-1"), locked);
    EXPECT_EQ(opens, 4);
    // The wait doubles from 150 ms, and there are three pauses for four attempts: none follows the
    // last failure, as nothing would be tried after it.
    const std::vector<std::chrono::milliseconds> pauses{std::chrono::milliseconds(150), std::chrono::milliseconds(300),
                                                        std::chrono::milliseconds(600)};
    EXPECT_EQ(sleeper_.pauses(), pauses);
    EXPECT_EQ(result.decision, RoutingDecision::blockedFailClosed);
    EXPECT_TRUE(result.reason.startsWith(QStringLiteral("Hedef DB doğrulama hatası: database is locked")));
}

TEST_F(DatabaseRoutingTest, LockedProbeWithAWriteAheadLogRecoversReadWrite) {
    const QString target = makeTarget(QStringLiteral("core.db"));
    // An empty file under SQLite's write-ahead log name is enough to send the resolver down the
    // recovery path; the previous test writes none and gets the timed retries.
    writeFile(target + QStringLiteral("-wal"), QByteArray());
    std::vector<SqliteConnection::OpenMode> modes;
    const SqliteConnectionFactory factory = [&modes](const QString& path, SqliteConnection::OpenMode mode) {
        modes.push_back(mode);
        // Only the read-only open reports a lock. The read-write open returns a real connection,
        // so the verification that follows runs against the actual file.
        if (mode == SqliteConnection::OpenMode::ReadOnly) throw SqliteError(QStringLiteral("database is locked"), 5);
        return std::make_unique<SqliteConnection>(path, mode);
    };
    // Calls the step beneath resolve() directly, because the connection itself is wanted here and
    // not a decision.
    auto connection = DatabaseRoutingResolver(sleeper_).openAndVerifyTargetDb(factory, target);
    ASSERT_TRUE(connection);
    // Exactly two opens in this order, and no pause: the read-write attempt follows the first lock
    // error at once instead of waiting out the retries.
    EXPECT_EQ(modes, (std::vector<SqliteConnection::OpenMode>{SqliteConnection::OpenMode::ReadOnly,
                                                              SqliteConnection::OpenMode::ReadWrite}));
    EXPECT_TRUE(sleeper_.pauses().empty());
}

TEST_F(DatabaseRoutingTest, AFailedOpenOfASelectedTargetIsBlocked) {
    const QString target = makeTarget(QStringLiteral("core.db"));
    // The second argument replaces the coordinator's way of opening the chosen database. The probe
    // still uses the real, valid file, so routing gets as far as selecting the target and only the
    // later open throws.
    const DualDatabaseRoutingCoordinator failing(DatabaseRoutingResolver(sleeper_), [](const QString&) -> std::shared_ptr<CoreAppDatabase> {
        throw SqliteError(QStringLiteral("disk I/O error"), 10);
    });
    const auto blocked = failing.resolveAndOpen({}, legacy_, QStringLiteral("tenant-1"), target);
    EXPECT_EQ(blocked.decision, RoutingDecision::blockedFailClosed);
    // A selection that cannot be opened must be withdrawn completely: the decision, the flag, the
    // handle and the path all go back, so no caller sees a selected target without a database.
    EXPECT_FALSE(blocked.isTargetSelected);
    EXPECT_FALSE(blocked.targetDb);
    EXPECT_EQ(blocked.path, legacy_);

    const auto opened = DualDatabaseRoutingCoordinator(DatabaseRoutingResolver(sleeper_)).resolveAndOpen({}, legacy_, QStringLiteral("tenant-1"), target);
    EXPECT_TRUE(opened.isTargetSelected);
    ASSERT_TRUE(opened.targetDb);
    EXPECT_TRUE(opened.targetDb->isOpen());
    EXPECT_EQ(opened.toString(), QStringLiteral("DualDatabaseRoutingResult(decision: RoutingDecision.targetSelected, path: ") +
                                     target + QStringLiteral(", isTargetSelected: true, hasTargetDb: true)"));
}

TEST_F(DatabaseRoutingTest, StartupRoutingRecordsThePathAndSetsTheEngineFlagOnce) {
    const QString target = makeTarget(QStringLiteral("core.db"));
    const DualDatabaseRoutingCoordinator coordinator(DatabaseRoutingResolver{sleeper_});
    // The override is cleared at the start of each pass; otherwise the path left by the first pass
    // would satisfy the check in the second.
    for (const bool engine : {true, false}) {
        SCOPED_TRACE(engine);
        CoreAppDatabase::setCoreDatabasePathOverride(std::nullopt);
        auto overrides = coordinator.routeAtStartup({}, engine, legacy_, QStringLiteral("tenant-1"), target);
        ASSERT_TRUE(overrides);
        // With the engine on, the list is the nineteen repository overrides and nothing is added,
        // as these already make the engine flag read true. With it off, startup adds one to the
        // fifteen, making 16. Adding the flag in both cases would give 20.
        EXPECT_EQ(overrides->size(), engine ? 19u : 16u);
        EXPECT_EQ(CoreAppDatabase::coreDatabasePathOverride(), target);
        ProviderContainer container(std::move(*overrides));
        EXPECT_EQ(*container.read(coreNextSalesEngineEnabledProvider.state), engine);
        // With the engine off the recorder provider yields null, so code that records sales has to
        // test for it.
        EXPECT_EQ(static_cast<bool>(container.read(coreNextSaleRecorderProvider)), engine);
    }
    // Cleared first, so that the last check proves a refused tenant records no path, rather than
    // finding the one from the loop.
    CoreAppDatabase::setCoreDatabasePathOverride(std::nullopt);
    EXPECT_FALSE(coordinator.routeAtStartup({}, true, legacy_, QStringLiteral("other"), target));
    EXPECT_FALSE(CoreAppDatabase::coreDatabasePathOverride());
}

// Starts from already opened core databases, so it needs neither the legacy path nor the sleeper.
class RepositoryOverridesTest : public CoreDatabaseTest {};

TEST_F(RepositoryOverridesTest, FifteenOrNineteenOverridesInTheirOrder) {
    auto database = CoreAppDatabase::open(file(QStringLiteral("core.db")));
    const auto plain = DualDatabaseRoutingCoordinator::createRepositoryOverrides(database, false);
    const auto engine = DualDatabaseRoutingCoordinator::createRepositoryOverrides(database, true);
    ASSERT_EQ(plain.size(), 15u);
    ASSERT_EQ(engine.size(), 19u);
    // Providers are compared by address, since their identity is the object itself. The first
    // entry fills the active database slot that the repositories later depend on.
    EXPECT_EQ(&plain.front().provider(), &coreNextActiveDatabaseProvider.notifier);
    EXPECT_EQ(&plain.back().provider(), &coreNextRecoveryRepositoryProvider);
    // The four engine entries are appended after the shared fifteen, at indexes 15 to 18, so the
    // common part keeps its positions whether or not the engine is on.
    EXPECT_EQ(&engine.at(15).provider(), &coreNextSaleRepositoryProvider);
    EXPECT_EQ(&engine.back().provider(), &coreNextSyncExecutorProvider);

    ProviderContainer container(engine);
    EXPECT_TRUE(container.read(coreNextCustomerRepositoryProvider));
    EXPECT_TRUE(container.read(coreNextInstallmentRepositoryProvider));
    EXPECT_TRUE(container.read(coreNextGibInvoiceRepositoryProvider));
    EXPECT_TRUE(container.read(coreNextTransactionRunnerProvider));
    EXPECT_TRUE(container.read(coreNextSaleRecorderProvider));
    EXPECT_TRUE(*container.read(coreNextSalesEngineEnabledProvider.state));
}

TEST_F(RepositoryOverridesTest, TheLegacyInvoiceStoreWorksOnTheCoreFile) {
    auto database = CoreAppDatabase::open(file(QStringLiteral("core.db")));
    ProviderContainer container(DualDatabaseRoutingCoordinator::createRepositoryOverrides(database, false));
    const auto invoices = container.read(coreNextGibInvoiceRepositoryProvider);
    ASSERT_TRUE(invoices);
    GibInvoiceRecord record;
    record.id = QStringLiteral("inv-1");
    // No sale "s1" is inserted, so the save must work on the core schema without a matching sale
    // row.
    record.saleId = QStringLiteral("s1");
    record.totalAmount = 120.0;
    record.createdAt = Timestamp::fromLocal(2025, 3, 10, 12);
    invoices->saveInvoice(record);
    const auto found = invoices->findById(QStringLiteral("inv-1"));
    ASSERT_TRUE(found);
    EXPECT_DOUBLE_EQ(found->totalAmount, 120.0);
    EXPECT_EQ(found->saleId, QStringLiteral("s1"));
}

TEST_F(RepositoryOverridesTest, TheEndOfDayReadsRunOnTheCoreFile) {
    auto database = CoreAppDatabase::open(file(QStringLiteral("core.db")));
    // Core amounts are whole cents, so 2500 is 25.00 in the main unit; the checks below expect the
    // same integer without any scaling.
    database->targetDb()->execute(QStringLiteral(
        "INSERT INTO sales (id, receipt_no, subtotal_cents, total_cents, paid_cents, created_at) VALUES ('s1', 'R-1', 2500, "
        "2500, 2500, ?)"),
        {Timestamp::fromLocal(2025, 3, 10, 12).epochMilliseconds()});
    auto preferences = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
    // Has to be stored before the end-of-day repository is read, because the id becomes part of
    // the count key: "kasa-2" and the date give "count_kasa-2_2025-03-10".
    ASSERT_TRUE(preferences->setString(QStringLiteral("installation_id"), QStringLiteral("kasa-2")));
    std::vector<ProviderOverride> overrides = DualDatabaseRoutingCoordinator::createRepositoryOverrides(database, false);
    // The repository overrides do not supply preferences, so the test adds its own instance, and
    // must do so before the list is moved into the container.
    overrides.push_back(sharedPreferencesProvider.overrideWith([preferences](Ref&) { return preferences; }));
    ProviderContainer container(std::move(overrides));
    const auto endOfDay = container.read(coreNextEndOfDayRepositoryProvider);
    ASSERT_TRUE(endOfDay);
    EXPECT_TRUE(endOfDay->isCoreNextSchema());
    EXPECT_EQ(endOfDay->fetchTotals(QStringLiteral("2025-03-10")).revenue.value(), 2500);
    // The drawer's counts carry this computer's terminal.
    EXPECT_EQ(endOfDay->countIdOf(QStringLiteral("2025-03-10")), QStringLiteral("count_kasa-2_2025-03-10"));
    // The shop's provider hands out the same repository once the routing filled the slot.
    EXPECT_EQ(container.read(endOfDayRepositoryProvider), endOfDay);
    const auto report = container.read(endOfDayReportProvider.of(QDate(2025, 3, 10)));
    // The null test comes first in both expressions, so a missing report fails the assertion
    // instead of being dereferenced, and a failed one prints its own error.
    ASSERT_TRUE(report && report->value()) << (report ? report->errorMessage().toStdString() : std::string());
    EXPECT_EQ(report->value()->grossTotal.value(), 2500);
    const auto reports = container.read(coreNextReportRepositoryProvider);
    ASSERT_TRUE(reports);
    // Start and end are the same date, and the noon sale is still counted, so the range includes
    // the whole of its last day.
    EXPECT_EQ(reports->getSummary(DateRange::custom(QDate(2025, 3, 10), QDate(2025, 3, 10))).totalRevenue.value(), 2500);
}

TEST_F(RepositoryOverridesTest, ReplacingTheActiveDatabaseRebuildsEveryCoreRepository) {
    auto first = CoreAppDatabase::open(file(QStringLiteral("first.db")));
    auto second = CoreAppDatabase::open(file(QStringLiteral("second.db")));
    ProviderContainer container(DualDatabaseRoutingCoordinator::createRepositoryOverrides(first, true));
    CustomerEntity customer;
    customer.id = QStringLiteral("c1");
    customer.name = QStringLiteral("Ayşe");
    // Stored in the first file only. Whether "c1" can be found later tells which of the two
    // databases a rebuilt repository is using.
    container.read(coreNextCustomerRepositoryProvider)->create(customer);
    const auto before = container.read(coreNextOrderRepositoryProvider);
    // Reading a provider is what builds it. Without these reads the exists() checks further down
    // would pass for providers that had never been built.
    container.read(coreNextTransactionRunnerProvider);
    container.read(coreNextProductRepositoryProvider);
    container.read(coreNextFinancialTransactionRepositoryProvider);
    container.read(coreNextInstallmentRepositoryProvider);
    container.read(coreNextGibInvoiceRepositoryProvider);
    container.read(coreNextDashboardRepositoryProvider);
    container.read(coreNextUserRepositoryProvider);
    container.read(coreNextSettingsRepositoryProvider);
    container.read(coreNextSaleRepositoryProvider);
    container.read(coreNextSaleRecorderProvider);
    // Must name only providers read above; an entry without its read would prove nothing.
    const std::vector<const ProviderBase*> built{
        &coreNextTransactionRunnerProvider,   &coreNextCustomerRepositoryProvider, &coreNextProductRepositoryProvider,
        &coreNextFinancialTransactionRepositoryProvider, &coreNextOrderRepositoryProvider,
        &coreNextInstallmentRepositoryProvider, &coreNextGibInvoiceRepositoryProvider,
        &coreNextDashboardRepositoryProvider, &coreNextUserRepositoryProvider, &coreNextSettingsRepositoryProvider,
        &coreNextSaleRepositoryProvider,      &coreNextSaleRecorderProvider};

    container.read(coreNextActiveDatabaseProvider.notifier)->set(second);
    // Checked before anything is read again, since a read would rebuild the provider and hide
    // whether the switch had dropped it.
    for (const ProviderBase* provider : built) EXPECT_FALSE(container.exists(*provider)) << provider->name().toStdString();
    EXPECT_NE(container.read(coreNextOrderRepositoryProvider), before);
    EXPECT_FALSE(container.read(coreNextCustomerRepositoryProvider)->exists(QStringLiteral("c1")));

    // None active: back to the database the overrides were made with.
    container.read(coreNextActiveDatabaseProvider.notifier)->set(nullptr);
    EXPECT_TRUE(container.read(coreNextCustomerRepositoryProvider)->exists(QStringLiteral("c1")));
    // A closed active handle counts as none.
    container.read(coreNextActiveDatabaseProvider.notifier)->set(second);
    // Closing changes the handle but not the slot that holds it, so the provider is invalidated by
    // hand to make it choose its database again. The close has to come before that rebuild.
    second->close();
    container.invalidate(coreNextCustomerRepositoryProvider);
    EXPECT_TRUE(container.read(coreNextCustomerRepositoryProvider)->exists(QStringLiteral("c1")));
}

}  // namespace
}  // namespace korvala::testing
