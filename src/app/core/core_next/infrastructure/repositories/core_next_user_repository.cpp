/*
 * Translates between `users` rows and AuthUser. count, findAll and findByUsername see only active
 * rows, and remove merely clears that flag, so insertUser can find the old row by id and hand it
 * to updateUserFields instead of inserting. Both write paths store permissions as a JSON list that
 * mapRowToAuthUser reads back, with the role's own codes as the fallback. Hash checks run before
 * the SQL and outside the try blocks that log database errors.
 */
#include "core_next/infrastructure/repositories/core_next_user_repository.h"

#include <QDebug>
#include <QStringList>

#include "core_next/infrastructure/database/core_app_database.h"
#include "domain/models/permission.h"
#include "domain/utils/flexible_date.h"
#include "infrastructure/repositories/sqlite_user_repository.h"
#include "platform/errors.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

QString errorText(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppError*>(&error)) return app->message();
    return QString::fromUtf8(error.what());
}

// An empty list is stored as `[]`, which parsePermissions reads back as a present but empty list.
// A user stripped of every permission therefore does not regain the role's defaults.
QString permissionsJson(const AuthUser& user) {
    Json list = Json::array();
    for (const QString& code : user.permissions) list.push_back(code.toStdString());
    return QString::fromStdString(list.dump());
}

// No value means nothing usable is stored, which differs from an empty list. One bad element
// rejects the whole text: `["a", 5]` gives no value, not a list holding "a".
std::optional<QStringList> parsePermissions(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    const std::optional<Json> decoded = tryParseJson(text->toUtf8());
    if (!decoded || !decoded->is_array()) return std::nullopt;
    QStringList codes;
    for (const Json& element : *decoded) {
        if (!element.is_string()) return std::nullopt;
        codes << QString::fromStdString(element.get<std::string>());
    }
    return codes;
}

// A hash column never takes a clear password or PIN.
void assertHashForm(const std::optional<QString>& hash) {
    // An absent hash means none was supplied, so only a present one is tested.
    if (hash && !SqliteUserRepository::isStoredHashForm(*hash))
        throw ArgumentError(QStringLiteral("Şifre özeti geçersiz: açık şifre saklanamaz."));
}

}  // namespace

std::shared_ptr<CoreNextUserRepository> CoreNextUserRepository::fromCoreAppDatabase(const CoreAppDatabase& database) {
    return std::make_shared<CoreNextUserRepository>(CoreNextRepositoryContext::fromCoreAppDatabase(database));
}

AuthUser CoreNextUserRepository::mapRowToAuthUser(const SqliteRow& row) const {
    AuthUser user;
    // A missing or unknown role ends as cashier. The role is settled first because the permission
    // fallback below depends on it.
    user.role = userRoleFromName(row.textOr(QStringLiteral("role"), QStringLiteral("cashier")).toLower()).value_or(UserRole::cashier);
    user.id = row.textOr(QStringLiteral("id"));
    const QString username = row.textOr(QStringLiteral("username"));
    if (!username.isEmpty() && username != user.id) user.username = username;
    if (const auto display = row.text(QStringLiteral("display_name"))) {
        // The first non-null source wins: display_name, then a `name` column if the row has one,
        // then the user name.
        user.name = *display;
    } else if (row.contains(QStringLiteral("name")) && !row.isNull(QStringLiteral("name"))) {
        user.name = row.textOr(QStringLiteral("name"));
    } else {
        user.name = username;
    }
    user.pinHash = row.text(QStringLiteral("pin_hash"));
    // A readable stored list replaces the role's codes entirely; the two are never merged.
    user.permissions = parsePermissions(row.text(QStringLiteral("permissions"))).value_or(Permissions::codesForRole(user.role));
    user.email = row.textOr(QStringLiteral("email"));
    user.businessCode = row.text(QStringLiteral("business_code"));
    const SqliteValue created = row.value(QStringLiteral("created_at"));
    // insertUser writes created_at as integer milliseconds, but text is accepted as well. Any
    // other stored type reaches the parser as JSON null.
    Json createdJson = nullptr;
    if (const auto* i = std::get_if<std::int64_t>(&created)) createdJson = *i;
    if (const auto* t = std::get_if<QString>(&created)) createdJson = t->toStdString();
    user.createdAt = parseFlexibleDateTime(createdJson, *context_.clock);
    user.companyId = QString();
    return user;
}

// Zero stands for both no active users and a failed query; only the log tells them apart.
std::int64_t CoreNextUserRepository::count() {
    try {
        return context_.db().queryInt64(QStringLiteral("SELECT COUNT(*) as count FROM users WHERE is_active = 1")).value_or(0);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CoreNextUserRepo] count error:" << errorText(error);
        return 0;
    }
}

// The catch surrounds the whole loop, so one row that fails to map empties the result instead of
// being skipped.
std::vector<AuthUser> CoreNextUserRepository::findAll() {
    try {
        std::vector<AuthUser> users;
        for (const SqliteRow& row : context_.db().query(QStringLiteral("SELECT * FROM users WHERE is_active = 1 ORDER BY display_name ASC")))
            users.push_back(mapRowToAuthUser(row));
        return users;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CoreNextUserRepo] findAll error:" << errorText(error);
        return {};
    }
}

std::optional<AuthUser> CoreNextUserRepository::findByUsername(const QString& login) {
    const QString normalized = login.trimmed().toLower();
    if (normalized.isEmpty()) return std::nullopt;
    try {
        // The user name is tried across all active rows before any e-mail. If a login equals one
        // user's name and another's e-mail, the first of these wins. Only these fixed column names
        // are put into the SQL text; the login itself is bound.
        for (const char* column : {"username", "email"}) {
            // Ordering by rowid keeps the answer stable when several rows match after lowercasing:
            // the lowest rowid is taken.
            const auto row = context_.db().queryOne(
                QStringLiteral("SELECT * FROM users WHERE LOWER(%1) = ? AND is_active = 1 ORDER BY rowid LIMIT 1").arg(QLatin1String(column)),
                {normalized});
            if (row) return mapRowToAuthUser(*row);
        }
        return std::nullopt;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CoreNextUserRepo] findByUsername error:" << errorText(error);
        return std::nullopt;
    }
}

std::optional<QString> CoreNextUserRepository::getPasswordHash(const QString& id) {
    try {
        const auto hash = context_.db().queryText(QStringLiteral("SELECT password_hash FROM users WHERE id = ? LIMIT 1"), {id});
        // Empty text counts as no hash, just like a missing row, so callers have a single "no
        // password" case to handle.
        if (hash && !hash->isEmpty()) return hash;
        return std::nullopt;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CoreNextUserRepo] getPasswordHash error:" << errorText(error);
        return std::nullopt;
    }
}

void CoreNextUserRepository::updatePasswordHash(const QString& id, const QString& hash) {
    // Kept outside the try block: the catch below logs and carries on, which would hide a rejected
    // hash from the caller.
    assertHashForm(hash);
    try {
        context_.db().execute(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"), {hash, id});
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CoreNextUserRepo] updatePasswordHash error:" << errorText(error);
    }
}

void CoreNextUserRepository::updateLastLogin(const QString& id) {
    try {
        const std::int64_t ms = context_.nowMs();
        // The login time lives in app_settings, one row per user: id "u7" uses the key
        // `last_login_u7`, and each login replaces the previous value.
        context_.db().execute(QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES (?, ?, ?)"),
                              {QStringLiteral("last_login_") + id, QString::number(ms), ms});
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CoreNextUserRepo] updateLastLogin error:" << errorText(error);
    }
}

// Display name, role, e-mail and permissions are always overwritten from `user`, so the caller
// must pass a complete record. The remaining columns change only when a value is supplied. An id
// with no row changes nothing and raises no error.
void CoreNextUserRepository::updateUserFields(const AuthUser& user, const UserFieldUpdates& updates) {
    assertHashForm(updates.passwordHash);
    assertHashForm(updates.pinHash);
    // `columns` and `values` must grow in step, since placeholders are bound by position and the
    // id has to come last for the WHERE clause. With isActive and pinHash given there are six
    // assignments and seven values.
    QStringList columns{QStringLiteral("display_name = ?"), QStringLiteral("role = ?"), QStringLiteral("email = ?"),
                        QStringLiteral("permissions = ?")};
    std::vector<SqliteValue> values{user.name, userRoleName(user.role), user.email, permissionsJson(user)};
    if (updates.isActive) {
        columns << QStringLiteral("is_active = ?");
        values.emplace_back(static_cast<std::int64_t>(*updates.isActive ? 1 : 0));
    }
    if (updates.username) {
        const QString trimmed = updates.username->trimmed();
        columns << QStringLiteral("username = ?");
        // A blank name is stored as the id, the form mapRowToAuthUser recognises as "no user
        // name".
        values.emplace_back(trimmed.isEmpty() ? user.id : trimmed);
    }
    if (updates.passwordHash) {
        columns << QStringLiteral("password_hash = ?");
        values.emplace_back(*updates.passwordHash);
    }
    if (updates.pinHash) {
        columns << QStringLiteral("pin_hash = ?");
        values.emplace_back(*updates.pinHash);
    }
    // The update's code takes precedence over the one in `user`. When both are absent the column
    // keeps its value, so absence does not clear it.
    if (const auto code = updates.businessCode ? updates.businessCode : user.businessCode) {
        columns << QStringLiteral("business_code = ?");
        values.emplace_back(*code);
    }
    values.emplace_back(user.id);
    try {
        context_.db().execute(QStringLiteral("UPDATE users SET %1 WHERE id = ?").arg(columns.join(QStringLiteral(", "))), values);
    } catch (const std::exception& error) {
        // A uniqueness conflict becomes a message the user can act on; other failures are logged
        // and passed on, so the caller knows nothing was saved.
        if (const auto* sqlite = dynamic_cast<const SqliteError*>(&error); sqlite && sqlite->isUniqueViolation())
            throw StateError(QStringLiteral("Bu kullanıcı adı başka bir kullanıcıda kullanılıyor."));
        qDebug().noquote() << "[CoreNextUserRepo] updateUserFields error:" << errorText(error);
        throw;
    }
}

void CoreNextUserRepository::insertUser(const AuthUser& user, const QString& passwordHash, const NewUserFields& fields) {
    const std::int64_t ms = context_.nowMs();
    // A supplied fields.username wins even when blank. With "  " there and "ayse" in `user`, the
    // trimmed result is empty and the id is used, not "ayse".
    QString username = (fields.username ? *fields.username : user.username.value_or(QString())).trimmed();
    if (username.isEmpty()) username = user.id;
    const std::optional<QString> pin = fields.pinHash ? fields.pinHash : user.pinHash;
    const std::optional<QString> businessCode = fields.businessCode ? fields.businessCode : user.businessCode;
    assertHashForm(passwordHash);
    assertHashForm(pin);
    try {
        // The lookup ignores is_active, so a deactivated account is found and revived here instead
        // of colliding on its id in the INSERT.
        if (context_.db().queryOne(QStringLiteral("SELECT id FROM users WHERE id = ? LIMIT 1"), {user.id})) {
            UserFieldUpdates updates;
            // An empty password hash leaves the existing account's stored hash in place.
            if (!passwordHash.isEmpty()) updates.passwordHash = passwordHash;
            updates.username = username;
            updates.pinHash = pin;
            updates.businessCode = businessCode;
            updates.isActive = true;
            updateUserFields(user, updates);
            return;
        }
        // Ten values serve eleven columns: is_active is the literal 1 just before the last
        // placeholder, so a new column must keep both lists aligned.
        context_.db().execute(QStringLiteral("INSERT INTO users (id, username, display_name, role, email, password_hash, pin_hash, "
                                             "business_code, permissions, is_active, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)"),
                              {user.id, username, user.name, userRoleName(user.role), user.email, passwordHash,
                               core_repo::nullableText(pin), core_repo::nullableText(businessCode), permissionsJson(user), ms});
    } catch (const StateError&) {
        // updateUserFields has already worded this error for the user, so it passes unchanged,
        // ahead of the general handler that would log it.
        throw;
    } catch (const std::exception& error) {
        if (const auto* sqlite = dynamic_cast<const SqliteError*>(&error); sqlite && sqlite->isUniqueViolation())
            throw StateError(QStringLiteral("Bu kullanıcı adı başka bir kullanıcıda kayıtlı."));
        qDebug().noquote() << "[CoreNextUserRepo] insertUser error:" << errorText(error);
        throw;
    }
}

// The row stays in the table and keeps its hashes and permissions. A result of 0 means either an
// unknown id or a failed statement.
int CoreNextUserRepository::remove(const QString& id) {
    try {
        return context_.db().execute(QStringLiteral("UPDATE users SET is_active = 0 WHERE id = ?"), {id});
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CoreNextUserRepo] delete error:" << errorText(error);
        return 0;
    }
}

}  // namespace korvala
