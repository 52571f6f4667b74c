/*
 * Opens the products page and the catalogue settings page in light and dark at several window
 * sizes, checks that no label is clipped and saves a picture of each state. The fixture builds the
 * application object around the page fixture's container, so theme and text size set through
 * providers reach the widgets. It then seeds products and tax categories with long names and
 * Turkish letters. Nothing compares the pictures; a test fails when a label is clipped, a dialog
 * is absent or a picture cannot be saved.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include "app/products_screens/products_page_fixture.h"
#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "presentation/pages/settings/catalog_settings_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "support/dialog_picture.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// The products tab and the catalogue settings page under the application's own style, light
// and dark, at the counter's two sizes; pictures under <build>/screens/products.
class ProductsPictures : public ProductsPageTest {
protected:
    void SetUp() override {
        ProductsPageTest::SetUp();
        user_->role = UserRole::owner;
        // The role is set before the rebuild so that what is built afterwards sees an owner. The
        // notification host comes before the application object, which receives a plain pointer to
        // it.
        rebuild();
        notices_ = std::make_unique<AppNotificationHost>(std::make_unique<QtNoticeTimer>());
        root_ = std::make_unique<MyApp>(container(), nullptr, notices_.get());
        seed();
    }
    void TearDown() override {
        // The reverse of SetUp: the page goes first, then the application object, and the
        // notification host after it, because the application object was given a pointer to the
        // host without owning it.
        page_.reset();
        root_.reset();
        notices_.reset();
        ProductsPageTest::TearDown();
    }
    void seed() {
        const QStringList names{"Şekerli Çağlayan Gümüşhane Pestili ve Kömesi Özel Üretim Hediyelik Kutu 1 kg",
                                "Fındık İç Giresun Tombul", "Ilık Süt", "Ayçiçek Yağı 5 L", "Çay Öztürk 1000 g",
                                "Ülker Bisküvi", "İçme Suyu 19 L", "Ğ Harfli Deneme Ürünü"};
        const std::shared_ptr<IProductRepository> repository = products();
        // The index spreads the variants. Codes have 13 digits, 8690000000003 for i = 3, and
        // prices run from 12.50 to 8655.75 for i = 7. The stock figure cycles through 0, 3 and
        // 1250.5, while product 5 keeps no stock and product 1 is sold by weight.
        for (int i = 0; i < names.size(); ++i) {
            ProductEntity entity = product(QStringLiteral("869000000%1").arg(i, 4, 10, QLatin1Char('0')), names[i],
                                           12.5 + i * 1234.75, i % 3 == 0 ? 0.0 : i % 3 == 1 ? 3.0 : 1250.5);
            entity.category = i % 2 ? QStringLiteral("Kuruyemiş") : QStringLiteral("İçecek");
            if (i % 3 == 1) entity.brand = QStringLiteral("Karadeniz Gıda Ürünleri Anonim Şirketi");
            if (i == 5) entity.trackStock = false;
            if (i == 1) {
                entity.unit = QStringLiteral("kg");
                entity.saleType = QStringLiteral("weighed");
            }
            repository->create(entity);
        }
        storeVatCategories(QStringLiteral(R"([{"name":"Genel","rate":20},{"name":"Şarküteri ve Süt Ürünleri Bölümü","rate":1}])"));
    }
    void setDark(bool isDark) {
        container().read(themeModeProvider.notifier)->setThemeMode(isDark ? ThemeMode::dark : ThemeMode::light);
        QCoreApplication::processEvents();
    }
    static QString pictureName(const QString& what, bool isDark, QSize size) {
        // Gives names such as products/grid_dark_1280x720. Mode and size are part of the name, so
        // the rounds of the loops don't overwrite each other's pictures.
        return QStringLiteral("products/%1_%2_%3x%4").arg(what, isDark ? "dark" : "light").arg(size.width()).arg(size.height());
    }
    static bool save(QWidget& widget, const QString& name) {
        const QString path = buildPath(QStringLiteral("screens/") + name + QStringLiteral(".png"));
        // Saving an image does not create folders; without this the first save into a new build
        // folder would return false.
        QDir().mkpath(QFileInfo(path).path());
        return widget.grab().save(path);
    }

    // Hides the fixture's text list of the same name, which the page tests read: in this class and
    // its tests the name means the notification host.
    std::unique_ptr<AppNotificationHost> notices_;
    std::unique_ptr<MyApp> root_;
};

TEST_P(ProductsPictures, ListGridLabelModeQuickPriceAndEmpty) {
    for (const bool isDark : {false, true}) {
        setDark(isDark);
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600), QSize(700, 600)}) {
            SCOPED_TRACE(pictureName(QString(), isDark, size).toStdString());
            ProductsPage& page = open(size);
            settle();
            EXPECT_TRUE(clippedLabels(page).isEmpty()) << clippedLabels(page).join(", ").toStdString();
            ASSERT_TRUE(save(page, pictureName(size.width() < 720 ? "list" : "grid", isDark, size)));
            page.openLabelSelection();
            page.activateCard(0);
            page.activateCard(2);
            settle();
            ASSERT_TRUE(save(page, pictureName("labels", isDark, size)));
            page.closeLabelSelection();
            page.requestQuickPrice(0);
            settle();
            ASSERT_TRUE(page.quickPriceDialog());
            // Not a price, so the save is refused and the dialog stays open with its message for
            // the picture.
            page.quickPriceDialog()->findChild<QLineEdit*>(QStringLiteral("quickPriceField"))->setText(QStringLiteral("abc"));
            page.quickPriceDialog()->findChild<QPushButton*>(QStringLiteral("quickPriceSave"))->click();
            settle();
            ASSERT_TRUE(saveOverWindow(page, *page.quickPriceDialog(), pictureName("quick_price", isDark, size)));
            page.quickPriceDialog()->reject();
            settle();
            container().read(productSearchQueryProvider.notifier)->setState(QStringLiteral("yok böyle"));
            settleUntil([&] { return page.cards()->rowCount() == 0; });
            settle();
            ASSERT_TRUE(save(page, pictureName("empty", isDark, size)));
            // The search lives in the container and outlasts this round's page, so leaving it set
            // would open the next size with an empty list.
            container().read(productSearchQueryProvider.notifier)->setState(QString());
            settle();
        }
    }
}

TEST_P(ProductsPictures, CatalogueSettingsAtTheBreakpointAndTheLargestText) {
    for (const bool isDark : {false, true}) {
        setDark(isDark);
        for (const AppFontScale scale : {AppFontScale::normal, AppFontScale::extraLarge}) {
            container().read(fontScaleProvider.notifier)->setScale(scale);
            // 759 and 760 stand on either side of the settings page's breakpoint, so both layouts
            // are pictured at nearly the same width.
            for (const QSize size : {QSize(1280, 720), QSize(1024, 600), QSize(759, 600), QSize(760, 600)}) {
                SCOPED_TRACE(pictureName(QString(), isDark, size).toStdString());
                CatalogSettingsPage::Options options;
                options.back = [] {};
                options.notify = [](AppNotice) {};
                CatalogSettingsPage page(container(), options);
                page.resize(size);
                page.show();
                settle();
                EXPECT_TRUE(clippedLabels(page).isEmpty()) << clippedLabels(page).join(", ").toStdString();
                const QString what = scale == AppFontScale::normal ? QStringLiteral("catalog") : QStringLiteral("catalog_large");
                ASSERT_TRUE(save(page, pictureName(what, isDark, size)));
                if (size == QSize(1024, 600) && scale == AppFontScale::normal) {
                    // Index 1 is the seeded tax category with the long name. The dialog is
                    // pictured at one size and normal text, once per mode, and closed before the
                    // page on the stack goes out of scope.
                    page.editCategory(1);
                    settle();
                    ASSERT_TRUE(page.openDialog());
                    ASSERT_TRUE(saveOverWindow(page, *page.openDialog(), pictureName("catalog_dialog", isDark, size)));
                    page.openDialog()->reject();
                    settle();
                }
            }
        }
        container().read(fontScaleProvider.notifier)->setScale(AppFontScale::normal);
    }
}

// One backend is enough for pictures. The file names don't mention the backend, so a second one
// would write over the first one's files.
INSTANTIATE_TEST_SUITE_P(Engines, ProductsPictures, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
