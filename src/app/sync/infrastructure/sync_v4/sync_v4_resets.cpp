#include <QDebug>

#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_executor_impl.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/services/data_reset_service.h"
#include "infrastructure/sync_v4/product_image_sync.h"
#include "infrastructure/sync_v4/sync_requests.h"
#include "infrastructure/sync_v4/sync_v4_service.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"

namespace korvala {

QCoro::Task<std::int64_t> SyncV4Service::requestReset(QString path, QString refusal) {
    const Json body = SyncRequests::resetBody(deviceId());
    const ApiResponse response = co_await options_.client->post(path, body);
    co_return SyncRequests::resetRevision(response.json(), refusal);
}

// A mass delete must not slip past the maintenance lock or a running backup, so both resets
// pass the gate and retry a locked file; the cursor moves with the clearing or not at all.
void SyncV4Service::clearLocally(const QString& operation, const std::function<void(SqliteConnection&)>& clear,
                                 std::int64_t revision) {
    DatabaseManager::waitForWriteLock(operation);
    SqliteConnection& db = options_.database->getDatabase();
    DatabaseManager::retryOnLock([&] {
        SqliteTransaction transaction(db);
        clear(db);
        TransactionExecutorImpl executor(transaction);
        storeCursor(executor, revision);
        transaction.commit();
    });
}

void SyncV4Service::clearResetPictures() const {
    // As another computer's reset does: only the shared copies the cloud gives again go; the
    // shop's own files and the pictures still waiting for their upload are their only copy.
    const QStringList pending =
        options_.preferences ? options_.preferences->getStringList(kPendingPictureUploadsKey).value_or(QStringList()) : QStringList();
    DataResetService::clearSharedProductImages(options_.supportDirectory, pending);
}

QCoro::Task<std::int64_t> SyncV4Service::resetOperationalData(bool clearLocally) {
    // Refused before the server wipes anything when this device could not follow.
    if (clearLocally) DatabaseManager::waitForWriteLock(QStringLiteral("SyncV4Service.resetOperationalData"));
    const std::int64_t revision =
        co_await requestReset(SyncRequests::kOperationalResetPath, QStringLiteral("invalid_operational_reset_revision"));
    if (!clearLocally) co_return revision;
    this->clearLocally(QStringLiteral("SyncV4Service.resetOperationalData"),
                       [](SqliteConnection& db) { DataResetService::clearOperationalTables(db); }, revision);
    qDebug().noquote() << "[SyncV4] Operational data cleared at revision" << revision;
    clearResetPictures();
    co_return revision;
}

QCoro::Task<std::int64_t> SyncV4Service::resetProductCatalog(bool clearLocally) {
    if (clearLocally) DatabaseManager::waitForWriteLock(QStringLiteral("SyncV4Service.resetProductCatalog"));
    const std::int64_t revision =
        co_await requestReset(SyncRequests::kCatalogResetPath, QStringLiteral("invalid_catalog_reset_revision"));
    if (!clearLocally) co_return revision;
    DatabaseManager& manager = *options_.database;
    const Clock& clock = *options_.clock;
    this->clearLocally(QStringLiteral("SyncV4Service.resetProductCatalog"),
                       [&manager, &clock](SqliteConnection& db) { DataResetService(manager, {}, clock).clearProductCatalog(db); },
                       revision);
    qDebug().noquote() << "[SyncV4] Product catalogue cleared at revision" << revision;
    co_await options_.catalogSourceResetter();
    clearResetPictures();
    co_return revision;
}

}  // namespace korvala
