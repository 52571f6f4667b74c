#pragma once

#include "core_next/infrastructure/repositories/core_next_repository_support.h"
#include "domain/repositories/i_user_repository.h"

namespace korvala {

// Local user accounts in the core `users` table. Hash columns take only stored hash forms
// (ArgumentError for anything that could be a clear password); single statements, no outbox. Reads log and answer empty on a database failure; writes other
// than the two user-field writes log and carry on.
class CoreNextUserRepository final : public IUserRepository {
public:
    explicit CoreNextUserRepository(CoreNextRepositoryContext context) : context_(std::move(context)) {}
    static std::shared_ptr<CoreNextUserRepository> fromCoreAppDatabase(const CoreAppDatabase& database);

    std::int64_t count() override;
    std::vector<AuthUser> findAll() override;
    // The active user whose user name is the trimmed login, else whose e-mail is; a display
    // name never signs anyone in.
    std::optional<AuthUser> findByUsername(const QString& login) override;
    // The password hash only: a PIN hash is never handed out as a password.
    std::optional<QString> getPasswordHash(const QString& id) override;
    void updatePasswordHash(const QString& id, const QString& hash) override;
    void updateLastLogin(const QString& id) override;
    // An existing id is updated and made active again. StateError for a taken user name.
    void insertUser(const AuthUser& user, const QString& passwordHash, const NewUserFields& fields = {}) override;
    // StateError for a taken user name.
    void updateUserFields(const AuthUser& user, const UserFieldUpdates& updates = {}) override;
    // Deactivates; rows changed.
    int remove(const QString& id) override;

    AuthUser mapRowToAuthUser(const SqliteRow& row) const;

private:
    const CoreNextRepositoryContext context_;
};

}  // namespace korvala
