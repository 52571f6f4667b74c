/*
 * Builds a new HTTP client for each pass, runs the one-shot bootstrap repair through its own pull
 * worker, then hands the same client to the coordinator for the ordinary pass. The repair is
 * awaited first, and its outcome is folded into the coordinator's result.
 */
#include "core_next/infrastructure/sync/core_next_sync_executor.h"

#include "core_next/infrastructure/sync/core_next_sync_coordinator.h"

namespace korvala {

using namespace core_next;

CoreNextSyncExecutor::CoreNextSyncExecutor(std::shared_ptr<CoreAppDatabase> database, CoreNextSyncSources sources,
                                           std::chrono::milliseconds timeout, const PullIngestorTable& ingestors)
    : database_(std::move(database)), sources_(std::move(sources)), timeout_(timeout), ingestors_(ingestors) {}

QString CoreNextSyncExecutor::syncBaseUrl(QString apiBaseUrl) {
    while (apiBaseUrl.endsWith(QLatin1Char('/'))) apiBaseUrl.chop(1);
    static const QString kSyncPath = QStringLiteral("/api/v4/sync");
    // "host/api/v1/" first loses its slash, then the 7 characters of "/api/v1", and ends as
    // "host/api/v4/sync". A base already ending in the sync path is returned as it is, so the path
    // is not doubled.
    if (apiBaseUrl.endsWith(QLatin1String("/api/v1"))) return apiBaseUrl.chopped(7) + kSyncPath;
    if (apiBaseUrl.endsWith(kSyncPath)) return apiBaseUrl;
    return apiBaseUrl + kSyncPath;
}

QCoro::Task<PullWorkerResult> CoreNextSyncExecutor::run() {
    SyncV4HttpClient client(syncBaseUrl(sources_.apiBaseUrl()), sources_.deviceId(), sources_.refreshToken,
                            sources_.accessToken, timeout_);
    // Closed on every path, the failure going on unchanged.
    struct Closing {
        // Declared after the client, so it is destroyed first and close() still reaches a live
        // object.
        SyncV4HttpClient& client;
        ~Closing() { client.close(); }
    } closing{client};
    SyncV4PullIngestionService repairIngestion(database_, client.deviceId(), ingestors_);
    SyncV4PullWorker repairWorker(client, repairIngestion, 200, 3, std::chrono::milliseconds(50));
    const bool isRepaired = co_await CoreNextBootstrapRepair::runIfNeeded(database_, repairWorker);
    CoreNextSyncCoordinator coordinator(database_, client, ingestors_);
    PullWorkerResult result = co_await coordinator.synchronize();
    // A repair counts as one batch and one applied change, however many changes it brought.
    if (isRepaired) {
        result.batchCount += 1;
        result.appliedCount += 1;
        result.fatal = false;
        result.errorMessage.reset();
        result.changedDomains = SyncV4PullIngestionService::allDomains();
    }
    co_return result;
}

}  // namespace korvala
