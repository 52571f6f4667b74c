/*
 * Checks how custom mixture presets are stored as JSON text in the shared preferences, and that
 * the built-in presets are consistent. The fixture gives each test its own preferences path in a
 * temporary folder, with helpers that write raw text, read it back or load through a new store.
 * Tests either plant a text and look at what loads, or save and delete through a store and then
 * compare the returned list with the stored one. Saving and deleting both answer the full list
 * after the change.
 */
#include <gtest/gtest.h>

#include <memory>

#include "domain/services/mixture_preset_store.h"
#include "platform/shared_preferences.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

class MixturePresetStoreTest : public testing::TempDirTest {
protected:
    QString preferencesPath() const { return file(QStringLiteral("shared_preferences.json")); }
    // Builds a new preferences object on the same path at each call, so the helpers below do not
    // share the object a test's own store is holding.
    std::shared_ptr<SharedPreferences> open() const { return std::make_shared<SharedPreferences>(preferencesPath()); }
    // ASSERT_TRUE needs a function returning void and leaves only this helper when it fails; the
    // calling test is marked as failed but runs on.
    void storeText(const QString& text) const { ASSERT_TRUE(open()->setString(MixturePresetStore::kStorageKey, text)); }
    // Gives an empty optional when the key was never written, which the tests tell apart from a
    // stored empty list "[]".
    std::optional<QString> storedText(const QString& key = MixturePresetStore::kStorageKey) const {
        return open()->getString(key);
    }
    // A fresh store on the file as it stands, as every screen gets one.
    std::vector<MixturePreset> load() const { return MixturePresetStore(open()).loadCustomPresets(); }
};

// The second ratio is the rest up to 100, so 85 gives 85 and 15. The subtitle is a fixed text that
// does not follow the ratio; the store has to keep it as given.
MixturePreset customPreset(const char* id, const char* label, double nut = 60) {
    return MixturePreset{QString::fromUtf8(id),
                         QString::fromUtf8(label),
                         QStringLiteral("Fındık %60 · Şeker %40"),
                         {{QStringLiteral("Fındık"), nut}, {QStringLiteral("Şeker"), 100 - nut}},
                         true};
}

std::vector<QString> idsOf(const std::vector<MixturePreset>& presets) {
    std::vector<QString> ids;
    for (const MixturePreset& preset : presets) ids.push_back(preset.id);
    return ids;
}

TEST_F(MixturePresetStoreTest, TextsThatHoldNoListLoadEmpty) {
    EXPECT_TRUE(load().empty());  // nothing stored
    // Covers blank text, an empty list, valid JSON that is an object instead of a list, and a list
    // without a single object in it. All of them load as no presets and none may throw.
    for (const char* text : {"", "   ", "[]", R"({"id":"custom_1"})", "[1, \"x\", null]"}) {
        SCOPED_TRACE(text);
        storeText(QString::fromUtf8(text));
        EXPECT_TRUE(load().empty());
    }
}

// A missing field gets a default: no subtitle reads as empty, no isCustom as true, no ratio as 0.
// A numeric id becomes text. Items that are not objects or have a blank name are dropped, but a
// kept name is not trimmed. A preset goes away entirely when its id or label is empty or no items
// are left.
TEST_F(MixturePresetStoreTest, ReadsLenientlyAndDropsIncompletePresets) {
    storeText(QStringLiteral(R"([
        {"id": "custom_1_5", "label": "Ezme", "items": [
            {"name": "  Fındık ", "ratioPercent": 85},
            {"name": "   ", "ratioPercent": 5},
            {"name": "Şeker"},
            "not an item"]},
        {"id": "custom_2_6", "label": "Boş", "isCustom": true},
        {"id": "", "label": "Adsız", "items": [{"name": "Fındık", "ratioPercent": 100}]},
        {"id": "custom_3_7", "label": "", "items": [{"name": "Fındık", "ratioPercent": 100}]},
        {"id": 42, "label": "Sayı", "subtitle": "x", "isCustom": false, "items": [{"name": "Kakao", "ratioPercent": 2.5}]}
    ])"));
    const std::vector<MixturePreset> presets = load();
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0], (MixturePreset{QStringLiteral("custom_1_5"),
                                         QStringLiteral("Ezme"),
                                         QString(),
                                         {{QStringLiteral("  Fındık "), 85}, {QStringLiteral("Şeker"), 0}},
                                         true}));
    EXPECT_EQ(presets[1].id, QStringLiteral("42"));
    EXPECT_FALSE(presets[1].isCustom);
    EXPECT_EQ(presets[1].items, (std::vector<MixturePresetItem>{{QStringLiteral("Kakao"), 2.5}}));
}

// A value of the wrong type is treated more strictly than a missing one. The ratio "85" as a
// string, items given as a string and isCustom as "yes" each cost their whole preset, while the
// neighbours before and after still load in order.
TEST_F(MixturePresetStoreTest, OneMalformedPresetIsSkippedAndTheOthersLoad) {
    storeText(QStringLiteral(R"([
        {"id": "custom_1_1", "label": "Bir", "items": [{"name": "Fındık", "ratioPercent": 100}]},
        {"id": "custom_2_2", "label": "İki", "items": [{"name": "Fındık", "ratioPercent": "85"}]},
        {"id": "custom_3_3", "label": "Üç", "items": "Fındık"},
        {"id": "custom_4_4", "label": "Dört", "isCustom": "yes", "items": [{"name": "Fındık", "ratioPercent": 1}]},
        {"id": "custom_5_5", "label": "Beş", "items": [{"name": "Şeker", "ratioPercent": 100}]}
    ])"));
    EXPECT_EQ(idsOf(load()), (std::vector<QString>{QStringLiteral("custom_1_1"), QStringLiteral("custom_5_5")}));
}

// Saving first removes whatever shares the id or the label and then appends, so the order of the
// list is the order of the last saves.
TEST_F(MixturePresetStoreTest, SavingReplacesByIdOrLabelAndAppends) {
    const MixturePresetStore store(open());
    store.saveCustomPreset(customPreset("custom_1_1", "Bir"));
    store.saveCustomPreset(customPreset("custom_2_2", "İki"));
    store.saveCustomPreset(customPreset("custom_3_3", "Üç"));
    // The same label under a new id replaces the stored one and moves to the end.
    std::vector<MixturePreset> saved = store.saveCustomPreset(customPreset("custom_4_9", "Bir", 70));
    EXPECT_EQ(idsOf(saved), (std::vector<QString>{QStringLiteral("custom_2_2"), QStringLiteral("custom_3_3"),
                                                   QStringLiteral("custom_4_9")}));
    // The same id under a new label too; labels compare exactly ("iki" is another label).
    saved = store.saveCustomPreset(customPreset("custom_2_2", "iki"));
    EXPECT_EQ(idsOf(saved), (std::vector<QString>{QStringLiteral("custom_3_3"), QStringLiteral("custom_4_9"),
                                                   QStringLiteral("custom_2_2")}));
    // What the file holds reads back as what the call answered, in order.
    EXPECT_EQ(load(), saved);
    // Index 1 is custom_4_9, saved with 70. The default of 60 here would mean that the old content
    // of "Bir" had survived the replacement.
    EXPECT_DOUBLE_EQ(load()[1].items[0].ratioPercent, 70);
}

// Pins the stored text character by character: compact, with a fixed key order and whole ratios
// written as 85.0. Qt's own QJsonObject sorts its keys and writes 85 without a fraction, so
// switching the writer to it would change the stored format and fail here.
TEST_F(MixturePresetStoreTest, WritesTheKeysInOrderWithFloatingRatios) {
    MixturePresetStore(open()).saveCustomPreset(customPreset("custom_1_7", "Ezme", 85));
    EXPECT_EQ(storedText(), QStringLiteral(R"([{"id":"custom_1_7","label":"Ezme","subtitle":"Fındık %60 · Şeker %40",)"
                                           R"("isCustom":true,"items":[{"name":"Fındık","ratioPercent":85.0},)"
                                           R"({"name":"Şeker","ratioPercent":15.0}]}])"));
}

TEST_F(MixturePresetStoreTest, DeletingRemovesEveryMatchAndTheLastLeavesAnEmptyList) {
    const MixturePresetStore store(open());
    store.saveCustomPreset(customPreset("custom_1_1", "Bir"));
    store.saveCustomPreset(customPreset("custom_2_2", "İki"));
    // An unknown id is no error; the list comes back unchanged.
    EXPECT_EQ(idsOf(store.deleteCustomPreset(QStringLiteral("nope"))),
              (std::vector<QString>{QStringLiteral("custom_1_1"), QStringLiteral("custom_2_2")}));
    EXPECT_EQ(idsOf(store.deleteCustomPreset(QStringLiteral("custom_1_1"))),
              (std::vector<QString>{QStringLiteral("custom_2_2")}));
    EXPECT_TRUE(store.deleteCustomPreset(QStringLiteral("custom_2_2")).empty());
    // The key stays in place with an empty list instead of being removed.
    EXPECT_EQ(storedText(), QStringLiteral("[]"));
}

TEST_F(MixturePresetStoreTest, UnreadableTextIsKeptAsideBeforeItIsReplaced) {
    // Cut off in the middle of an item, so it is not valid JSON at all, unlike the texts that
    // parse but hold no list.
    const QString broken = QStringLiteral(R"([{"id":"custom_1_1","label":"Bir","items":[{"name":"Fındık")");
    storeText(broken);
    EXPECT_TRUE(load().empty());
    EXPECT_EQ(storedText(MixturePresetStore::kUnreadableKey), std::nullopt);  // loading alone changes nothing
    EXPECT_EQ(storedText(), broken);

    const MixturePresetStore store(open());
    // The first write after a failed parse is what moves the old text to the second key. The new
    // list then holds only the saved preset, as nothing could be recovered from the broken text.
    store.saveCustomPreset(customPreset("custom_2_2", "İki"));
    EXPECT_EQ(storedText(MixturePresetStore::kUnreadableKey), broken);
    EXPECT_EQ(idsOf(load()), (std::vector<QString>{QStringLiteral("custom_2_2")}));

    // Once replaced by a readable list, later writes leave the copy as it was.
    store.deleteCustomPreset(QStringLiteral("custom_2_2"));
    EXPECT_EQ(storedText(MixturePresetStore::kUnreadableKey), broken);
}

TEST_F(MixturePresetStoreTest, AFailedWriteStillAnswersTheChangedList) {
    // Opened before the folder is created, while the path is still free, so that the writing and
    // not the opening is what meets the obstacle.
    const auto preferences = open();
    // A folder where the file should be: every write fails.
    ASSERT_TRUE(QDir().mkpath(preferencesPath()));
    const std::vector<MixturePreset> saved = MixturePresetStore(preferences).saveCustomPreset(customPreset("custom_1_1", "Bir"));
    EXPECT_EQ(idsOf(saved), (std::vector<QString>{QStringLiteral("custom_1_1")}));
    // Uses the same preferences object again: the preset whose write failed must not show up from
    // memory either.
    EXPECT_TRUE(MixturePresetStore(preferences).loadCustomPresets().empty());
}

// Needs no preferences file, hence TEST and a suite name of its own, because GoogleTest does not
// allow TEST and TEST_F to share one suite.
TEST(MixturePresetTest, BuiltInPresetsAddUpToAHundredAndRoundTrip) {
    const std::vector<MixturePreset>& presets = builtInMixturePresets();
    ASSERT_EQ(presets.size(), 5u);
    EXPECT_EQ(presets.front().id, QStringLiteral("ezme_85"));
    EXPECT_EQ(presets.front().label, QStringLiteral("Fındık Ezmesi (%85)"));
    for (const MixturePreset& preset : presets) {
        SCOPED_TRACE(preset.id.toStdString());
        EXPECT_FALSE(preset.isCustom);
        double sum = 0;
        for (const MixturePresetItem& item : preset.items) sum += item.ratioPercent;
        EXPECT_DOUBLE_EQ(sum, 100);
        // The round trip has to carry isCustom as false. A text without that flag loads as a
        // custom preset in the lenient reading test above, so leaving it out when writing would
        // lose the difference.
        EXPECT_EQ(MixturePreset::fromJson(preset.toJson()), preset);
    }
}

}  // namespace
}  // namespace korvala
