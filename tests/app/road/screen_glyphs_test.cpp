/*
 * Drives one running application through its screens and asks signsWithoutPictures, at two window
 * sizes, for signs that show no picture. The addresses before sign-in come first, then a shop is
 * registered and filled with rows, and after that the tabs, the pages and the sheets opened over
 * pages are looked at. The order matters, because later addresses carry ids of entities saved
 * earlier in the same run. Each look waits for background tasks to settle before it reads the
 * widgets, and takes a screenshot afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTest>

#include "config/router.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_order_repository.h"
#include "domain/repositories/product_entity.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/widgets/country_code_picker.h"
#include "presentation/controllers/hazelnut_controller.h"
#include "providers/customer_repository_providers.h"
#include "providers/hazelnut_controller_providers.h"
#include "providers/order_repository_providers.h"
#include "road_fixture.h"
#include "support/missing_glyphs.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// Every screen a shop can reach, in the real application on a small shop: a product, a
// customer, a sale, an order and a warehouse, so that lists and details show rows.
class ScreenGlyphsTest : public FreshShopRoadTest {
protected:
    // The names hold letters outside ASCII, such as ş, ğ and İ, so a screen that prints them needs
    // a font with those letters.
    static inline const RoadShop kShop{QStringLiteral("Güneş Şarküteri"), QStringLiteral("İlknur Öztürk"),
                                       QStringLiteral("0532 444 55 66"), QStringLiteral("ilknur@gunes.test"),
                                       QStringLiteral("Şarküteri-Güneş-7")};
    // Fixed ids serve twice: they are stored in the entities below and appended to the addresses
    // that open them, as in /orders/detail/glyph-order.
    static inline const QString kCustomerId = QStringLiteral("glyph-customer");
    static inline const QString kOrderId = QStringLiteral("glyph-order");
    static inline const QString kWarehouseId = QStringLiteral("glyph-warehouse");
};

// What the window and every window open over it show, once the screen has loaded.
// `heldOpen`: the tasks that wait on an open sheet's answer, and so run while it is looked at.
QStringList shownSignsWithoutPictures(RoadDriver& app, int heldOpen) {
    // Pending events go first, so that work they start is already counted when the wait below
    // reads bodiesRunning; qWaitFor returns at once if its condition holds.
    QCoreApplication::processEvents();
    // A timeout is recorded as a failure, yet the signs are still collected. An ASSERT could not
    // stand here, since the function returns a value.
    EXPECT_TRUE(QTest::qWaitFor([&] { return GuardedTaskRunner::bodiesRunning() <= heldOpen; }, 30'000));
    QCoreApplication::processEvents();
    QStringList found = signsWithoutPictures(*app.window());
    // Dialogs and popups are windows of their own. isAncestorOf stops at a window's border, so a
    // dialog whose parent is the main window is still read here.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != app.window() && window->isVisible() && !app.window()->isAncestorOf(window)) {
            found << signsWithoutPictures(*window);
        }
    }
    found.removeDuplicates();
    return found;
}

// reject() takes the cancel path, so whoever waits on a dialog gets a refusal and not an answer.
// Visible sheets that are not a QDialog stay untouched. The closing processEvents lets queued
// handlers run before the next navigation.
void closeOpenDialogs() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible()) dialog->reject();
    }
    for (QDialog* dialog : qApp->findChildren<QDialog*>()) {
        if (dialog->isVisible()) dialog->reject();
    }
    QCoreApplication::processEvents();
}

TEST_P(ScreenGlyphsTest, EveryScreenShowsOnlySignsItsFontDraws) {
    RoadDriver app;
    app.setScreensFolder(QStringLiteral("screens/glyphs"));
    ASSERT_TRUE(app.start());
    const std::shared_ptr<Router> router = app.container().read(routerProvider);
    const QList<QSize> sizes{QSize(1280, 720), QSize(1024, 600)};
    // `location` only labels the failure trace and the picture; lookAt never navigates. The sizes
    // run in list order, so the next screen opens in a window last resized to 1024x600.
    const auto lookAt = [&](const QString& location, int heldOpen = 0) {
        for (const QSize& size : sizes) {
            SCOPED_TRACE(QStringLiteral("%1 at %2x%3").arg(location).arg(size.width()).arg(size.height()).toStdString());
            app.window()->resize(size);
            const QStringList found = shownSignsWithoutPictures(app, heldOpen);
            EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
            // The leading slash is dropped and the others become underscores: /settings/data gives
            // settings_data_1280x720, and the bare / gives _1280x720.
            app.shot(QStringLiteral("%1_%2x%3")
                         .arg(location.mid(1).replace(QLatin1Char('/'), QLatin1Char('_')))
                         .arg(size.width())
                         .arg(size.height()));
        }
    };
    // The address is awaited before the page, because the page of the previous address could still
    // be visible and satisfy the second wait too early. Failure comes back as false, so the caller
    // decides whether it ends the test.
    const auto open = [&](const QString& location) {
        router->go(location);
        if (!app.waitForLocation(location)) return false;
        return QTest::qWaitFor([&] { return router->currentPage() && router->currentPage()->isVisible(); }, 60'000);
    };

    // Before anyone signs in: the entry, the registration and the wizard's steps.
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login")));
    for (const char* location : {"/login", "/login/form", "/register", "/forgot-password", "/onboarding",
                                 "/onboarding/business", "/onboarding/admin"}) {
        // An address that does not open is passed over here, while the pages after the
        // registration must open.
        if (open(QString::fromLatin1(location))) lookAt(QString::fromLatin1(location));
        closeOpenDialogs();
    }
    ASSERT_TRUE(open(QStringLiteral("/login")));
    ASSERT_TRUE(app.registerShop(kShop));

    app.addProduct(roadTea());
    CustomerEntity customer;
    customer.id = kCustomerId;
    customer.name = QStringLiteral("Şükrü Ağaoğlu");
    customer.phone = QStringLiteral("0544 333 22 11");
    app.container().read(customerRepositoryProvider)->create(customer);
    // The order points at the customer saved just above and repeats the name; its line names the
    // product by the barcode that is scanned later.
    OrderEntity order;
    order.id = kOrderId;
    order.customerId = kCustomerId;
    order.customerName = customer.name;
    order.orderDate = SystemClock::instance().now();
    order.items = {Json{{"product_id", toStd(kTeaBarcode)}, {"product_name", "Çaykur Rize Çayı 1 kg"}, {"quantity", 2},
                        {"unit_price", 87.4}}};
    order.notes = QStringLiteral("Öğleden sonra teslim");
    app.container().read(orderRepositoryProvider)->create(order);
    WarehouseEntity warehouse;
    warehouse.id = kWarehouseId;
    warehouse.name = QStringLiteral("Çarşı Deposu");
    warehouse.capacityKg = 5000;
    app.container().read(hazelnutControllerProvider)->saveWarehouse(warehouse);
    ASSERT_NE(app.openCounter(), nullptr);
    app.scan(kTeaBarcode);
    // The checkout makes the sale's id, so the detail address further down can only be built from
    // this result. The assertion comes before that use, as an empty optional must not be
    // dereferenced.
    const std::optional<SaleEntity> sale = app.payCash(QStringLiteral("100"));
    ASSERT_TRUE(sale.has_value());

    // The shell's tabs, each by a click on its tab.
    const QStringList tabs{QStringLiteral("/"), QStringLiteral("/sales"), QStringLiteral("/orders"),
                           QStringLiteral("/customers"), QStringLiteral("/products")};
    // The position in the list is also the tab's index, so /orders must stay at 2; reordering the
    // list would click one tab and expect another.
    for (int index = 0; index < tabs.size(); ++index) {
        ASSERT_NE(app.openShellTab(index, tabs[index]), nullptr);
        lookAt(tabs[index]);
    }
    app.openShellTab(0, QStringLiteral("/"));

    // Every other page of the route table the owner may open.
    const QStringList pages{
        QStringLiteral("/sales/history"),
        QStringLiteral("/sales/detail/") + sale->id,
        QStringLiteral("/orders/new"),
        QStringLiteral("/orders/detail/") + kOrderId,
        QStringLiteral("/customers/add"),
        QStringLiteral("/customers/edit/") + kCustomerId,
        QStringLiteral("/customers/detail/") + kCustomerId,
        QStringLiteral("/customers/%1/collect").arg(kCustomerId),
        QStringLiteral("/products/add"),
        QStringLiteral("/products/edit/") + kTeaBarcode,
        QStringLiteral("/products/warehouses/") + kWarehouseId,
        QStringLiteral("/reports"),
        QStringLiteral("/reports/messages"),
        QStringLiteral("/calculators"),
        QStringLiteral("/settings"),
        QStringLiteral("/settings/about"),
        QStringLiteral("/settings/catalog"),
        QStringLiteral("/settings/label-templates"),
        QStringLiteral("/settings/gib-invoices"),
        QStringLiteral("/settings/catalog-import"),
        QStringLiteral("/settings/business"),
        QStringLiteral("/settings/account"),
        QStringLiteral("/settings/users"),
        QStringLiteral("/settings/backups"),
        QStringLiteral("/settings/notifications"),
        QStringLiteral("/settings/support"),
        QStringLiteral("/settings/data"),
        QStringLiteral("/settings/data/contacts"),
        QStringLiteral("/admin"),
        QStringLiteral("/admin/audit"),
        QStringLiteral("/admin/recovery"),
        QStringLiteral("/hardware"),
    };
    for (const QString& location : pages) {
        // EXPECT lets the walk go on after a page that fails. Dialogs are closed after each look,
        // or one left open would be read again under the next address.
        EXPECT_TRUE(open(location)) << location.toStdString();
        lookAt(location);
        closeOpenDialogs();
    }
    // The sheets a page opens over itself.
    struct Sheet {
        const char* location;
        // The object name by which the open sheet is found; it also ends the picture's name.
        const char* sheet;
        // Gets the current page and returns the control to click, or null while it is not there,
        // which makes the caller ask again.
        std::function<QWidget*(QWidget* page)> opener;  // what the shop clicks
        int heldOpen;
    };
    // The lambda keeps the pointer and not a copy of the text, so pass string literals, which
    // outlive it.
    const auto named = [](const char* name) {
        return [name](QWidget* page) { return page->findChild<QWidget*>(QString::fromLatin1(name)); };
    };
    // The tiles share one object name, so the accessible name tells them apart. The text is read
    // as UTF-8 because ı does not exist in Latin-1.
    const auto tileSaying = [](const char* text) {
        return [text](QWidget* page) -> QWidget* {
            for (QWidget* tile : page->findChildren<QWidget*>(QStringLiteral("utilityTile"))) {
                if (tile->accessibleName() == QString::fromUtf8(text)) return tile;
            }
            return nullptr;
        };
    };
    // The country picker keeps one task running while it is open. With 0 in its row, the wait for
    // idle tasks would run its full 30 seconds and fail.
    const std::vector<Sheet> sheets{
        {"/products/add", "productCategorySheet", named("categoryPickerButton"), 0},
        {"/customers/add", "countryPickerSheet",
         [](QWidget* page) -> QWidget* { return page->findChild<CountryCodePrefixWidget*>(); }, 1},
        {"/", "fastCollectionSheet", tileSaying("Hızlı Tahsilat"), 0},
    };
    for (const Sheet& item : sheets) {
        SCOPED_TRACE(item.sheet);
        ASSERT_TRUE(open(QString::fromLatin1(item.location)));
        QWidget* control = nullptr;
        // The condition also stores the control it finds, so the click below uses the one last
        // seen visible.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (control = item.opener(router->currentPage())) && control->isVisible(); }, 30'000));
        QTest::mouseClick(control, Qt::LeftButton);
        // A sheet may be a window of its own or a widget inside the main window, so both places
        // are searched by object name.
        const auto shownSheet = [&] {
            QWidget* sheet = nullptr;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->objectName() == QLatin1String(item.sheet) && window->isVisible()) sheet = window;
            }
            for (QWidget* widget : app.window()->findChildren<QWidget*>(QString::fromLatin1(item.sheet))) {
                if (widget->isVisible()) sheet = widget;
            }
            return sheet;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownSheet() != nullptr; }, 30'000));
        // This label is no route: /products/add with productCategorySheet is pictured as
        // products_add_productCategorySheet_1280x720.
        lookAt(QString::fromLatin1(item.location) + QLatin1Char('/') + QString::fromLatin1(item.sheet), item.heldOpen);
        closeOpenDialogs();
    }
    ASSERT_TRUE(open(QStringLiteral("/")));
    app.stop();
}

INSTANTIATE_TEST_SUITE_P(Core, ScreenGlyphsTest, ::testing::Values(Engine::core), engineName);

}  // namespace
}  // namespace korvala::testing
