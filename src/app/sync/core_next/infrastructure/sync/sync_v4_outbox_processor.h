#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core_next/domain/models/sync_mutation.h"
#include "infrastructure/network/serial_action_chain.h"

namespace korvala {
class CoreAppDatabase;
}

namespace korvala::core_next {

class SyncV4HttpClient;
struct SyncPushResponseDto;

struct OutboxProcessResult {
    int sentCount = 0;
    int syncedCount = 0;
    int conflictCount = 0;
    int rejectedCount = 0;
    int transientCount = 0;
    std::optional<QString> errorMessage;

    bool hasTrouble() const { return conflictCount > 0 || rejectedCount > 0 || transientCount > 0 || errorMessage; }
    bool operator==(const OutboxProcessResult&) const = default;
};

// Drains `sync_events` to the cloud, one push cycle per call. Rows stay IN_FLIGHT only
// between the marking and the answer; the next cycle's heal puts back what a dead one left.
class SyncV4OutboxProcessor {
public:
    static constexpr int kBatchLimit = 100;
    static constexpr int kConflictRepushLimit = 5;
    static constexpr int kAttemptLimit = 25;

    SyncV4OutboxProcessor(std::shared_ptr<CoreAppDatabase> database, SyncV4HttpClient& client);

    // Cycles of one instance run one after another.
    QCoro::Task<OutboxProcessResult> processOutbox();

    static bool isValidationCode(const QString& code);
    // The id an answer may use for a row: itself when a UUID, else its name-based form.
    static QString normalisedEventId(const QString& eventId);

    // The steps of a cycle without the wire; the benchmark times them on their own.
    void heal();
    std::vector<SyncMutation> selectBatch();
    void markInFlight(const std::vector<SyncMutation>& batch);
    OutboxProcessResult applyAnswer(const std::vector<SyncMutation>& batch, const SyncPushResponseDto& answer);

private:
    enum class DeadLetter { allowed, never };
    QCoro::Task<OutboxProcessResult> runCycle();
    QCoro::Task<OutboxProcessResult> pushAndApply(std::vector<SyncMutation> batch);
    QCoro::Task<OutboxProcessResult> isolate(std::vector<SyncMutation> batch);
    void recordRefused(const std::vector<SyncMutation>& rows, const QString& error);
    void recordTransient(const std::vector<SyncMutation>& rows, const QString& text, DeadLetter deadLetter);
    std::int64_t cursor() const;

    std::shared_ptr<CoreAppDatabase> database_;
    SyncV4HttpClient& client_;
    SerialActionChain cycles_;
};

}  // namespace korvala::core_next
