/*
 * Maps users to and from rows of the `users` table, with small helpers that normalise e-mail, user
 * name, permissions and role in both directions. Writes that carry a hash check its form first and
 * throw before any SQL runs. Inserting and updating a user then test uniqueness and write inside
 * one transaction, using the same normalised values for both steps. Sign-in lookups read active
 * rows only, and the password hash is fetched separately by id.
 */
#include "infrastructure/repositories/sqlite_user_repository.h"

#include <QRegularExpression>

#include "domain/models/user_role.h"
#include "infrastructure/database/db_gateway.h"
#include "platform/errors.h"

namespace korvala {

namespace {

const QString emailTaken = QStringLiteral("Bu e-posta adresi başka bir kullanıcıda kullanılıyor.");
const QString usernameTaken = QStringLiteral("Bu kullanıcı adı başka bir kullanıcıda kullanılıyor.");
const QString badHash = QStringLiteral("Şifre özeti geçersiz: açık şifre saklanamaz.");

// The e-mail column is unique and NOT NULL, so a user without an e-mail is stored under an
// address of its own that no mail server or sign-in ever takes.
const QString reservedEmailDomain = QStringLiteral("@portal.invalid");

QString storedEmail(const AuthUser& user) {
    const QString email = user.email.trimmed();
    return email.isEmpty() ? user.id + reservedEmailDomain : email;
}

// The inverse of storedEmail: a reserved address reads as empty, so saving the user again derives
// the same address from the id instead of treating it as a real e-mail.
QString readEmail(const SqliteRow& row) {
    const QString email = row.textOr(QStringLiteral("email"));
    return email.endsWith(reservedEmailDomain, Qt::CaseInsensitive) ? QString() : email;
}

SqliteValue userOptionalValue(const std::optional<QString>& text) { return text ? SqliteValue(*text) : SqliteValue(); }

// An empty user name is stored as NULL: the unique index skips NULLs but not empty texts.
std::optional<QString> storedUsername(const std::optional<QString>& username) {
    // Absent and blank names both come out as nullopt here. A caller that must tell "not given"
    // from "cleared" has to look at the original optional, as updateUserFields does.
    if (!username) return std::nullopt;
    const QString trimmed = username->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QString permissionsText(const QStringList& permissions) {
    Json list = Json::array();
    for (const auto& code : permissions) list.push_back(toStd(code));
    return dumpJson(list);
}

QStringList readPermissions(const SqliteRow& row) {
    QStringList permissions;
    const auto parsed = tryParseJson(row.textOr(QStringLiteral("permissions")).toUtf8());
    // Missing, malformed or non-array text gives no permissions rather than an error, and entries
    // that aren't strings are skipped: ["a", 5, "b"] reads as a and b.
    if (!parsed || !parsed->is_array()) return permissions;
    for (const auto& code : *parsed) {
        if (code.is_string()) permissions << fromStd(code.get<std::string>());
    }
    return permissions;
}

AuthUser toUser(const SqliteRow& row) {
    AuthUser user;
    user.id = row.textOr(QStringLiteral("id"));
    user.name = row.textOr(QStringLiteral("name"));
    // Older rows may carry the display name in its own column.
    if (user.name.isEmpty() && row.contains(QStringLiteral("display_name"))) {
        user.name = row.textOr(QStringLiteral("display_name"));
    }
    user.email = readEmail(row);
    // The optional fields keep NULL apart from empty text: NULL leaves the field unset, while an
    // empty text is read as a set but empty value.
    if (!row.isNull(QStringLiteral("username"))) user.username = row.text(QStringLiteral("username"));
    if (!row.isNull(QStringLiteral("pin_hash"))) user.pinHash = row.text(QStringLiteral("pin_hash"));
    if (!row.isNull(QStringLiteral("business_code"))) user.businessCode = row.text(QStringLiteral("business_code"));
    // An unknown or empty role name falls back to cashier, so one odd row doesn't stop the whole
    // user list from loading. An unreadable creation time likewise becomes a default Timestamp.
    user.role = userRoleFromName(row.textOr(QStringLiteral("role"))).value_or(UserRole::cashier);
    user.permissions = readPermissions(row);
    user.createdAt = Timestamp::parse(row.textOr(QStringLiteral("created_at"))).value_or(Timestamp{});
    return user;
}

std::vector<AuthUser> toUsers(const DbRows& rows) {
    std::vector<AuthUser> users;
    users.reserve(rows.size());
    for (const auto& row : rows) users.push_back(toUser(row));
    return users;
}

// An absent hash passes, because it means the field isn't being written. An empty one passes too,
// through isStoredHashForm.
void assertHashForm(const std::optional<QString>& hash) {
    if (hash && !SqliteUserRepository::isStoredHashForm(*hash)) throw ArgumentError(badHash);
}

}  // namespace

// Tests the shape alone, not whether a hash belongs to a password. A 64-character value with an
// upper-case hex digit is refused, and so is a PBKDF2 text with a part missing. The patterns are
// static, so they are built once.
bool SqliteUserRepository::isStoredHashForm(const QString& hash) {
    static const QRegularExpression oldSha256(QStringLiteral("^[0-9a-f]{64}$"));
    static const QRegularExpression pbkdf2(QStringLiteral("^pbkdf2-sha256\\$[0-9]+\\$[A-Za-z0-9+/=]+\\$[A-Za-z0-9+/=]+$"));
    return hash.isEmpty() || pbkdf2.match(hash).hasMatch() || oldSha256.match(hash).hasMatch();
}

std::int64_t SqliteUserRepository::count() {
    const DbRows rows = db_.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM users"));
    return rows.empty() ? 0 : rows.front().int64Or(QStringLiteral("n"), 0);
}

std::vector<AuthUser> SqliteUserRepository::findAll() {
    return toUsers(db_.rawQuery(QStringLiteral("SELECT * FROM users ORDER BY name, id")));
}

// Tries the login as a user name first and as an e-mail only when no active user has that name. So
// if one user's name equals another's e-mail, the user name wins.
std::optional<AuthUser> SqliteUserRepository::findByUsername(const QString& login) {
    const QString trimmed = login.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    DbRows rows = db_.rawQuery(
        QStringLiteral("SELECT * FROM users WHERE username = ? AND is_active = 1 ORDER BY id LIMIT 1"), {trimmed});
    if (rows.empty() && !trimmed.endsWith(reservedEmailDomain, Qt::CaseInsensitive)) {
        rows = db_.rawQuery(
            QStringLiteral("SELECT * FROM users WHERE LOWER(email) = ? AND email <> '' AND is_active = 1 ORDER BY id LIMIT 1"),
            {trimmed.toLower()});
    }
    if (rows.empty()) return std::nullopt;
    return toUser(rows.front());
}

std::optional<QString> SqliteUserRepository::getPasswordHash(const QString& id) {
    const DbRows rows = db_.rawQuery(QStringLiteral("SELECT password_hash FROM users WHERE id = ?"), {id});
    // An unknown id and a NULL hash give the same nullopt. A stored empty hash is returned as an
    // empty string, so callers must handle both cases.
    if (rows.empty() || rows.front().isNull(QStringLiteral("password_hash"))) return std::nullopt;
    return rows.front().text(QStringLiteral("password_hash"));
}

void SqliteUserRepository::updatePasswordHash(const QString& id, const QString& hash) {
    assertHashForm(hash);
    db_.rawUpdate(QStringLiteral("UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?"),
                  {hash, clock_.now().toLocalIso(), id});
}

void SqliteUserRepository::updateLastLogin(const QString& id) {
    const QString now = clock_.now().toLocalIso();
    db_.rawUpdate(QStringLiteral("UPDATE users SET last_login = ?, updated_at = ? WHERE id = ?"), {now, now, id});
}

// Expects the e-mail as storedEmail gives it and the user name already normalised. The "id <> ?"
// condition lets a user keep their own values on update. Inactive users count as well, so their
// names and addresses stay taken. Call it inside the transaction that does the write, so that the
// check and the write belong together.
void SqliteUserRepository::assertUnique(const QString& id, const QString& email, const std::optional<QString>& username) {
    const DbRows sameEmail = db_.rawQuery(
        QStringLiteral("SELECT id FROM users WHERE LOWER(email) = ? AND id <> ? LIMIT 1"), {email.toLower(), id});
    if (!sameEmail.empty()) throw ArgumentError(emailTaken);
    if (!username) return;
    const DbRows sameName =
        db_.rawQuery(QStringLiteral("SELECT id FROM users WHERE username = ? AND id <> ? LIMIT 1"), {*username, id});
    if (!sameName.empty()) throw ArgumentError(usernameTaken);
}

void SqliteUserRepository::insertUser(const AuthUser& user, const QString& passwordHash, const NewUserFields& fields) {
    assertHashForm(passwordHash);
    assertHashForm(fields.pinHash);
    // A value given in the extra fields takes precedence over the one on the user, here and for
    // the PIN hash and business code below. A present but blank name in the fields still wins, and
    // is stored as NULL.
    const auto username = storedUsername(fields.username ? fields.username : user.username);
    const QString now = clock_.now().toLocalIso();
    db_.transaction([&] {
        assertUnique(user.id, storedEmail(user), username);
        db_.rawInsert(QStringLiteral("INSERT INTO users (id, name, email, password_hash, role, is_active, created_at, "
                                     "updated_at, username, pin_hash, business_code, permissions) "
                                     "VALUES (?,?,?,?,?,1,?,?,?,?,?,?)"),
                      {user.id, user.name, storedEmail(user), passwordHash, userRoleName(user.role), now, now,
                       userOptionalValue(username), userOptionalValue(fields.pinHash ? fields.pinHash : user.pinHash),
                       userOptionalValue(fields.businessCode ? fields.businessCode : user.businessCode),
                       permissionsText(user.permissions)});
    });
}

// Name, e-mail, role, permissions and the update time are written on every call; the other columns
// join the statement only when their optional is set, so an absent one keeps its stored value.
void SqliteUserRepository::updateUserFields(const AuthUser& user, const UserFieldUpdates& updates) {
    assertHashForm(updates.passwordHash);
    assertHashForm(updates.pinHash);
    QString sql = QStringLiteral("UPDATE users SET name = ?, email = ?, role = ?, permissions = ?, updated_at = ?");
    // Arguments bind by position, so each added column must append its value in the same step.
    // With just isActive set there are five base values, then the flag, then the id: seven for
    // seven placeholders.
    DbArguments arguments{user.name, storedEmail(user), userRoleName(user.role), permissionsText(user.permissions),
                          clock_.now().toLocalIso()};
    if (updates.businessCode) {
        sql += QStringLiteral(", business_code = ?");
        arguments.emplace_back(*updates.businessCode);
    }
    if (updates.isActive) {
        sql += QStringLiteral(", is_active = ?");
        arguments.emplace_back(std::int64_t{*updates.isActive ? 1 : 0});
    }
    if (updates.passwordHash) {
        sql += QStringLiteral(", password_hash = ?");
        arguments.emplace_back(*updates.passwordHash);
    }
    if (updates.pinHash) {
        sql += QStringLiteral(", pin_hash = ?");
        arguments.emplace_back(*updates.pinHash);
    }
    const auto username = storedUsername(updates.username);
    // Tests the given optional, not the normalised one: a blank name was given, so it must reach
    // the statement and clear the column to NULL, whereas an absent name leaves the column alone.
    if (updates.username) {
        sql += QStringLiteral(", username = ?");
        arguments.push_back(userOptionalValue(username));
    }
    sql += QStringLiteral(" WHERE id = ?");
    arguments.emplace_back(user.id);
    db_.transaction([&] {
        assertUnique(user.id, storedEmail(user), username);
        db_.rawUpdate(sql, arguments);
    });
}

int SqliteUserRepository::remove(const QString& id) {
    return db_.rawDelete(QStringLiteral("DELETE FROM users WHERE id = ?"), {id});
}

}  // namespace korvala
