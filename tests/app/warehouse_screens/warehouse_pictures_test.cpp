/*
 * Draws the warehouse tab, the details page and their dialogs with sample data and writes them as
 * PNG files in both themes. The pictures are not compared with stored ones; a run fails on a cut
 * label, a dialog that did not open or a file that could not be saved. SetUp fills the shop and
 * builds the application root, host puts a screen into a window, and save or saveDialog checks and
 * stores it. Screens must be settled before they are grabbed, or the picture shows a half-finished
 * layout.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QVBoxLayout>

#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "presentation/pages/warehouse_details_page.h"
#include "presentation/widgets/hazelnut/warehouse_dialogs.h"
#include "presentation/widgets/hazelnut/warehouses_tab_view.h"
#include "support/dialog_picture.h"
#include "warehouse_screens_fixture.h"

namespace korvala::testing {
namespace {

// The warehouse screens as the shop sees them, under the application's root, light and dark;
// no single-line label may be cut.
class WarehousePicturesTest : public WarehouseScreensTest {
protected:
    // The base class goes first, because the container and the shop file used below come from it.
    // The notice host must exist before the root, which receives it as a plain pointer.
    void SetUp() override {
        WarehouseScreensTest::SetUp();
        notices_ = std::make_unique<AppNotificationHost>(std::make_unique<QtNoticeTimer>());
        root_ = std::make_unique<MyApp>(container(), nullptr, notices_.get());
        producer(QStringLiteral("c1"), QStringLiteral("Gülsüm Karaağaçlı Şahinoğlu"));
        producer(QStringLiteral("c2"), QStringLiteral("İsmail Işıkoğlu"));
        // The four warehouses cover the looks of the fill bar: 18250.5 of 20000 kg is about 91
        // percent and red, 7500 of 10000 is amber, w3 is unlimited and has no bar, and w4 is
        // empty. Long names with Turkish letters put the labels under strain.
        place(QStringLiteral("w1"), QStringLiteral("Merkez Depo Çarşamba"), {18250.5, 52.4, 20000, QStringLiteral("Sanayi Mah. Fındıkçılar Sitesi No: 4")});
        place(QStringLiteral("w2"), QStringLiteral("Şehir Silosu"), {7500, 49.8, 10000});
        place(QStringLiteral("w3"), QStringLiteral("Ünye Ön Depo"), {1200, 51, 0, QStringLiteral("Ünye / Ordu")});
        place(QStringLiteral("w4"), QStringLiteral("Boş Silo"), {0, 50, 5000});
        escrowIn(QStringLiteral("e1"), QStringLiteral("c1"), QStringLiteral("w1"), 1250.5, QStringLiteral("Kuru teslim [adv:a-1=500]"),
                 QStringLiteral("EM-1042"));
        escrowIn(QStringLiteral("e2"), QStringLiteral("c2"), QStringLiteral("w1"), 980, {}, QStringLiteral("EM-1043"));
        // Thirty rows show each of the six kinds five times, from 150 kg up to 150 + 29 x 37.5 =
        // 1237.5 kg. Odd rows carry a description and even rows have none, so both row forms are
        // drawn. The index also serves as the minute, which gives the rows distinct times.
        for (int i = 0; i < 30; ++i) {
            static const char* kinds[] = {"ESCROW_IN", "SALE_OUT", "TRANSFER_OUT", "PURCHASE_IN", "TRANSFER_IN", "RETURN_OUT"};
            movement(QStringLiteral("m%1").arg(i), QStringLiteral("w1"), QLatin1String(kinds[i % 6]), 150 + i * 37.5,
                     i % 2 ? QStringLiteral("İrsaliye %1 — Giresun fabrikası").arg(i) : QString(), i);
        }
        // The environment variable sends the pictures to another folder; without it they go below
        // the build directory.
        folder_ = qEnvironmentVariable("KORVALA_PICTURES_DIR", buildPath(QStringLiteral("screens")));
        QDir().mkpath(folder_);
    }
    // Takes things down in reverse: the root holds a pointer to the notice host, and both go
    // before the base class cleans up.
    void TearDown() override {
        root_.reset();
        notices_.reset();
        WarehouseScreensTest::TearDown();
    }
    void setDark(bool isDark) {
        container().read(themeModeProvider.notifier)->setThemeMode(isDark ? ThemeMode::dark : ThemeMode::light);
        settle();
    }
    // Gives the content to the window, which owns it from then on as its Qt parent. The margins
    // are zero so that the screen gets exactly the requested size.
    QWidget& host(QSize size, QWidget* content) {
        QWidget& at = window(size);
        auto* column = new QVBoxLayout(&at);
        column->setContentsMargins(0, 0, 0, 0);
        content->setParent(&at);
        column->addWidget(content);
        settle();
        return at;
    }
    void save(QWidget& at, const QString& name) {
        EXPECT_TRUE(clippedLabels(at).isEmpty()) << name.toStdString() << ": " << clippedLabels(at).join(", ").toStdString();
        EXPECT_TRUE(at.grab().save(QDir(folder_).filePath(name + QStringLiteral(".png"))));
    }
    // A dialog is a window of its own and does not appear when the host is grabbed, so the two are
    // grabbed separately and put together here. The dialog is closed at the end, so the pointer
    // must not be used after this call.
    void saveDialog(QWidget& at, QDialog* dialog, const QString& name) {
        ASSERT_NE(dialog, nullptr) << name.toStdString();
        settle();
        EXPECT_TRUE(clippedLabels(*dialog).isEmpty()) << name.toStdString() << ": " << clippedLabels(*dialog).join(", ").toStdString();
        QPixmap picture = at.grab();
        QPainter painter(&picture);
        // Darkens the host with a half-transparent black before the dialog is drawn over it, so
        // the dialog itself keeps its full colours.
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
        const QPixmap shownDialog = dialog->grab();
        // Centres the dialog: one 480 pixels wide in a 1280 pixel picture starts at (1280 - 480) /
        // 2 = 400.
        painter.drawPixmap((picture.width() - shownDialog.width()) / 2, (picture.height() - shownDialog.height()) / 2, shownDialog);
        // The painter must let go of the pixmap before it is saved.
        painter.end();
        EXPECT_TRUE(picture.save(QDir(folder_).filePath(name + QStringLiteral(".png"))));
        closeDialogs();
    }

    // Declared before root_, so that even without TearDown the root is destroyed first.
    std::unique_ptr<AppNotificationHost> notices_;
    std::unique_ptr<MyApp> root_;
    QString folder_;
};

TEST_P(WarehousePicturesTest, TheTabThePageWithBothTabsAndEveryDialogAtBothSizes) {
    // One backend is enough for pictures, and a second run would write the same file names again.
    if (isCore()) GTEST_SKIP() << "the screens look the same on either file";
    for (const bool isDark : {false, true}) {
        setDark(isDark);
        const QString tone = isDark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            const QString suffix = QStringLiteral("%1_%2").arg(size.width()).arg(tone);
            QWidget& tabHost = host(size, new WarehousesTabView(container()));
            save(tabHost, QStringLiteral("warehouses_tab_") + suffix);
            auto* tab = tabHost.findChild<WarehousesTabView*>();
            tab->showAddWarehouseDialog();
            saveDialog(tabHost, shown(QStringLiteral("warehouseAddDialog")), QStringLiteral("warehouse_add_") + suffix);

            auto* page = new WarehouseDetailsPage(container(), QStringLiteral("w1"));
            QWidget& pageHost = host(size, page);
            save(pageHost, QStringLiteral("warehouse_details_movements_") + suffix);
            page->setCurrentTab(1);
            settle();
            save(pageHost, QStringLiteral("warehouse_details_escrows_") + suffix);
            // Dialogs are rejected after their picture and never carried through, so w1 keeps its
            // stock and escrows for the next theme and size.
            const WarehouseEntity w1 = stored(QStringLiteral("w1"));
            saveDialog(pageHost, WarehouseDialogs::showDispatchDialog(page, container(), w1), QStringLiteral("warehouse_dispatch_") + suffix);
            saveDialog(pageHost, WarehouseDialogs::showTransferDialog(page, container(), w1), QStringLiteral("warehouse_transfer_") + suffix);
            saveDialog(pageHost, WarehouseDialogs::showEditWarehouseDialog(page, container(), w1), QStringLiteral("warehouse_edit_") + suffix);
            // With stock and open escrows w1 shows the refusal, while the empty w4 below shows the
            // real question.
            saveDialog(pageHost, WarehouseDialogs::showDeleteWarehouseDialog(page, container(), w1),
                       QStringLiteral("warehouse_delete_blocked_") + suffix);
            saveDialog(pageHost, WarehouseDialogs::showDeleteWarehouseDialog(page, container(), stored(QStringLiteral("w4"))),
                       QStringLiteral("warehouse_delete_") + suffix);
            if (size.width() == 1024 && !isDark) {
                // A refused right and a refusal from the store, as the shop sees them.
                QDialog* dispatch = WarehouseDialogs::showDispatchDialog(page, container(), w1);
                // The entry abc is not a quantity, so Enter leaves the dialog open and it can
                // still be pictured. One size and theme is enough for this state.
                type(dispatch, "warehouseQuantity", QStringLiteral("abc"));
                confirm(dispatch);
                saveDialog(pageHost, dispatch, QStringLiteral("warehouse_dispatch_refused_") + suffix);
            }
        }
    }
    // The loop ends in the dark theme, and the last picture is meant to be light.
    setDark(false);
    // Below 700 px the cards stand in one column and the header folds.
    QWidget& narrow = host(QSize(640, 600), new WarehousesTabView(container()));
    save(narrow, QStringLiteral("warehouses_tab_640_light"));
}

INSTANTIATE_TEST_SUITE_P(Backends, WarehousePicturesTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
