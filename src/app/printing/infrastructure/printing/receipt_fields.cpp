/*
 * Looks up payload fields so that an absent key, a JSON null and a parent that is not an object
 * all count as missing. Lookups by key go through find, and the typed readers add their own
 * default or shape check on top. Pointers and references returned for present values point into
 * the caller's JSON, so they are valid only while it lives unchanged.
 */
#include "infrastructure/printing/receipt_fields.h"

#include "infrastructure/printing/receipt_line_layout.h"
#include "platform/errors.h"

namespace korvala {

namespace {

// A function-local static outlives the call, so object() can hand out a reference even when the
// field is missing.
const Json& emptyObject() {
    static const Json value = Json::object();
    return value;
}

const Json& emptyList() {
    static const Json value = Json::array();
    return value;
}

}  // namespace

const Json* ReceiptFields::find(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

bool ReceiptFields::isPresent(const Json& object, const char* key) { return find(object, key) != nullptr; }

QString ReceiptFields::rawText(const Json& value) {
    // A string is returned without its JSON quotes, while dump() below turns 12 into "12" and true
    // into "true".
    if (value.is_string()) return fromStd(value.get_ref<const std::string&>());
    if (value.is_null()) return {};
    return fromStd(value.dump());
}

QString ReceiptFields::text(const Json& object, const char* key) {
    const Json* value = find(object, key);
    return value ? rawText(*value).trimmed() : QString();
}

double ReceiptFields::number(const Json& object, const char* key) {
    const Json* value = find(object, key);
    return value ? ReceiptLineLayout::decimal(*value) : 0.0;
}

bool ReceiptFields::isTrue(const Json& object, const char* key) {
    const Json* value = find(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

// An absent key is neither true nor false, so isTrue and isFalse can both answer false.
bool ReceiptFields::isFalse(const Json& object, const char* key) {
    const Json* value = find(object, key);
    return value && value->is_boolean() && !value->get<bool>();
}

const Json* ReceiptFields::firstPresent(const Json& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (const Json* value = find(object, key)) return value;
    }
    return nullptr;
}

const Json& ReceiptFields::object(const Json& parent, const char* key) {
    const Json* value = find(parent, key);
    if (!value) return emptyObject();
    if (!value->is_object()) throw ArgumentError(QStringLiteral("\"%1\" alanı bir nesne olmalı.").arg(key));
    return *value;
}

const Json& ReceiptFields::list(const Json& parent, const char* key) {
    const Json* value = find(parent, key);
    if (!value) return emptyList();
    if (!value->is_array()) throw ArgumentError(QStringLiteral("\"%1\" alanı bir liste olmalı.").arg(key));
    return *value;
}

const Json& ReceiptFields::objectList(const Json& parent, const char* key) {
    const Json& values = list(parent, key);
    // One element of another type, null included, rejects the whole list.
    for (const Json& element : values) {
        if (!element.is_object()) {
            throw ArgumentError(QStringLiteral("\"%1\" listesindeki her öğe bir nesne olmalı.").arg(key));
        }
    }
    return values;
}

}  // namespace korvala
