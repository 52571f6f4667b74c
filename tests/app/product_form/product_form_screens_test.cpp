/*
 * Saves pictures of the product form in light and dark mode at two window sizes, and fails when a
 * label in them is cut. MyApp is built over the test's container so that a theme change reaches
 * the pages opened afterwards. One test takes the form through its states: new, with messages
 * after an empty save, editing, and a weighed product with its extras and category sheet open.
 */
#include <gtest/gtest.h>

#include "app/product_form/product_form_page_fixture.h"
#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "presentation/pages/product_form_category_sheet.h"
#include "support/dialog_picture.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// The form as the shop sees it, in the application's style, light and dark: pictures under
// build/screens/product_form, and no label cut anywhere. The engine does not change them.
class ProductFormScreensTest : public ProductFormPageTest {
protected:
    void SetUp() override {
        ProductFormPageTest::SetUp();
        // The host comes first because MyApp receives a plain pointer to it and does not own it.
        notices_host_ = std::make_unique<AppNotificationHost>(std::make_unique<QtNoticeTimer>());
        root_ = std::make_unique<MyApp>(container(), nullptr, notices_host_.get());
    }
    void TearDown() override {
        // Taken down in reverse: the page, then the application object that points at the host,
        // then the host, and the base fixture last.
        page_.reset();
        root_.reset();
        notices_host_.reset();
        ProductFormPageTest::TearDown();
    }
    void setDark(bool isDark) {
        container().read(themeModeProvider.notifier)->setThemeMode(isDark ? ThemeMode::dark : ThemeMode::light);
        // Lets the theme change take effect before the next page is opened and drawn.
        QCoreApplication::processEvents();
    }
    static QString picturePath(const QString& name) {
        const QString folder = buildPath(QStringLiteral("screens/product_form"));
        // Creates missing parent folders too, and an existing folder is no error.
        QDir().mkpath(folder);
        return QDir(folder).filePath(name + QStringLiteral(".png"));
    }
    void picture(QWidget& widget, const QString& name) {
        // Pending layout work is done first, so the picture shows the settled page.
        QCoreApplication::processEvents();
        EXPECT_TRUE(widget.grab().save(picturePath(name))) << name.toStdString();
        // Compared with an empty list rather than by count, so a failure prints the labels that
        // were cut.
        EXPECT_EQ(clippedLabels(widget), QStringList()) << name.toStdString();
    }

    // The sheet where it stands, over the dimmed page.
    static QPixmap sheetOverWindow(QWidget& window, QWidget& sheet) {
        QPixmap picture = window.grab();
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
        // Both geometries are in screen coordinates, so their difference is the sheet's place in
        // the picture. With the window at (100, 50) and the sheet at (100, 300), it is drawn at
        // (0, 250).
        painter.drawPixmap(sheet.geometry().topLeft() - window.geometry().topLeft(), sheet.grab());
        // Painting ends before the pixmap is returned, so no painter is active on it when it is
        // copied or moved.
        painter.end();
        return picture;
    }

    std::unique_ptr<AppNotificationHost> notices_host_;
    std::unique_ptr<MyApp> root_;
};

TEST_P(ProductFormScreensTest, TheFormInItsStatesAndSizes) {
    products()->create(shelfProduct(QStringLiteral("8690000000017"), QStringLiteral("Ayran Şişe İçecek"), 15));
    storeVatCategories(QStringLiteral(R"([{"name":"Gıda","rate":1},{"name":"Kuru Yemiş","rate":1},)"
                                      R"({"name":"Şarküteri","rate":10},{"name":"Temizlik","rate":20},)"
                                      R"({"name":"Ilık İçecekler","rate":10},{"name":"Fırın Ürünleri","rate":1}])"));
    // This product is never stored; it is handed straight to the form.
    ProductEntity weighed = shelfProduct(QStringLiteral("01234"), QStringLiteral("Antep Fıstığı"), 850);
    weighed.saleType = QStringLiteral("weighed");
    weighed.unit = QStringLiteral("kg");
    weighed.quantity = 4.25;
    weighed.category = QStringLiteral("Kuru Yemiş");
    for (const bool isDark : {false, true}) {
        setDark(isDark);
        const QString mode = isDark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            const QString tag = QStringLiteral("%1x%2_%3").arg(size.width()).arg(size.height()).arg(mode);
            // The flag belongs to the fixture, so it is cleared for each size and mode.
            hasLeft_ = false;
            // Each page reference is used only until the next open().
            ProductFormPage& added = open(false, std::nullopt, size);
            picture(added, QStringLiteral("new_") + tag);
            // Saving with nothing filled in brings out the form's messages for the next picture.
            added.saveButton()->click();
            settle();
            picture(added, QStringLiteral("messages_") + tag);

            ProductFormPage& edited = open(true, stored(QStringLiteral("8690000000017")), size);
            picture(edited, QStringLiteral("editing_") + tag);

            ProductFormPage& scaled = open(true, weighed, size);
            scaled.sections()->extrasHeader()->click();
            picture(scaled, QStringLiteral("weighed_extras_") + tag);
            scaled.sections()->categoryPickerButton()->click();
            ProductFormCategorySheet* sheet = scaled.categorySheet();
            // The pointer is tested before visibility, so a sheet that was not created fails the
            // wait instead of crashing.
            ASSERT_TRUE(QTest::qWaitFor([&] { return sheet && sheet->isVisible(); }, 60'000));
            // The dotless letter occurs in Gıda, Ilık İçecekler and Fırın Ürünleri among the names
            // stored above.
            typeText(sheet->searchField(), QStringLiteral("ı"));
            QCoreApplication::processEvents();
            EXPECT_TRUE(sheetOverWindow(scaled, *sheet).save(picturePath(QStringLiteral("category_sheet_") + tag)));
            EXPECT_EQ(clippedLabels(*sheet), QStringList());
            // Closed before the next round opens another page.
            sheet->reject();
        }
    }
}

// Picture names carry only state, size and mode, so a second backend would write over the same
// files.
INSTANTIATE_TEST_SUITE_P(Backends, ProductFormScreensTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
