/*
 * Keeps the shop's profile, held in the first row of the settings table, in step with the server's
 * company record. A dirty flag in the preferences picks the direction of a pass: when set, the
 * local row is pushed; otherwise the server's record is pulled, and versions decide whether it is
 * applied. Both directions finish in the same step, which stores the version and sync time and
 * clears the flag. The row is read again after awaits, since it can change while a request is out.
 * A failed push is logged and leaves the flag alone, while a failed pull throws to the caller.
 */
#include "infrastructure/sync_v4/company_profile_sync.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "infrastructure/database/db_executor.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/sync_v4/sync_value_rules.h"
#include "platform/shared_preferences.h"

namespace korvala {

namespace {

// Decides whether a blank column is sent. With asStoredWhenNotNull an emptied text still goes out
// as "", so clearing it locally reaches the request; with trimmedWhenNotEmpty a blank value is
// left out.
enum class PushRule { trimmedWhenNotEmpty, asStoredWhenNotNull };

// Pairs a key of the server's JSON with a settings column. The push rule matters only when
// sending, and the fallback only when pulling finds both sides blank.
struct FieldMapping {
    const char* serverKey;
    const char* column;
    PushRule push;
    const char* pullFallback;
};

// `name` and `logo_url` have rules of their own.
const FieldMapping kFields[] = {
    {"phone", "business_phone", PushRule::asStoredWhenNotNull, ""},
    {"address", "business_address", PushRule::asStoredWhenNotNull, ""},
    {"tax_number", "business_tax_id", PushRule::trimmedWhenNotEmpty, ""},
    {"owner_name", "owner_name", PushRule::asStoredWhenNotNull, ""},
    {"email", "business_email", PushRule::asStoredWhenNotNull, ""},
    {"city", "business_city", PushRule::asStoredWhenNotNull, ""},
    {"district", "business_district", PushRule::asStoredWhenNotNull, ""},
    {"type", "business_type", PushRule::asStoredWhenNotNull, ""},
    {"currency", "currency", PushRule::asStoredWhenNotNull, "₺"},
};

QString column(const SqliteRow& row, const char* name) { return row.textOr(QString::fromLatin1(name)); }

// The trim applies to the blank test only; the placeholder itself must match exactly.
bool isPlaceholderName(const QString& name) {
    return name.trimmed().isEmpty() || name == CompanyProfileSync::kPlaceholderName;
}

bool isWebAddress(const QString& text) {
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

// Only a web or data address from the server may become the stored logo: a path it named
// would later be read from this computer's disk and uploaded.
QString serverLogo(const Json& company) {
    const QString logo = SyncValueRules::syncText(company, "logo_url").trimmed();
    // A refused address becomes an empty string, which pick() treats as no server value, so the
    // local logo stays.
    return isWebAddress(logo) || logo.startsWith(QLatin1String("data:image/")) ? logo : QString();
}

std::int64_t versionOf(const Json& company) { return SyncValueRules::syncInt(SyncValueRules::member(company, "version")); }

// Reads a logo either from the base64 text after the comma of a data address or from a file on
// disk. The file's size is checked before it is read, so an oversized one is never loaded into
// memory.
std::optional<QByteArray> logoBytes(const QString& stored) {
    if (stored.startsWith(QLatin1String("data:image/"))) {
        const qsizetype comma = stored.indexOf(QLatin1Char(','));
        if (comma < 0) return std::nullopt;
        return QByteArray::fromBase64(stored.mid(comma + 1).toLatin1());
    }
    const QFileInfo info(stored);
    if (!info.isFile() || info.size() > CompanyProfileSync::kMaxLogoBytes) return std::nullopt;
    QFile file(stored);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

}  // namespace

CompanyProfileSync::CompanyProfileSync(std::shared_ptr<ApiClient> client, std::shared_ptr<SharedPreferences> preferences,
                                       DatabaseAccess database, const Clock& clock)
    : client_(std::move(client)), preferences_(std::move(preferences)), database_(std::move(database)), clock_(clock) {}

// The server's text wins unless blank, so an empty server field never erases a local one: "" from
// the server and " Izmir " in the row give "Izmir".
QString CompanyProfileSync::pick(const QString& server, const QString& local, const QString& fallback) {
    const QString fromServer = server.trimmed();
    if (!fromServer.isEmpty()) return fromServer;
    const QString fromLocal = local.trimmed();
    return fromLocal.isEmpty() ? fallback : fromLocal;
}

// The row with the lowest id is the profile; no row means there is nothing to sync, and callers
// return false.
std::optional<SqliteRow> CompanyProfileSync::settingsRow() const {
    DbRows rows = database_().rawQuery(QStringLiteral("SELECT * FROM settings ORDER BY id LIMIT 1"));
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

QCoro::Task<bool> CompanyProfileSync::syncCompanyProfile() {
    if (!settingsRow()) co_return false;
    if (preferences_->getBool(kDirtyKey).value_or(false)) co_return co_await pushGuarded();
    co_return co_await pullCompanyProfile();
}

// A JSON null means there is no record and gives none. Any other non-object throws, which
// pushGuarded() catches but pullCompanyProfile() lets through.
QCoro::Task<std::optional<Json>> CompanyProfileSync::fetchCompany() {
    // The local copy keeps the client alive while the coroutine is suspended.
    const std::shared_ptr<ApiClient> client = client_;
    const ApiResponse response = co_await client->get(QStringLiteral("/api/v1/company"));
    const Json company = response.json();
    if (company.is_null()) co_return std::nullopt;
    if (!company.is_object()) throw SyncFormatError(QStringLiteral("Company record must be an object."));
    co_return company;
}

QCoro::Task<bool> CompanyProfileSync::pullCompanyProfile() {
    const std::optional<Json> company = co_await fetchCompany();
    if (!company) co_return false;
    // Edits made while the record was on its way win: they are pushed by the next pass.
    if (preferences_->getBool(kDirtyKey).value_or(false)) co_return false;
    const std::optional<SqliteRow> row = settingsRow();
    if (!row) co_return false;

    const std::int64_t serverVersion = versionOf(*company);
    const std::optional<std::int64_t> knownVersion = preferences_->getInt(kVersionKey);
    // A placeholder name marks a profile nobody has filled in yet, so the server's record is
    // applied whatever the versions say. Otherwise only a newer version gets through: with 7
    // known, 7 is skipped and 8 is applied.
    if (!isPlaceholderName(column(*row, "business_name"))) {
        if (knownVersion && *knownVersion >= serverVersion) co_return false;
        if (!knownVersion) {
            // First contact keeps a filled-in local profile.
            if (serverVersion > 0) preferences_->setInt(kVersionKey, serverVersion);
            co_return false;
        }
    }
    applyServerRecord(*row, *company);
    markSynced(*company);
    co_return true;
}

void CompanyProfileSync::applyServerRecord(const SqliteRow& row, const Json& company) {
    const QString localName = column(row, "business_name");
    const QString serverName = SyncValueRules::syncText(company, "name");
    // The server's placeholder must not replace a real local name; it is taken only when the local
    // name is a placeholder too.
    const bool isServerNameUsable =
        !serverName.isEmpty() && (serverName != kPlaceholderName || isPlaceholderName(localName));
    DbValues values{{QStringLiteral("business_name"), isServerNameUsable ? serverName : localName}};
    for (const FieldMapping& field : kFields) {
        values.emplace_back(QString::fromLatin1(field.column),
                            pick(SyncValueRules::syncText(company, field.serverKey), column(row, field.column),
                                 QString::fromUtf8(field.pullFallback)));
    }
    values.emplace_back(QStringLiteral("business_logo"), pick(serverLogo(company), column(row, "business_logo")));
    const QString updatedAt = SyncValueRules::syncText(company, "updated_at");
    values.emplace_back(QStringLiteral("updated_at"), updatedAt.isEmpty() ? clock_.now().toLocalIso() : updatedAt);
    database_().update(QStringLiteral("settings"), values, QStringLiteral("id = ?"), {row.value(QStringLiteral("id"))});
}

// Shared by pull and push. On a push the version comes from the PATCH answer, so the next pull
// does not take this computer's own change for a newer one.
void CompanyProfileSync::markSynced(const Json& company) {
    const QString updatedAt = SyncValueRules::syncText(company, "updated_at");
    preferences_->setInt(kVersionKey, versionOf(company));
    preferences_->setString(kSyncedAtKey, updatedAt.isEmpty() ? clock_.now().toUtcIso() : updatedAt);
    preferences_->setBool(kDirtyKey, false);
}

// Pushes whatever the dirty flag says, unlike syncCompanyProfile().
QCoro::Task<bool> CompanyProfileSync::pushCompanyProfile() {
    if (!settingsRow()) co_return false;
    co_return co_await pushGuarded();
}

QCoro::Task<bool> CompanyProfileSync::pushGuarded() {
    try {
        const std::optional<Json> company = co_await fetchCompany();
        if (!company) {
            qDebug().noquote() << "[SyncV4] Server unreachable for company sync. Preserving local dirty state.";
            co_return false;
        }
        const std::optional<SqliteRow> before = settingsRow();
        if (!before) co_return false;
        const std::optional<QString> logo = co_await portableLogo(column(*before, "business_logo"));
        // Resolving the logo may have waited on an upload, so the row is read again and the body
        // carries the text fields as they stand now.
        const std::optional<SqliteRow> row = settingsRow();
        if (!row) co_return false;
        const std::optional<Json> accepted = co_await patchWithRetry(pushBody(*row, versionOf(*company), logo));
        if (!accepted) co_return false;
        markSynced(*accepted);
        co_return true;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SyncV4] Error pushing dirty company profile: " + ApiException::textOf(error);
    }
    co_return false;
}

Json CompanyProfileSync::pushBody(const SqliteRow& row, std::int64_t version, const std::optional<QString>& logo) const {
    Json body{{"expected_version", version}, {"force", true}};
    const QString name = column(row, "business_name").trimmed();
    if (!name.isEmpty()) body["name"] = toStd(name);
    for (const FieldMapping& field : kFields) {
        const QString columnName = QString::fromLatin1(field.column);
        // A null column is left out of the body altogether, whereas an empty string may be sent,
        // depending on the field's rule.
        if (row.isNull(columnName)) continue;
        const QString value = row.textOr(columnName);
        if (field.push == PushRule::asStoredWhenNotNull) {
            body[field.serverKey] = toStd(value);
        } else if (!value.trimmed().isEmpty()) {
            body[field.serverKey] = toStd(value.trimmed());
        }
    }
    if (logo && !logo->isEmpty()) body["logo_url"] = toStd(*logo);
    return body;
}

// The answer of an accepted PATCH, or none when it was refused; other failures throw.
QCoro::Task<std::optional<Json>> CompanyProfileSync::patchWithRetry(Json body) {
    const std::shared_ptr<ApiClient> client = client_;
    const QString path = QStringLiteral("/api/v1/company");
    std::optional<ApiException> conflict;
    try {
        const ApiResponse answer = co_await client->send("PATCH", path, body);
        const Json accepted = answer.json();
        co_return accepted.is_null() ? std::nullopt : std::optional(accepted);
    } catch (const ApiException& failure) {
        // A failure without a status also differs from 409, so it is logged as null and not
        // retried.
        if (failure.statusCode() != 409) {
            qDebug().noquote() << QStringLiteral("[SyncV4] Company PATCH failed with status %1: %2")
                                      .arg(failure.statusCode() ? QString::number(*failure.statusCode())
                                                                : QStringLiteral("null"),
                                           failure.message());
            co_return std::nullopt;
        }
        // C++ forbids co_await inside a catch block, so the conflict is copied out and the retry
        // runs after it.
        conflict = failure;
    }
    const std::optional<Json> current = co_await fetchCompany();
    if (!current) co_return std::nullopt;
    // Only the version is refreshed; the rest of the body stays. If the first read gave 4 and this
    // one gives 5, the retry expects 5. There is one retry, and its failure ends in none.
    body["expected_version"] = versionOf(*current);
    // The tax number belongs to another company: the rest of the profile still goes through.
    if (conflict->body().value_or(QString()).contains(QLatin1String("TAX_NUMBER_CONFLICT"))) body.erase("tax_number");
    try {
        const ApiResponse answer = co_await client->send("PATCH", path, body);
        const Json accepted = answer.json();
        co_return accepted.is_null() ? std::nullopt : std::optional(accepted);
    } catch (const std::exception& failure) {
        qDebug().noquote() << "[SyncV4] Retry company PATCH failed: " + ApiException::textOf(failure);
    }
    co_return std::nullopt;
}

// Turns the stored logo into an address the server can be given. None means logo_url is omitted
// from the body while the other fields still go; a throwing upload, however, ends the whole push.
QCoro::Task<std::optional<QString>> CompanyProfileSync::portableLogo(QString storedLogo) {
    const QString logo = storedLogo.trimmed();
    if (logo.isEmpty()) co_return std::nullopt;
    if (isWebAddress(logo)) co_return logo;
    const std::optional<QByteArray> bytes = logoBytes(logo);
    // The size is tested again because logoBytes() limits files but not decoded data addresses.
    // Bytes that QImage cannot decode are not uploaded.
    if (!bytes || bytes->size() > kMaxLogoBytes || QImage::fromData(*bytes).isNull()) co_return std::nullopt;
    const std::shared_ptr<ApiClient> client = client_;
    const ApiResponse uploaded = co_await client->uploadImage(*bytes);
    const Json answer = uploaded.json();
    if (SyncValueRules::member(answer, "display_url") == nullptr) co_return std::nullopt;
    co_return SyncValueRules::syncText(answer, "display_url");
}

}  // namespace korvala
