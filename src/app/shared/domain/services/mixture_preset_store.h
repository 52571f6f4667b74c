#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/json.h"

namespace korvala {

class SharedPreferences;

struct MixturePresetItem {
    QString name;
    double ratioPercent = 0;

    bool operator==(const MixturePresetItem&) const = default;
};

// A named recipe: ingredient names with their ratios in percent.
struct MixturePreset {
    QString id;
    QString label;
    QString subtitle;
    std::vector<MixturePresetItem> items;
    bool isCustom = true;

    bool operator==(const MixturePreset&) const = default;

    // Lenient: missing keys give empty text, no items, isCustom true; items without a name are
    // skipped. A value of the wrong kind ("items" not a list, "ratioPercent" not a number,
    // "isCustom" not a boolean) throws ArgumentError naming it.
    static MixturePreset fromJson(const Json& map);
    // {"id", "label", "subtitle", "isCustom", "items": [{"name", "ratioPercent"}]} in that order.
    Json toJson() const;
};

// The five recipes every device offers, in chip order; "ezme_85" first, the default.
const std::vector<MixturePreset>& builtInMixturePresets();

// The custom presets of this device, one JSON list in the shared preferences. Every call reads
// and writes the file afresh; main thread only.
//
// A malformed preset costs only itself: it is skipped with a debug line and the others load.
// Stored text that cannot be read at all is copied under kUnreadableKey by the write that
// replaces it, so a user's presets are never lost silently. A failed write is logged and the
// changed list still returned; the next load shows what was really stored.
class MixturePresetStore {
public:
    static inline const QString kStorageKey = QStringLiteral("korvala_custom_mixture_presets_v1");
    static inline const QString kUnreadableKey = QStringLiteral("korvala_custom_mixture_presets_v1_unreadable");

    explicit MixturePresetStore(std::shared_ptr<SharedPreferences> preferences);

    std::vector<MixturePreset> loadCustomPresets() const;
    // Replaces every stored preset with the same id or label; the new one goes last.
    std::vector<MixturePreset> saveCustomPreset(const MixturePreset& preset) const;
    std::vector<MixturePreset> deleteCustomPreset(const QString& id) const;

private:
    struct Loaded {
        std::vector<MixturePreset> presets;
        bool isUnreadable = false;
    };
    Loaded load() const;
    void persist(const std::vector<MixturePreset>& presets, bool keepStoredTextAside) const;

    const std::shared_ptr<SharedPreferences> preferences_;
};

}  // namespace korvala
