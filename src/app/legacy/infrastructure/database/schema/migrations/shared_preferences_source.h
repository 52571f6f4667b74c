#pragma once

#include <memory>

#include "infrastructure/database/schema/migrations/legacy_preferences.h"

namespace korvala {

class SharedPreferences;

// The settings move reading the real preferences file.
class SharedPreferencesSource final : public LegacyPreferences {
public:
    explicit SharedPreferencesSource(std::shared_ptr<SharedPreferences> preferences)
        : preferences_(std::move(preferences)) {}

    bool contains(const QString& key) const override;
    std::optional<bool> getBool(const QString& key) const override;
    std::optional<std::int64_t> getInt(const QString& key) const override;
    std::optional<double> getDouble(const QString& key) const override;
    std::optional<QString> getString(const QString& key) const override;
    std::optional<QStringList> getStringList(const QString& key) const override;
    bool remove(const QString& key) override;

private:
    const std::shared_ptr<SharedPreferences> preferences_;
};

}  // namespace korvala
