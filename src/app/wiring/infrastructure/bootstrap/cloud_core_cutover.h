#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core_next/domain/models/sync_dtos.h"
#include "domain/models/settings.h"

namespace korvala {

class SharedPreferences;
class SqliteConnection;

struct CloudCutoverInputs {
    // Stored through the core engine's own settings writer, and read back before the file counts.
    Settings settings;
    QString deviceId;
    std::function<QCoro::Task<core_next::SyncBootstrapResponseDto>()> fetchBootstrap;
    QString legacyDbPath;
    std::shared_ptr<SharedPreferences> preferences;
    QString companyId;
};

// Builds the core database from the cloud's bootstrap instead of converting the legacy file.
class CloudCoreCutover {
public:
    // Legacy outbox rows the cloud may not have seen hold the switch back; followed by
    // their number.
    static inline const QString kUnpushedLegacyOutbox = QStringLiteral("cloud_cutover_unpushed_legacy_outbox:");

    // The path of the core database in use. Fails with a "cloud_cutover_..." state error.
    static QCoro::Task<QString> prepare(CloudCutoverInputs inputs);

    // Integrity, foreign keys and every bootstrap customer's balance; fails with a
    // "cloud_cutover_..." state error.
    static void verifySnapshot(SqliteConnection& core, const core_next::SyncBootstrapResponseDto& reply);

    // Customers (other than the walk-in row every legacy file is created with), products,
    // sales or orders.
    static bool hasLegacyBusinessData(SqliteConnection& legacy);

    // The recorded core path, re-based into `databasesFolder` when the data folder moved.
    static std::optional<QString> resolveInstalledPath(SharedPreferences& preferences, const QString& databasesFolder);
    // An earlier cut-over copied the shop's settings with every value as text, which the core
    // engine cannot read (no receipt was ever queued). Such a record is written again typed;
    // false when the file holds none or it cannot be read even so. Never throws.
    static bool retypeTextSettings(const QString& corePath);
};

}  // namespace korvala
