#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/user_role.h"
#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// The signed-in or stored local user.
struct AuthUser {
    QString id;
    // The cloud company (tenant) of the account; none or empty for a local user.
    std::optional<QString> companyId;
    QString name;  // display name, also the cashier name on receipts and orders
    QString email;
    std::optional<QString> username;
    std::optional<QString> pinHash;
    std::optional<QString> businessCode;
    UserRole role = UserRole::cashier;
    // The user's own list; empty when the role's defaults apply.
    QStringList permissions;
    Timestamp createdAt;

    // Only the user's own list counts; the owner's pass belongs to the callers.
    bool hasPermission(const QString& code) const { return permissions.contains(code); }

    // The fields a copy may change, e.g. AuthUser::Changes().withName("Ayşe").withRole(r).
    class Changes {
    public:
        Changes& withId(QString value) { id_ = std::move(value); return *this; }
        Changes& withName(QString value) { name_ = std::move(value); return *this; }
        Changes& withEmail(QString value) { email_ = std::move(value); return *this; }
        Changes& withUsername(QString value) { username_ = std::move(value); clearUsername_ = false; return *this; }
        Changes& withoutUsername() { username_.reset(); clearUsername_ = true; return *this; }
        Changes& withRole(UserRole value) { role_ = value; return *this; }
        Changes& withPermissions(QStringList value) { permissions_ = std::move(value); return *this; }

    private:
        friend struct AuthUser;
        std::optional<QString> id_;
        std::optional<QString> name_;
        std::optional<QString> email_;
        std::optional<QString> username_;
        bool clearUsername_ = false;
        std::optional<UserRole> role_;
        std::optional<QStringList> permissions_;
    };
    // The named fields replaced; company, business code, PIN hash and creation time copied.
    [[nodiscard]] AuthUser copyWith(const Changes& changes) const;

    // The session form kept under "auth_user_json": id, companyId, name, email, username,
    // businessCode, role (its name), permissions, createdAt (ISO-8601). The PIN hash is never
    // written there: the session file is no place for a credential.
    Json toJson() const;
    // Reads the session form; "company_id", "business_code" and "created_at" are accepted
    // too. An unknown or missing role reads as staff. Throws ArgumentError("invalid_auth_user") when
    // the value is no object, "id" is missing, or a field has the wrong type.
    static AuthUser fromJson(const Json& json);

    bool operator==(const AuthUser&) const = default;
};

}  // namespace korvala
