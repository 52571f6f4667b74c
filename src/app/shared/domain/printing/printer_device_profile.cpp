#include "domain/printing/printer_device_profile.h"

#include "domain/printing/print_record_fields.h"

namespace korvala {

using namespace print_fields;

Json PrinterDeviceProfile::toMap() const {
    Json map = Json::object();
    map["id"] = toStd(id);
    map["name"] = toStd(name);
    map["language"] = toStd(printingName(language));
    map["transport"] = toStd(printingName(transport));
    map["transport_config_json"] = toStd(dumpJson(transportConfig));
    map["capabilities_json"] = toStd(dumpJson(capabilities));
    map["enabled"] = enabled ? 1 : 0;
    map["last_tested_at"] = nullable(lastTestedAt);
    map["last_test_succeeded"] = lastTestSucceeded ? Json(*lastTestSucceeded ? 1 : 0) : Json(nullptr);
    map["last_test_message"] = nullable(lastTestMessage);
    map["created_at"] = toStd(createdAt.toLocalIso());
    map["updated_at"] = toStd(updatedAt.toLocalIso());
    return map;
}

PrinterDeviceProfile PrinterDeviceProfile::fromMap(const Json& map) {
    PrinterDeviceProfile device;
    device.id = requiredText(map, "id");
    device.name = requiredText(map, "name");
    device.language = parsePrinterLanguage(requiredText(map, "language"));
    device.transport = parsePrinterTransportKind(requiredText(map, "transport"));
    device.transportConfig = objectFromText(map, "transport_config_json");
    device.capabilities = objectFromText(map, "capabilities_json");
    device.enabled = isExactlyOne(map, "enabled");
    device.lastTestedAt = optionalTime(map, "last_tested_at");
    const auto succeeded = map.find("last_test_succeeded");
    if (succeeded != map.end() && succeeded->is_number_integer()) {
        device.lastTestSucceeded = succeeded->get<std::int64_t>() == 1;
    }
    device.lastTestMessage = optionalText(map, "last_test_message");
    device.createdAt = requiredTime(map, "created_at");
    device.updatedAt = requiredTime(map, "updated_at");
    return device;
}

}  // namespace korvala
