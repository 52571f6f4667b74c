#include "infrastructure/database/schema/migrations/shared_preferences_source.h"

#include "platform/shared_preferences.h"

namespace korvala {

bool SharedPreferencesSource::contains(const QString& key) const { return preferences_->contains(key); }
std::optional<bool> SharedPreferencesSource::getBool(const QString& key) const { return preferences_->getBool(key); }
std::optional<std::int64_t> SharedPreferencesSource::getInt(const QString& key) const { return preferences_->getInt(key); }
std::optional<double> SharedPreferencesSource::getDouble(const QString& key) const { return preferences_->getDouble(key); }
std::optional<QString> SharedPreferencesSource::getString(const QString& key) const {
    return preferences_->getString(key);
}
std::optional<QStringList> SharedPreferencesSource::getStringList(const QString& key) const {
    return preferences_->getStringList(key);
}
bool SharedPreferencesSource::remove(const QString& key) { return preferences_->remove(key); }

}  // namespace korvala
