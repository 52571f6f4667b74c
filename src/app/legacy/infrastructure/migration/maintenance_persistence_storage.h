#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "infrastructure/migration/cutoff_maintenance_state.h"

namespace korvala {

class SharedPreferences;

// Where the maintenance record lives between processes.
class IMaintenancePersistenceStorage {
public:
    virtual ~IMaintenancePersistenceStorage() = default;
    // The stored state; none when nothing is stored. An unreadable record fails closed: it
    // comes back as a locked state rather than as an error.
    virtual std::optional<CutoffMaintenanceState> loadState() = 0;
};

// Keeps the record as JSON text under "korvala_cutoff_maintenance_state_v1" of the
// shared-preferences file, reached through an accessor so the store can be supplied lazily.
class SharedPreferencesMaintenanceStorage final : public IMaintenancePersistenceStorage {
public:
    static constexpr const char* kKey = "korvala_cutoff_maintenance_state_v1";
    // Reads the text stored under a key; none when absent. May throw when the store is unreachable.
    using StringReader = std::function<std::optional<QString>(const QString& key)>;

    explicit SharedPreferencesMaintenanceStorage(StringReader reader) : reader_(std::move(reader)) {}
    // Over an opened store; `store` may give nullptr while none is available (which locks).
    static std::shared_ptr<SharedPreferencesMaintenanceStorage> withInstance(std::function<SharedPreferences*()> store);

    std::optional<CutoffMaintenanceState> loadState() override;

    static const QString& unreadableRecordMessage();

private:
    StringReader reader_;
};

}  // namespace korvala
