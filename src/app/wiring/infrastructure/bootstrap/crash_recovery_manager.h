#pragma once

namespace korvala {

class DbGateway;

struct CrashRecoverySummary {
    int deadLettered = 0;
    int requeued = 0;
    bool operator==(const CrashRecoverySummary&) const = default;
};

// After a crash, the legacy outbox may hold rows a sender was working on. Rows that used
// their attempts go to "DEAD_LETTER"; a send cut off midway ("SENDING") is queued again.
// Must run before any sync pass; both changes commit together or not at all.
class CrashRecoveryManager {
public:
    static constexpr int maxAttempts = 5;

    explicit CrashRecoveryManager(DbGateway& db) : db_(db) {}

    CrashRecoverySummary recoverInterruptedSyncJobs();

private:
    DbGateway& db_;
};

}  // namespace korvala
