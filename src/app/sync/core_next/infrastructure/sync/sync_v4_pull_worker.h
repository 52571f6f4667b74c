#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QSet>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>

namespace korvala::core_next {

class SyncV4HttpClient;
class SyncV4PullIngestionService;

struct PullBatchResult {
    bool success = false;
    std::int64_t cursor = 0;
    int appliedCount = 0;
    bool hasMore = false;
    std::optional<QString> errorMessage;
    bool fatal = false;
    QSet<QString> changedDomains;
    QSet<QString> resetScopes;
};

// The outcome of a pull, and of a whole core sync pass.
struct PullWorkerResult {
    bool success = false;
    int batchCount = 0;
    int appliedCount = 0;
    std::int64_t cursor = 0;
    bool hasMore = false;
    std::optional<QString> errorMessage;
    bool fatal = false;
    QSet<QString> changedDomains;
    // Scopes of the server-ordered resets carried out, also by pages before a failed one.
    QSet<QString> resetScopes;
    // Pulled changes waiting in the inbox after the pass, by entity type.
    QMap<QString, int> parkedChanges;
    bool needsFollowUpPush = false;

    [[nodiscard]] PullWorkerResult withFollowUpPush() const {
        PullWorkerResult copy = *this;
        copy.needsFollowUpPush = true;
        return copy;
    }
};

// Fetches the server's changes page by page and hands each to the ingestion. It never writes
// the cursor itself: the ingestion stores it with the page.
class SyncV4PullWorker {
public:
    static constexpr int kMaxPagesPerCall = 50;

    SyncV4PullWorker(SyncV4HttpClient& client, SyncV4PullIngestionService& ingestion, int batchSize = 200,
                     int maxRetries = 3, std::chrono::milliseconds retryDelay = std::chrono::milliseconds(50));

    bool isBusy() const { return isBusy_; }
    // Both throw StateError("pull_worker_busy") while either runs.
    QCoro::Task<PullWorkerResult> pullAll();
    QCoro::Task<PullBatchResult> bootstrap();
    QCoro::Task<PullBatchResult> pullSingleBatch();

private:
    template <class Answer, class Fetch>
    QCoro::Task<std::optional<Answer>> fetchWithRetry(Fetch fetch, PullBatchResult& failure);
    void claim();

    SyncV4HttpClient& client_;
    SyncV4PullIngestionService& ingestion_;
    const int batchSize_;
    const int maxRetries_;
    const std::chrono::milliseconds retryDelay_;
    bool isBusy_ = false;
};

}  // namespace korvala::core_next
