/*
 * Checks how the wizard's product filters are saved, restored, counted and shown, and how a typed
 * weight is read. Choices live in the container's providers and in a preferences file: apply()
 * writes to both, while hydrate() fills the providers from the file once per container, guarded by
 * a flag. The filter tests use the wizard fixture for its container and preferences and run per
 * list backend. The badge count, the summary row and the weight model need neither, so they are
 * plain tests that build their own objects.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "order_wizard_fixture.h"
#include "platform/shared_preferences.h"
#include "presentation/controllers/order_product_filters.h"
#include "presentation/controllers/product_filter_prefs.h"
#include "presentation/controllers/weight_input_model.h"
#include "presentation/widgets/product_filter_summary.h"
#include "providers/shared_preferences_providers.h"

namespace korvala::testing {
namespace {

using FilterPrefsTest = OrderWizardTest;

// What the file on disk holds, read by a second store as the next run would.
QStringList storedKeys(const SharedPreferences& preferences) {
    // Opening the same path again leaves out anything that is held only in the memory of the first
    // store.
    SharedPreferences reread(preferences.filePath());
    QStringList lines;
    for (const QString& key : {ProductFilterPrefs::categoryKey, ProductFilterPrefs::sortKey, ProductFilterPrefs::stockKey}) {
        // Only the part of the key after its last underscore is kept, while the value stays whole,
        // so a key ending in "_sort" gives "sort=price_desc". A missing key adds no line, and the
        // order is always category, sort, stock.
        if (const auto value = reread.getString(key)) lines << key.section(QLatin1Char('_'), -1) + QLatin1Char('=') + *value;
    }
    return lines;
}

// A save replaces all three keys: an absent, blank or default value removes the key instead of
// leaving the old one.
TEST_P(FilterPrefsTest, SavingKeepsTrimmedValuesAndDropsBlanksAndTheDefaultSort) {
    struct Case {
        const char* name;
        std::optional<QString> category, sort, stock;
        QStringList stored;
        ProductFilterState loaded;
    };
    const std::vector<Case> cases = {
        {"all three, padded", QStringLiteral(" Kuruyemiş "), QStringLiteral("price_desc"), QStringLiteral("critical"),
         {"category=Kuruyemiş", "sort=price_desc", "stock=critical"},
         {QStringLiteral("Kuruyemiş"), QStringLiteral("price_desc"), QStringLiteral("critical")}},
        {"the default sort is no key", QStringLiteral("Çay"), QStringLiteral("name_asc"), std::nullopt, {"category=Çay"},
         {QStringLiteral("Çay"), std::nullopt, std::nullopt}},
        {"a category of blanks is no key", QStringLiteral("   "), std::nullopt, QStringLiteral("in_stock"), {"stock=in_stock"},
         {std::nullopt, std::nullopt, QStringLiteral("in_stock")}},
        {"nothing removes every key", std::nullopt, std::nullopt, std::nullopt, {}, {}},
    };
    // Every key set first, so that each case shows what its save removes.
    ASSERT_TRUE(ProductFilterPrefs::save(*preferences_, QStringLiteral("X"), QStringLiteral("name_desc"), QStringLiteral("out_of_stock")));
    // The cases share one file and run in order. The second, for example, must remove the sort and
    // stock keys that the first one wrote.
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        ASSERT_TRUE(ProductFilterPrefs::save(*preferences_, item.category, item.sort, item.stock));
        EXPECT_EQ(storedKeys(*preferences_), item.stored);
        // Loads through a fresh store too, so the result comes from the file and has to match the
        // trimmed values.
        EXPECT_EQ(ProductFilterPrefs::load(SharedPreferences(preferences_->filePath())), item.loaded);
    }
    // Written by an older build, or by hand: read back as none.
    ASSERT_TRUE(preferences_->setString(ProductFilterPrefs::sortKey, QStringLiteral(" name_asc ")));
    // setString bypasses the clean-up done by save(), so load() has to trim by itself: " name_asc
    // " becomes the default sort and the blanks no category. The last case left no stock key, so
    // the whole state comes back empty.
    ASSERT_TRUE(preferences_->setString(ProductFilterPrefs::categoryKey, QStringLiteral("  ")));
    EXPECT_EQ(ProductFilterPrefs::load(*preferences_), ProductFilterState{});
}

TEST_P(FilterPrefsTest, TheSavedFiltersFillOnlyEmptyProvidersOncePerRun) {
    ASSERT_TRUE(ProductFilterPrefs::save(*preferences_, QStringLiteral("Kuruyemiş"), QStringLiteral("price_desc"),
                                         QStringLiteral("in_stock")));
    // Set before the restore, this sort must win over the price_desc in the file. The category and
    // stock providers are still empty and take the saved values.
    container().read(ordersProductSortProvider.notifier)->setState(QStringLiteral("name_desc"));
    order_product_filters::hydrate(container());
    EXPECT_TRUE(container().read(ordersProductFiltersHydratedProvider.notifier)->state());
    EXPECT_EQ(order_product_filters::current(container()),
              (ProductFilterChoice{QStringLiteral("Kuruyemiş"), QStringLiteral("name_desc"), QStringLiteral("in_stock")}));

    // The user's later choice holds for the run: a second wizard does not read the file again.
    container().read(ordersProductCategoryFilterProvider.notifier)->setState(std::nullopt);
    // The flag is already set, so this call changes nothing, although the category is empty again
    // and the file still holds one.
    order_product_filters::hydrate(container());
    EXPECT_EQ(container().read(ordersProductCategoryFilterProvider.notifier)->state(), std::nullopt);

    // A restart: a new container over the same preferences file.
    container_ = makeContainer({listFetchGateProvider.overrideWithValue(gate_)});
    // The new container starts with the flag unset and no sort chosen, so all three values now
    // come from the file. The category returns as well, because clearing its provider did not
    // write to the file.
    order_product_filters::hydrate(container());
    EXPECT_EQ(order_product_filters::current(container()),
              (ProductFilterChoice{QStringLiteral("Kuruyemiş"), QStringLiteral("price_desc"), QStringLiteral("in_stock")}));
}

TEST_P(FilterPrefsTest, ApplyingTurnsTheDefaultSortIntoNoneAndSavesTheChoice) {
    // The default sort is stored as no choice at all, so name_asc turns into none in the provider
    // and leaves no sort line in the file. The call also marks the filters as restored.
    order_product_filters::apply(container(), {QStringLiteral("Çay"), QStringLiteral("name_asc"), QStringLiteral("critical")});
    EXPECT_TRUE(container().read(ordersProductFiltersHydratedProvider.notifier)->state());
    EXPECT_EQ(order_product_filters::current(container()),
              (ProductFilterChoice{QStringLiteral("Çay"), std::nullopt, QStringLiteral("critical")}));
    EXPECT_EQ(storedKeys(*preferences_), (QStringList{"category=Çay", "stock=critical"}));
    // Applied before any wizard restored the file: the restore must not overwrite it.
    order_product_filters::apply(container(), {std::nullopt, std::nullopt, std::nullopt});
    // apply() has set the flag, so the restore is skipped and the empty choice stays.
    order_product_filters::hydrate(container());
    EXPECT_EQ(order_product_filters::current(container()), ProductFilterChoice{});
}

// Each filter in force adds one. Blanks as a category and name_asc as a sort count as nothing, so
// the third case reaches 1 through its stock filter alone.
TEST(OrderFilterBadge, CountsACategoryAStockFilterAndASortOtherThanByName) {
    struct Case {
        ProductFilterChoice choice;
        int count;
    };
    const std::vector<Case> cases = {
        {{QStringLiteral("Çay"), QStringLiteral("price_desc"), QStringLiteral("critical")}, 3},
        {{std::nullopt, QStringLiteral("name_asc"), std::nullopt}, 0},
        {{QStringLiteral("  "), std::nullopt, QStringLiteral("in_stock")}, 1},
        {{std::nullopt, QStringLiteral("best_selling"), std::nullopt}, 1},
    };
    for (const Case& item : cases) EXPECT_EQ(order_product_filters::activeCount(item.choice), item.count);
}

TEST(ProductFilterSummaryRow, ShowsTheChipsItIsGivenAndReportsTheDefaultSortAsNone) {
    int categoryRemoved = 0;
    int stockRemoved = 0;
    std::vector<std::optional<QString>> sorts;
    // The callbacks are given in the order category removed, stock removed, sort chosen.
    ProductFilterSummary summary({[&] { ++categoryRemoved; }, [&] { ++stockRemoved; },
                                  [&](std::optional<QString> sort) { sorts.push_back(sort); }});
    summary.resize(600, 40);
    // A chip without a value has no remove button at all, so callers must expect null here.
    EXPECT_EQ(summary.categoryRemoveButton(), nullptr);
    EXPECT_EQ(summary.stockRemoveButton(), nullptr);
    EXPECT_TRUE(summary.sortButton()->text().contains(QStringLiteral("Ürün Adı (A → Z)")));
    EXPECT_EQ(summary.sortButton()->toolTip(), QStringLiteral("Sıralamayı değiştir"));
    QStringList entries;
    // The tick marks the checked entry. With no sort set, that is the default one by name.
    for (QAction* entry : summary.sortMenu()->actions()) entries << (entry->isChecked() ? "✓ " : "") + entry->text();
    EXPECT_EQ(entries, (QStringList{"✓ Ürün Adı (A → Z)", "Ürün Adı (Z → A)", "Fiyat: Düşükten Yükseğe",
                                    "Fiyat: Yüksekten Düşüğe", "Kategoriye Göre", "En Çok Satanlar"}));
    summary.sortMenu()->actions().at(0)->trigger();
    summary.sortMenu()->actions().at(3)->trigger();
    // Entry 0, the default sort, is reported as none, the same form in which it is stored. Entry 3
    // is reported by its key.
    EXPECT_EQ(sorts, (std::vector<std::optional<QString>>{std::nullopt, QStringLiteral("price_desc")}));

    // Values the row does not know must not break it: the stock chip shows the raw text, and the
    // sort button falls back to the default label.
    summary.setValues(QStringLiteral("Kuru \"Yemiş\""), QStringLiteral("eski_deger"), QStringLiteral("unknown_key"));
    EXPECT_EQ(summary.categoryChip()->findChild<QLabel*>()->text(), QStringLiteral("Kuru \"Yemiş\""));
    EXPECT_EQ(summary.stockChip()->findChild<QLabel*>()->text(), QStringLiteral("eski_deger"));
    EXPECT_TRUE(summary.sortButton()->text().contains(QStringLiteral("Ürün Adı (A → Z)")));
    ASSERT_NE(summary.categoryRemoveButton(), nullptr);
    EXPECT_EQ(summary.categoryRemoveButton()->toolTip(), QStringLiteral("Kategoriyi kaldır"));
    EXPECT_EQ(summary.stockRemoveButton()->toolTip(), QStringLiteral("Stok filtresini kaldır"));
    summary.categoryRemoveButton()->click();
    summary.stockRemoveButton()->click();
    EXPECT_EQ(categoryRemoved, 1);
    EXPECT_EQ(stockRemoved, 1);
    summary.setValues(std::nullopt, QStringLiteral("critical"), QStringLiteral("category"));
    // A known stock key is shown by its label and not as the raw key.
    EXPECT_EQ(summary.stockChip()->findChild<QLabel*>()->text(), QStringLiteral("Kritik Stok"));
    EXPECT_TRUE(summary.sortButton()->text().contains(QStringLiteral("Kategoriye Göre")));
}

TEST(WeightInput, ChipsAndTypingRules) {
    // Each step acts on the model as the previous one left it.
    struct Step {
        const char* typed;  // none: the chip below
        int chip;
        QString field;
        double kilograms;
        bool canAdd;
        int selectedChip;  // -1: none
    };
    // A start weight of zero falls back to half a kilogram, with the matching chip selected.
    WeightInputModel model(0.0);
    EXPECT_EQ(model.fieldText(), QStringLiteral("0,5"));
    EXPECT_TRUE(model.isChipSelected(1));
    // Text without a number, such as "", "." or "-2", leaves the last weight in place: after
    // "1.2.3" was cut to 1.2, "-2" empties the field but keeps 1.2. A typed 0 does count and
    // blocks adding, and "abc" after it keeps that 0. Comma and point both separate decimals, and
    // a weight equal to a chip's selects that chip, so "2kg" becomes 2 and selects chip 5.
    const std::vector<Step> steps = {
        {"", -1, "", 0.5, true, 1},
        {".", -1, ".", 0.5, true, 1},
        {"1,25", -1, "1,25", 1.25, true, -1},
        {"0", -1, "0", 0.0, false, -1},
        {"abc", -1, "", 0.0, false, -1},
        {"1.2.3", -1, "1.2", 1.2, true, -1},
        {"-2", -1, "", 1.2, true, -1},
        {"2kg", -1, "2", 2.0, true, 5},
        {nullptr, 2, "0,75", 0.75, true, 2},
        {"1.5", -1, "1.5", 1.5, true, 4},
        {"40", -1, "40", 40.0, true, -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed ? step.typed : "chip");
        if (step.typed) {
            model.type(QString::fromUtf8(step.typed));
        } else {
            // Converted only on this branch, because the typed steps carry -1, which would become
            // a huge index.
            model.chooseChip(std::size_t(step.chip));
        }
        EXPECT_EQ(model.fieldText(), step.field);
        EXPECT_DOUBLE_EQ(model.kilograms(), step.kilograms);
        EXPECT_EQ(model.canAdd(), step.canAdd);
        // Looks at every chip, so a second one left selected is noticed too. With -1 no index
        // matches and all must be off.
        for (std::size_t chip = 0; chip < WeightInputModel::chips().size(); ++chip) {
            EXPECT_EQ(model.isChipSelected(chip), int(chip) == step.selectedChip) << chip;
        }
    }
    // A start weight above zero is kept even when no chip has it, and the field shows it with a
    // comma.
    WeightInputModel held(1.25);
    EXPECT_EQ(held.fieldText(), QStringLiteral("1,25"));
    for (std::size_t chip = 0; chip < WeightInputModel::chips().size(); ++chip) EXPECT_FALSE(held.isChipSelected(chip));
}

// The alias gives these tests a suite name of their own, which is the one instantiated here. The
// three plain tests run once.
INSTANTIATE_TEST_SUITE_P(Backends, FilterPrefsTest, ::testing::Values(ListBackend::legacy, ListBackend::core), listBackendName);

}  // namespace
}  // namespace korvala::testing
