#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace korvala {

// The device-local key file as the settings move of old files reads it. A key holding a
// value of another kind reads as none while `contains` still says it is there.
class LegacyPreferences {
public:
    virtual ~LegacyPreferences() = default;
    virtual bool contains(const QString& key) const = 0;
    virtual std::optional<bool> getBool(const QString& key) const = 0;
    virtual std::optional<std::int64_t> getInt(const QString& key) const = 0;
    virtual std::optional<double> getDouble(const QString& key) const = 0;
    virtual std::optional<QString> getString(const QString& key) const = 0;
    virtual std::optional<QStringList> getStringList(const QString& key) const = 0;
    // False when the key could not be removed.
    virtual bool remove(const QString& key) = 0;
};

}  // namespace korvala
