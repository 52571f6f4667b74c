#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "infrastructure/repositories/product_dataset_source.h"

namespace korvala {

class DatabaseManager;
class SharedPreferences;
class SqliteConnection;

// Which read-only product dataset is mounted: "<documents>/datasets/<version>/products.sqlite".
// Nothing here writes a dataset; a version is mounted only when its file is found. The choice
// survives restarts under "active_dataset_version". Main thread only; the preferences store and
// the manager must outlive the service.
class DatasetLoaderService final : public ProductDatasetSource {
public:
    static inline const QString activeVersionKey = QStringLiteral("active_dataset_version");
    static inline const QString selectedMarketKey = QStringLiteral("selected_intelligence_market");
    static inline const QString noVersion = QStringLiteral("None");
    static inline const QString defaultMarket = QStringLiteral("Genel");
    static inline const QString datasetFileName = QStringLiteral("products.sqlite");

    // Reads both keys; opens nothing. `documentsFolder` unset: the user's documents folder.
    DatasetLoaderService(std::shared_ptr<SharedPreferences> preferences, const DatabaseManager& manager,
                         std::function<QString()> documentsFolder = {});
    ~DatasetLoaderService() override;

    // Mounts the remembered version, if any. Never throws; why a remembered version stayed
    // unmounted is lastError().
    void init();
    // False when the version is no plain folder name, its file is missing (the mounted one then
    // stays), or it cannot be opened as a dataset (nothing is mounted then).
    bool mountVersion(const QString& version);
    // Forgets the dataset and stores "None" first; a failure to close then propagates.
    void unmountActiveVersion();

    SqliteConnection* database() override { return database_.get(); }
    QString selectedMarket() const override { return selectedMarket_; }
    const QString& activeVersion() const { return activeVersion_; }
    // Empty after a mount that worked or a missing file.
    const QString& lastError() const { return lastError_; }

    // The "datasets" folder, made with its parents at each call; throws when it cannot be made.
    QString datasetsDirectory() const;
    // Letters, digits, "-", "_" and "." only, not starting with ".": never a path of its own.
    static bool isPlainVersion(const QString& version);

private:
    const std::shared_ptr<SharedPreferences> preferences_;
    const DatabaseManager& manager_;
    const std::function<QString()> documentsFolder_;
    std::unique_ptr<SqliteConnection> database_;
    QString activeVersion_;
    QString selectedMarket_;
    QString lastError_;
};

}  // namespace korvala
