/*
 * Starts the application against a fake cloud and follows a backup from the sign-in through the
 * settings entry to the restore. In both tests the owner makes a backup on the page, a sale is
 * recorded after it, and the restore is confirmed through its question. What differs is what the
 * cloud holds: in the first test it refuses the sync, so the later sale is gone for good, while in
 * the second it has the sale and a new price, and the pass after the restore brings both back. The
 * checks read repositories and controllers from the same running container, so they show the state
 * without a restart.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "app/bootstrap/startup_fixture.h"
#include "config/router.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/i_sale_repository.h"
#include "domain/repositories/product_entity.h"
#include "presentation/controllers/app_auth_notifier.h"
#include "presentation/controllers/backup_controller.h"
#include "presentation/controllers/products_controller.h"
#include "providers/product_providers.h"
#include "presentation/controllers/sales_controller.h"
#include "presentation/controllers/settings_entry_registry.h"
#include "presentation/pages/settings/backup_manage_page.h"
#include "providers/auth_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sale_repository_providers.h"
#include "providers/sales_providers.h"
#include "providers/sync_providers.h"
#include "infrastructure/sync_v4/sync_notifier.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// Used for the fake account and for the sign-in alike; its letters outside ASCII have to survive
// the way to the cloud unchanged.
const QString kOwnerPassword = QStringLiteral("Fındık-Şifre-9");

// The real start against the fake cloud: an owner opens the backups from the hub's entry,
// makes a backup, rings up a sale the cloud never gets and restores the backup; the sale is
// gone without a restart and the user is still where the restore left them.
class BackupRoadTest : public StartupTest, public ::testing::WithParamInterface<bool> {
protected:
    // The cloud listens before its address is read, and the address is set before the tests call
    // startApp(). The parameter decides the engine: true keeps the legacy one, false leaves the
    // start as it is.
    void SetUp() override {
        StartupTest::SetUp();
        ASSERT_TRUE(cloud_.listen());
        cloud_.addAccount(Json{{"id", "u-owner"},
                               {"email", "sahip@example.test"},
                               {"name", "Dükkân Sahibi"},
                               {"role", "owner"},
                               {"company_id", toStd(FakeCloud::kCompanyId)},
                               {"is_active", true}},
                          kOwnerPassword);
        options_.bootstrap.apiBaseUrl = cloud_.baseUrl();
        if (GetParam()) keepLegacyEngine();
    }

    FakeCloud cloud_;
};

TEST_P(BackupRoadTest, ARestoredBackupTakesBackALaterSaleWithoutARestart) {
    AppCompositionRoot& root = startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    ProviderContainer& container = *root.container();
    runTask(container.read(authNotifierProvider.notifier)->login(QStringLiteral("sahip@example.test"), kOwnerPassword));
    ASSERT_TRUE(container.read(currentUserProvider));
    const std::shared_ptr<Router> router = container.read(routerProvider);
    // The sign-in leads home; what follows starts from there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() == QStringLiteral("/"); }, 60'000));
    // Some more event loop after the arrival, so that whatever the sign-in still has queued can
    // run before the test navigates on.
    QTest::qWait(300);

    ProductEntity product;
    product.id = QStringLiteral("p-yedek");
    product.name = QStringLiteral("İç Fındık 1 kg");
    product.price = 320.0;
    product.quantity = 10;
    // Created before the backup, so the product is in it; of the records made here, the sale alone
    // comes later and has to vanish.
    container.read(productRepositoryProvider)->create(product);

    router->go(QStringLiteral("/settings"));
    // Goes through the hub's entry and not straight to the address, so the entry's own way to the
    // page is tested as well.
    ASSERT_TRUE(openSettingsEntry(host_.get(), container, *router, QStringLiteral("backups")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() == QStringLiteral("/settings/backups"); }, 60'000));
    // The pointer turns null by itself if the router drops the page. The waits below therefore
    // test it first: a lost page ends the wait, and the assertion after it prints where the router
    // went instead of touching a deleted widget.
    const QPointer<BackupManagePage> page = dynamic_cast<BackupManagePage*>(router->currentPage());
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->isRefused());
    page->createBackup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page || (!page->isBusy() && !page->rows().empty()); }, 60'000));
    ASSERT_TRUE(page) << "left for " << router->location().toStdString();
    QString backup;
    for (const BackupFileRowWidget* row : page->rows()) {
        // A backup may come with a second file for the core engine; the name picks the one with
        // the korvala_pos_backup_ prefix.
        if (QFileInfo(row->path()).fileName().startsWith(QStringLiteral("korvala_pos_backup_"))) backup = row->path();
    }
    ASSERT_FALSE(backup.isEmpty());

    // Never sent: what the cloud does not hold, the restore takes away for good.
    cloud_.sync().forceStatus(503);
    SaleCart cart;
    // One piece at 32000 cents is the product's price of 320.0, and the cash given below is the
    // same amount, so nothing is left open.
    cart.lines.push_back({product.id, product.name, 1, MoneyCents(32000), false});
    cart.idempotencyKey = QStringLiteral("yedek-sonrasi-satis");
    const RecordedSale sold = container.read(salesControllerProvider.notifier)->createSale(cart, {QStringLiteral("cash"), MoneyCents(32000), std::nullopt});
    // The sale must be found before the restore, otherwise its absence afterwards would prove
    // nothing.
    ASSERT_TRUE(container.read(saleRepositoryProvider)->findById(sold.sale.id));

    page->restoreBackup(backup);
    QDialog* question = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("backupRestoreQuestion") && widget->isVisible()) question = qobject_cast<QDialog*>(widget);
    }
    ASSERT_TRUE(question);
    for (QPushButton* button : question->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Geri Yükle")) QTest::mouseClick(button, Qt::LeftButton);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page || page->completionDialog() != nullptr; }, 30000));
    ASSERT_TRUE(page) << "left for " << router->location().toStdString();
    EXPECT_EQ(router->location(), QStringLiteral("/settings/backups"));  // the session's re-read moved nobody
    QTest::mouseClick(page->completionDialog()->findChild<QPushButton*>(QStringLiteral("restoreDoneButton")), Qt::LeftButton);
    // Pressing the completion's button leads one level up to the settings hub; until then the page
    // has stayed where it was.
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() == QStringLiteral("/settings"); }, 60'000)) << router->location().toStdString();

    EXPECT_FALSE(container.read(saleRepositoryProvider)->findById(sold.sale.id));
    const auto history = container.read(salesHistoryControllerProvider.notifier);
    // The history may not have loaded a list yet, and then there is nothing to compare; if it has
    // one, the removed sale must not linger in it.
    if (const std::optional<SaleList>& shown = history->state().value()) {
        for (const SaleEntity& sale : *shown) EXPECT_NE(sale.id, sold.sale.id);
    }
    // The database was replaced under a running session; the owner must still be signed in, and as
    // the same user.
    ASSERT_TRUE(container.read(currentUserProvider));
    EXPECT_EQ(container.read(currentUserProvider)->id, QStringLiteral("u-owner"));
}

// The shop's price change reached the cloud after the backup: the restore says so before and
// after, puts the backup's price back, and the pass it starts brings the cloud's price back to
// the list and the counter alike.
TEST_P(BackupRoadTest, ARestoreOnASyncedShopSaysWhatTheCloudBringsBackAndItsPassBringsIt) {
    AppCompositionRoot& root = startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    ProviderContainer& container = *root.container();
    runTask(container.read(authNotifierProvider.notifier)->login(QStringLiteral("sahip@example.test"), kOwnerPassword));
    ASSERT_TRUE(container.read(currentUserProvider));
    const std::shared_ptr<Router> router = container.read(routerProvider);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() == QStringLiteral("/"); }, 60'000));
    const std::shared_ptr<SyncNotifier> sync = container.read(syncProvider);
    ASSERT_TRUE(sync);
    const QString id = QStringLiteral("8690000155001");
    // Each change of the product the cloud has taken; a change is sent with the next pass.
    const auto sentChanges = [&] {
        int count = 0;
        for (const FakeSyncService::Change& change : cloud_.sync().changes(FakeCloud::kCompanyId)) count += change.entityId == id;
        return count;
    };
    // Compared in whole cents because a price such as 149.90 has no exact double; rounding gives
    // 14990. A product that is not stored gives -1, which equals no price.
    const auto priceCentsNow = [&] {
        const std::optional<ProductEntity> stored = container.read(productRepositoryProvider)->findById(id);
        return stored ? std::llround(stored->price * 100) : -1;
    };

    ProductEntity product;
    product.id = id;
    product.name = QStringLiteral("Kavrulmuş Fındık 500 g");
    product.price = 149.90;
    product.quantity = 10;
    container.read(productRepositoryProvider)->create(product);
    sync->requestSync();
    // Waits for the product to arrive and for the pass to end, so the backup is made from a
    // settled state the cloud already knows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sentChanges() >= 1 && !sync->isPassRunning(); }, 60'000));

    router->go(QStringLiteral("/settings"));
    ASSERT_TRUE(openSettingsEntry(host_.get(), container, *router, QStringLiteral("backups")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() == QStringLiteral("/settings/backups"); }, 60'000));
    const QPointer<BackupManagePage> page = dynamic_cast<BackupManagePage*>(router->currentPage());
    ASSERT_TRUE(page);
    page->createBackup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page || (!page->isBusy() && !page->rows().empty()); }, 60'000));
    ASSERT_TRUE(page);
    const QString backup = page->rows().front()->path();

    // The backup holds 149.90 and the cloud will hold 155.00, so the price alone tells later which
    // of the two the shop is showing.
    product.price = 155.00;
    container.read(productRepositoryProvider)->update(product);
    // Taken before the pass is requested: the product was sent once already, so the wait below has
    // to see the count rise and not merely be above zero.
    const int sentBefore = sentChanges();
    SaleCart cart;
    cart.lines.push_back({product.id, product.name, 1, MoneyCents(15500), false});
    cart.idempotencyKey = QStringLiteral("yedek-sonrasi-fiyatli-satis");
    const RecordedSale sold =
        container.read(salesControllerProvider.notifier)->createSale(cart, {QStringLiteral("cash"), MoneyCents(15500), std::nullopt});
    const auto saleSent = [&] {
        for (const FakeSyncService::Change& change : cloud_.sync().changes(FakeCloud::kCompanyId)) {
            if (change.entityId == sold.sale.id) return true;
        }
        return false;
    };
    sync->requestSync();
    // All three are needed: the new price sent, the sale sent, and no pass still running that
    // could mix with the restore.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sentChanges() > sentBefore && saleSent() && !sync->isPassRunning(); }, 60'000));

    page->restoreBackup(backup);
    QDialog* question = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("backupRestoreQuestion") && widget->isVisible()) question = qobject_cast<QDialog*>(widget);
    }
    ASSERT_TRUE(question);
    QStringList texts;
    for (const QLabel* label : question->findChildren<QLabel*>()) texts << label->text();
    // The variant for a synced shop has to be shown. The check further down that both variants
    // differ gives this one its meaning; with equal texts it would pass for either.
    EXPECT_TRUE(texts.contains(RestoreTexts::question(true))) << texts.join(u'|').toStdString();
    // Every line of it shows: the sheet is as tall as its wrapped text.
    QApplication::processEvents();
    const QLabel* lead = question->findChild<QLabel*>(QStringLiteral("sheetText"));
    ASSERT_TRUE(lead);
    // heightForWidth() is the height the wrapped text needs at the label's present width; a
    // smaller label would cut off its last lines. The events are processed first so that the
    // layout is settled.
    EXPECT_GE(lead->height(), lead->heightForWidth(lead->width()));
    EXPECT_NE(RestoreTexts::question(true), RestoreTexts::question(false));
    for (QPushButton* button : question->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Geri Yükle")) QTest::mouseClick(button, Qt::LeftButton);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page || page->completionDialog() != nullptr; }, 60'000));
    ASSERT_TRUE(page);
    const QLabel* done = page->completionDialog()->findChild<QLabel*>(QStringLiteral("restoreDoneText"));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->text(), RestoreTexts::done(true));

    // What the completion says: the pass it started brings the cloud's price back, to the
    // stored product, the products list and the counter's list alike.
    EXPECT_TRUE(QTest::qWaitFor([&] { return priceCentsNow() == 15500; }, 60'000)) << priceCentsNow();
    // Both providers give the same kind of controller but keep separate lists, so one could stay
    // at the old price while the other is right; each is waited for on its own.
    for (const StateNotifierProvider<ProductsController>* list : {&productsControllerProvider, &salesProductsControllerProvider}) {
        const std::shared_ptr<ProductsController> shown = container.read(list->notifier);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const auto products = shown->state().value();
            // A list that is still loading has no value; that means keep waiting, not fail.
            if (!products) return false;
            for (const ProductEntity& listed : *products) {
                if (listed.id == id) return std::llround(listed.price * 100) == 15500;
            }
            return false;
        }, 60'000));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return container.read(saleRepositoryProvider)->findById(sold.sale.id).has_value(); }, 20'000))
        << "the sale sent after the backup did not come back";
    // The sale's stock comes back with it, once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sync->isPassRunning(); }, 60'000));
    // The backup holds 10 pieces and the sale took 1, so 9 is right: 10 would mean the sale came
    // back without its stock, 8 that it was counted twice. The pass must be over first, or the
    // number could still change.
    EXPECT_DOUBLE_EQ(container.read(productRepositoryProvider)->findById(id)->quantity, 9.0);
    QTest::mouseClick(page->completionDialog()->findChild<QPushButton*>(QStringLiteral("restoreDoneButton")), Qt::LeftButton);
}

// Both tests run with each value, and the suffix shows which one failed: legacyKept for true,
// asStarted for false. GoogleTest needs these names to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Starts, BackupRoadTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "legacyKept" : "asStarted"; });

}  // namespace
}  // namespace korvala::testing
