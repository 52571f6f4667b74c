#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

class ApiClient;
class DbExecutor;
class SharedPreferences;
class SqliteRow;

// Brings the shop's profile (the legacy `settings` row) and the cloud's company record
// together at the start of each legacy sync pass: unpushed local edits go up with optimistic
// versioning, otherwise newer server data comes down.
//
// Contract: main thread; no statement runs across an await, and the row is read again after
// each one. The database accessor is called whenever the row is needed, so it may hand out
// a connection reopened meanwhile.
class CompanyProfileSync {
public:
    static inline const QString kDirtyKey = QStringLiteral("sync_v4_company_dirty");
    static inline const QString kVersionKey = QStringLiteral("sync_v4_company_version");
    static inline const QString kSyncedAtKey = QStringLiteral("sync_v4_company_synced_at");
    static inline const QString kPlaceholderName = QStringLiteral("Korvala OS");
    static constexpr qint64 kMaxLogoBytes = 3 * 1024 * 1024;

    using DatabaseAccess = std::function<DbExecutor&()>;

    // `clock` must outlive the object.
    CompanyProfileSync(std::shared_ptr<ApiClient> client, std::shared_ptr<SharedPreferences> preferences,
                       DatabaseAccess database, const Clock& clock = SystemClock::instance());

    // True when the local row took server data or the server accepted a push. Failures of the
    // pull direction pass to the caller and change nothing.
    QCoro::Task<bool> syncCompanyProfile();
    // The push direction alone (also used by the settings screen); never throws: a failure is
    // a debug line and false, and the dirty flag stays set.
    QCoro::Task<bool> pushCompanyProfile();
    // An address the cloud can use for the stored logo, uploading a local file or data
    // address first; none for a blank text, a missing file, more than 3 MiB, or no image.
    QCoro::Task<std::optional<QString>> portableLogo(QString storedLogo);

    // The server's trimmed text when not empty, else the local one's, else `fallback`.
    static QString pick(const QString& server, const QString& local, const QString& fallback = {});

private:
    QCoro::Task<bool> pullCompanyProfile();
    QCoro::Task<bool> pushGuarded();
    QCoro::Task<std::optional<Json>> patchWithRetry(Json body);
    QCoro::Task<std::optional<Json>> fetchCompany();
    std::optional<SqliteRow> settingsRow() const;
    void applyServerRecord(const SqliteRow& row, const Json& company);
    void markSynced(const Json& company);
    Json pushBody(const SqliteRow& row, std::int64_t version, const std::optional<QString>& logo) const;

    const std::shared_ptr<ApiClient> client_;
    const std::shared_ptr<SharedPreferences> preferences_;
    const DatabaseAccess database_;
    const Clock& clock_;
};

}  // namespace korvala
