/*
 * Copies a user with chosen changes and converts it to and from the session JSON. Reading goes
 * through optionalText() for the text fields, and each refusal ends in invalid() with the same
 * error. Missing optional fields fall back to a default or stay none, but a wrong type refuses the
 * whole user.
 */
#include "domain/models/auth_user.h"

#include "platform/errors.h"

namespace korvala {

namespace {

[[noreturn]] void invalid() {
    throw ArgumentError(QStringLiteral("invalid_auth_user"));
}

// The first of `keys` present and not null; a non-string there is refused.
std::optional<QString> optionalText(const Json& json, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const auto found = json.find(key);
        // A null counts as absent, so a null "companyId" beside "company_id": "c1" reads as "c1".
        if (found == json.end() || found->is_null()) continue;
        if (!found->is_string()) invalid();
        return fromStd(found->get<std::string>());
    }
    return std::nullopt;
}

}  // namespace

AuthUser AuthUser::copyWith(const Changes& changes) const {
    AuthUser copy = *this;
    if (changes.id_) copy.id = *changes.id_;
    if (changes.name_) copy.name = *changes.name_;
    if (changes.email_) copy.email = *changes.email_;
    // An empty username_ already means "unchanged", so removing the name needs a flag of its own.
    if (changes.clearUsername_) {
        copy.username.reset();
    } else if (changes.username_) {
        copy.username = changes.username_;
    }
    if (changes.role_) copy.role = *changes.role_;
    if (changes.permissions_) copy.permissions = *changes.permissions_;
    return copy;
}

Json AuthUser::toJson() const {
    Json json = Json::object();
    json["id"] = toStd(id);
    // None is written as null, so the key is present either way; fromJson() reads both forms as
    // none.
    json["companyId"] = companyId ? Json(toStd(*companyId)) : Json(nullptr);
    json["name"] = toStd(name);
    json["email"] = toStd(email);
    json["username"] = username ? Json(toStd(*username)) : Json(nullptr);
    json["businessCode"] = businessCode ? Json(toStd(*businessCode)) : Json(nullptr);
    json["role"] = toStd(userRoleName(role));
    Json codes = Json::array();
    for (const QString& code : permissions) codes.push_back(toStd(code));
    json["permissions"] = codes;
    json["createdAt"] = toStd(createdAt.toLocalIso());
    return json;
}

AuthUser AuthUser::fromJson(const Json& json) {
    if (!json.is_object()) invalid();
    AuthUser user;
    const auto id = optionalText(json, {"id"});
    // An empty id is refused like a missing one.
    if (!id || id->isEmpty()) invalid();
    user.id = *id;
    user.companyId = optionalText(json, {"companyId", "company_id"});
    user.name = optionalText(json, {"name"}).value_or(QString());
    user.email = optionalText(json, {"email"}).value_or(QString());
    user.username = optionalText(json, {"username"});
    // toJson() writes no "pin", so a user that is written and read back comes out without its PIN
    // hash.
    user.pinHash = optionalText(json, {"pin"});
    user.businessCode = optionalText(json, {"businessCode", "business_code"});
    // A role this version does not know must not gain more than the least rights.
    user.role = userRoleFromName(optionalText(json, {"role"}).value_or(QString())).value_or(UserRole::staff);
    // Absent or null leaves the list empty. A single entry that is not text refuses the user
    // instead of being skipped.
    if (const auto found = json.find("permissions"); found != json.end() && !found->is_null()) {
        if (!found->is_array()) invalid();
        for (const auto& code : *found) {
            if (!code.is_string()) invalid();
            user.permissions << fromStd(code.get<std::string>());
        }
    }
    // A missing time becomes the present moment, so reading the same JSON twice can give users
    // that are not equal. A time that is there but cannot be parsed is refused.
    if (const auto created = optionalText(json, {"createdAt", "created_at"})) {
        const auto parsed = Timestamp::parse(*created);
        if (!parsed) invalid();
        user.createdAt = *parsed;
    } else {
        user.createdAt = SystemClock::instance().now();
    }
    return user;
}

}  // namespace korvala
