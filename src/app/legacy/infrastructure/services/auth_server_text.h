#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>

#include "platform/json.h"

namespace korvala::auth_text {

// The server's own message in a failure body: "error"."message" first when `errorFirst`,
// else the top-level "message" first. Empty when the body holds neither as a non-empty text.
inline QString serverMessage(const std::optional<QString>& body, bool errorFirst) {
    if (!body) return {};
    const std::optional<Json> parsed = tryParseJson(body->toUtf8());
    if (!parsed || !parsed->is_object()) return {};
    QString nested;
    if (const auto error = parsed->find("error"); error != parsed->end() && error->is_object()) {
        nested = jsonString(*error, "message").trimmed();
    }
    const QString top = jsonString(*parsed, "message").trimmed();
    if (errorFirst) return nested.isEmpty() ? top : nested;
    return top.isEmpty() ? nested : top;
}

// A text field, or a number written as text; empty otherwise.
inline QString textOf(const Json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    if (found == object.end()) return {};
    if (found->is_string()) return fromStd(found->get<std::string>());
    if (found->is_number_integer()) return QString::number(found->get<std::int64_t>());
    return {};
}

// The role name of a server user: the first of "roles" (a name, or an object with "name"),
// else the first of `fallbackKeys` holding a text.
inline std::optional<QString> serverRoleName(const Json& user, std::initializer_list<const char*> fallbackKeys) {
    if (const auto roles = user.find("roles"); roles != user.end() && roles->is_array() && !roles->empty()) {
        const Json& first = roles->front();
        if (first.is_string()) return fromStd(first.get<std::string>());
        if (first.is_object() && first.contains("name") && first["name"].is_string()) {
            return fromStd(first["name"].get<std::string>());
        }
    }
    for (const char* key : fallbackKeys) {
        if (const auto found = user.find(key); found != user.end() && found->is_string()) {
            return fromStd(found->get<std::string>());
        }
    }
    return std::nullopt;
}

// "permissions" when it is a non-empty list of texts; otherwise none (the role's defaults).
inline std::optional<QStringList> serverPermissions(const Json& user) {
    const auto found = user.find("permissions");
    if (found == user.end() || !found->is_array() || found->empty()) return std::nullopt;
    QStringList codes;
    for (const Json& code : *found) {
        if (!code.is_string()) return std::nullopt;
        codes << fromStd(code.get<std::string>());
    }
    return codes;
}

}  // namespace korvala::auth_text
