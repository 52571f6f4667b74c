#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace korvala {

class ApiClient;
class DatabaseManager;
class SharedPreferences;

// The first authorised synchronisation of a shop on a new computer: one full legacy pass,
// then the company's bootstrap markers.
class BootstrapSyncService {
public:
    static inline const QString kCompletedKey = QStringLiteral("korvala_v4_bootstrap_completed");
    static inline const QString kIndexKey = QStringLiteral("korvala_v4_bootstrap_index");
    using Progress = std::function<void(double percent, const QString& message)>;

    BootstrapSyncService(std::shared_ptr<SharedPreferences> preferences, std::shared_ptr<ApiClient> client,
                         std::optional<QString> companyId, DatabaseManager* database = nullptr);

    // Throws when the pass fails or reports failed mutations; markers only after success.
    QCoro::Task<> runBootstrap(Progress progress);
    // The key of a marker for this company: given id, else the stored signed-in user's, else none.
    QString scopedKey(const QString& baseKey) const;

private:
    std::shared_ptr<SharedPreferences> preferences_;
    std::shared_ptr<ApiClient> client_;
    std::optional<QString> companyId_;
    DatabaseManager* database_;
};

}  // namespace korvala
