/*
 * Runs the import controller's file import and analysis against the fixture's container and checks
 * what they do to the providers around them. A successful import has to reset the search and
 * category and replace the products controller, while a failed one must leave them untouched. The
 * last test drops the import service first and expects the analysis to work on a new one.
 * Replacement is judged by comparing shared pointers, with the old one still held.
 */
#include <gtest/gtest.h>

#include "app/catalogue_screens/catalogue_screens_fixture.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/dataset_import_service.h"
#include "providers/product_providers.h"
#include "providers/product_repository_providers.h"

namespace korvala::testing {
namespace {

class DatasetImportControllerTest : public CatalogueScreensTest {
protected:
    // The products page as a shop left it: a search typed and a category chosen, the list built.
    std::shared_ptr<ProductsController> filteredPage() {
        // Both filters are set before the controller is read, so the list is built with them in
        // place.
        container().read(productSearchQueryProvider.notifier)->setState(QStringLiteral("çay"));
        container().read(productCategoryFilterProvider.notifier)->setState(QStringLiteral("İçecek"));
        const std::shared_ptr<ProductsController> list = container().read(productsControllerProvider.notifier);
        runTask(list->whenBuilt());
        return list;
    }
    std::vector<QString> listedIds() {
        // Reads the controller from the container again instead of reusing an earlier pointer,
        // because an import may have replaced it.
        const std::shared_ptr<ProductsController> list = container().read(productsControllerProvider.notifier);
        runTask(list->whenBuilt());
        QCoreApplication::processEvents();
        std::vector<QString> ids;
        // A state without a value gives an empty vector, which then fails the caller's comparison.
        if (const auto& listed = list->state().value()) {
            for (const ProductEntity& product : *listed) ids.push_back(product.id);
        }
        // Sorted so that the comparison does not depend on the order in which the page lists
        // products.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_P(DatasetImportControllerTest, ASuccessfulImportClearsTheSearchAndCategoryAndTheListsReadAgain) {
    // Holding the old controller keeps its address in use, so a new one cannot land there and pass
    // for the same object.
    const std::shared_ptr<ProductsController> before = filteredPage();
    const DatasetImportExecutor::Result result =
        runTask(controller()->importFromFile(workbookFile(numberedRows(3)), {}, ImportStrategy{}, false), 60000);
    EXPECT_EQ(result.value(QStringLiteral("success")), 3);

    EXPECT_EQ(container().read(productSearchQueryProvider.notifier)->state(), QString());
    EXPECT_EQ(container().read(productCategoryFilterProvider.notifier)->state(), std::nullopt);
    EXPECT_NE(container().read(productsControllerProvider.notifier), before);
    // The three ids appear because the filters are gone: a list still searching for "çay" would be
    // narrowed by it.
    EXPECT_EQ(listedIds(), (std::vector<QString>{"8690001", "8690002", "8690003"}));
}

TEST_P(DatasetImportControllerTest, AFailedImportLeavesTheSearchCategoryAndListsAsTheyWere) {
    const std::shared_ptr<ProductsController> before = filteredPage();
    const QString damaged = file(QStringLiteral("bozuk.zip"));
    ASSERT_TRUE(writeFile(damaged, QByteArrayLiteral("PK\x03\x04 kırık arşiv")));
    EXPECT_THROW(runTask(controller()->importFromFile(damaged, {}, ImportStrategy{}, false), 60000), AppError);

    EXPECT_EQ(container().read(productSearchQueryProvider.notifier)->state(), QStringLiteral("çay"));
    EXPECT_EQ(container().read(productCategoryFilterProvider.notifier)->state(), QStringLiteral("İçecek"));
    // The same pointer shows that the failed import did not rebuild the list.
    EXPECT_EQ(container().read(productsControllerProvider.notifier), before);
}

TEST_P(DatasetImportControllerTest, AnAnalysisAfterTheServiceWasDroppedWaitsForTheNewOneAndReadsTheFile) {
    // Kept for the comparison below: while this pointer lives, a new service must have a different
    // address.
    const std::shared_ptr<DatasetImportService> first = service();
    // A database switch or a sync pass drops the service between two calls.
    container().invalidate(productRepositoryProvider);
    // Shows that dropping the repository takes the service with it, so the analysis really starts
    // without one.
    ASSERT_FALSE(container().exists(datasetImportServiceProvider));
    std::vector<double> fractions;
    const ParsedCatalogData parsed = runTask(
        controller()->analyzeFile(workbookFile(numberedRows(2)), [&](double fraction, const QString&) { fractions.push_back(fraction); }),
        60000);
    EXPECT_EQ(parsed.rows.size(), 2u);
    EXPECT_NE(service(), first);
    // The caller's progress callback has to reach the new service too.
    EXPECT_FALSE(fractions.empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, DatasetImportControllerTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
