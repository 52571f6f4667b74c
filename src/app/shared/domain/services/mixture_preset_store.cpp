/*
 * Converts mixture presets to and from JSON, supplies the built-in list and keeps the custom ones
 * as one JSON text under a single preferences key. Saving and deleting follow the same path:
 * load() parses the stored list, the method edits it in memory and persist() writes the whole list
 * back. The isUnreadable flag travels from load() to persist(), where it decides whether the old
 * text is copied aside.
 */
#include "domain/services/mixture_preset_store.h"

#include <QDebug>
#include <algorithm>

#include "platform/errors.h"
#include "platform/shared_preferences.h"

namespace korvala {

namespace {

// Text of a stored value: strings as they are, numbers and booleans written out.
QString storeTextOf(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) return {};
    if (found->is_string()) return fromStd(found->get<std::string>());
    // dump() gives the JSON form, so an id stored as the number 12 reads as "12". A list or object
    // comes out as its JSON text instead of raising an error.
    return fromStd(found->dump());
}

std::vector<MixturePresetItem> itemsOf(const Json& map) {
    const auto found = map.find("items");
    if (found == map.end() || found->is_null()) return {};
    // The exception gives up the whole preset, and load() moves on to the next one. An element
    // that is not an object, by contrast, is just left out of the items.
    if (!found->is_array()) throw ArgumentError(QStringLiteral("\"items\" is not a list"));
    std::vector<MixturePresetItem> items;
    for (const Json& element : *found) {
        if (!element.is_object()) continue;
        MixturePresetItem item{storeTextOf(element, "name"), 0};
        const auto ratio = element.find("ratioPercent");
        if (ratio != element.end() && !ratio->is_null()) {
            if (!ratio->is_number()) throw ArgumentError(QStringLiteral("\"ratioPercent\" is not a number"));
            item.ratioPercent = ratio->get<double>();
        }
        // Checked after the ratio, so a nameless item with a ratio of the wrong kind still fails
        // the preset. Trimming serves only this test; the name is kept as stored.
        if (!item.name.trimmed().isEmpty()) items.push_back(std::move(item));
    }
    return items;
}

MixturePreset builtIn(const char* id, const QString& label, const QString& subtitle, std::vector<MixturePresetItem> items) {
    return MixturePreset{QString::fromLatin1(id), label, subtitle, std::move(items), false};
}

}  // namespace

MixturePreset MixturePreset::fromJson(const Json& map) {
    if (!map.is_object()) throw ArgumentError(QStringLiteral("a preset is not an object"));
    MixturePreset preset;
    preset.items = itemsOf(map);
    preset.id = storeTextOf(map, "id");
    preset.label = storeTextOf(map, "label");
    preset.subtitle = storeTextOf(map, "subtitle");
    const auto custom = map.find("isCustom");
    // A null counts as missing and keeps the default of true.
    if (custom != map.end() && !custom->is_null()) {
        if (!custom->is_boolean()) throw ArgumentError(QStringLiteral("\"isCustom\" is not a boolean"));
        preset.isCustom = custom->get<bool>();
    }
    return preset;
}

Json MixturePreset::toJson() const {
    Json items = Json::array();
    // `this->` is needed because the local JSON array hides the member of the same name.
    for (const MixturePresetItem& item : this->items) {
        Json element = Json::object();
        element["name"] = toStd(item.name);
        element["ratioPercent"] = item.ratioPercent;
        items.push_back(std::move(element));
    }
    Json map = Json::object();
    map["id"] = toStd(id);
    map["label"] = toStd(label);
    map["subtitle"] = toStd(subtitle);
    map["isCustom"] = isCustom;
    map["items"] = std::move(items);
    return map;
}

const std::vector<MixturePreset>& builtInMixturePresets() {
    // Built on the first call and then shared, so the returned reference stays valid. The ratios
    // of each recipe add up to 100, for example 45 + 30 + 15 + 8 + 2; keep that when changing one.
    static const std::vector<MixturePreset> presets{
        builtIn("ezme_85", QStringLiteral("Fındık Ezmesi (%85)"), QStringLiteral("Fındık %85 · Şeker %15"),
                {{QStringLiteral("Fındık"), 85}, {QStringLiteral("Şeker"), 15}}),
        builtIn("ezme_70", QStringLiteral("Fındık Ezmesi (%70)"), QStringLiteral("Fındık %70 · Şeker %30"),
                {{QStringLiteral("Fındık"), 70}, {QStringLiteral("Şeker"), 30}}),
        builtIn("findik_kremasi", QStringLiteral("Fındık Kreması"),
                QStringLiteral("Fındık · Şeker · Yağ · Süt Tozu · Kakao"),
                {{QStringLiteral("Fındık"), 45},
                 {QStringLiteral("Şeker"), 30},
                 {QStringLiteral("Bitkisel Yağ"), 15},
                 {QStringLiteral("Süt Tozu"), 8},
                 {QStringLiteral("Kakao"), 2}}),
        builtIn("kakaolu_krema", QStringLiteral("Kakaolu Krema"), QStringLiteral("Fındık %35 · Şeker %35 · Yağ %18"),
                {{QStringLiteral("Fındık"), 35},
                 {QStringLiteral("Şeker"), 35},
                 {QStringLiteral("Bitkisel Yağ"), 18},
                 {QStringLiteral("Kakao"), 7},
                 {QStringLiteral("Süt Tozu"), 5}}),
        builtIn("ozel_karisim", QStringLiteral("Özel Karışım"), QStringLiteral("Fındık %50 · Şeker %50"),
                {{QStringLiteral("Fındık"), 50}, {QStringLiteral("Şeker"), 50}}),
    };
    return presets;
}

MixturePresetStore::MixturePresetStore(std::shared_ptr<SharedPreferences> preferences)
    : preferences_(std::move(preferences)) {}

MixturePresetStore::Loaded MixturePresetStore::load() const {
    Loaded loaded;
    const std::optional<QString> text = preferences_->getString(kStorageKey);
    // Nothing stored, or only blanks, is a normal empty list and not an unreadable one, so the
    // next write sets no copy aside.
    if (!text || text->trimmed().isEmpty()) return loaded;
    const std::optional<Json> list = tryParseJson(text->toUtf8());
    if (!list || !list->is_array()) {
        qDebug().noquote() << "MixturePresetStore.loadCustomPresets error:"
                           << (list ? QStringLiteral("the stored value is not a list") : QStringLiteral("invalid_json"));
        // Tells the next write to keep the old text. An empty preset list alone could not be told
        // apart from having no presets.
        loaded.isUnreadable = true;
        return loaded;
    }
    for (const Json& element : *list) {
        if (!element.is_object()) continue;
        try {
            MixturePreset preset = MixturePreset::fromJson(element);
            // A preset needs an id and a label because saving matches stored presets on both, and
            // one without items holds no recipe. Such entries are skipped without a log line.
            if (!preset.id.isEmpty() && !preset.label.isEmpty() && !preset.items.empty()) {
                loaded.presets.push_back(std::move(preset));
            }
        } catch (const AppError& error) {
            qDebug().noquote() << "MixturePresetStore.loadCustomPresets error:" << error.message();
        }
    }
    return loaded;
}

std::vector<MixturePreset> MixturePresetStore::loadCustomPresets() const { return load().presets; }

std::vector<MixturePreset> MixturePresetStore::saveCustomPreset(const MixturePreset& preset) const {
    Loaded loaded = load();
    // Either match is enough, so one save can remove two presets: one with the same id and another
    // with the same label.
    std::erase_if(loaded.presets, [&preset](const MixturePreset& stored) {
        return stored.id == preset.id || stored.label == preset.label;
    });
    loaded.presets.push_back(preset);
    persist(loaded.presets, loaded.isUnreadable);
    return loaded.presets;
}

std::vector<MixturePreset> MixturePresetStore::deleteCustomPreset(const QString& id) const {
    Loaded loaded = load();
    // An id that isn't stored removes nothing, but the list is still written back.
    std::erase_if(loaded.presets, [&id](const MixturePreset& stored) { return stored.id == id; });
    persist(loaded.presets, loaded.isUnreadable);
    return loaded.presets;
}

void MixturePresetStore::persist(const std::vector<MixturePreset>& presets, bool keepStoredTextAside) const {
    Json list = Json::array();
    for (const MixturePreset& preset : presets) list.push_back(preset.toJson());
    Json values = Json::object();
    if (keepStoredTextAside) {
        // The raw text is fetched again because load() hands on only parsed presets. This must
        // happen before the update below replaces it.
        if (const std::optional<QString> stored = preferences_->getString(kStorageKey)) {
            values[toStd(kUnreadableKey)] = toStd(*stored);
        }
    }
    values[toStd(kStorageKey)] = toStd(dumpJson(list));
    // One rewrite: the copy and the new list are stored together or not at all.
    if (!preferences_->update(values)) {
        // A failed write is only logged, so callers can't tell from the returned list whether it
        // was stored.
        qDebug().noquote() << "MixturePresetStore._persist error:" << preferences_->lastError();
    }
}

}  // namespace korvala
