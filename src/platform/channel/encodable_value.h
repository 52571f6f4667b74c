#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace korvala {

class EncodableValue;

using EncodableList = std::vector<EncodableValue>;
// Pairs in the order they were added, so a map decodes back to the bytes it came from.
using EncodableMap = std::vector<std::pair<EncodableValue, EncodableValue>>;
using EncodableBytes = std::vector<std::uint8_t>;

// One value the method channel carries: null, bool, int32, int64, double, UTF-8 text, byte
// list, list or map. A value type: copies are deep, equality compares kind and content.
class EncodableValue {
public:
    using Variant = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string,
                                 EncodableBytes, EncodableList, EncodableMap>;

    EncodableValue() = default;
    EncodableValue(std::nullptr_t) {}
    EncodableValue(bool value) : value_(value) {}
    EncodableValue(std::int32_t value) : value_(value) {}
    EncodableValue(std::int64_t value) : value_(value) {}
    EncodableValue(double value) : value_(value) {}
    // Text is kept as UTF-8 bytes; the overloads stop a literal from turning into a bool.
    EncodableValue(const char* utf8) : value_(std::string(utf8)) {}
    EncodableValue(std::string utf8) : value_(std::move(utf8)) {}
    EncodableValue(const QString& text) : value_(text.toStdString()) {}
    EncodableValue(EncodableBytes bytes) : value_(std::move(bytes)) {}
    EncodableValue(EncodableList list) : value_(std::move(list)) {}
    EncodableValue(EncodableMap map) : value_(std::move(map)) {}

    const Variant& variant() const { return value_; }
    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }

    // The held value of kind T, or nullptr when the value is of another kind.
    template <typename T>
    const T* getIf() const {
        return std::get_if<T>(&value_);
    }

    // The value stored under `key` in a map; nullptr when this is no map or the key is absent.
    const EncodableValue* findInMap(const EncodableValue& key) const;

    bool operator==(const EncodableValue& other) const = default;

private:
    Variant value_;
};

}  // namespace korvala
