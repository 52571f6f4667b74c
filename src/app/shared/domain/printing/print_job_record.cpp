/*
 * Converts a print job to and from the map of its column values. The two directions must agree on
 * each key and encoding: enumerations travel by name and times as local ISO text. The payload and
 * the snapshots stay text in the record itself, unlike the definition of a design profile, which
 * is held as a JSON value.
 */
#include "domain/printing/print_job_record.h"

#include "domain/printing/print_record_fields.h"

namespace korvala {

using namespace print_fields;

Json PrintJobRecord::toMap() const {
    Json map = Json::object();
    map["id"] = toStd(id);
    map["kind"] = toStd(printingName(kind));
    map["payload_json"] = toStd(payloadJson);
    map["copies"] = copies;
    map["design_profile_id"] = toStd(designProfileId);
    map["design_snapshot_json"] = toStd(designSnapshotJson);
    map["device_id"] = toStd(deviceId);
    map["transport_snapshot_json"] = toStd(transportSnapshotJson);
    map["capability_snapshot_json"] = toStd(capabilitySnapshotJson);
    map["renderer_version"] = toStd(rendererVersion);
    map["state"] = toStd(printingName(state));
    map["attempt_count"] = attemptCount;
    map["created_at"] = toStd(createdAt.toLocalIso());
    map["updated_at"] = toStd(updatedAt.toLocalIso());
    // From here on the columns may be null; fromMap reads the same five through the optional
    // helpers, so a job without an error or a retry time is a valid row.
    map["next_attempt_at"] = nullable(nextAttemptAt);
    map["error_code"] = nullable(errorCode);
    map["error_message"] = nullable(errorMessage);
    map["rendered_checksum"] = nullable(renderedChecksum);
    map["delivery_observation_json"] = nullable(deliveryObservationJson);
    return map;
}

PrintJobRecord PrintJobRecord::fromMap(const Json& map) {
    // The struct's defaults do not stand in for stored values: state starts as queued, but the
    // stored name replaces it or the parse throws. A throw at any column abandons the whole
    // record, so no partly filled job is returned.
    PrintJobRecord job;
    job.id = requiredText(map, "id");
    job.kind = parsePrintDocumentKind(requiredText(map, "kind"));
    job.payloadJson = requiredText(map, "payload_json");
    job.copies = static_cast<int>(requiredInteger(map, "copies"));
    job.designProfileId = requiredText(map, "design_profile_id");
    job.designSnapshotJson = requiredText(map, "design_snapshot_json");
    job.deviceId = requiredText(map, "device_id");
    job.transportSnapshotJson = requiredText(map, "transport_snapshot_json");
    job.capabilitySnapshotJson = requiredText(map, "capability_snapshot_json");
    job.rendererVersion = requiredText(map, "renderer_version");
    job.state = parsePrintJobState(requiredText(map, "state"));
    job.attemptCount = static_cast<int>(requiredInteger(map, "attempt_count"));
    job.createdAt = requiredTime(map, "created_at");
    job.updatedAt = requiredTime(map, "updated_at");
    job.nextAttemptAt = optionalTime(map, "next_attempt_at");
    job.errorCode = optionalText(map, "error_code");
    job.errorMessage = optionalText(map, "error_message");
    job.renderedChecksum = optionalText(map, "rendered_checksum");
    job.deliveryObservationJson = optionalText(map, "delivery_observation_json");
    return job;
}

}  // namespace korvala
