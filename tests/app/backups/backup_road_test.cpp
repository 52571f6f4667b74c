#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "app/bootstrap/startup_fixture.h"
#include "config/router.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/i_sale_repository.h"
#include "domain/repositories/product_entity.h"
#include "presentation/controllers/app_auth_notifier.h"
#include "presentation/controllers/sales_controller.h"
#include "presentation/controllers/settings_entry_registry.h"
#include "presentation/pages/settings/backup_manage_page.h"
#include "providers/auth_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sale_repository_providers.h"
#include "providers/sales_providers.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

const QString kOwnerPassword = QStringLiteral("Fındık-Şifre-9");

// The real start against the fake cloud: an owner opens the backups from the hub's entry,
// makes a backup, rings up a sale and restores the backup; the sale is gone without a restart
// and the user is still where the restore left them.
class BackupRoadTest : public StartupTest, public ::testing::WithParamInterface<bool> {
protected:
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
    QTest::qWait(300);

    ProductEntity product;
    product.id = QStringLiteral("p-yedek");
    product.name = QStringLiteral("İç Fındık 1 kg");
    product.price = 320.0;
    product.quantity = 10;
    container.read(productRepositoryProvider)->create(product);

    router->go(QStringLiteral("/settings"));
    ASSERT_TRUE(openSettingsEntry(host_.get(), container, *router, QStringLiteral("backups")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() == QStringLiteral("/settings/backups"); }, 60'000));
    const QPointer<BackupManagePage> page = dynamic_cast<BackupManagePage*>(router->currentPage());
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->isRefused());
    page->createBackup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page || (!page->isBusy() && !page->rows().empty()); }, 60'000));
    ASSERT_TRUE(page) << "left for " << router->location().toStdString();
    QString backup;
    for (const BackupFileRowWidget* row : page->rows()) {
        if (QFileInfo(row->path()).fileName().startsWith(QStringLiteral("korvala_pos_backup_"))) backup = row->path();
    }
    ASSERT_FALSE(backup.isEmpty());

    SaleCart cart;
    cart.lines.push_back({product.id, product.name, 1, MoneyCents(32000), false});
    cart.idempotencyKey = QStringLiteral("yedek-sonrasi-satis");
    const RecordedSale sold = container.read(salesControllerProvider.notifier)->createSale(cart, {QStringLiteral("cash"), MoneyCents(32000), std::nullopt});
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() == QStringLiteral("/settings"); }, 60'000)) << router->location().toStdString();

    EXPECT_FALSE(container.read(saleRepositoryProvider)->findById(sold.sale.id));
    const auto history = container.read(salesHistoryControllerProvider.notifier);
    if (const std::optional<SaleList>& shown = history->state().value()) {
        for (const SaleEntity& sale : *shown) EXPECT_NE(sale.id, sold.sale.id);
    }
    ASSERT_TRUE(container.read(currentUserProvider));
    EXPECT_EQ(container.read(currentUserProvider)->id, QStringLiteral("u-owner"));
}

INSTANTIATE_TEST_SUITE_P(Starts, BackupRoadTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "legacyKept" : "asStarted"; });

}  // namespace
}  // namespace korvala::testing
