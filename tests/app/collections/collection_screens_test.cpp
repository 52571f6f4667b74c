/*
 * Draws the collection page and the quick sheet in light and dark at two window sizes, saves each
 * as a picture and fails when a label is clipped. Three customers supply the states: a large debt,
 * a small one and none, while an unknown id gives the not-found page. The theme is switched
 * through the container the application root was built on, then pages are opened one after another
 * and the sheet is opened over the last. Each of the four combinations yields six page pictures
 * and one of the sheet.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

#include "collection_page_fixture.h"
#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "presentation/pages/collection/collection_parts.h"
#include "presentation/widgets/fast_collection_bottom_sheet.h"
#include "providers/customer_repository_providers.h"
#include "support/dialog_picture.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// The collection page and the quick sheet as the shop sees them, in the application's style,
// light and dark: pictures under build/screens/collections, and no label cut anywhere.
class CollectionScreens : public CollectionPageTest {
protected:
    // The base set-up and startPrinting come first because the application root is built on the
    // container, and the notice host comes before the root, which takes a plain pointer to it.
    void SetUp() override {
        CollectionPageTest::SetUp();
        startPrinting(false, false);
        notices_host_ = std::make_unique<AppNotificationHost>(std::make_unique<QtNoticeTimer>());
        root_ = std::make_unique<MyApp>(container(), nullptr, notices_host_.get());
    }
    // Taken down in reverse: the page first, then the root while the notice host it points to
    // still exists, and the container's fixture last.
    void TearDown() override {
        page_.reset();
        root_.reset();
        notices_host_.reset();
        CollectionPageTest::TearDown();
    }
    void setDark(bool isDark) {
        container().read(themeModeProvider.notifier)->setThemeMode(isDark ? ThemeMode::dark : ThemeMode::light);
        QCoreApplication::processEvents();
    }
    static QString picturePath(const QString& name) {
        const QString folder = buildPath(QStringLiteral("screens/collections"));
        QDir().mkpath(folder);
        return QDir(folder).filePath(name + QStringLiteral(".png"));
    }
    // Pending events run first so that the picture shows the settled layout. Both checks are
    // EXPECT, so one bad picture does not keep the others from being made.
    void picture(QWidget& widget, const QString& name) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(widget.grab().save(picturePath(name))) << name.toStdString();
        EXPECT_EQ(clippedLabels(widget), QStringList()) << name.toStdString();
    }

    std::unique_ptr<AppNotificationHost> notices_host_;
    std::unique_ptr<MyApp> root_;
};

TEST_P(CollectionScreens, ThePageAndTheSheetInTheirStatesAndSizes) {
    container().read(customerRepositoryProvider)
        ->create(customer(QStringLiteral("C1"), QStringLiteral("Şule Çelik Kırtasiye ve Kitabevi"), QStringLiteral("0532 111 22 33")));
    // 123450 cents, a debt of 1.234,50; the amounts typed below are chosen around it.
    addDebt(123450);
    container().read(customerRepositoryProvider)->create(customer(QStringLiteral("C2"), QStringLiteral("Ilgın Öztürk")));
    addDebt(1500, QStringLiteral("C2"));
    container().read(customerRepositoryProvider)->create(customer(QStringLiteral("C3"), QStringLiteral("İğdır Çiçekçilik")));
    for (const bool isDark : {false, true}) {
        setDark(isDark);
        const QString mode = isDark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            const QString tag = QStringLiteral("%1x%2_%3").arg(size.width()).arg(size.height()).arg(mode);
            CollectionPage& empty = open(QStringLiteral("C1"), size);
            picture(empty, QStringLiteral("page_empty_") + tag);
            typeText(empty.amountField()->edit(), QStringLiteral("500"));
            empty.cardToggle()->click();
            typeText(empty.noteField(), QStringLiteral("Şubat ödemesi"));
            picture(empty, QStringLiteral("page_typed_") + tag);
            // Typing adds to the 500 already in the field, which takes the amount far past the
            // debt; confirming then brings up the page's answer to too large a sum.
            typeText(empty.amountField()->edit(), QStringLiteral("0000"));
            empty.footer()->confirmButton()->click();
            picture(empty, QStringLiteral("page_over_") + tag);

            CollectionPage& small = open(QStringLiteral("C2"), size);
            picture(small, QStringLiteral("page_small_debt_") + tag);
            CollectionPage& none = open(QStringLiteral("C3"), size);
            picture(none, QStringLiteral("page_no_debt_") + tag);
            // No customer has this id, so the page shows its not-found state.
            CollectionPage& missing = open(QStringLiteral("yok"), size);
            picture(missing, QStringLiteral("page_not_found_") + tag);

            FastCollectionBottomSheet* sheet = FastCollectionBottomSheet::open(container(), &missing, {});
            // The rows arrive asynchronously; waiting for all three customers keeps a half-loaded
            // list out of the picture. The minute is only an upper limit.
            ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->isVisible() && sheet->shownCustomers().size() == 3; }, 60'000));
            // Grabbing the page does not take in the sheet, so the two are put together by hand:
            // the page, a half-transparent black layer over it, then the sheet.
            QPixmap shown = missing.grab();
            QPainter painter(&shown);
            painter.fillRect(shown.rect(), QColor(0, 0, 0, 90));
            // The sheet's position is made relative to the page: a sheet at 300,200 over a page at
            // 100,50 is drawn at 200,150.
            painter.drawPixmap(sheet->geometry().topLeft() - missing.geometry().topLeft(), sheet->grab());
            // The painter has to let go of the pixmap before it is saved.
            painter.end();
            EXPECT_TRUE(shown.save(picturePath(QStringLiteral("sheet_") + tag)));
            EXPECT_EQ(clippedLabels(*sheet), QStringList());
            // Closed before the next round opens its own pages and sheet.
            sheet->reject();
            QCoreApplication::processEvents();
        }
    }
}

// One engine is enough here, since the pictures concern the look of the widgets and not the
// storage.
INSTANTIATE_TEST_SUITE_P(Engines, CollectionScreens, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
