/*
 * Drives the product form through a real router over both list backends, once from the empty
 * catalogue to a scanned sale and once through the edit route. The router, the repository and the
 * catalogue panel come from one container, so a product saved in the form has to turn up in the
 * panel, in the repository and on the page that takes the scan. Form pages are registered before
 * the router starts. Page changes and list loads need turns of the event loop, which is why the
 * tests wait on conditions instead of checking right after a click.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include "app/counter_entry/counter_entry_fixture.h"
#include "config/router.h"
#include "domain/repositories/product_entity.h"
#include "presentation/pages/product_form_page.h"
#include "presentation/pages/product_form_sections.h"
#include "presentation/widgets/product_image.h"
#include "presentation/widgets/sales/catalog_panel.h"
#include "presentation/widgets/sales/catalog_product_grid.h"
#include "providers/product_providers.h"
#include "providers/product_repository_providers.h"
#include "support/typed_text.h"

namespace korvala::testing {
namespace {

// The counter of a new shop over either engine: its empty catalogue's "Ürün Ekle" opens the
// form through the router, and what is saved there sells by its barcode.
class ProductFormRoadTest : public CounterEntryTest {
protected:
    void SetUp() override {
        CounterEntryTest::SetUp();
        // Appended after the base set-up, so the permissions the user already has stay in place.
        user_->permissions.append(QStringLiteral("inventory:adjust"));
        // The cache belongs to the class and outlives a single test, so it is emptied before each
        // one.
        ProductImage::clearCache();
    }
    void TearDown() override {
        // Panel and window were built from the container, so both go before the base tear-down
        // runs.
        panel_.reset();
        window_.reset();
        // processEvents() leaves deferred deletes waiting. Sending them here deletes objects
        // released with deleteLater() before the base tear-down. A null receiver means the deletes
        // of all objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CounterEntryTest::TearDown();
    }

    // Adding the router's widget to this window's layout makes it a child, so resetting the window
    // deletes that widget as well.
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<CatalogPanel> panel_;
};

TEST_P(ProductFormRoadTest, AProductAddedFromTheCounterShowsThereAndSellsByScanning) {
    const std::shared_ptr<Router> router = container().read(routerProvider);
    registerProductFormPages(*router, container());
    window_ = std::make_unique<QWidget>();
    (new QVBoxLayout(window_.get()))->addWidget(router->widget());
    window_->resize(1024, 600);
    window_->show();
    router->start();
    QCoreApplication::processEvents();

    // The inputs stay at their defaults: the test passes no handler of its own, so the press has
    // to reach the form by the router.
    panel_ = std::make_unique<CatalogPanel>(container(), CatalogPanel::Inputs{});
    panel_->resize(560, 700);
    panel_->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel_->emptyAction()->isVisible(); }, 60'000));
    ASSERT_EQ(panel_->emptyAction()->text(), QStringLiteral("Ürün Ekle"));
    QTest::mouseClick(panel_->emptyAction(), Qt::LeftButton);
    // The cast gives null for a page of another class, so the wait ends only once the form is the
    // current page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<ProductFormPage*>(router->currentPage()) != nullptr; }, 60'000));
    EXPECT_EQ(router->location(), QStringLiteral("/products/add"));
    auto* form = qobject_cast<ProductFormPage*>(router->currentPage());
    EXPECT_EQ(form->titleLabel()->text(), QStringLiteral("Yeni Ürün"));

    const auto typeInto = [form](ProductFormField field, const QString& text) {
        QLineEdit* edit = form->sections()->field(field)->edit();
        edit->setFocus();
        typeText(edit, text);
    };
    typeInto(ProductFormField::name, QStringLiteral("Gazoz Şişe"));
    typeInto(ProductFormField::price, QStringLiteral("15,75"));
    typeInto(ProductFormField::quantity, QStringLiteral("40"));
    form->sections()->extrasHeader()->click();
    typeInto(ProductFormField::barcode, QStringLiteral("8690000000048"));
    form->sections()->categoryPills()->pill(QStringLiteral("Genel"))->click();
    // The page may be deleted while the wait below runs events. The QPointer turns null then,
    // where the plain pointer would dangle.
    QPointer<ProductFormPage> alive(form);
    form->saveButton()->click();
    // A deleted page and a hidden one both count as closed. Null is tested first, so visibility is
    // never asked of a deleted page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull() || !alive->isVisible(); }, 60'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() != QStringLiteral("/products/add"); }, 60'000));

    // The panel has stayed open since the start, so the new product must reach the model it
    // already shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel_->model()->productCount() == std::size_t(1); }, 60'000));
    ASSERT_EQ(panel_->model()->productCount(), (std::size_t(1)));
    // The barcode typed into the form is the id the product is found under.
    const std::optional<ProductEntity> saved =
        container().read(productRepositoryProvider)->findById(QStringLiteral("8690000000048"));
    ASSERT_TRUE(saved);
    // The comma is read as the decimal mark: 15,75 becomes 1575 cents.
    EXPECT_EQ(saved->priceCents(), 1575);

    // The result is dropped on purpose, so the next takeLog() is compared with what the scan alone
    // wrote.
    takeLog();
    page().onBarcodeScanned(QStringLiteral("8690000000048"));
    EXPECT_EQ(takeLog(), (QStringList{QStringLiteral("green Gazoz Şişe sepete eklendi. 800")}));
    EXPECT_EQ(cartText(), QStringLiteral("8690000000048=1 | -"));
}

TEST_P(ProductFormRoadTest, TheEditRouteTakesTheHandedProduct) {
    addStockProduct(stocked(QStringLiteral("8690000000048"), QStringLiteral("Gazoz"), 15.0, 40.0, false));
    const std::shared_ptr<Router> router = container().read(routerProvider);
    registerProductFormPages(*router, container());
    window_ = std::make_unique<QWidget>();
    (new QVBoxLayout(window_.get()))->addWidget(router->widget());
    window_->show();
    // The push that follows gives the id as a path parameter and the stored product as the last
    // argument. The fields checked below are filled from that product.
    router->start();
    (void)router->pushNamed(QStringLiteral("productEdit"), {{QStringLiteral("id"), QStringLiteral("8690000000048")}}, {},
                            stored(QStringLiteral("8690000000048")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<ProductFormPage*>(router->currentPage()) != nullptr; }, 60'000));
    auto* form = qobject_cast<ProductFormPage*>(router->currentPage());
    EXPECT_EQ(form->titleLabel()->text(), QStringLiteral("Ürün Düzenle"));
    EXPECT_EQ(form->sections()->field(ProductFormField::name)->edit()->text(), QStringLiteral("Gazoz"));
    EXPECT_EQ(form->sections()->field(ProductFormField::price)->edit()->text(), QStringLiteral("15,00"));

    // An address typed by hand hands nothing over: empty fields, and a save stores nothing.
    (void)router->push(QStringLiteral("/products/edit/8690000000048"));
    // Both pages are of the same class, so a cast could not tell them apart; the wait compares
    // with the first page's pointer. That page stays open underneath and is closed at the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->currentPage() != form; }, 60'000));
    auto* empty = qobject_cast<ProductFormPage*>(router->currentPage());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->sections()->field(ProductFormField::name)->edit()->text().isEmpty());
    // Both pages closed, so both pushes end.
    empty->requestClose();
    form->requestClose();
    QCoreApplication::processEvents();
    EXPECT_EQ(router->location(), QStringLiteral("/"));
}

INSTANTIATE_TEST_SUITE_P(Backends, ProductFormRoadTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
