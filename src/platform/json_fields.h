#pragma once

#include <cstddef>
#include <utility>

#include "platform/json.h"

namespace korvala {

// An object built key by key in the order given, each key once, with its room taken at the start:
// `object[key] = value` looks through every key before it and grows the object step by step,
// which is most of building a payload of thirty keys.
class JsonFields {
public:
    explicit JsonFields(std::size_t count) { fields_.reserve(count); }
    JsonFields& add(const char* key, Json value) {
        fields_.emplace_back(key, std::move(value));
        return *this;
    }
    Json take() { return Json(std::move(fields_)); }

private:
    Json::object_t fields_;
};

}  // namespace korvala
