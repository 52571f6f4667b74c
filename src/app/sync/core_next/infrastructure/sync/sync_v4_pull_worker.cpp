/*
 * Drives the pull: reads the saved cursor, fetches the page after it, hands the page to the
 * ingestion and reads the cursor again to see how far it moved. pullAll repeats this until a short
 * page, a failure or the page limit, while bootstrap does one fetch and one ingest. Both hold the
 * busy flag throughout; pullSingleBatch does not take it. Failures of the fetch and of the
 * ingestion come back in the result, marked fatal or not.
 */
#include "core_next/infrastructure/sync/sync_v4_pull_worker.h"

#include <QCoro/QCoroTimer>

#include "core_next/infrastructure/sync/sync_v4_http_client.h"
#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"

namespace korvala::core_next {

namespace {

// Clears the flag on every way out, exceptions included. It must be created after claim() has
// succeeded, or a refused caller would clear the flag of the run in progress.
struct BusyRelease {
    bool& flag;
    ~BusyRelease() { flag = false; }
};

}  // namespace

SyncV4PullWorker::SyncV4PullWorker(SyncV4HttpClient& client, SyncV4PullIngestionService& ingestion, int batchSize,
                                   int maxRetries, std::chrono::milliseconds retryDelay)
    : client_(client), ingestion_(ingestion), batchSize_(batchSize), maxRetries_(maxRetries), retryDelay_(retryDelay) {}

void SyncV4PullWorker::claim() {
    if (isBusy_) throw StateError(QStringLiteral("pull_worker_busy"));
    isBusy_ = true;
}

// With maxRetries 3 there are up to four attempts. Only network-family errors are retried; another
// SyncException ends at once as fatal.
template <class Answer, class Fetch>
QCoro::Task<std::optional<Answer>> SyncV4PullWorker::fetchWithRetry(Fetch fetch, PullBatchResult& failure) {
    for (int attempt = 0;; ++attempt) {
        bool isRetryable = false;
        try {
            co_return co_await fetch();
        } catch (const SyncException& error) {
            failure.errorMessage = error.toText();
            failure.fatal = !error.isNetworkFamily();
            isRetryable = error.isNetworkFamily() && attempt < maxRetries_;
        }
        if (!isRetryable) co_return std::nullopt;
        // Waits outside the handler because C++ does not allow co_await inside a catch block.
        co_await QCoro::sleepFor(retryDelay_);
    }
}

QCoro::Task<PullBatchResult> SyncV4PullWorker::pullSingleBatch() {
    const std::int64_t from = ingestion_.getSavedCursor();
    PullBatchResult result;
    result.cursor = from;
    const auto pull = [this, from] { return client_.pull(from); };
    const auto answer = co_await fetchWithRetry<SyncPullResponseDto>(pull, result);
    if (!answer) co_return result;
    try {
        const PullIngestionResult ingested = ingestion_.ingestPull(*answer);
        result.changedDomains = ingested.changedDomains;
        result.resetScopes = ingested.resetScopes;
    } catch (const StateError& error) {
        // A StateError is fatal, other ingestion failures are not. Either way the result keeps the
        // cursor the page started from.
        result.errorMessage = error.message();
        result.fatal = true;
        co_return result;
    } catch (const std::exception& error) {
        result.errorMessage = failureText(error);
        result.fatal = false;
        co_return result;
    }
    result.success = true;
    result.cursor = ingestion_.getSavedCursor();
    result.appliedCount = static_cast<int>(answer->changes.size());
    // A full page suggests more: with a batch size of 200, 200 changes ask for another page and
    // 199 end the pull. The size is not sent to the client, so it has to agree with the pages the
    // server returns.
    result.hasMore = result.appliedCount >= batchSize_;
    co_return result;
}

QCoro::Task<PullWorkerResult> SyncV4PullWorker::pullAll() {
    claim();
    const BusyRelease release{isBusy_};
    PullWorkerResult result;
    result.cursor = ingestion_.getSavedCursor();
    while (true) {
        // Reaching the limit counts as success with hasMore set, so the caller has to pull again
        // for the rest.
        if (result.batchCount >= kMaxPagesPerCall) {
            result.success = true;
            result.hasMore = true;
            co_return result;
        }
        const PullBatchResult page = co_await pullSingleBatch();
        if (!page.success) {
            result.hasMore = true;
            result.errorMessage = page.errorMessage;
            result.fatal = page.fatal;
            co_return result;
        }
        result.appliedCount += page.appliedCount;
        result.resetScopes.unite(page.resetScopes);
        ++result.batchCount;
        // Changes without a higher cursor would make the next request fetch the same page again,
        // so the loop stops as fatal.
        if (page.appliedCount > 0 && page.cursor <= result.cursor) {
            result.errorMessage = QStringLiteral("sync_cursor_did_not_advance");
            result.fatal = true;
            result.hasMore = true;
            co_return result;
        }
        result.changedDomains.unite(page.changedDomains);
        result.cursor = page.cursor;
        if (!page.hasMore || page.appliedCount == 0) {
            result.success = true;
            result.hasMore = false;
            co_return result;
        }
    }
}

QCoro::Task<PullBatchResult> SyncV4PullWorker::bootstrap() {
    claim();
    const BusyRelease release{isBusy_};
    PullBatchResult result;
    const auto answer = co_await fetchWithRetry<SyncBootstrapResponseDto>([this] { return client_.bootstrap(); }, result);
    if (!answer) co_return result;
    try {
        const PullIngestionResult ingested = ingestion_.ingestBootstrap(*answer);
        result.changedDomains = ingested.changedDomains;
        result.resetScopes = ingested.resetScopes;
    } catch (const std::exception& error) {
        result.errorMessage = failureText(error);
        result.fatal = true;
        result.changedDomains.clear();
        co_return result;
    }
    result.success = true;
    result.fatal = false;
    // A fetch that succeeded after a retry has left the earlier attempt's error in the result.
    result.errorMessage.reset();
    result.cursor = ingestion_.getSavedCursor();
    result.appliedCount = static_cast<int>(answer->changes.size());
    co_return result;
}

}  // namespace korvala::core_next
