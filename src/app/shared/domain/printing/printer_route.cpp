#include "domain/printing/printer_route.h"

#include "domain/printing/print_record_fields.h"

namespace korvala {

using namespace print_fields;

PrinterRoute PrinterRoute::copyWith(const std::optional<QString>& newDeviceId,
                                    const std::optional<QString>& newDesignProfileId,
                                    const std::optional<Timestamp>& newUpdatedAt) const {
    PrinterRoute copy = *this;
    if (newDeviceId) copy.deviceId = *newDeviceId;
    if (newDesignProfileId) copy.designProfileId = *newDesignProfileId;
    if (newUpdatedAt) copy.updatedAt = *newUpdatedAt;
    return copy;
}

Json PrinterRoute::toMap() const {
    Json map = Json::object();
    map["kind"] = toStd(printingName(kind));
    map["device_id"] = toStd(deviceId);
    map["design_profile_id"] = toStd(designProfileId);
    map["updated_at"] = toStd(updatedAt.toLocalIso());
    return map;
}

PrinterRoute PrinterRoute::fromMap(const Json& map) {
    PrinterRoute route;
    route.kind = parsePrintDocumentKind(requiredText(map, "kind"));
    route.deviceId = requiredText(map, "device_id");
    route.designProfileId = requiredText(map, "design_profile_id");
    route.updatedAt = requiredTime(map, "updated_at");
    return route;
}

}  // namespace korvala
