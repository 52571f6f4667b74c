/*
 * Drives the mixture and rendiment notifiers directly, without widgets, and compares the state
 * they publish after an action. The mixture tests reach a notifier through the fixture's open(),
 * which sets a preset store over a JSON preferences file, so presets saved by one notifier can be
 * read by the next. The rendiment tests build their notifier on the stack and need no storage.
 * Results are derived from typed text, so the expected figures follow from the opening values:
 * 85/15 at 10 kg for the mixture, and a 250 g sample with 135 g of kernel for rendiment.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/shared_preferences.h"
#include "presentation/controllers/mixture_calculator_notifier.h"
#include "presentation/controllers/rendiment_calculator_notifier.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

// Ratios are compared as the text in the fields, not as numbers, so a change in how a value is
// written fails the test as well as a change in the value.
std::vector<QString> ratioTexts(const MixtureCalculatorState& state) {
    std::vector<QString> texts;
    for (const MixtureRowState& row : state.rows) texts.push_back(row.ratio);
    return texts;
}

std::vector<QString> rowNames(const MixtureCalculatorState& state) {
    std::vector<QString> names;
    for (const MixtureRowState& row : state.rows) names.push_back(row.name);
    return names;
}

// Builds notifiers over one preferences file per fixture. Nothing is cached here: a second open()
// in the same test constructs a new SharedPreferences on the same path, which is how a later visit
// to the page is imitated.
class MixtureNotifierTest : public testing::TempDirTest {
protected:
    std::shared_ptr<SharedPreferences> preferences() const {
        return std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
    }
    std::unique_ptr<MixtureCalculatorNotifier> open() const {
        return std::make_unique<MixtureCalculatorNotifier>(std::make_shared<MixturePresetStore>(preferences()));
    }
};

// Fixes the start that the other mixture tests count from: ids ing_1 and ing_2, the first row as
// reference, and 10 kg held as 10000 g. Ratios adding up to 100 are balanced, and a balanced
// result has no status text at all.
TEST_F(MixtureNotifierTest, OpensOnTheDefaultRecipe) {
    const auto notifier = open();
    const MixtureCalculatorState& s = notifier->state();
    EXPECT_EQ(rowNames(s), (std::vector<QString>{QStringLiteral("Fındık"), QStringLiteral("Şeker")}));
    EXPECT_EQ(ratioTexts(s), (std::vector<QString>{QStringLiteral("85"), QStringLiteral("15")}));
    EXPECT_EQ(s.rows[0].id, QStringLiteral("ing_1"));
    EXPECT_EQ(s.rows[1].id, QStringLiteral("ing_2"));
    EXPECT_EQ(s.refIngredientId, QStringLiteral("ing_1"));
    EXPECT_EQ(s.selectedPresetId, QStringLiteral("ezme_85"));
    EXPECT_DOUBLE_EQ(s.result.totalGrams, 10000);
    EXPECT_TRUE(s.result.isBalanced);
    EXPECT_EQ(mixtureStatus(s.result), std::nullopt);
}

// An edit to a row's name, ratio or price, or to the number of rows, drops the preset highlight,
// because the rows may no longer be what the preset holds. Typed text stays as typed: "1.250" is
// not rewritten to "1250".
TEST_F(MixtureNotifierTest, RowActionsChangeRowsAndLeaveNoPresetHighlighted) {
    const struct {
        const char* name;
        std::function<void(MixtureCalculatorNotifier&)> action;
        std::vector<QString> ratios;
        std::vector<QString> names;
    } cases[] = {
        {"name typed", [](auto& n) { n.setRowName(0, QStringLiteral("Fındık İçi")); }, {"85", "15"}, {"Fındık İçi", "Şeker"}},
        {"ratio typed", [](auto& n) { n.setRowRatio(1, QStringLiteral("1.250")); }, {"85", "1.250"}, {"Fındık", "Şeker"}},
        {"price typed", [](auto& n) { n.setRowCost(1, QStringLiteral("40")); }, {"85", "15"}, {"Fındık", "Şeker"}},
        {"row added", [](auto& n) { n.addIngredient(QStringLiteral("Bal")); }, {"85", "15", "0"}, {"Fındık", "Şeker", "Bal"}},
        {"row removed", [](auto& n) { n.removeIngredient(0); }, {"15"}, {"Şeker"}},
        {"normalised",
         [](auto& n) {
             // Three equal parts give 33,33 each, which adds up to 99,99. The first row takes the
             // left-over 0,01, so the total is exactly 100.
             n.setRowRatio(0, QStringLiteral("1"));
             n.setRowRatio(1, QStringLiteral("1"));
             n.addIngredient(QStringLiteral("Kakao"), 1);
             n.normalizeAllToHundred();
         },
         {"33,34", "33,33", "33,33"},
         {"Fındık", "Şeker", "Kakao"}},
        {"completed to the last row",
         [](auto& n) {
             n.setRowRatio(0, QStringLiteral("60"));
             n.setRowRatio(1, QStringLiteral("20"));
             // 60 and 20 leave 20 missing. That amount is added to the last row's own 20 instead
             // of replacing it, giving 40.
             n.completeMissingToLastRow(n.state().result.missingPercent);
         },
         {"60", "40"},
         {"Fındık", "Şeker"}},
        {"missing as a new row",
         [](auto& n) {
             n.setRowRatio(0, QStringLiteral("60"));
             n.setRowRatio(1, QStringLiteral("20"));
             // The same missing 20 goes into a row of its own here, and the two existing ratios
             // stay as they were.
             n.addIngredient(QStringLiteral("Ek Malzeme"), n.state().result.missingPercent);
         },
         {"60", "20", "20"},
         {"Fındık", "Şeker", "Ek Malzeme"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto notifier = open();
        c.action(*notifier);
        std::vector<QString> ratios(c.ratios.begin(), c.ratios.end());
        EXPECT_EQ(ratioTexts(notifier->state()), ratios);
        EXPECT_EQ(rowNames(notifier->state()), c.names);
        // Checked for the price case too, although a price changes neither the names nor the
        // ratios.
        EXPECT_EQ(notifier->state().selectedPresetId, MixtureCalculatorState::kCustomPresetId);
    }
}

TEST_F(MixtureNotifierTest, TheLastRowStaysAndRowIdsAreNeverReused) {
    const auto notifier = open();
    notifier->removeIngredient(0);
    // The second call finds one row left and is refused, so there is still a row to calculate
    // with.
    notifier->removeIngredient(0);  // the last one
    ASSERT_EQ(notifier->state().rows.size(), 1u);
    EXPECT_EQ(notifier->state().refIngredientId, QStringLiteral("ing_2"));  // the removed reference moved
    notifier->addIngredient(QStringLiteral("Satır"));
    // One row is left, yet the new id is ing_3. Ids come from a running count and not from the
    // number of rows; otherwise the new row would be ing_2 and clash with the surviving one.
    EXPECT_EQ(notifier->state().rows.back().id, QStringLiteral("ing_3"));
}

// Mode, unit, pack and cost settings say how a recipe is used, not what it contains, so they keep
// the highlight that row edits remove.
TEST_F(MixtureNotifierTest, SettingsLeaveTheHighlightedPresetAlone) {
    const auto notifier = open();
    notifier->setMode(MixtureCalculationMode::byIngredientWeight);
    notifier->switchWeightUnit(WeightUnit::gram);
    notifier->choosePack(350);
    notifier->setCostEnabled(true);
    EXPECT_EQ(notifier->state().selectedPresetId, QStringLiteral("ezme_85"));
    // In this mode the active field is the reference weight: 85 % of 10 kg is 8,5 kg, shown as
    // 8500 once the unit is grams. Only the active field is converted.
    EXPECT_EQ(notifier->state().refWeight, QStringLiteral("8500"));
    EXPECT_EQ(notifier->state().batchWeight, QStringLiteral("10"));  // the other field keeps its unit
    EXPECT_EQ(notifier->state().batchUnit, WeightUnit::kg);
}

// The weight itself must survive a change of unit while its text is rewritten. Kilograms are shown
// with up to three decimals, so 1234,56 g becomes 1,235 kg, and "1.250" kg is read as 1250 kg and
// becomes 1250000 g.
TEST_F(MixtureNotifierTest, WeightUnitConversions) {
    const struct {
        const char* typed;
        WeightUnit from, to;
        const char* shown;
    } cases[] = {
        {"10", WeightUnit::kg, WeightUnit::gram, "10000"},
        {"8,5", WeightUnit::kg, WeightUnit::gram, "8500"},
        {"1234,56", WeightUnit::gram, WeightUnit::kg, "1,235"},
        {"0,4", WeightUnit::gram, WeightUnit::kg, "0"},
        {"1.250", WeightUnit::kg, WeightUnit::gram, "1250000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto notifier = open();
        // A notifier opens in kilograms, so the unit is changed before typing. Changing it
        // afterwards would convert the typed text.
        if (c.from == WeightUnit::gram) notifier->switchWeightUnit(WeightUnit::gram);
        notifier->setActiveWeight(QString::fromUtf8(c.typed));
        const double grams = notifier->state().result.totalGrams;
        notifier->switchWeightUnit(c.to);
        EXPECT_EQ(notifier->state().batchWeight, QString::fromUtf8(c.shown));
        EXPECT_EQ(notifier->state().batchUnit, c.to);
        // Rounding to three decimals of a kilogram moves the weight by at most half a gram: 1,235
        // kg is 1235 g against the typed 1234,56. The 0,4 g case is left out because its text has
        // become "0" and no longer carries the weight.
        if (QString::fromUtf8(c.shown) != QStringLiteral("0")) {
            EXPECT_NEAR(notifier->state().result.totalGrams, grams, 0.5);
        }
    }
}

TEST_F(MixtureNotifierTest, CostSwitchKeepsTypedPrices) {
    const auto notifier = open();
    notifier->setRowCost(0, QStringLiteral("250"));
    notifier->setRowCost(1, QStringLiteral("40"));
    EXPECT_FALSE(notifier->state().result.hasCost);  // off: typed, not counted
    notifier->setCostEnabled(true);
    // 10 kg at 85/15 is 8,5 kg × 250 + 1,5 kg × 40 = 2125 + 60 = 2185 lira, held as 218500 cents.
    EXPECT_EQ(notifier->state().result.totalCost, MoneyCents(218500));
    notifier->setCostEnabled(false);
    EXPECT_FALSE(notifier->state().result.hasCost);
    EXPECT_EQ(notifier->state().rows[0].cost, QStringLiteral("250"));
    notifier->setCostEnabled(true);
    EXPECT_EQ(notifier->state().result.totalCost, MoneyCents(218500));
}

// A reset puts back recipe, weight and pack but respects the chosen unit. The preset, pack and
// weight are changed first so that each of them has something to undo.
TEST_F(MixtureNotifierTest, ResetReturnsToTheDefaultInTheUnitShown) {
    for (const WeightUnit unit : {WeightUnit::kg, WeightUnit::gram}) {
        SCOPED_TRACE(static_cast<int>(unit));
        const auto notifier = open();
        notifier->switchWeightUnit(unit);
        notifier->applyPreset(builtInMixturePresets()[2]);
        notifier->choosePack(500);
        notifier->setActiveWeight(QStringLiteral("3"));
        notifier->reset();
        // 10 kg in either unit.
        EXPECT_EQ(notifier->state().batchWeight, unit == WeightUnit::kg ? QStringLiteral("10") : QStringLiteral("10000"));
        EXPECT_FALSE(notifier->state().isPackEnabled);
        EXPECT_EQ(notifier->state().selectedPresetId, QStringLiteral("ezme_85"));
        EXPECT_EQ(ratioTexts(notifier->state()), (std::vector<QString>{QStringLiteral("85"), QStringLiteral("15")}));
        EXPECT_DOUBLE_EQ(notifier->state().result.totalGrams, 10000);
    }
}

TEST_F(MixtureNotifierTest, ReferenceRowAndItsChips) {
    const auto notifier = open();
    notifier->setMode(MixtureCalculationMode::byIngredientWeight);
    EXPECT_DOUBLE_EQ(notifier->state().result.totalGrams, 10000);
    // The typed 8,5 kg stays and now counts as the 15 % row. The batch is therefore 8500 / 0,15 =
    // 56666,67 g, and the first row's 85 % of it is 48166,67 g.
    notifier->setReference(QStringLiteral("ing_2"));
    EXPECT_DOUBLE_EQ(notifier->state().result.items[0].grams, 48166.67);
    EXPECT_DOUBLE_EQ(notifier->state().result.totalGrams, 56666.67);
    EXPECT_EQ(referenceChipLabel(notifier->state().rows[0], 0), QStringLiteral("Fındık (%85)"));
    // A name of blanks counts as no name. The label then falls back to the row's position, index 1
    // plus one, and carries no percentage.
    EXPECT_EQ(referenceChipLabel({QStringLiteral("x"), QStringLiteral("  "), QStringLiteral("1,5"), {}}, 1),
              QStringLiteral("Malzeme 2"));
}

// Covers the balanced, short, over and empty totals. With all ratios at zero there is nothing to
// scale up, so normalising is not offered although 100 % is missing.
TEST_F(MixtureNotifierTest, StatusTexts) {
    const struct {
        std::vector<const char*> ratios;
        std::optional<QString> text;
        bool isMissing, canNormalize;
    } cases[] = {
        {{"85", "15"}, std::nullopt, false, false},
        {{"60", "20"}, QStringLiteral("Toplam %80 · %20 eksik"), true, true},
        {{"100", "20"}, QStringLiteral("Toplam %120 · %20 fazla"), false, true},
        {{"0", "0"}, QStringLiteral("Toplam %0 · %100 eksik"), true, false},
    };
    for (const auto& c : cases) {
        const auto notifier = open();
        for (std::size_t i = 0; i < c.ratios.size(); ++i) notifier->setRowRatio(i, QString::fromUtf8(c.ratios[i]));
        const std::optional<MixtureStatus> status = mixtureStatus(notifier->state().result);
        // Must stop the test on a mismatch, since the lines below dereference both optionals. The
        // balanced case then leaves the loop before its two flags are read.
        ASSERT_EQ(status.has_value(), c.text.has_value());
        if (!status) continue;
        EXPECT_EQ(status->text, *c.text);
        EXPECT_EQ(status->isMissing, c.isMissing);
        EXPECT_EQ(status->canNormalize, c.canNormalize);
    }
}

// Follows the numbering of saved presets through a blank label, a replacement and a second visit.
// The inner block ends the first notifier before the second one opens the file.
TEST_F(MixtureNotifierTest, SavedPresetsNumberOnAndReplaceByLabel) {
    {
        const auto notifier = open();
        const std::optional<MixturePreset> first = notifier->savePreset(QStringLiteral("  Ballı "));
        ASSERT_TRUE(first);
        EXPECT_EQ(first->label, QStringLiteral("Ballı"));
        EXPECT_TRUE(first->id.startsWith(QStringLiteral("custom_1_")));
        EXPECT_EQ(first->subtitle, QStringLiteral("Fındık %85 · Şeker %15"));
        EXPECT_EQ(notifier->state().selectedPresetId, first->id);
        // A blank label saves nothing and uses up no number: the next preset is still custom_2_.
        EXPECT_EQ(notifier->savePreset(QStringLiteral("   ")), std::nullopt);
        notifier->setRowRatio(0, QStringLiteral("70,5"));
        // Clears the second row's name, so the subtitle has to fall back to its position, "Malzeme
        // 2".
        notifier->setRowName(1, QString());
        const std::optional<MixturePreset> second = notifier->savePreset(QStringLiteral("Kakaolu"));
        EXPECT_TRUE(second->id.startsWith(QStringLiteral("custom_2_")));
        EXPECT_EQ(second->subtitle, QStringLiteral("Fındık %70,5 · Malzeme 2 %15"));
        // The same label again replaces it, and it moves to the end.
        notifier->savePreset(QStringLiteral("Ballı"));
        ASSERT_EQ(notifier->state().customPresets.size(), 2u);
        EXPECT_EQ(notifier->state().customPresets[0].label, QStringLiteral("Kakaolu"));
        // Replacing by label does not keep the old id. The new entry takes the next number, 3, and
        // stands last.
        EXPECT_TRUE(notifier->state().customPresets[1].id.startsWith(QStringLiteral("custom_3_")));
    }
    // The next visit counts on from the stored presets.
    const auto later = open();
    EXPECT_EQ(later->state().customPresets.size(), 2u);
    // Two presets are stored, and the next number is 3.
    EXPECT_EQ(later->state().nextCustomNumber, 3);
    // The id is kept in a string of its own because the preset it comes from is about to be
    // deleted.
    const QString highlighted = later->state().customPresets[0].id;
    later->applyPreset(later->state().customPresets[0]);
    // The unnamed row was saved under its fallback name, so it comes back as "Malzeme 2" and not
    // as an empty field.
    EXPECT_EQ(rowNames(later->state()), (std::vector<QString>{QStringLiteral("Fındık"), QStringLiteral("Malzeme 2")}));
    EXPECT_EQ(ratioTexts(later->state()), (std::vector<QString>{QStringLiteral("70,5"), QStringLiteral("15")}));
    later->deleteCustomPreset(highlighted);
    EXPECT_EQ(later->state().customPresets.size(), 1u);
    EXPECT_EQ(later->state().selectedPresetId, MixtureCalculatorState::kCustomPresetId);
    EXPECT_EQ(rowNames(later->state()).size(), 2u);  // the rows on screen stay
}

// The modes differ in what the kernel field means: gross kernel, or sound kernel with the 10 g
// wrinkled and 5 g rotten taken off. Switching converts the field, 135 − 15 = 120 and back, so the
// result stays equal.
TEST(RendimentNotifierTest, OpensOnTheSampleAndSwitchesModeKeepingTheFigures) {
    RendimentCalculatorNotifier notifier;
    const RendimentResult opening = notifier.state().result;
    EXPECT_DOUBLE_EQ(opening.netRendiment, 50);
    notifier.switchInputMode(RendimentInputMode::separateSoundKernel);
    EXPECT_EQ(notifier.state().kernel, QStringLiteral("120"));
    EXPECT_EQ(notifier.state().result, opening);
    // Choosing the active mode again must not convert a second time, which would give 120 − 15 =
    // 105.
    notifier.switchInputMode(RendimentInputMode::separateSoundKernel);  // already active
    EXPECT_EQ(notifier.state().kernel, QStringLiteral("120"));
    notifier.switchInputMode(RendimentInputMode::fromGrossKernel);
    EXPECT_EQ(notifier.state().kernel, QStringLiteral("135"));

    notifier.setText(RendimentField::kernel, QStringLiteral("12"));
    notifier.switchInputMode(RendimentInputMode::separateSoundKernel);
    // 12 − 15 would be negative, so the field stops at 0.
    EXPECT_EQ(notifier.state().kernel, QStringLiteral("0"));
}

// The opening net is (120 + 10 × 0,5) / 250 = 50 %. Each point of moisture above the threshold
// takes off 0,5: 8 against 6 gives 49, and 8 against 7 gives 49,5. Factor 0 drops the wrinkled
// share, 120 / 250 = 48, and "1.000" in the sample gives 125 / 1000 = 12,5.
TEST(RendimentNotifierTest, FieldsChipsAndBanners) {
    const struct {
        const char* name;
        std::function<void(RendimentCalculatorNotifier&)> action;
        double net;
        std::optional<CalculatorToneText> banner;
        QString grade;
    } cases[] = {
        {"opening", [](auto&) {}, 50, std::nullopt, QStringLiteral("Yüksek Verim")},
        {"moisture 8", [](auto& n) { n.setText(RendimentField::moisture, QStringLiteral("8")); }, 49,
         CalculatorToneText{QStringLiteral("Orta Nem (+%2 fazla · -1 randıman)"), CalculatorTone::amber},
         QStringLiteral("Standart Verim")},
        {"moisture 8,5", [](auto& n) { n.setText(RendimentField::moisture, QStringLiteral("8,5")); }, 48.75,
         CalculatorToneText{QStringLiteral("Yüksek Nem (+%2,5 fazla · -1,25 randıman)"), CalculatorTone::red},
         QStringLiteral("Standart Verim")},
        {"threshold 7", [](auto& n) {
             n.setText(RendimentField::moisture, QStringLiteral("8"));
             n.setMoistureThreshold(7);
         },
         49.5, CalculatorToneText{QStringLiteral("Orta Nem (+%1 fazla · -0,5 randıman)"), CalculatorTone::amber},
         QStringLiteral("Standart Verim")},
        {"factor 0", [](auto& n) { n.setWrinkledFactor(0); }, 48, std::nullopt, QStringLiteral("Standart Verim")},
        {"thousands point in the sample", [](auto& n) { n.setText(RendimentField::sample, QStringLiteral("1.000")); }, 12.5,
         std::nullopt, QStringLiteral("Düşük Verim")},
        {"cleared", [](auto& n) { n.clearInputs(); }, 0, std::nullopt, QStringLiteral("Düşük Verim")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RendimentCalculatorNotifier notifier;
        c.action(notifier);
        EXPECT_DOUBLE_EQ(notifier.state().result.netRendiment, c.net);
        EXPECT_EQ(moistureBanner(notifier.state().result), c.banner);
        EXPECT_EQ(rendimentGrade(notifier.state().result.netRendiment).text, c.grade);
    }
}

TEST(RendimentNotifierTest, ClearingKeepsTheModeAndRestoresTheChoices) {
    RendimentCalculatorNotifier notifier;
    notifier.switchInputMode(RendimentInputMode::separateSoundKernel);
    notifier.setWrinkledFactor(1);
    notifier.setMoistureThreshold(7);
    notifier.setText(RendimentField::basePrice50, QStringLiteral("100"));
    // In lira: (120 + 10) / 250 = 52 net, 100 × 52 / 50 = 104 per kg, and 104 × 1000 kg = 104000,
    // held as 10400000 cents. Moisture 6 lies below the threshold of 7 and takes nothing off.
    notifier.setText(RendimentField::deliveryKg, QStringLiteral("1.000"));
    // Factor 1 and threshold 7: net 52, so 104 lira a kg.
    EXPECT_EQ(notifier.state().result.estimatedDeliveryAmount, MoneyCents(10'400'000));
    notifier.clearInputs();
    const RendimentCalculatorState& s = notifier.state();
    // The input mode survives the clearing, while the wrinkled factor and the moisture threshold
    // go back to 0,5 and 6.
    EXPECT_EQ(s.inputMode, RendimentInputMode::separateSoundKernel);
    EXPECT_EQ(s.sample, QStringLiteral("250"));
    EXPECT_EQ(s.kernel, QStringLiteral("0"));
    EXPECT_EQ(s.moisture, QStringLiteral("6"));
    EXPECT_TRUE(s.basePrice50.isEmpty());
    EXPECT_TRUE(s.deliveryKg.isEmpty());
    EXPECT_EQ(s.wrinkledFactor, 0.5);
    EXPECT_EQ(s.moistureThreshold, 6);
    // With no kernel, the whole 250 g sample counts as shell.
    EXPECT_DOUBLE_EQ(s.result.shellGrams, 250);
    // An empty base price yields no price at all, which is different from a price of zero.
    EXPECT_EQ(s.result.effectivePricePerKg, std::nullopt);
    EXPECT_EQ(notifier.summaryText(), RendimentCalculatorService::buildShareSummary(s.result));
}

}  // namespace
}  // namespace korvala
