#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "core_next/infrastructure/sync/sync_v4_http_client.h"
#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"
#include "core_next/infrastructure/sync/sync_v4_pull_worker.h"

namespace korvala {
class CoreAppDatabase;

// What a pass needs from the signed-in session, read afresh for every pass.
struct CoreNextSyncSources {
    std::function<QString()> apiBaseUrl;
    core_next::SyncV4HttpClient::TokenProvider accessToken;
    // The API client's own refresh when it has one, else the sign-in service's.
    core_next::SyncV4HttpClient::UnauthorizedHandler refreshToken;
    std::function<QString()> deviceId;
};

// Runs one core sync pass for the scheduler: the one-shot repair, then the pass. Exists
// only while its core database is open.
class CoreNextSyncExecutor {
public:
    CoreNextSyncExecutor(std::shared_ptr<CoreAppDatabase> database, CoreNextSyncSources sources,
                         std::chrono::milliseconds timeout = std::chrono::seconds(15),
                         const core_next::PullIngestorTable& ingestors = core_next::PullIngestorTable::standard());

    // The protocol base from the API base: "/api/v1" becomes "/api/v4/sync", else it is appended.
    static QString syncBaseUrl(QString apiBaseUrl);

    QCoro::Task<core_next::PullWorkerResult> run();

private:
    std::shared_ptr<CoreAppDatabase> database_;
    CoreNextSyncSources sources_;
    std::chrono::milliseconds timeout_;
    const core_next::PullIngestorTable& ingestors_;
};

}  // namespace korvala
