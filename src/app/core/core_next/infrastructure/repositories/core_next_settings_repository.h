#pragma once

#include "core_next/infrastructure/repositories/core_next_repository_support.h"
#include "domain/repositories/i_settings_repository.h"

namespace korvala {

// The shop's settings record as JSON under the `app_settings` key "business_settings", with
// seven of its fields beside it as plain keys. A file without the key gets the default record
// stored at its first read. Each save is one transaction of its own (or joins an open one).
class CoreNextSettingsRepository final : public ISettingsRepository {
public:
    explicit CoreNextSettingsRepository(CoreNextRepositoryContext context) : context_(std::move(context)) {}
    static std::shared_ptr<CoreNextSettingsRepository> fromCoreAppDatabase(const CoreAppDatabase& database);

    // A stored value that is no JSON object, or that the record cannot read, throws; the row
    // is left as it is.
    Settings getSettings() override;
    void updateSettings(const Settings& settings) override;

    Settings defaultSettings() const;

private:
    const CoreNextRepositoryContext context_;
};

}  // namespace korvala
