#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "domain/printing/print_design_profile.h"
#include "domain/printing/print_enums.h"
#include "domain/printing/print_job_record.h"
#include "domain/printing/print_values.h"
#include "domain/printing/printer_device_profile.h"
#include "domain/printing/printer_route.h"

namespace korvala {

// The store of the print queue and the only writer of a job's state. Calls are local and
// synchronous; every state change is a guarded update naming the state it expects, so two
// callers never move the same job. Refusals throw PrintingConfigurationException with the
// user's Turkish text and leave the tables unchanged.
class PrintingRepository {
public:
    virtual ~PrintingRepository() = default;

    // Enabled first, then by name.
    virtual std::vector<PrinterDeviceProfile> getDevices() = 0;
    virtual std::optional<PrinterDeviceProfile> getDevice(const QString& deviceId) = 0;
    virtual void saveDevice(const PrinterDeviceProfile& device) = 0;
    // Refused while a route uses the device; its old jobs stay as they are.
    virtual void deleteDevice(const QString& deviceId) = 0;

    virtual std::optional<PrinterRoute> getRoute(PrintDocumentKind kind) = 0;
    virtual void saveRoute(const PrinterRoute& route) = 0;

    // Defaults first, then by name.
    virtual std::vector<PrintDesignProfile> getDesignProfiles(PrintDocumentKind kind) = 0;
    // A default profile takes the default from the kind's others in the same transaction.
    virtual void saveDesignProfile(const PrintDesignProfile& profile) = 0;

    // May create the kind's device, profile and route; all of it rolls back with a failure.
    virtual PrintJobRecord enqueue(int copies, PrintDocumentKind kind, const QString& payloadJson) = 0;
    // Like enqueue, unless a job of the kind queued at or after `since` holds `mark` in its
    // payload text: then that job, and nothing is queued. The flag tells a new job.
    virtual std::pair<PrintJobRecord, bool> enqueueOnce(int copies, PrintDocumentKind kind, const QString& payloadJson,
                                                        const QString& mark, const Timestamp& since) = 0;
    // One copy to one device, routes untouched (physical tests).
    virtual PrintJobRecord enqueueForDevice(const QString& deviceId, PrintDocumentKind kind,
                                            const QString& payloadJson) = 0;

    // The device's next due job, moved to `rendering` with an attempt opened; none when nothing
    // is due or another caller took it first.
    virtual std::optional<PrintJobRecord> claimNext(const QString& deviceId) = 0;
    virtual void markRendered(const QString& jobId, const QString& checksum) = 0;
    virtual void markDelivered(const QString& jobId, const QString& observationJson) = 0;
    virtual void markDeliveryUncertain(const QString& jobId, const QString& message) = 0;
    // Retries with back-off while retryable and below the fifth attempt, else fails the job.
    virtual void markAttemptFailed(const QString& jobId, const QString& errorCode, const QString& errorMessage,
                                   bool retryable) = 0;

    // After a crash: `rendering` jobs are queued again (nothing left for the printer), `sending`
    // jobs wait for a person, because the printer may have printed them.
    virtual PrintRecoverySummary recoverInterruptedJobs() = 0;
    virtual void requestPhysicalConfirmation(const QString& jobId) = 0;
    // Printed → `confirmed`; not printed → `rejected` (the user reprints the ordinary way).
    virtual void resolvePhysicalConfirmation(const QString& jobId, bool confirmed) = 0;

    // A `failed` job (its bytes never left for a printer) goes back to the queue on the kind's
    // route as it is now, with fresh snapshots and no attempts counted. Any other state is
    // refused: a job whose bytes may have left waits for a person instead.
    virtual PrintJobRecord resendFailedJob(const QString& jobId) = 0;
    // Failed jobs that can be sent again, newest first.
    virtual std::vector<PrintJobRecord> getFailedJobs() = 0;

    virtual std::optional<PrintJobRecord> getJob(const QString& jobId) = 0;
    // Jobs whose paper output only a person can confirm, oldest first.
    virtual std::vector<PrintJobRecord> getJobsAwaitingUserCheck() = 0;
    // Whether printing of the kind can be expected to reach a printer; errors answer false.
    virtual bool hasUsableDevice(PrintDocumentKind kind) = 0;
};

}  // namespace korvala
