#pragma once

#include "domain/repositories/i_user_repository.h"
#include "platform/timestamp.h"

namespace korvala {

class DbGateway;

// Users on the legacy `users` table. E-mails are unique without regard to case and user names
// are unique over the whole table (sign-in looks a user name up without a business code),
// each refused with a Turkish ArgumentError before the database is asked. A user without an
// e-mail is stored under "<id>@portal.invalid", read back as empty and never found by it.
// Deactivated users are listed but never found for sign-in. The gateway and clock must outlive the repository.
class SqliteUserRepository final : public IUserRepository {
public:
    explicit SqliteUserRepository(DbGateway& db, const Clock& clock = SystemClock::instance())
        : db_(db), clock_(clock) {}

    std::int64_t count() override;
    std::vector<AuthUser> findAll() override;
    std::optional<AuthUser> findByUsername(const QString& login) override;
    std::optional<QString> getPasswordHash(const QString& id) override;
    void updatePasswordHash(const QString& id, const QString& hash) override;
    void updateLastLogin(const QString& id) override;
    void insertUser(const AuthUser& user, const QString& passwordHash, const NewUserFields& fields = {}) override;
    void updateUserFields(const AuthUser& user, const UserFieldUpdates& updates = {}) override;
    int remove(const QString& id) override;

    // True for the forms a hash column may hold: empty (no local password), the PBKDF2 form,
    // or 64 lower-case hex characters left by older versions.
    static bool isStoredHashForm(const QString& hash);

private:
    void assertUnique(const QString& id, const QString& email, const std::optional<QString>& username);

    DbGateway& db_;
    const Clock& clock_;
};

}  // namespace korvala
