/*
 * Runs whole imports through the service and checks the products, outbox entries and telemetry
 * they leave behind. A table of strategies sets one row against one stored product; the tests
 * after it each follow a rule of their own, such as joining codes, deactivation, unchanged files
 * or refused rows. Where the two databases answer differently, the test branches on isCore(). A
 * test that counts what a second import sent must empty the outbox after the first.
 */
#include <gtest/gtest.h>

#include "app/catalogue_data/catalogue_import_fixture.h"
#include "domain/repositories/product_entity.h"
#include "providers/product_providers.h"

namespace korvala::testing {
namespace {

class CatalogueStrategyTest : public CatalogueImportTest {};

// Turns the stock update on unless told otherwise; a default strategy leaves a matched product's
// stock alone.
ImportStrategy withStock(DuplicateResolution resolution, bool updateStock = true) {
    ImportStrategy strategy;
    strategy.duplicateResolution = resolution;
    strategy.updateStock = updateStock;
    return strategy;
}

struct StrategyCase {
    const char* name;
    std::optional<SeedProduct> existing;  // stored under 8690001 before the import
    ImportStrategy strategy;
    // Counts products created and updated alike. A row passed over is neither a success nor an
    // error.
    int expectedSuccess;
    std::optional<StoredProduct> expected;  // the product 8690001 afterwards; none: not stored
    // Entries for 8690001 alone: one when the row was written, none when it was passed over.
    int expectedOutbox;
};

// The row: 8690001 "Yeni Çay", 12,50 lira, quantity 5, picture link https://cdn.example/cay.jpg.
std::vector<StrategyCase> strategyCases() {
    const QString link = QStringLiteral("https://cdn.example/cay.jpg");
    const QString old = QStringLiteral("https://cdn.example/eski.jpg");
    // Price, stock and link all differ from the row's, so each field shows whether it came from
    // the store or from the file.
    const SeedProduct live{QStringLiteral("8690001"), 9.0, 7, true, false, old};
    SeedProduct deleted = live;
    deleted.isDeleted = true;
    // Switched off as well as deleted, so bringing it back has to change both flags.
    deleted.isActive = false;
    ImportStrategy noNew;
    noNew.addNewProducts = false;
    ImportStrategy skip;
    skip.duplicateResolution = DuplicateResolution::skip;
    // Set on purpose: skipping a match must win over the wish to update its stock.
    skip.updateStock = true;
    ImportStrategy keepExisting;
    keepExisting.updateExisting = false;
    ImportStrategy noPrices = withStock(DuplicateResolution::update, false);
    noPrices.updatePrices = false;
    ImportStrategy noImages;
    noImages.updateImages = false;
    // The stored stock is 7 and the row's is 5: a default strategy keeps 7, an update with stock
    // gives 5 and a merge gives 7 + 5 = 12. A match keeps its "Eski" name in every case; the row's
    // name is used only for a new product.
    return {
        {"NewRowCreatesTheProduct", std::nullopt, {}, 1, StoredProduct{"Yeni Çay", 1250, 5, true, false, link}, 1},
        {"NewRowWithoutAddingIsPassedOver", std::nullopt, noNew, 0, std::nullopt, 0},
        {"MatchUpdatedKeepsItsNameAndStock", live, {}, 1, StoredProduct{"Eski 8690001", 1250, 7, true, false, link}, 1},
        {"MatchUnderUpdateTakesTheRowsStock", live, withStock(DuplicateResolution::update), 1,
         StoredProduct{"Eski 8690001", 1250, 5, true, false, link}, 1},
        {"MatchUnderMergeAddsTheRowsStock", live, withStock(DuplicateResolution::merge), 1,
         StoredProduct{"Eski 8690001", 1250, 12, true, false, link}, 1},
        {"MergeWithoutStockKeepsTheStock", live, withStock(DuplicateResolution::merge, false), 1,
         StoredProduct{"Eski 8690001", 1250, 7, true, false, link}, 1},
        {"WithoutPricesThePriceStays", live, noPrices, 1, StoredProduct{"Eski 8690001", 900, 7, true, false, link}, 1},
        {"WithoutImagesThePictureStays", live, noImages, 1, StoredProduct{"Eski 8690001", 1250, 7, true, false, old}, 1},
        {"SkipLeavesTheMatchUntouched", live, skip, 0, StoredProduct{"Eski 8690001", 900, 7, true, false, old}, 0},
        {"SkipLeavesADeletedMatchDeleted", deleted, skip, 0, StoredProduct{"Eski 8690001", 900, 7, false, true, old}, 0},
        {"WithoutUpdatingExistingTheMatchStays", live, keepExisting, 0, StoredProduct{"Eski 8690001", 900, 7, true, false, old}, 0},
        {"UpdateBringsADeletedMatchBack", deleted, {}, 1, StoredProduct{"Eski 8690001", 1250, 7, true, false, link}, 1},
    };
}

TEST_P(CatalogueStrategyTest, EachStrategyTreatsTheRowAndItsMatchAsTheShopChose) {
    for (const StrategyCase& item : strategyCases()) {
        SCOPED_TRACE(item.name);
        // All cases share one store and one code, so the product and its outbox entries from the
        // case before must go first. The row is removed outright, since one only marked as deleted
        // would count as a match.
        store().exec(QStringLiteral("DELETE FROM products"));
        store().exec(QStringLiteral("DELETE FROM %1").arg(outboxTable()));
        if (item.existing) seed(*item.existing);
        const DatasetImportExecutor::Result result = importRows(
            {row(QStringLiteral("8690001"), QStringLiteral("Yeni Çay"), QStringLiteral("12,50"), QStringLiteral("5"),
                 QStringLiteral("Gıda"), QStringLiteral("https://cdn.example/cay.jpg"))},
            item.strategy);
        EXPECT_EQ(result.value(QStringLiteral("success"), -1), item.expectedSuccess);
        EXPECT_EQ(result.value(QStringLiteral("error"), -1), 0);
        EXPECT_EQ(result.value(QStringLiteral("imageError"), -1), 0);
        const std::optional<StoredProduct> after = stored(QStringLiteral("8690001"));
        // Stops here on a mismatch, because the checks below read through both optionals.
        ASSERT_EQ(after.has_value(), item.expected.has_value());
        if (after) {
            EXPECT_EQ(after->name, item.expected->name);
            EXPECT_EQ(after->priceCents, item.expected->priceCents);
            EXPECT_DOUBLE_EQ(after->stock, item.expected->stock);
            EXPECT_EQ(after->isActive, item.expected->isActive);
            EXPECT_EQ(after->isDeleted, item.expected->isDeleted);
            EXPECT_EQ(after->imageUrl, item.expected->imageUrl);
        }
        EXPECT_EQ(outboxCount(QStringLiteral("8690001")), item.expectedOutbox);
        if (item.expectedOutbox > 0) {
            // The outbox carries the product as it now stands.
            const Json payload = lastPayload(QStringLiteral("8690001"));
            // The outbox carries lira, so 1250 hundredths must arrive as 12.5.
            EXPECT_EQ(payload.value("price", -1.0), static_cast<double>(item.expected->priceCents) / 100.0);
            EXPECT_EQ(payload.value("image_url", std::string()), item.expected->imageUrl->toStdString());
            // The flag may be sent as a boolean or a number, so both forms of "deleted" are
            // refused. The fallbacks mean "deleted" too, so a payload without the flag fails.
            EXPECT_FALSE(payload.value("is_deleted", Json(true)) == Json(true) || payload.value("is_deleted", Json(1)) == Json(1));
        }
    }
}

TEST_P(CatalogueStrategyTest, ADeletedMatchBroughtBackIsMarkedAsReactivatedOnTheLegacyOutboxOnly) {
    // Inactive and deleted, so the import has a product to bring back and not one to create.
    seed({QStringLiteral("8690001"), 9.0, 7, false, true});
    importRows({row(QStringLiteral("8690001"), QStringLiteral("Çay"), QStringLiteral("1"), QStringLiteral("1"))});
    const Json payload = lastPayload(QStringLiteral("8690001"));
    if (isCore()) {
        // The core reports the return through the status alone, while the legacy payload needs a
        // mark of its own.
        EXPECT_FALSE(payload.contains("reactivate_deleted"));
        EXPECT_EQ(payload.value("status", std::string()), "active");
    } else {
        EXPECT_EQ(payload.value("reactivate_deleted", false), true);
        // Holds whether the key is null or absent, since the fallback is null as well.
        EXPECT_TRUE(payload.value("deleted_at", Json()).is_null());
    }
}

TEST_P(CatalogueStrategyTest, WeighedStockKeepsItsFractionWhenTheRowIsAdded) {
    seed({QStringLiteral("8690001"), 9.0, 2.5});
    importRows({row(QStringLiteral("8690001"), QStringLiteral("Fındık"), QStringLiteral("300"), QStringLiteral("3"))},
               withStock(DuplicateResolution::merge));
    // 2.5 in the store plus 3 from the row; stock kept in whole numbers would lose the half.
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("8690001"))->stock, 5.5);
}

TEST_P(CatalogueStrategyTest, TheLaterRowOfACodeWinsAtTheFirstRowsPlace) {
    importRows({row(QStringLiteral("8690001"), QStringLiteral("Çay"), QStringLiteral("10"), QStringLiteral("1")),
                row(QStringLiteral("8690002"), QStringLiteral("Şeker"), QStringLiteral("20"), QStringLiteral("1")),
                row(QStringLiteral("8690001"), QStringLiteral("Çay Büyük"), QStringLiteral("15"), QStringLiteral("1"))});
    // The third row's 15 lira, not the first row's 10.
    EXPECT_EQ(stored(QStringLiteral("8690001"))->priceCents, 1500);
    EXPECT_EQ(stored(QStringLiteral("8690001"))->name, QStringLiteral("Çay Büyük"));
    std::vector<QString> order;
    // The rowid follows the order of insertion, so it shows that 8690001 was written at its first
    // row's place although its values came from the last one.
    for (const SqliteRow& product : store().query(QStringLiteral("SELECT id FROM products ORDER BY rowid"))) {
        order.push_back(product.textOr(QStringLiteral("id")));
    }
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("8690001"), QStringLiteral("8690002")}));
    // Reading the last element of an empty list is undefined, so the test stops here if no record
    // was written.
    ASSERT_FALSE(importRecords().empty());
    // The record counts rows after duplicates are joined: the file had three.
    EXPECT_EQ(importRecords().back().at("fields").value("rows", -1), 2);
}

TEST_P(CatalogueStrategyTest, SevenDigitCodesRegainTheirZeroOnlyFromTheCloudCatalogue) {
    // The last argument marks the cloud catalogue. The same kind of code is then imported from an
    // ordinary file, where seven digits stay seven.
    importRows({row(QStringLiteral("1234567"), QStringLiteral("Bulut"), QStringLiteral("1"), QStringLiteral("1"))}, {}, true);
    importRows({row(QStringLiteral("7654321"), QStringLiteral("Dosya"), QStringLiteral("1"), QStringLiteral("1"))});
    EXPECT_TRUE(stored(QStringLiteral("01234567")).has_value());
    EXPECT_FALSE(stored(QStringLiteral("1234567")).has_value());
    EXPECT_TRUE(stored(QStringLiteral("7654321")).has_value());
}

TEST_P(CatalogueStrategyTest, TwelveDigitsUpdateTheProductStoredUnderItsThirteenDigitForm) {
    seed({QStringLiteral("0123456789012"), 9.0, 1});
    const DatasetImportExecutor::Result result =
        importRows({row(QStringLiteral("123456789012"), QStringLiteral("Süt"), QStringLiteral("30"), QStringLiteral("1"))});
    EXPECT_EQ(result.value(QStringLiteral("success")), 1);
    // Still one product: the twelve digits found the stored code with its leading zero and did not
    // create a second product beside it.
    EXPECT_EQ(productCount(), 1);
    EXPECT_EQ(stored(QStringLiteral("0123456789012"))->priceCents, 3000);
}

TEST_P(CatalogueStrategyTest, DeactivationLeavesOnlyWhatTheFileListsActive) {
    seed({QStringLiteral("8690001"), 1.0, 1});
    seed({QStringLiteral("8690002"), 1.0, 1});
    // Listed under its sku: the legacy write keeps it, the core write compares ids only.
    seed({QStringLiteral("P-3"), 1.0, 1, true, false, std::nullopt, QStringLiteral("8690003")});
    seed({QStringLiteral("8690004"), 1.0, 1, true, true});  // active but deleted
    ImportStrategy strategy;
    // Off in the other strategies here except for the repeated import below; it reaches products
    // that the file does not mention at all.
    strategy.deactivateUnmatched = true;
    importRows({row(QStringLiteral("8690001"), QStringLiteral("Çay"), QStringLiteral("1"), QStringLiteral("1")),
                row(QStringLiteral("8690003"), QStringLiteral("Şeker"), QStringLiteral("1"), QStringLiteral("1"))},
               strategy);
    EXPECT_TRUE(stored(QStringLiteral("8690001"))->isActive);
    EXPECT_FALSE(stored(QStringLiteral("8690002"))->isActive);
    // Every deactivation goes to the other computers, the product as stored but off the shelves.
    EXPECT_EQ(outboxCount(QStringLiteral("8690002")), 1);
    const Json sent = lastPayload(QStringLiteral("8690002"));
    // Either form of "off" will do, a number or a boolean. A missing flag falls back to "on" and
    // fails.
    EXPECT_TRUE(sent.value("is_active", Json(1)) == Json(0) || sent.value("is_active", Json(true)) == Json(false)) << sent.dump();
    EXPECT_EQ(sent.value("price", -1.0), 1.0);
    EXPECT_EQ(sent.value("name", std::string()), "Eski 8690002");
    if (isCore()) {
        EXPECT_FALSE(stored(QStringLiteral("P-3"))->isActive);
        EXPECT_TRUE(stored(QStringLiteral("8690004"))->isActive);  // deleted ones are no candidates
        EXPECT_EQ(sent.value("status", std::string()), "inactive");
        EXPECT_EQ(sent.value("is_deleted", Json(true)), Json(false));
    } else {
        // The legacy write finds P-3 through its sku, which the second row lists. It also takes
        // 8690004 off the shelves, though that one was already deleted.
        EXPECT_TRUE(stored(QStringLiteral("P-3"))->isActive);
        EXPECT_FALSE(stored(QStringLiteral("8690004"))->isActive);
    }
}

TEST_P(CatalogueStrategyTest, ACatalogueImportedAgainUnchangedSendsNothingOnTheCore) {
    // Prices, stock and deactivation are all in play, so none of them may see a change in the
    // repeated file. Update sets the stock to 3 again; merge would add 3 each time and could not
    // be repeated without a change.
    ImportStrategy strategy = withStock(DuplicateResolution::update);
    strategy.deactivateUnmatched = true;
    std::vector<QStringList> rows = numberedRows(4);
    importRows(rows, strategy);
    // Clears what the first import sent, so that only the second one is counted.
    store().exec(QStringLiteral("DELETE FROM %1").arg(outboxTable()));
    const QString stamp = QStringLiteral("SELECT updated_at FROM products WHERE id = '8690002'");
    const std::optional<QString> before = store().queryText(stamp);

    const DatasetImportExecutor::Result again = importRows(rows, strategy);
    EXPECT_EQ(again.value(QStringLiteral("success"), -1), 4);  // counted alike on both databases
    // The legacy database is held only to the success count here; the empty outbox and the
    // untouched time stamp are asked of the core alone.
    if (isCore()) {
        EXPECT_EQ(outboxTotal(), 0);
        EXPECT_EQ(store().queryText(stamp), before);  // not even touched
    }

    // One changed row sends that product only, as it now stands.
    store().exec(QStringLiteral("DELETE FROM %1").arg(outboxTable()));
    // The same name and stock as before; only the price moves, from 5,25 to 6,00.
    rows[1] = row(QStringLiteral("8690002"), QStringLiteral("Ürün 1"), QStringLiteral("6,00"), QStringLiteral("3"));
    importRows(rows, strategy);
    EXPECT_EQ(lastPayload(QStringLiteral("8690002")).value("price", -1.0), 6.0);
    if (isCore()) {
        // The three unchanged rows add nothing, although they are in the file again.
        EXPECT_EQ(outboxTotal(), 1);
    }
}

TEST_P(CatalogueStrategyTest, ARowWithAPriceOrStockNoProductMayCarryIsLeftOutWithItsLineAndReason) {
    // Two reasons are kept apart. 1e400 is too large for a double and so is no valid number, while
    // 1e308 is one and fails on the limit. 9e18 would still fit a 64-bit integer, so the limit on
    // stock lies below that.
    const std::vector<std::tuple<QString, QString, const char*>> faults{
        // price, stock, the summary's line (the header is line 1, the good row line 2)
        {"-5", "1", "Satır 3: fiyat negatif olamaz"},
        {"1e400", "1", "Satır 4: fiyat geçerli bir sayı değil"},
        {"100000000000000000000", "1", "Satır 5: fiyat izin verilen sınırı aşıyor"},
        {"NaN", "1", "Satır 6: fiyat geçerli bir sayı değil"},
        {"5", "1e308", "Satır 7: stok izin verilen sınırı aşıyor"},
        {"5", "9e18", "Satır 8: stok izin verilen sınırı aşıyor"},
        {"5", "inf", "Satır 9: stok geçerli bir sayı değil"},
    };
    std::vector<QStringList> rows{row(QStringLiteral("8690001"), QStringLiteral("Çay"), QStringLiteral("12,50"), QStringLiteral("3"))};
    std::vector<QString> expected;
    for (const auto& [price, stock, line] : faults) {
        rows.push_back(row(QString::number(8690001 + rows.size()), QStringLiteral("Bozuk"), price, stock));
        expected.push_back(QString::fromUtf8(line));
    }
    // Empty cells are no fault: they take their defaults.
    rows.push_back(row(QStringLiteral("8690100"), QStringLiteral("Boş"), QString(), QString()));

    const DatasetImportExecutor::Result result = importRows(rows);
    // Compares the whole list, so order, line numbers and wording all count.
    EXPECT_EQ(result.skippedRows, expected);
    EXPECT_EQ(result.value(QStringLiteral("error"), -1), static_cast<int>(faults.size()));
    // The good row and the one with empty cells. Seven refused rows do not stop the import of the
    // others.
    EXPECT_EQ(result.value(QStringLiteral("success"), -1), 2);
    EXPECT_EQ(productCount(), 2);
    EXPECT_EQ(stored(QStringLiteral("8690001"))->priceCents, 1250);
    EXPECT_EQ(stored(QStringLiteral("8690100"))->priceCents, 0);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("8690100"))->stock, 0);
    // One entry for each product written; a refused row sends nothing.
    EXPECT_EQ(outboxTotal(), 2);
}

TEST_P(CatalogueStrategyTest, APictureLinkIsKeptOnlyWhenItIsAWebAddress) {
    // The first link has spaces around it, which must be gone from the stored address. The last
    // three must leave no picture at all.
    const std::vector<std::pair<QString, std::optional<QString>>> links{
        {QStringLiteral(" https://cdn.example/a.jpg "), QStringLiteral("https://cdn.example/a.jpg")},
        {QStringLiteral("http://cdn.example/a.jpg"), QStringLiteral("http://cdn.example/a.jpg")},
        {QStringLiteral("C:\\x.jpg"), std::nullopt},
        {QStringLiteral("file:///etc/passwd"), std::nullopt},
        {QStringLiteral("images/a.jpg"), std::nullopt},
    };
    std::vector<QStringList> rows;
    for (size_t index = 0; index < links.size(); ++index) {
        rows.push_back(row(QString::number(8690001 + index), QStringLiteral("Ürün"), QStringLiteral("1"), QStringLiteral("1"),
                           QStringLiteral("Gıda"), links[index].first));
    }
    importRows(rows);
    for (size_t index = 0; index < links.size(); ++index) {
        SCOPED_TRACE(links[index].first.toStdString());
        // Reads through the stored product, so a row with a refused link must still have been
        // imported, only without a picture.
        EXPECT_EQ(stored(QString::number(8690001 + index))->imageUrl, links[index].second);
    }
}

TEST_P(CatalogueStrategyTest, ImportedProductsReachTheCounterAndTheProductsPage) {
    const std::shared_ptr<ProductsController> counter = container().read(salesProductsControllerProvider.notifier);
    // Has the counter load its list while the shop is still empty, so finding three products later
    // proves that the import made it load again.
    runTask(counter->whenBuilt());
    const int requestsBefore = syncRequests();
    importRows(numberedRows(3));
    for (const StateNotifierProvider<ProductsController>* list : {&salesProductsControllerProvider, &productsControllerProvider}) {
        // Asks the container again, because `counter` still points to the controller from before
        // the import.
        const std::shared_ptr<ProductsController> rebuilt = container().read(list->notifier);
        runTask(rebuilt->whenBuilt());
        ASSERT_TRUE(rebuilt->state().value());
        EXPECT_EQ(rebuilt->state().value()->size(), 3u);
    }
    // One request for the whole import, not one for each of its three products.
    EXPECT_EQ(syncRequests(), requestsBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(Databases, CatalogueStrategyTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
