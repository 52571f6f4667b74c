/*
 * Tests the switch of a shop from its legacy database to a core database built from the cloud's
 * bootstrap. CloudCoreCutover::prepare does the switch, and WindowsCutoverStartup::prepare decides
 * at start-up whether to reuse a recorded one, attempt a first one or defer. The fake cloud builds
 * the bootstrap from its change log, and the preferences carry the record from one start to the
 * next. A failed first attempt must leave neither a file nor a record, so the shop goes on with
 * legacy. The later fixture adds a legacy outbox whose open rows have to reach the cloud before
 * the switch.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <csignal>

#include "core_next/infrastructure/repositories/core_next_settings_repository.h"
#include "infrastructure/database/schema/legacy_table_sql.h"
#include "core_next/infrastructure/sync/sync_v4_http_client.h"
#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"
#include "cutover_fixture.h"
#include "domain/services/password_hash_service.h"
#include "infrastructure/bootstrap/cloud_core_cutover.h"
#include "infrastructure/bootstrap/cutover_startup_sources.h"
#include "infrastructure/bootstrap/windows_cutover_startup.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_executor_impl.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "platform/json.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

namespace keys = cutover_keys;
using core_next::SyncBootstrapResponseDto;

// The id of the till under test. Customer changes are appended as coming from another device, so
// to this till they are foreign data.
const QString kDevice = QStringLiteral("device-this");

class CloudCutoverTest : public CutoverTest {
protected:
    // A start of this shop's computer, signed in, without the cloud's calls.
    WindowsCutoverInputs signedInStart() {
        // fetchBootstrap stays unset here; a test that expects a first cut-over has to add it.
        WindowsCutoverInputs startup;
        startup.coreDbPath = corePath();
        startup.legacyDbPath = legacyPath();
        startup.deviceId = kDevice;
        startup.isSignedIn = true;
        startup.preferences = preferences_;
        startup.companyId = FakeCloud::kCompanyId;
        return startup;
    }
    // The cloud is started for each test; its token and address are read later by inputs().
    void SetUp() override {
        CutoverTest::SetUp();
        resetCloud();
    }
    // A cloud of its own, with an empty change log.
    void resetCloud() {
        // The new server has its own address and token. Call inputs() or drainTo() only
        // afterwards, because both copy these values when they are called.
        cloud_ = std::make_unique<FakeCloud>();
        ASSERT_TRUE(cloud_->listen());
        token_ = cloud_->issueToken();
    }
    FakeCloud& cloud() { return *cloud_; }

    QString cutoverFolder() const { return databases() + QStringLiteral("/core_cutover"); }
    // Sorted by name, so the result can be compared with a fixed list: core, legacy, the legacy
    // manifest, preferences.
    QStringList cutoverFiles() const { return QDir(cutoverFolder()).entryList(QDir::Files, QDir::Name); }

    // Legacy users as older versions kept them: one PIN in clear, one user known by e-mail only.
    void writeLegacyUsers() {
        // The first user has each field filled; the second has an empty username and NULL for
        // name, role, hash and PIN, so the import has to fill the gaps.
        onLegacy(QStringLiteral(
            "CREATE TABLE users (id TEXT PRIMARY KEY, username TEXT, email TEXT, name TEXT, role TEXT, password_hash TEXT, "
            "pin TEXT);"
            "INSERT INTO users VALUES ('u-1', 'ayse', 'ayse@example.com', 'Ayşe Yılmaz', 'owner', 'pbkdf2-sha256$1$c2FsdA==$a2V5', "
            "'4321');"
            "INSERT INTO users VALUES ('u-2', '', 'kasa@example.com', NULL, NULL, NULL, NULL);"));
    }
    void appendCustomer(const QString& id, Json payload, const QString& operation = QStringLiteral("UPSERT")) {
        // The mutation id is derived from the entity id, so appending c-7 writes the change m-c-7.
        cloud().sync().append(FakeCloud::kCompanyId, {0, QStringLiteral("m-") + id, QStringLiteral("device-other"),
                                                    QStringLiteral("customer"), id, operation, std::move(payload), {}});
    }

    CloudCutoverInputs inputs(QString company = FakeCloud::kCompanyId) {
        CloudCutoverInputs values;
        values.settings.businessName = QStringLiteral("Şahin Kuruyemiş");
        values.deviceId = kDevice;
        // Swaps the API version: the last 7 characters of the server's base address are "/api/v1",
        // and the sync path takes their place.
        const QString base = cloud().baseUrl().chopped(7) + QStringLiteral("/api/v4/sync");
        // Copies the address and token and does not capture the fixture, so the function goes on
        // pointing at the cloud that was current when inputs() ran. A coroutine lambda reads its
        // captures from the closure object, so the closure must live until the task has ended.
        values.fetchBootstrap = [base, token = token_]() -> QCoro::Task<SyncBootstrapResponseDto> {
            core_next::SyncV4HttpClient client(
                base, kDevice, nullptr, [token]() -> QCoro::Task<std::optional<QString>> { co_return token; },
                std::chrono::milliseconds(2000));
            SyncBootstrapResponseDto reply = co_await client.bootstrap();
            co_return reply;
        };
        values.legacyDbPath = legacyPath();
        values.preferences = preferences_;
        values.companyId = std::move(company);
        return values;
    }

    std::unique_ptr<FakeCloud> cloud_;
    QString token_;
};

TEST_F(CloudCutoverTest, TheFirstCutOverBuildsAVerifiedCoreFileWithItsProofAndACopyWithoutSecrets) {
    writeLegacyShop();
    writeLegacyUsers();
    // A non-empty bootstrap is required here, because the legacy shop holds customers and an empty
    // one would be refused.
    appendCustomer(QStringLiteral("c-7"), Json{{"name", "Müşteri Çağrı"}, {"balance", 0}});
    // Two secrets that must be missing from the copied preferences, and one ordinary key that must
    // survive.
    preferences_->setString(QStringLiteral("sec_auth_access_token"), QStringLiteral("sealed"));
    preferences_->setString(QStringLiteral("remembered_password"), QStringLiteral("gizli"));
    preferences_->setString(QStringLiteral("printer_name"), QStringLiteral("Kasa"));
    // Files of an attempt that never finished and that no record names.
    QDir().mkpath(cutoverFolder());
    // The list includes a write-ahead companion, since a crashed attempt can leave more than the
    // database itself.
    for (const char* stale : {"core_1.db", "core_1.db-wal", "legacy_1.db", "preferences_1.json"}) {
        ASSERT_TRUE(writeFile(cutoverFolder() + "/" + stale, "half"));
    }

    const QString path = runTask(CloudCoreCutover::prepare(inputs()));
    EXPECT_EQ(QFileInfo(path).absolutePath(), cutoverFolder());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("core_"));
    // The stamp ties the files of one attempt together. Cutting the 5 characters of "core_" from
    // core_17.db gives 17, and the other names must carry the same 17. The exact list also proves
    // that the stale files are gone.
    const QString stamp = QFileInfo(path).completeBaseName().mid(5);
    EXPECT_EQ(cutoverFiles(), (QStringList{"core_" + stamp + ".db", "legacy_" + stamp + ".db",
                                           "legacy_" + stamp + ".db.manifest.json", "preferences_" + stamp + ".json"}));
    EXPECT_EQ(preferences_->getString(keys::cloudCutoverPath), path);
    EXPECT_EQ(preferences_->getString(keys::migrationState), QStringLiteral("completed"));
    // The recorded backup is checked against the live legacy file, so the record must name a copy
    // that still matches its source.
    EXPECT_TRUE(SqliteSnapshot::verify(preferences_->getString(keys::backupPath).value_or(""), legacyPath()));
    // The switch is recorded in two keys: the pilot must be on and the kill switch off.
    EXPECT_EQ(preferences_->getBool(keys::pilotEnabled), true);
    EXPECT_EQ(preferences_->getBool(keys::killSwitch), false);

    const QString copyPath = cutoverFolder() + "/preferences_" + stamp + ".json";
    // Collects every group and other permission; none may remain on the copy, which only its owner
    // may read.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(copyPath) & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFile::permissions(copyPath).testFlag(QFileDevice::ReadOwner));
    const Json copy = parseJson(QString::fromUtf8(readFile(copyPath)));
    EXPECT_EQ(copy.value("printer_name", ""), "Kasa");
    EXPECT_FALSE(copy.contains("sec_auth_access_token"));
    EXPECT_FALSE(copy.contains("remembered_password"));

    // Opened read-only, so the checks cannot alter the file they judge.
    SqliteConnection core(path, SqliteConnection::OpenMode::ReadOnly);
    const auto setting = [&core](const char* key) {
        return core.queryText(QStringLiteral("SELECT value FROM app_settings WHERE key = ?"), {QString::fromLatin1(key)});
    };
    // The company id is stored twice, as the tenant and as the mark of the cut-over; both must
    // name the company the bootstrap was fetched for.
    EXPECT_EQ(setting("tenant_id"), FakeCloud::kCompanyId);
    EXPECT_EQ(setting("cloud_core_cutover_v1"), FakeCloud::kCompanyId);
    EXPECT_EQ(setting("legacy_migration_completed"), QStringLiteral("true"));
    EXPECT_EQ(setting("sync_v4_full_bootstrap_repair_v1"), QStringLiteral("completed"));
    EXPECT_TRUE(setting("business_settings").value_or("").contains(QStringLiteral("Şahin Kuruyemiş")));
    EXPECT_EQ(core.queryInt64(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id = 'c-7'")), 1);

    // The legacy column name arrives as display_name, and an existing password hash is carried
    // over unchanged.
    const auto owner = core.queryOne(QStringLiteral("SELECT * FROM users WHERE id = 'u-1'"));
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->textOr("username"), "ayse");
    EXPECT_EQ(owner->textOr("display_name"), QStringLiteral("Ayşe Yılmaz"));
    EXPECT_EQ(owner->textOr("password_hash"), "pbkdf2-sha256$1$c2FsdA==$a2V5");
    // The PIN in clear is stored only as its hash, and it still opens the till.
    EXPECT_NE(owner->textOr("pin_hash"), "4321");
    // Comparing hashes as text would not do: the stored value is tested by verifying the old PIN
    // against it.
    EXPECT_TRUE(PasswordHashService().verifyPin(QStringLiteral("4321"), owner->textOr("pin_hash")).isValid);
    const auto cashier = core.queryOne(QStringLiteral("SELECT * FROM users WHERE id = 'u-2'"));
    ASSERT_TRUE(cashier);
    // An empty username is replaced by the e-mail, and a missing role becomes cashier, not owner.
    EXPECT_EQ(cashier->textOr("username"), "kasa@example.com");
    EXPECT_EQ(cashier->textOr("role"), "cashier");
    // No PIN stays NULL; hashing an empty text would have produced a value that looks like a PIN.
    EXPECT_TRUE(cashier->isNull("pin_hash"));
}

TEST_F(CloudCutoverTest, AFailedFirstCutOverDefersAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString company;
        // The 503 case has an empty prefix, which matches any text; the separate check for a
        // non-empty error keeps that case meaningful.
        QString error;  // a prefix
    };
    const std::vector<Case> cases{
        {"an empty bootstrap while the legacy file holds customers", [] {}, FakeCloud::kCompanyId,
         "cloud_cutover_empty_snapshot"},
        {"a balance that is no number",
         [this] { appendCustomer(QStringLiteral("c-8"), Json{{"name", "Borçlu"}, {"balance", "on iki"}}); },
         FakeCloud::kCompanyId, "cloud_cutover_balance_format:c-8"},
        {"a dropped bootstrap answer", [this] { cloud().sync().forceStatus(503); }, FakeCloud::kCompanyId, ""},
        {"a blank company", [] {}, "  ", "cloud_cutover_tenant_not_authorized"},
    };
    writeLegacyShop();
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new cloud per case, so that the customer c-8 or the forced 503 of one case does not
        // reach the next. The arrange functions ask for cloud() when they run and therefore get
        // the new one.
        resetCloud();
        testCase.arrange();
        // The key names are compared before and after, which shows that a failed attempt adds no
        // record.
        const QStringList keysBefore = preferences_->keys();
        QString error;
        try {
            // The legacy shop holds customers, so with an empty change log the attempt fails as an
            // empty snapshot and is not taken for a shop without customers.
            runTask(CloudCoreCutover::prepare(inputs(testCase.company)));
        } catch (const std::exception& failure) {
            error = QString::fromUtf8(failure.what());
        }
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(error.startsWith(testCase.error)) << error.toStdString();
        EXPECT_TRUE(cutoverFiles().isEmpty()) << cutoverFiles().join(", ").toStdString();
        EXPECT_EQ(preferences_->keys(), keysBefore);
    }
}

TEST_F(CloudCutoverTest, TheSnapshotCheckComparesEveryBootstrapCustomerInKurus) {
    writeCore(FakeCloud::kCompanyId, 0);
    // The stored balance is 13 kuruş; the cases below are measured against it.
    onCore(QStringLiteral("INSERT INTO customers (id, name, balance_cents, updated_at) VALUES ('c-1', 'Ali', 13, 1)"));
    const auto customer = [](const char* id, Json payload) {
        core_next::SyncPullChange change;
        change.entityType = QStringLiteral("customer");
        change.entityId = QString::fromLatin1(id);
        change.payload = std::move(payload);
        return change;
    };
    // 0.125 lira is 12.5 kuruş, which rounds away from zero to 13 and passes, while 0.12 gives 12
    // and fails. balance_cents wins when both fields are present, so the 99 lira beside it are
    // ignored. A customer missing from the core file is a mismatch even with balance 0.
    const struct {
        const char* name;
        core_next::SyncPullChange change;
        QString error;  // empty: passes
    } cases[] = {
        {"lira rounded half away from zero", customer("c-1", Json{{"balance", 0.125}}), ""},
        {"kuruş win over lira", customer("c-1", Json{{"balance_cents", 13}, {"balance", 99}}), ""},
        {"a kuruş off", customer("c-1", Json{{"balance", 0.12}}), "cloud_cutover_balance_mismatch:c-1"},
        {"a customer the core file lacks", customer("c-2", Json{{"balance", 0}}), "cloud_cutover_balance_mismatch:c-2"},
        {"no number", customer("c-1", Json{{"balance", "on üç"}}), "cloud_cutover_balance_format:c-1"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SyncBootstrapResponseDto reply;
        reply.changes = {testCase.change};
        reply.nextCursor = 1;
        SqliteConnection core(corePath(), SqliteConnection::OpenMode::ReadOnly);
        QString error;
        try {
            CloudCoreCutover::verifySnapshot(core, reply);
        } catch (const std::exception& failure) {
            error = QString::fromUtf8(failure.what());
        }
        // Compared in full, so a passing case must raise nothing and a failing one must name the
        // customer.
        EXPECT_EQ(error, testCase.error);
    }
}

TEST_F(CloudCutoverTest, ARecordedCutOverIsReusedFollowsAMovedFolderAndStopsTheStartWhenItsFileIsGone) {
    // No change is appended, so the bootstrap is empty. That is accepted for a shop written with
    // 0, unlike the shop with customers in the failing case above.
    writeLegacyShop(0);
    const QString installed = runTask(CloudCoreCutover::prepare(inputs()));
    const QString backup = preferences_->getString(keys::backupPath).value_or("");

    // These inputs have no bootstrap function, so this start can only succeed by reusing the
    // recorded file.
    WindowsCutoverInputs startup = signedInStart();
    // Counts the bootstrap requests; the number must not grow when the start reuses the file.
    const auto requests = [this] { return cloud().requestsTo("GET", QStringLiteral("/api/v4/sync/bootstrap")).size(); };
    const auto fetched = requests();
    WindowsCutoverStartupResult result = runTask(WindowsCutoverStartup::prepare(startup));
    EXPECT_EQ(result.installedCorePath, installed);
    EXPECT_TRUE(result.cutoverRequired);
    EXPECT_EQ(requests(), fetched);

    // The shop's data folder was moved: the record still names the old place.
    preferences_->setString(keys::cloudCutoverPath, QStringLiteral("/old/place/core_cutover/") + QFileInfo(installed).fileName());
    // Only the folder part is wrong, the file names are kept. The start must find both files in
    // the present folder and write the corrected paths back.
    preferences_->setString(keys::backupPath, QStringLiteral("/old/place/core_cutover/") + QFileInfo(backup).fileName());
    result = runTask(WindowsCutoverStartup::prepare(startup));
    EXPECT_EQ(result.installedCorePath, installed);
    EXPECT_EQ(preferences_->getString(keys::cloudCutoverPath), installed);
    EXPECT_EQ(preferences_->getString(keys::backupPath), backup);

    // With a record but no file the start must stop with an error. It is not treated as a first
    // cut-over, so nothing is rebuilt and the shop does not drop back to the legacy file.
    ASSERT_TRUE(QFile::remove(installed));
    try {
        runTask(WindowsCutoverStartup::prepare(startup));
        ADD_FAILURE() << "a recorded cut-over without its file started";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("cloud_cutover_database_missing"));
    }
}

// A shop switched by an earlier version has its settings as texts in the core file, which the
// core engine refuses (so no receipt was queued): the next start writes them again typed.
TEST_F(CloudCutoverTest, SettingsAnEarlierCutOverStoredAsTextsAreTypedAtTheNextStart) {
    writeLegacyShop(0);
    const QString installed = runTask(CloudCoreCutover::prepare(inputs()));
    // Each value is a text here, the port as "9101" and the truth values as "1" and "0", with an
    // empty text for the number of copies.
    const Json asTexts = {{"business_name", "Şahin Kuruyemiş"}, {"printer_port", "9101"}, {"paper_width", "58"},
                          {"print_receipt", "1"},                {"print_qr_code", "0"},     {"printer_ip", "10.0.0.7"},
                          {"print_copies", ""}};
    {
        // The block closes this connection before the file is opened again through
        // CoreAppDatabase.
        SqliteConnection core(installed);
        core.execute(QStringLiteral("UPDATE app_settings SET value = ? WHERE key = 'business_settings'"),
                     {QString::fromStdString(asTexts.dump())});
    }
    // Opens, reads and closes the file on each call, so the start-up in between does not meet a
    // file still held open by the test.
    const auto readBack = [&installed] {
        const std::shared_ptr<CoreAppDatabase> core = CoreAppDatabase::open(installed);
        const Settings settings = CoreNextSettingsRepository::fromCoreAppDatabase(*core)->getSettings();
        core->close();
        return settings;
    };
    // Shows first that the text record really is refused; without this the later reading would
    // prove nothing.
    EXPECT_THROW(readBack(), ArgumentError);

    WindowsCutoverInputs startup = signedInStart();
    // The retyping happens during a start that reuses the cut-over, so the path must stay the
    // same.
    ASSERT_EQ(runTask(WindowsCutoverStartup::prepare(startup)).installedCorePath, installed);
    const Settings settings = readBack();
    EXPECT_EQ(settings.businessName, QStringLiteral("Şahin Kuruyemiş"));
    EXPECT_EQ(settings.printerPort, 9101);
    EXPECT_EQ(settings.paperWidth, 58);
    EXPECT_TRUE(settings.printReceipt);
    EXPECT_FALSE(settings.printQRCode);
    EXPECT_EQ(settings.printerIp, QStringLiteral("10.0.0.7"));
    // The empty text cannot become a number, so the default of a fresh Settings is expected.
    EXPECT_EQ(settings.printCopies, Settings().printCopies);
    // Typed once: a readable record is left as it is.
    EXPECT_FALSE(CloudCoreCutover::retypeTextSettings(installed));
}

TEST_F(CloudCutoverTest, WithoutSignInOrDeviceTheFirstCutOverWaitsWithoutAsking) {
    writeLegacyShop();
    WindowsCutoverInputs startup;
    startup.coreDbPath = corePath();
    startup.legacyDbPath = legacyPath();
    startup.preferences = preferences_;
    startup.companyId = FakeCloud::kCompanyId;
    // Each pair lacks one half of the identity: a device without a sign-in, then a sign-in without
    // a device.
    for (const auto& [deviceId, isSignedIn] : {std::pair{kDevice, false}, std::pair{QString(), true}}) {
        startup.deviceId = deviceId;
        startup.isSignedIn = isSignedIn;
        const WindowsCutoverStartupResult result = runTask(WindowsCutoverStartup::prepare(startup));
        EXPECT_TRUE(result.deferred);
        EXPECT_FALSE(result.cutoverRequired);
        EXPECT_EQ(result.deferralReason, WindowsCutoverStartup::kIdentityMissing);
    }
    // The missing identity is noticed before the cloud is contacted, so not a single request may
    // have arrived.
    EXPECT_TRUE(cloud().requests().isEmpty());

    // A failed first cut-over reaches the error sink and the start goes on.
    startup.deviceId = kDevice;
    startup.isSignedIn = true;
    startup.fetchBootstrap = inputs().fetchBootstrap;
    QStringList sunk;
    startup.onDeferredError = [&sunk](const QString& error) { sunk << error; };
    // The legacy shop holds customers and the cloud's log is empty, so this first attempt fails.
    // The start must return normally, with the same text as its reason and exactly once in the
    // sink.
    const WindowsCutoverStartupResult result = runTask(WindowsCutoverStartup::prepare(startup));
    EXPECT_TRUE(result.deferred);
    EXPECT_EQ(result.deferralReason, QStringLiteral("cloud_cutover_empty_snapshot"));
    EXPECT_EQ(sunk, QStringList{"cloud_cutover_empty_snapshot"});
}

// The shop's settings row as older versions left it, through a whole first cut-over at start-up:
// the core engine serves what the legacy engine read, numbers as numbers and without the
// secrets; a row the legacy engine cannot read keeps the shop on legacy.
TEST_F(CloudCutoverTest, TheShopsSettingsCrossTypedAndAnUnreadableRowKeepsTheShopOnLegacy) {
    // The current table comes from the application's own schema text; the older one lacks most
    // columns, so the reader has to cope with missing ones.
    const QString current = QString::fromLatin1(legacy_sql::kCreateSettings);
    const QString older = QStringLiteral(
        "CREATE TABLE settings (id INTEGER PRIMARY KEY AUTOINCREMENT, business_name TEXT NOT NULL, "
        "business_phone TEXT NOT NULL, business_address TEXT NOT NULL, printer_ip TEXT, "
        "printer_port INTEGER NOT NULL DEFAULT 9100, created_at TEXT NOT NULL)");
    // created_at is fixed in front, so extra columns must start with a comma and values must begin
    // with the creation time. For example ", printer_port" goes with "'2024-03-01', 'abc'".
    const auto row = [](const QString& columns, const QString& values) {
        return QStringLiteral("INSERT INTO settings (business_name, business_phone, business_address, created_at") +
               columns + QStringLiteral(") VALUES ('Şahin Kuruyemiş', '0532 000 00 00', 'Çarşı 5', ") + values +
               QLatin1Char(')');
    };
    struct Case {
        const char* name;
        QString table;
        QString row;  // empty: the table has no row
        std::function<void(const Settings&)> check;
        QString error;  // set: the cut-over defers with this reason
    };
    // The first cases must switch and are judged by check; those with an error text must defer and
    // have no check, because the loop moves on before calling it.
    const std::vector<Case> cases{
        {"numbers written as texts, with the SMS key and the PIN hash", current,
         row(QStringLiteral(", printer_ip, printer_port, paper_width, print_receipt, print_copies, label_width_mm, "
                            "sms_auto_debt_reminder_min_amount, sms_monthly_limit, sms_api_key, admin_pin_code"),
             QStringLiteral("'2024-03-01T09:15:00.000', '192.168.1.50', '9100', '58', '1', '2', '40', '150.5', "
                            "'300', 'KEY-42-SECRET', 'pbkdf2-sha256$1$c2FsdA==$cGlu'")),
         [](const Settings& s) {
             // The numbers were inserted as texts, yet they must arrive typed: '9100' as the
             // number 9100 and '1' as true.
             EXPECT_EQ(s.businessName, QStringLiteral("Şahin Kuruyemiş"));
             EXPECT_EQ(s.printerIp, QStringLiteral("192.168.1.50"));
             EXPECT_EQ(s.printerPort, 9100);
             EXPECT_EQ(s.paperWidth, 58);
             EXPECT_TRUE(s.printReceipt);
             EXPECT_EQ(s.printCopies, 2);
             EXPECT_EQ(s.labelWidthMm, 40);
             EXPECT_DOUBLE_EQ(s.smsAutoDebtReminderMinAmount, 150.5);
             EXPECT_EQ(s.smsMonthlyLimit, 300);
             EXPECT_EQ(s.createdAt.toLocalIso(), QStringLiteral("2024-03-01T09:15:00.000"));
             // The PIN hash was in the legacy row but must not be served by the core engine.
             EXPECT_FALSE(s.adminPinCode);
         },
         {}},
        {"empty and missing values", current,
         row(QStringLiteral(", business_tax_id, printer_name, printer_ip, business_logo, sms_provider"),
             QStringLiteral("'2024-03-01 09:15:00', NULL, NULL, '', '', NULL")),
         [](const Settings& s) {
             // NULL and empty text are kept apart: the NULL tax id stays unset and the empty
             // printer address stays an empty text. An empty logo counts as no logo.
             EXPECT_FALSE(s.businessTaxId);
             EXPECT_FALSE(s.printerName);
             EXPECT_EQ(s.printerIp, QString());
             EXPECT_FALSE(s.hasBusinessLogo());
             EXPECT_EQ(s.printerPort, 9100);
             EXPECT_TRUE(s.printReceipt);
         },
         {}},
        {"an older file's row without most columns", older,
         row(QStringLiteral(", printer_port"), QStringLiteral("'2019-05-02 10:00:00', '9101'")),
         [](const Settings& s) {
             EXPECT_EQ(s.printerPort, 9101);
             // The old table has no such column, so the default applies, while the port that is
             // present keeps its 9101.
             EXPECT_EQ(s.paperWidth, 80);
             EXPECT_TRUE(s.printReceipt);
             EXPECT_EQ(s.labelDpi, 203);
             EXPECT_EQ(s.activeReceiptPrinterId, QStringLiteral("receipt-printer-primary"));
         },
         {}},
        {"a table without its row", current, {},
         [](const Settings& s) {
             // Without a row the cut-over still goes through and serves the default settings.
             EXPECT_EQ(s.businessName, QStringLiteral("Korvala OS"));
             EXPECT_EQ(s.printerPort, 9100);
             EXPECT_TRUE(s.printReceipt);
         },
         {}},
        {"a port that is no number", current, row(QStringLiteral(", printer_port"), QStringLiteral("'2024-03-01', 'abc'")),
         nullptr,
         QStringLiteral("cloud_cutover_settings_unreadable: Ayarlar okunamadı: \"printer_port\" alanı tam sayı olmalı.")},
        {"a truth value in words", current, row(QStringLiteral(", print_receipt"), QStringLiteral("'2024-03-01', 'evet'")),
         nullptr,
         QStringLiteral("cloud_cutover_settings_unreadable: Ayarlar okunamadı: \"print_receipt\" alanı 1 ya da 0 olmalı.")},
        {"a creation time that is no time", current, row({}, QStringLiteral("'dün'")), nullptr,
         QStringLiteral("cloud_cutover_settings_unreadable: Ayarlar okunamadı: \"created_at\" geçerli bir tarih değil.")},
    };
    int attempt = 0;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Clears the legacy file and also the cut-over files of the case before, since the
        // deferring cases expect an empty folder.
        ASSERT_TRUE(QDir(databases()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(databases()));
        // A new preferences file for each case. With the old one, the record of an earlier switch
        // would make this start a reuse and not a first cut-over.
        preferences_ = std::make_shared<SharedPreferences>(file(QStringLiteral("preferences_%1.json").arg(++attempt)));
        {
            // The block closes the writing connection before the start opens the file. The file
            // holds only the settings table and so no customers, which is why the empty bootstrap
            // is accepted.
            SqliteConnection legacy(legacyPath());
            legacy.exec(testCase.table);
            if (!testCase.row.isEmpty()) legacy.exec(testCase.row);
        }
        WindowsCutoverInputs startup = signedInStart();
        startup.fetchBootstrap = inputs().fetchBootstrap;
        // The settings come from the legacy file through this function, read-only and at the time
        // the start asks. The business name set in inputs() is not used, because only its
        // fetchBootstrap is taken over.
        startup.readSettings = [this] {
            SqliteConnection legacy(legacyPath(), SqliteConnection::OpenMode::ReadOnly);
            return cutover_startup_sources::readShopSettings(legacy);
        };
        QStringList sunk;
        startup.onDeferredError = [&sunk](const QString& error) { sunk << error; };
        const WindowsCutoverStartupResult result = runTask(WindowsCutoverStartup::prepare(startup));

        // A deferral must leave no trace: no core path in the result, no record in the preferences
        // and no file in the folder.
        if (!testCase.error.isEmpty()) {
            EXPECT_TRUE(result.deferred);
            EXPECT_FALSE(result.cutoverRequired);
            EXPECT_FALSE(result.installedCorePath);
            EXPECT_EQ(result.deferralReason, testCase.error);
            EXPECT_EQ(sunk, QStringList{testCase.error});
            EXPECT_FALSE(preferences_->contains(keys::cloudCutoverPath));
            EXPECT_FALSE(preferences_->contains(keys::pilotEnabled));
            EXPECT_TRUE(cutoverFiles().isEmpty()) << cutoverFiles().join(", ").toStdString();
            continue;
        }
        // Stops here with the deferral reason in the message, since the next lines read the
        // optional path.
        ASSERT_TRUE(result.installedCorePath) << result.deferralReason.value_or("").toStdString();
        EXPECT_TRUE(result.cutoverRequired);
        const std::shared_ptr<CoreAppDatabase> core = CoreAppDatabase::open(*result.installedCorePath);
        const Settings served = CoreNextSettingsRepository::fromCoreAppDatabase(*core)->getSettings();
        // The raw record is read beside the served settings, because reading through the
        // repository would not show how a value is stored or whether a secret lies in the text.
        const QString stored =
            core->targetDb()->queryText(QStringLiteral("SELECT value FROM app_settings WHERE key = 'business_settings'")).value_or("");
        // The port is also kept under a key of its own, as plain text, and must agree with the
        // served number.
        const std::optional<QString> plainPort =
            core->targetDb()->queryText(QStringLiteral("SELECT value FROM app_settings WHERE key = 'printer_port'"));
        // The raw reads use this connection, so it is closed only after them.
        core->close();
        testCase.check(served);
        // The stored JSON must hold a real integer; "9100" in quotes would fail here.
        EXPECT_TRUE(parseJson(stored)["printer_port"].is_number_integer()) << stored.toStdString();
        EXPECT_EQ(plainPort, QString::number(served.printerPort));
        // Looks for a fragment of the key and of the hash in the whole text, so a secret under any
        // field name would be found.
        EXPECT_FALSE(stored.contains(QStringLiteral("KEY-42"))) << stored.toStdString();
        EXPECT_FALSE(stored.contains(QStringLiteral("pbkdf2"))) << stored.toStdString();
    }
}

// A shop on the real legacy schema whose first start after sign-in switches it to the core
// engine, with the legacy push as the start's drain.
class LegacyOutboxCutoverTest : public CloudCutoverTest {
protected:
    // The manager holds the legacy file open, so it is released before the base cleans up.
    void TearDown() override {
        manager_.reset();
        CloudCutoverTest::TearDown();
    }

    // A fresh folder, preferences, legacy file and cloud for each case.
    void openShop(int serial) {
        // The manager goes first, because its open file lies in the folder removed next.
        manager_.reset();
        QDir(databases()).removeRecursively();
        QDir().mkpath(databases());
        // The serial gives each case a file name of its own, so no record of an earlier case is
        // read back.
        preferences_ = std::make_shared<SharedPreferences>(file(QStringLiteral("preferences_%1.json").arg(serial)));
        // The drain is given these preferences, so they must carry the same device id as the
        // start.
        preferences_->setString(QStringLiteral("korvala_device_id"), kDevice);
        resetCloud();
        DatabaseManagerOptions options;
        // Copies the path, so the function does not depend on the fixture after it has been handed
        // over.
        options.applicationSupportFolder = [root = path()] { return root; };
        options.inMemory = false;
        manager_ = std::make_unique<DatabaseManager>(std::move(options));
        // The manager works out its own path. If it differed from the fixture's, the rows would go
        // into one file and the cut-over would read another.
        ASSERT_EQ(manager_->getLegacyDatabasePath(), legacyPath());
        manager_->getDatabase();
        // Another till's customer, so the bootstrap is never empty.
        appendCustomer(QStringLiteral("c-7"), Json{{"name", "Müşteri"}, {"balance", 0}});
    }
    // A light executor over the manager's one connection, created anew for each use.
    DbExecutorImpl legacySql() { return DbExecutorImpl(manager_->getDatabase()); }

    // A sale rung up on the legacy engine and queued for the cloud with it.
    void ringUpSale(const QString& id) {
        // The sale row and its outbox row carry the same id, so a test can follow one sale through
        // the legacy file, the cloud and the core file.
        DbExecutorImpl sql = legacySql();
        const QString now = QStringLiteral("2025-03-04T10:15:00.000Z");
        sql.rawInsert(QStringLiteral("INSERT INTO sales (id, receipt_no, total_amount, paid_amount, payment_method, created_at, "
                                     "updated_at) VALUES (?, ?, 125.5, 125.5, 'cash', ?, ?)"),
                      {id, QStringLiteral("R-") + id, now, now});
        // A queued row starts as PENDING. The total of 125.5 is the amount later expected as 12550
        // cents in the core file.
        SyncOutboxV4::enqueue(sql, id, QStringLiteral("sale"), QStringLiteral("UPSERT"),
                              Json{{"id", toStd(id)}, {"receipt_no", toStd(QStringLiteral("R-") + id)}, {"total_amount", 125.5},
                                   {"paid_amount", 125.5}, {"payment_method", "cash"}, {"status", "completed"},
                                   {"created_at", toStd(now)}, {"items", Json::array()}});
    }
    // A row queued earlier that the cloud already settled as `state`.
    void queueSettled(const QString& id, const QString& state) {
        DbExecutorImpl sql = legacySql();
        SyncOutboxV4::enqueue(sql, id, QStringLiteral("customer"), QStringLiteral("UPSERT"),
                              Json{{"id", toStd(id)}, {"name", "Eski Müşteri"}});
        // Overwrites the fresh state in place, so the row looks settled although it was never
        // sent.
        sql.rawUpdate(QStringLiteral("UPDATE sync_outbox_v4 SET state = ?, attempts = 5 WHERE entity_id = ?"), {state, id});
    }
    // No row gives an empty optional, which the cases read as acknowledged: a push the cloud
    // accepted removes its outbox row.
    std::optional<QString> legacyState(const QString& id) {
        const auto rows = legacySql().rawQuery(QStringLiteral("SELECT state FROM sync_outbox_v4 WHERE entity_id = ?"), {id});
        return rows.empty() ? std::nullopt : std::optional(rows.front().textOr(QStringLiteral("state")));
    }
    // Keeps a copy of the current token but works on the manager itself, so build it after
    // openShop() and do not use it once the manager is reset.
    LegacyOutboxDrain drainTo(const QString& apiBaseUrl) {
        return cutover_startup_sources::makeLegacyOutboxDrain(
            apiBaseUrl, [token = token_]() -> std::optional<QString> { return token; }, preferences_, *manager_);
    }
    // Counts and does not merely search, so a sale stored twice shows up as 2.
    int cloudCopies(const QString& id) {
        int copies = 0;
        for (const FakeSyncService::Change& change : cloud().sync().changes(FakeCloud::kCompanyId))
            if (change.entityId == id) ++copies;
        return copies;
    }
    WindowsCutoverInputs startupInputs() {
        const CloudCutoverInputs cloudInputs = inputs();
        // Joins the signed-in start with the cloud calls. An arrange function may still replace
        // the drain before the start runs.
        WindowsCutoverInputs startup = signedInStart();
        startup.fetchBootstrap = cloudInputs.fetchBootstrap;
        startup.drainLegacyOutbox = drainTo(cloud().baseUrl());
        startup.drainTimeLimit = std::chrono::milliseconds(10'000);
        return startup;
    }

    std::unique_ptr<DatabaseManager> manager_;
};

TEST_F(LegacyOutboxCutoverTest, TheSwitchTakesPlaceOnlyOnceNoLegacyRowIsLeftBehind) {
    const QString sale = QStringLiteral("s-1");
    struct Case {
        const char* name;
        std::function<void(WindowsCutoverInputs&)> arrange;
        // Being pushed and being switched are separate outcomes. A refused push reaches the cloud
        // without a switch, and an outbox emptied earlier switches without a push.
        bool isSwitched;
        bool isPushedAtStart;
        int cloudCopies;                     // of the sale
        std::optional<QString> legacyState;  // of the sale's outbox row afterwards; none: acknowledged
        std::map<QString, QString> coreEvents;  // entity id -> core outbox state
    };
    const std::vector<Case> cases{
        {"everything reached the cloud on an earlier day",
         [&](WindowsCutoverInputs& startup) {
             // This push happens while the case is being arranged, before the pushes are counted,
             // so the start itself must send nothing.
             ringUpSale(sale);
             runTask(startup.drainLegacyOutbox());
         },
         true, false, 1, std::nullopt, {}},
        {"a sale the cloud takes now", [&](WindowsCutoverInputs&) { ringUpSale(sale); }, true, true, 1, std::nullopt, {}},
        {"a sale the cloud stored before the app was killed, left sending",
         [&](WindowsCutoverInputs& startup) {
             ringUpSale(sale);
             // The row is copied before the drain, which removes it, and put back with its old
             // mutation id as SENDING. The start sends it again, and the cloud must recognise the
             // id and keep a single copy.
             const SqliteRow row = legacySql().rawQuery(QStringLiteral("SELECT * FROM sync_outbox_v4")).front();
             runTask(startup.drainLegacyOutbox());
             legacySql().rawInsert(QStringLiteral("INSERT INTO sync_outbox_v4 (mutation_id, entity_type, entity_id, operation, "
                                                  "payload, state, created_at) VALUES (?, 'sale', ?, 'UPSERT', ?, 'SENDING', ?)"),
                                   {row.value(QStringLiteral("mutation_id")), sale, row.value(QStringLiteral("payload")),
                                    row.value(QStringLiteral("created_at"))});
         },
         true, true, 1, std::nullopt, {}},
        {"a row an older version marked failed",
         [&](WindowsCutoverInputs&) {
             ringUpSale(sale);
             // FAILED is not a final state: the row must be sent again and may not be skipped.
             legacySql().rawUpdate(QStringLiteral("UPDATE sync_outbox_v4 SET state = 'FAILED'"));
         },
         true, true, 1, std::nullopt, {}},
        {"the cloud out of reach",
         [&](WindowsCutoverInputs& startup) {
             ringUpSale(sale);
             // An address other than the fake cloud's, so that no push arrives there and the row
             // stays PENDING.
             startup.drainLegacyOutbox = drainTo(QStringLiteral("http://127.0.0.1:1/api/v1"));
         },
         false, false, 0, QStringLiteral("PENDING"), {}},
        {"the cloud refusing the whole push",
         [&](WindowsCutoverInputs&) {
             ringUpSale(sale);
             // The refusal concerns the whole batch and not the row, so the push is seen by the
             // cloud but the row stays PENDING and blocks the switch.
             cloud().sync().refuseBatchesWith(sale, 503, QStringLiteral("maintenance"));
         },
         false, true, 0, QStringLiteral("PENDING"), {}},
        {"no push at hand",
         [&](WindowsCutoverInputs& startup) {
             ringUpSale(sale);
             // An empty function stands for a start without a push; the open row alone must then
             // hold back the switch.
             startup.drainLegacyOutbox = {};
         },
         false, false, 0, QStringLiteral("PENDING"), {}},
        {"rows the cloud refused for good, one of them now",
         [&](WindowsCutoverInputs&) {
             ringUpSale(sale);
             // Rows the cloud has refused for good do not block the switch, since sending them
             // again would not settle them. They are carried into the core outbox, where CONFLICT
             // keeps its name and DEAD_LETTER becomes REJECTED.
             cloud().sync().rejectOn(sale, QStringLiteral("invalid_payload"));
             queueSettled(QStringLiteral("c-conflict"), QStringLiteral("CONFLICT"));
             queueSettled(QStringLiteral("c-dead"), QStringLiteral("DEAD_LETTER"));
         },
         true, true, 0, QStringLiteral("REJECTED"),
         {{sale, QStringLiteral("REJECTED")}, {QStringLiteral("c-conflict"), QStringLiteral("CONFLICT")},
          {QStringLiteral("c-dead"), QStringLiteral("REJECTED")}}},
    };
    int serial = 0;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The order is fixed: the shop and its cloud first, then the inputs that copy their
        // addresses, then the case's own changes to them.
        openShop(++serial);
        WindowsCutoverInputs startup = startupInputs();
        testCase.arrange(startup);
        // Taken after arranging, so only pushes made by the start itself count as growth.
        const qsizetype pushesBefore = cloud().requestsTo("POST", QStringLiteral("/api/v4/sync/push")).size();

        // The task may take 30 seconds, longer than the 10 allowed for the drain, so a slow drain
        // ends by its own limit and not by the test's.
        const WindowsCutoverStartupResult result = runTask(WindowsCutoverStartup::prepare(startup), 30'000);

        EXPECT_EQ(cloud().requestsTo("POST", QStringLiteral("/api/v4/sync/push")).size() > pushesBefore,
                  testCase.isPushedAtStart);
        EXPECT_EQ(cloudCopies(sale), testCase.cloudCopies);
        EXPECT_EQ(legacyState(sale), testCase.legacyState);
        // The legacy file keeps its sale in every case.
        EXPECT_EQ(legacySql().rawQuery(QStringLiteral("SELECT id FROM sales WHERE id = ?"), {sale}).size(), 1u);
        if (!testCase.isSwitched) {
            EXPECT_TRUE(result.deferred);
            EXPECT_FALSE(result.cutoverRequired);
            // The number behind the colon is the count of rows still waiting, here the one sale.
            EXPECT_EQ(result.deferralReason, QStringLiteral("cloud_cutover_unpushed_legacy_outbox:1"));
            EXPECT_FALSE(preferences_->contains(keys::cloudCutoverPath));
            EXPECT_TRUE(cutoverFiles().isEmpty()) << cutoverFiles().join(", ").toStdString();
            continue;
        }
        ASSERT_FALSE(result.deferred) << result.deferralReason.value_or("").toStdString();
        ASSERT_TRUE(result.installedCorePath);
        EXPECT_EQ(preferences_->getString(keys::cloudCutoverPath), result.installedCorePath);
        SqliteConnection core(*result.installedCorePath, SqliteConnection::OpenMode::ReadOnly);
        // The core file takes its sales from the bootstrap, so the sale is there only if the cloud
        // has it: 125.5 becomes 12550 cents. The refused sale is missing from the core file and
        // stays in the legacy one.
        EXPECT_EQ(core.queryInt64(QStringLiteral("SELECT total_cents FROM sales WHERE id = ?"), {sale}),
                  testCase.cloudCopies == 1 ? std::optional<std::int64_t>(12550) : std::nullopt);
        // The whole map is compared, so an unexpected extra event fails as well as a missing one.
        std::map<QString, QString> events;
        for (const SqliteRow& row : core.query(QStringLiteral("SELECT entity_id, sync_state FROM sync_events")))
            events[row.textOr(QStringLiteral("entity_id"))] = row.textOr(QStringLiteral("sync_state"));
        EXPECT_EQ(events, testCase.coreEvents);
    }
}

// The cut-over's own reconciliation, for a caller that did not drain first.
TEST_F(LegacyOutboxCutoverTest, TheCloudCutOverRefusesWhileALegacyRowIsUnpushed) {
    openShop(1);
    ringUpSale(QStringLiteral("s-1"));
    ringUpSale(QStringLiteral("s-2"));
    // A dead-letter row is settled and is not counted: two waiting sales beside it give the 2 in
    // the message below.
    queueSettled(QStringLiteral("c-dead"), QStringLiteral("DEAD_LETTER"));
    const QStringList keysBefore = preferences_->keys();
    try {
        // Calls the cut-over directly, without the start and its drain, so the count of open rows
        // has to be made by the cut-over itself.
        runTask(CloudCoreCutover::prepare(inputs()));
        ADD_FAILURE() << "switched with unpushed sales";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("cloud_cutover_unpushed_legacy_outbox:2"));
    }
    EXPECT_TRUE(cutoverFiles().isEmpty()) << cutoverFiles().join(", ").toStdString();
    EXPECT_EQ(preferences_->keys(), keysBefore);
    // The refused attempt must leave the waiting sale as it was, ready for the next push.
    EXPECT_EQ(legacyState(QStringLiteral("s-1")), QStringLiteral("PENDING"));
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

// The child half of the test below: a first cut-over that dies inside the bootstrap's ingestion.
TEST(CloudCutoverChild, DISABLED_DiesWhileIngesting) {
    // Set only by the parent test. Without it the test skips, so running the disabled tests by
    // hand does not kill the process.
    const QString root = qEnvironmentVariable("KORVALA_CLOUD_CHILD_ROOT");
    if (root.isEmpty()) GTEST_SKIP();
    // SIGKILL cannot be caught, so no destructor, rollback or cleanup runs, much as in a power
    // cut. The hook fires when the first change is applied.
    core_next::SyncV4PullIngestionService::setAppliedChangeHookForTesting(
        [](const core_next::SyncPullChange&) { ::raise(SIGKILL); });
    CloudCutoverInputs values;
    values.deviceId = kDevice;
    // The parent has already turned this address into the sync path, so it is used as it is.
    const QString base = qEnvironmentVariable("KORVALA_CLOUD_CHILD_BASE");
    const QString token = qEnvironmentVariable("KORVALA_CLOUD_CHILD_TOKEN");
    values.fetchBootstrap = [base, token]() -> QCoro::Task<SyncBootstrapResponseDto> {
        core_next::SyncV4HttpClient client(
            base, kDevice, nullptr, [token]() -> QCoro::Task<std::optional<QString>> { co_return token; },
            std::chrono::milliseconds(10000));
        SyncBootstrapResponseDto reply = co_await client.bootstrap();
        co_return reply;
    };
    // Both paths are spelled out, because the child has no fixture; they must match the places the
    // parent's fixture uses below the same root.
    values.legacyDbPath = root + QStringLiteral("/databases/korvala_pos.db");
    values.preferences = std::make_shared<SharedPreferences>(root + QStringLiteral("/shared_preferences.json"));
    values.companyId = FakeCloud::kCompanyId;
    runTask(CloudCoreCutover::prepare(std::move(values)), 60'000);
}

TEST_F(CloudCutoverTest, AStartKilledWhileIngestingRecordsNothingAndTheNextCutOverClearsWhatItLeft) {
    writeLegacyShop();
    // At least one change is needed: with an empty bootstrap the hook would not fire and the child
    // would not die.
    appendCustomer(QStringLiteral("c-7"), Json{{"name", "Müşteri"}, {"balance", 0}});
    QProcess child;
    // Starts from the parent's environment, so the child keeps the settings this executable needs
    // to run.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORVALA_CLOUD_CHILD_ROOT"), path());
    environment.insert(QStringLiteral("KORVALA_CLOUD_CHILD_BASE"), cloud().baseUrl().chopped(7) + QStringLiteral("/api/v4/sync"));
    environment.insert(QStringLiteral("KORVALA_CLOUD_CHILD_TOKEN"), token_);
    child.setProcessEnvironment(environment);
    // Runs this same executable again with only the child test selected. The second flag is needed
    // because the filter alone does not run a disabled test.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CloudCutoverChild.DISABLED_DiesWhileIngesting"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    // The parent serves the child's bootstrap request meanwhile.
    while (child.state() != QProcess::NotRunning && waited.elapsed() < 60'000) {
        // The fake cloud lives in this process and needs its event loop, so the wait alternates
        // short event runs with short waits. One long waitForFinished() would leave the child's
        // request unanswered.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        child.waitForFinished(20);
    }
    // Reached after 60 seconds at the latest; a child still running then fails the test here.
    ASSERT_EQ(child.state(), QProcess::NotRunning);
    // A crash exit tells death by the signal from an ordinary end, such as a skipped or failed
    // child test.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
    // The child worked on the file in its own process, so the copy in memory is read again;
    // otherwise the checks below would only see the parent's old state.
    preferences_->reload();
    EXPECT_FALSE(preferences_->contains(keys::cloudCutoverPath));
    EXPECT_FALSE(preferences_->contains(keys::migrationState));
    const QStringList left = cutoverFiles();
    // The killed attempt must have left a core file, or the next step would have nothing to clear.
    EXPECT_FALSE(left.filter(QStringLiteral("core_")).isEmpty()) << left.join(", ").toStdString();

    // The hook was set only in the child, so this attempt in the parent runs to its end.
    const QString installed = runTask(CloudCoreCutover::prepare(inputs()));
    const QString stamp = QFileInfo(installed).completeBaseName().mid(5);
    // Exactly the four files of the new stamp may remain, which shows that the leftovers were
    // removed.
    EXPECT_EQ(cutoverFiles(), (QStringList{"core_" + stamp + ".db", "legacy_" + stamp + ".db",
                                           "legacy_" + stamp + ".db.manifest.json", "preferences_" + stamp + ".json"}));
    SqliteConnection core(installed, SqliteConnection::OpenMode::ReadOnly);
    // The customer whose ingestion was cut short is there exactly once.
    EXPECT_EQ(core.queryInt64(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id = 'c-7'")), 1);
}

}  // namespace
}  // namespace korvala::testing
