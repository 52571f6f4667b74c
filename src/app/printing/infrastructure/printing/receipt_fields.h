#pragma once

#include <QString>
#include <initializer_list>

#include "platform/json.h"

namespace korvala {

// Reading rules of receipt payloads: a field is present when its key holds a value other than
// null; texts are the value as text, trimmed; numbers are read leniently (0 when absent);
// switches are exactly true or exactly false only for the JSON booleans. A value of the wrong
// shape where an object or a list is expected throws ArgumentError naming the field.
class ReceiptFields {
public:
    ReceiptFields() = delete;

    static bool isPresent(const Json& object, const char* key);
    static const Json* find(const Json& object, const char* key);
    // The value as text (a string's content, any other value's JSON text), not trimmed.
    static QString rawText(const Json& value);
    static QString text(const Json& object, const char* key);
    static double number(const Json& object, const char* key);
    static bool isTrue(const Json& object, const char* key);
    static bool isFalse(const Json& object, const char* key);
    // The first present key of `keys`, or null.
    static const Json* firstPresent(const Json& object, std::initializer_list<const char*> keys);

    // An object field; absent gives an empty object.
    static const Json& object(const Json& object, const char* key);
    // A list field; absent gives an empty list.
    static const Json& list(const Json& object, const char* key);
    // A list whose every element must be an object.
    static const Json& objectList(const Json& object, const char* key);
};

}  // namespace korvala
