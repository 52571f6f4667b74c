/*
 * Reads the maintenance text through an injected reader, parses it and builds the state, with one
 * catch-all around the three steps so that a throw from any of them ends as the same locked state.
 */
#include "infrastructure/migration/maintenance_persistence_storage.h"

#include "platform/errors.h"
#include "platform/json.h"
#include "platform/shared_preferences.h"

namespace korvala {

const QString& SharedPreferencesMaintenanceStorage::unreadableRecordMessage() {
    static const QString message =
        QStringLiteral("Kalıcı bakım durumu bozuk veya okunamadı. Güvenlik nedeniyle kilitli modda açıldı.");
    return message;
}

std::shared_ptr<SharedPreferencesMaintenanceStorage> SharedPreferencesMaintenanceStorage::withInstance(
    std::function<SharedPreferences*()> store) {
    return std::make_shared<SharedPreferencesMaintenanceStorage>([store](const QString& key) -> std::optional<QString> {
        SharedPreferences* preferences = store ? store() : nullptr;
        // Thrown inside the reader, so it reaches loadState's catch-all and locks; returning none
        // here would pass for a store that holds no record.
        if (!preferences) throw StateError(QStringLiteral("shared_preferences_unavailable"));
        return preferences->getString(key);
    });
}

std::optional<CutoffMaintenanceState> SharedPreferencesMaintenanceStorage::loadState() {
    try {
        if (!reader_) return std::nullopt;
        const std::optional<QString> text = reader_(QString::fromLatin1(kKey));
        // Blank text counts as nothing stored and gives none, while "[]" parses, is no object and
        // therefore locks.
        if (!text || text->trimmed().isEmpty()) return std::nullopt;
        const Json json = parseJson(*text);
        if (!json.is_object()) throw ArgumentError(QStringLiteral("invalid_maintenance_state"));
        return CutoffMaintenanceState::fromJson(json);
    } catch (...) {
        CutoffMaintenanceState locked;
        locked.phase = CutoffMaintenancePhase::locked;
        locked.errorMessage = unreadableRecordMessage();
        return locked;
    }
}

}  // namespace korvala
