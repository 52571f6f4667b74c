#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "platform/json.h"

namespace korvala {

// What both sync engines accept from the cloud where a wrong value would move the cursor, hide
// a change or point at a file of this computer.
class PulledValueRules {
public:
    PulledValueRules() = delete;

    // A revision or cursor: an integer, a number without a fraction, or a text holding an
    // integer, none of them below 0. None for anything else (a fraction, a negative, other
    // text, a truth value, a container).
    static std::optional<std::int64_t> revisionOf(const Json& value);
    // Only a web address, a data address or a shared picture's content id may name a picture
    // that came from another computer: never a file of this one.
    static bool isPortablePicture(const QString& text);
};

}  // namespace korvala
