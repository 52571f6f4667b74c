/*
 * Looks a key up by walking the pairs in order, so with duplicate keys the first one wins.
 */
#include "platform/channel/encodable_value.h"

namespace korvala {

const EncodableValue* EncodableValue::findInMap(const EncodableValue& key) const {
    const auto* map = getIf<EncodableMap>();
    if (!map) return nullptr;
    for (const auto& [entryKey, entryValue] : *map) {
        // Kind counts too: an int32 1 does not match an int64 1.
        if (entryKey == key) return &entryValue;
    }
    return nullptr;
}

}  // namespace korvala
