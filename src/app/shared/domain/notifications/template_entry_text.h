#pragma once

#include <QString>
#include <optional>

#include "platform/json.h"

namespace korvala {

// A template list member as text: texts as they are, numbers and booleans as written; a
// missing or null member, an object or an array has none. Older versions stored ids and
// texts in more than one type, so every reader of the list goes through this.
inline std::optional<QString> templateMemberText(const Json& entry, const char* key) {
    if (!entry.is_object()) return std::nullopt;
    const auto found = entry.find(key);
    if (found == entry.end() || found->is_null() || found->is_object() || found->is_array()) return std::nullopt;
    if (found->is_string()) return fromStd(found->get<std::string>());
    return fromStd(found->dump());
}

inline bool isTemplateMemberTrue(const Json& entry, const char* key) {
    if (!entry.is_object()) return false;
    const auto found = entry.find(key);
    return found != entry.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace korvala
