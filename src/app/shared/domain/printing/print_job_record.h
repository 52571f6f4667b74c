#pragma once

#include <QString>
#include <optional>

#include "domain/printing/print_enums.h"
#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// One print job (`print_jobs`). Design, capabilities, transport and renderer version are
// copied at enqueue, so later edits of a profile, device or route never change a queued job;
// only `deviceId` and the transport snapshot decide where it goes.
struct PrintJobRecord {
    QString id;
    PrintDocumentKind kind = PrintDocumentKind::receipt;
    QString payloadJson;
    int copies = 1;
    QString designProfileId;
    // The profile's `definition_json` text as it stood at enqueue.
    QString designSnapshotJson;
    QString deviceId;
    // {"kind": transport name, "config": the device's configuration plus the job's keys}.
    QString transportSnapshotJson;
    // The device's `capabilities_json` text as it stood at enqueue.
    QString capabilitySnapshotJson;
    QString rendererVersion;
    PrintJobState state = PrintJobState::queued;
    int attemptCount = 0;
    Timestamp createdAt;
    Timestamp updatedAt;
    std::optional<Timestamp> nextAttemptAt;
    std::optional<QString> errorCode;
    std::optional<QString> errorMessage;
    // SHA-256 of the rendered bytes, 64 lower-case hex digits.
    std::optional<QString> renderedChecksum;
    std::optional<QString> deliveryObservationJson;

    // All nineteen columns, absent values as null.
    Json toMap() const;
    // Throws ArgumentError when a NOT NULL column is missing, `copies` or `attempt_count` is
    // not an integer, or a name is outside its enumeration.
    static PrintJobRecord fromMap(const Json& map);

    bool operator==(const PrintJobRecord&) const = default;
};

}  // namespace korvala
