/*
 * Loads and saves the picker's three filters, passing both directions through clean, so an old
 * stored value and a new one follow the same rules.
 */
#include "presentation/controllers/product_filter_prefs.h"

#include <QStringList>

#include "platform/json.h"
#include "platform/shared_preferences.h"

namespace korvala {

std::optional<QString> ProductFilterPrefs::clean(const std::optional<QString>& value, bool normalizeDefaultSort) {
    if (!value) return std::nullopt;
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // Applied after trimming, so " name_asc " is also dropped; only the sort passes the flag, and
    // a category of that name would be kept.
    if (normalizeDefaultSort && trimmed == QStringLiteral("name_asc")) return std::nullopt;
    return trimmed;
}

ProductFilterState ProductFilterPrefs::load(const SharedPreferences& preferences) {
    return {clean(preferences.getString(categoryKey)), clean(preferences.getString(sortKey), true),
            clean(preferences.getString(stockKey))};
}

bool ProductFilterPrefs::save(SharedPreferences& preferences, const std::optional<QString>& category,
                              const std::optional<QString>& sort, const std::optional<QString>& stock) {
    Json values = Json::object();
    QStringList removed;
    // Each key ends up either among the values or among the removals, so a cleared filter also
    // erases what an earlier save left behind.
    const auto setOrRemove = [&](const QString& key, const std::optional<QString>& cleaned) {
        if (cleaned) {
            values[key.toStdString()] = cleaned->toStdString();
        } else {
            removed << key;
        }
    };
    setOrRemove(categoryKey, clean(category));
    setOrRemove(sortKey, clean(sort, true));
    setOrRemove(stockKey, clean(stock));
    return preferences.update(values, removed);
}

}  // namespace korvala
