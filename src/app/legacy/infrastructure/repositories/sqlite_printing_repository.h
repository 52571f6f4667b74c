/*
 * Declares the SQLite side of the printing repository: printer setup, the print queue, and the
 * private helpers that guard its state changes. Callers store devices, design profiles and routes,
 * enqueue jobs, then claim and mark them one step at a time. The database and clock are borrowed,
 * while the provisioner and id source are owned.
 */
#pragma once

#include <QString>
#include <functional>

#include "domain/printing/printing_repository.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/printing_auto_provisioner.h"
#include "platform/timestamp.h"

namespace korvala {

// The print tables of the legacy database. "Now" is one reading of `clock` per operation;
// job ids come from `newJobId` (random UUIDs in production).
class SqlitePrintingRepository final : public PrintingRepository {
public:
    // `db` and `clock` are kept as references and have to outlive the repository. Leaving out
    // `newJobId` selects the random ids.
    SqlitePrintingRepository(DbGateway& db, const Clock& clock, PrintingAutoProvisioner provisioner,
                             std::function<QString()> newJobId = {});

    std::vector<PrinterDeviceProfile> getDevices() override;
    std::optional<PrinterDeviceProfile> getDevice(const QString& deviceId) override;
    void saveDevice(const PrinterDeviceProfile& device) override;
    void deleteDevice(const QString& deviceId) override;
    std::optional<PrinterRoute> getRoute(PrintDocumentKind kind) override;
    void saveRoute(const PrinterRoute& route) override;
    std::vector<PrintDesignProfile> getDesignProfiles(PrintDocumentKind kind) override;
    void saveDesignProfile(const PrintDesignProfile& profile) override;
    PrintJobRecord enqueue(int copies, PrintDocumentKind kind, const QString& payloadJson) override;
    // The bool is true when a new job was stored and false when an earlier one is returned.
    std::pair<PrintJobRecord, bool> enqueueOnce(int copies, PrintDocumentKind kind, const QString& payloadJson,
                                                const QString& mark, const Timestamp& since) override;
    PrintJobRecord enqueueForDevice(const QString& deviceId, PrintDocumentKind kind,
                                    const QString& payloadJson) override;
    // Empty when no job is due; otherwise the job is already in rendering and the caller has to
    // mark its outcome.
    std::optional<PrintJobRecord> claimNext(const QString& deviceId) override;
    void markRendered(const QString& jobId, const QString& checksum) override;
    void markDelivered(const QString& jobId, const QString& observationJson) override;
    void markDeliveryUncertain(const QString& jobId, const QString& message) override;
    void markAttemptFailed(const QString& jobId, const QString& errorCode, const QString& errorMessage,
                           bool retryable) override;
    PrintRecoverySummary recoverInterruptedJobs() override;
    void requestPhysicalConfirmation(const QString& jobId) override;
    void resolvePhysicalConfirmation(const QString& jobId, bool confirmed) override;
    std::optional<PrintJobRecord> getJob(const QString& jobId) override;
    std::vector<PrintJobRecord> getJobsAwaitingUserCheck() override;
    PrintJobRecord resendFailedJob(const QString& jobId) override;
    std::vector<PrintJobRecord> getFailedJobs() override;
    bool hasUsableDevice(PrintDocumentKind kind) override;

    // Seconds before the next claim after failed attempt `attemptCount`: 2, 4, 8, 16 ... 300.
    static int retryDelaySeconds(int attemptCount);
    // Counts claims, the first included. Retryable failures 1 to 4 therefore wait 2, 4, 8 and 16
    // seconds, and the fifth is final.
    static constexpr int maxAttempts = 5;

private:
    std::optional<QString> markedJobSince(PrintDocumentKind kind, const QString& mark, const Timestamp& since);
    // Throws unless exactly one job moved from `from` to `to`.
    void moveJob(const QString& jobId, PrintJobState from, PrintJobState to, Json changes);
    // Meant to run in the transaction that settles the job, so that both tables agree.
    void closeOpenAttempts(const QString& jobId, Json changes);
    // Lets database errors through; hasUsableDevice turns them into false.
    bool hasUsableDeviceOrThrow(PrintDocumentKind kind);

    DbGateway& db_;
    const Clock& clock_;
    const PrintingAutoProvisioner provisioner_;
    // Never empty after construction.
    const std::function<QString()> newJobId_;
};

}  // namespace korvala
