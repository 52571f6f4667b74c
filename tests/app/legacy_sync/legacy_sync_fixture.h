/*
 * Gives sync tests one or more devices, each with its own folder, database, preferences and
 * client, all talking to one fake cloud. A test asks for a device by name, then either runs a full
 * pass with sync() or writes changes straight into the database with applyPulledPage. Changes put
 * in the cloud's log by remote() are there for later passes. The cloud has to listen before the
 * first device is made, because a device takes its address and token from it.
 */
#pragma once

#include <QDir>
#include <memory>
#include <vector>

#include "app/infrastructure/database/legacy_db_fixture.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_executor_impl.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "infrastructure/sync_v4/sync_v4_materializer.h"
#include "infrastructure/sync_v4/sync_v4_service.h"
#include "platform/shared_preferences.h"
#include "platform/sleeper.h"
#include "platform/sqlite.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace korvala::testing {

// One computer of the shop: its own v66 file, preferences (and so device id) and client.
struct Device {
    // The folder is made first because the database and the preferences file both live in it. The
    // device id is stored before any service is built on these preferences.
    Device(const QString& root, FakeCloud& cloud, const QString& deviceId) {
        QDir().mkpath(root);
        DatabaseManagerOptions options;
        // Captures root by value: the manager keeps the options after this constructor's argument
        // may be gone.
        options.applicationSupportFolder = [root] { return root; };
        options.inMemory = false;
        manager = std::make_unique<DatabaseManager>(std::move(options));
        preferences = std::make_shared<SharedPreferences>(QDir(root).filePath(QStringLiteral("shared_preferences.json")));
        preferences->setString(QStringLiteral("korvala_device_id"), deviceId);
        client = std::make_shared<ApiClient>(cloud.baseUrl(), std::chrono::seconds(20));
        client->setJwtToken(cloud.issueToken());
        executor = std::make_unique<DbExecutorImpl>(manager->getDatabase());
        // The one-shot recoveries would queue the seeded rows; their own tests switch them back on.
        for (const char* flag : {"sync_v4_legacy_snapshot_v1", "sync_v4_unsynced_product_recovery_v1",
                                 "v4_order_status_catchup_sync_v3"})
            preferences->setBool(QString::fromLatin1(flag), true);
        // A filled-in profile the cloud already matches, so passes report only their changes.
        executor->rawUpdate(QStringLiteral("UPDATE settings SET business_name = 'Deneme Dükkanı'"));
        preferences->setInt(QStringLiteral("sync_v4_company_version"), 1000);
    }

    // The callback holds this object's address, so a Device must stay where it was built while a
    // service uses the options. Steps are appended and not cleared between passes.
    SyncV4Service::Options options() {
        SyncV4Service::Options options;
        options.client = client;
        options.preferences = preferences;
        options.database = manager.get();
        options.supportDirectory = manager->getDatabasesPath();
        options.onStep = [this](const QString& step) { steps.push_back(step); };
        return options;
    }
    // Each pass gets a new service, so what one pass leaves for the next is in the database, the
    // preferences, the client or the cloud.
    SyncV4Result sync() {
        SyncV4Service service(options());
        return runTask(service.sync());
    }
    SqliteConnection& db() { return manager->getDatabase(); }
    // The steps of the passes so far, as one readable line.
    std::string log() const {
        QStringList names(steps.begin(), steps.end());
        return names.join(QStringLiteral(" | ")).toStdString();
    }
    DbExecutor& sql() { return *executor; }
    // Reads the first column of the first row. No row gives an empty string, so a test that must
    // tell a missing row from empty text needs another query.
    QString text(const QString& query, const DbArguments& arguments = {}) {
        const auto rows = executor->rawQuery(query, arguments);
        return rows.empty() || rows.front().size() == 0 ? QString() : rows.front().textOr(rows.front().name(0));
    }
    // Gives -1.0 when there is no row, which keeps a missing row apart from a stored 0.
    double real(const QString& query, const DbArguments& arguments = {}) {
        const auto rows = executor->rawQuery(query, arguments);
        return rows.empty() ? -1.0 : rows.front().realOr(rows.front().name(0), -1.0);
    }
    // The query must return a row and name its column n, as in SELECT COUNT(*) AS n.
    std::int64_t count(const QString& query, const DbArguments& arguments = {}) {
        return executor->rawQuery(query, arguments).front().int64Or(QStringLiteral("n"), -1);
    }
    void enqueue(const QString& id, const QString& type, const Json& payload, const QString& operation = QStringLiteral("UPSERT")) {
        SyncOutboxV4::enqueue(*executor, id, type, operation, payload);
    }

    // Members are destroyed in reverse order, so the executor goes before the manager whose
    // connection it was built on.
    std::unique_ptr<DatabaseManager> manager;
    std::shared_ptr<SharedPreferences> preferences;
    std::shared_ptr<ApiClient> client;
    std::unique_ptr<DbExecutorImpl> executor;
    std::vector<QString> steps;
};

// Devices in folders of their own under the temporary folder, one fake cloud for all.
class LegacySyncTest : public LegacyDbTest {
protected:
    // A fatal failure here keeps the test body from running, so no device is built on a cloud that
    // does not listen.
    void SetUp() override {
        LegacyDbTest::SetUp();
        ASSERT_TRUE(cloud_.listen());
    }
    // Devices go first, while the base class's set-up, which gives them their folders, is still in
    // place.
    void TearDown() override {
        devices_.clear();
        LegacyDbTest::TearDown();
    }
    // Creates the device on first use and returns the same one afterwards. The name is both its
    // folder and its device id. Each device sits behind a unique_ptr, so a reference stays valid
    // when more devices are added.
    Device& device(const QString& name = QStringLiteral("dev-a")) {
        for (auto& known : devices_)
            if (known.first == name) return *known.second;
        devices_.emplace_back(name, std::make_unique<Device>(file(name), cloud_, name));
        return *devices_.back().second;
    }
    // A page of pulled changes written as the pull writes one, in one transaction.
    void applyPulledPage(const std::vector<Json>& changes, const QString& name = QStringLiteral("dev-a")) {
        // Goes around the cloud and the service. If a change throws, commit() is not reached and
        // the exception passes to the test.
        SyncV4Materializer materializer;
        SqliteTransaction transaction(device(name).db());
        TransactionExecutorImpl executor(transaction);
        for (const Json& item : changes) materializer.apply(executor, item);
        transaction.commit();
    }
    static Json pulledChange(const char* type, const char* id, Json payload, const char* operation = "UPSERT") {
        return Json{{"entity_type", type}, {"entity_id", id}, {"operation", operation}, {"payload", std::move(payload)}};
    }
    // A change made elsewhere, appended to the company's log.
    std::int64_t remote(const QString& type, const QString& id, const Json& payload,
                        const QString& operation = QStringLiteral("UPSERT")) {
        // The mutation id is made from type and id, so sale s-1 gives m-sale-s-1, and a second
        // call for the same pair repeats it.
        return cloud_.sync().append(FakeCloud::kCompanyId,
                                    {0, QStringLiteral("m-%1-%2").arg(type, id), QStringLiteral("dev-remote"), type, id,
                                     operation, payload, {}});
    }
    // Counts over the requests of all devices since the cloud started; to measure one pass, take
    // the difference before and after it.
    int requestCount(const char* method, const QString& pathPrefix) const {
        int found = 0;
        for (const HttpRequestRecord& request : cloud_.requests())
            if (request.method == method && request.path.startsWith(pathPrefix)) ++found;
        return found;
    }

    FakeCloud cloud_;
    std::vector<std::pair<QString, std::unique_ptr<Device>>> devices_;
};

}  // namespace korvala::testing
