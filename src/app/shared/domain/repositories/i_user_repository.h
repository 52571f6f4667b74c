#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "domain/models/auth_user.h"

namespace korvala {

// Optional columns of a new user.
struct NewUserFields {
    std::optional<QString> username;
    std::optional<QString> businessCode;
    std::optional<QString> pinHash;
};

// Columns an update may change besides the user's own fields; none leaves a column as it is.
struct UserFieldUpdates {
    std::optional<QString> businessCode;
    std::optional<bool> isActive;
    std::optional<QString> passwordHash;
    std::optional<QString> pinHash;
    // An empty text removes the user name.
    std::optional<QString> username;
};

// Local user accounts. Hashes are the stored forms made by PasswordHashService; a store never
// accepts a clear password. Database failures reach the caller.
class IUserRepository {
public:
    virtual ~IUserRepository() = default;

    virtual std::int64_t count() = 0;
    virtual std::vector<AuthUser> findAll() = 0;
    // An active user whose user name is the trimmed login, else whose e-mail is it.
    virtual std::optional<AuthUser> findByUsername(const QString& login) = 0;
    virtual std::optional<QString> getPasswordHash(const QString& id) = 0;
    virtual void updatePasswordHash(const QString& id, const QString& hash) = 0;
    virtual void updateLastLogin(const QString& id) = 0;
    virtual void insertUser(const AuthUser& user, const QString& passwordHash, const NewUserFields& fields = {}) = 0;
    // Name, e-mail, role and permissions from `user`, plus the given columns.
    virtual void updateUserFields(const AuthUser& user, const UserFieldUpdates& updates = {}) = 0;
    // Rows deleted.
    virtual int remove(const QString& id) = 0;
};

}  // namespace korvala
