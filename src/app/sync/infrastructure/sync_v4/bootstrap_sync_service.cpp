/*
 * Runs one full sync pass through a SyncV4Service built just for it and, once that reports
 * success, writes two markers to the preferences. The marker names carry the company, taken from
 * the constructor or else from the stored user, so two companies on one computer keep separate
 * markers.
 */
#include "infrastructure/sync_v4/bootstrap_sync_service.h"

#include "infrastructure/sync_v4/sync_v4_service.h"
#include "platform/errors.h"
#include "platform/json.h"
#include "platform/shared_preferences.h"

namespace korvala {

BootstrapSyncService::BootstrapSyncService(std::shared_ptr<SharedPreferences> preferences,
                                           std::shared_ptr<ApiClient> client, std::optional<QString> companyId,
                                           DatabaseManager* database)
    : preferences_(std::move(preferences)), client_(std::move(client)), companyId_(std::move(companyId)),
      database_(database) {}

// A given id of " 42 " turns korvala_v4_bootstrap_index into korvala_v4_bootstrap_index_42. An id
// made only of blanks counts as absent, so the stored user is tried next.
QString BootstrapSyncService::scopedKey(const QString& baseKey) const {
    QString company = companyId_.value_or(QString()).trimmed();
    if (company.isEmpty()) {
        const std::optional<Json> user = tryParseJson(preferences_->getString(QStringLiteral("auth_user_json")).value_or(QString()).toUtf8());
        if (user && user->is_object()) {
            for (const char* key : {"companyId", "company_id"}) {
                const auto found = user->find(key);
                if (found == user->end() || found->is_null()) continue;
                // An id stored as a JSON number goes through its dump, so 42 and "42" give the
                // same key. A blank result lets the loop try the second spelling.
                company = (found->is_string() ? fromStd(found->get<std::string>()) : fromStd(found->dump())).trimmed();
                if (!company.isEmpty()) break;
            }
        }
    }
    return company.isEmpty() ? baseKey : baseKey + QLatin1Char('_') + company;
}

// This object must outlive the returned task, because preferences_ is used again after the await.
QCoro::Task<> BootstrapSyncService::runBootstrap(Progress progress) {
    if (progress) progress(10.0, QStringLiteral("Yetkili ilk senkronizasyon başlatılıyor..."));
    SyncV4Service::Options options;
    options.client = client_;
    options.preferences = preferences_;
    options.database = database_;
    const QString company = companyId_.value_or(QString());
    options.companyId = [company] { return company; };
    SyncV4Service service(std::move(options));
    const SyncV4Result result = co_await service.sync();
    if (!result.success()) {
        throw StateError(result.errors.isEmpty() ? QStringLiteral("İlk senkronizasyon tamamlanamadı.")
                                                 : result.errors.join(QLatin1Char('\n')));
    }
    preferences_->setBool(scopedKey(kCompletedKey), true);
    preferences_->setInt(scopedKey(kIndexKey), 0);
    if (progress) progress(100.0, QStringLiteral("Tüm veriler güvenli olarak eşitlendi"));
}

}  // namespace korvala
