/*
 * Converts a design profile to and from a map of column values. toMap and fromMap must keep the
 * same keys and encodings for a profile to survive the round trip: the kind travels by name, the
 * definition as JSON text and the times as local ISO text.
 */
#include "domain/printing/print_design_profile.h"

#include "domain/printing/print_record_fields.h"

namespace korvala {

using namespace print_fields;

Json PrintDesignProfile::toMap() const {
    Json map = Json::object();
    map["id"] = toStd(id);
    map["name"] = toStd(name);
    map["kind"] = toStd(printingName(kind));
    map["schema_version"] = schemaVersion;
    map["renderer_version"] = toStd(rendererVersion);
    map["definition_json"] = toStd(dumpJson(definition));
    // Stored as the number 1 or 0, not as a JSON boolean; fromMap reads it through isExactlyOne.
    map["is_default"] = isDefault ? 1 : 0;
    map["created_at"] = toStd(createdAt.toLocalIso());
    map["updated_at"] = toStd(updatedAt.toLocalIso());
    return map;
}

PrintDesignProfile PrintDesignProfile::fromMap(const Json& map) {
    PrintDesignProfile profile;
    profile.id = requiredText(map, "id");
    profile.name = requiredText(map, "name");
    profile.kind = parsePrintDocumentKind(requiredText(map, "kind"));
    profile.schemaVersion = static_cast<int>(requiredInteger(map, "schema_version"));
    profile.rendererVersion = requiredText(map, "renderer_version");
    profile.definition = objectFromText(map, "definition_json");
    profile.isDefault = isExactlyOne(map, "is_default");
    profile.createdAt = requiredTime(map, "created_at");
    profile.updatedAt = requiredTime(map, "updated_at");
    return profile;
}

}  // namespace korvala
