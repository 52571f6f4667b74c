/*
 * Takes pictures of the order wizard for people to look at and checks by code that labels in the
 * cart step and the weight dialog are not cut off. SetUp puts the application's window over a shop
 * with long names; each test then sets the theme and size, fills the wizard's state directly
 * instead of clicking through it, and saves a picture per step. The wizard is shown once as a
 * dialog over the window and once as a page of its own. The events have to settle between a change
 * and its picture, or the picture may show the state before it.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "domain/repositories/i_customer_repository.h"
#include "order_wizard_fixture.h"
#include "presentation/controllers/order_product_filters.h"
#include "presentation/pages/orders/components/weight_input_dialog.h"
#include "presentation/pages/orders/order_creation_dialog.h"
#include "presentation/pages/orders/order_creation_product_step.h"
#include "presentation/widgets/app_notification_host.h"
#include "providers/customer_repository_providers.h"
#include "support/dialog_picture.h"
#include "support/run_task.h"
#include "support/still_step_circles.h"

namespace korvala::testing {
namespace {

// The three steps, the weight dialog and the filter row over the application's own window and
// style, light and dark, at the counter's two sizes, with long Turkish names; pictures under
// <build>/screens.
class OrderStepsPictures : public OrderWizardTest {
protected:
    void SetUp() override {
        OrderWizardTest::SetUp();
        // The application gets a plain pointer to the host, so the host is made first and, in
        // TearDown, released after it.
        notices_ = std::make_unique<AppNotificationHost>(std::make_unique<QtNoticeTimer>());
        root_ = std::make_unique<MyApp>(container(), nullptr, notices_.get());
        ProductEntity longName = product(QStringLiteral("u-1"),
                                         QStringLiteral("Organik Çiğ İç Fındık Giresun Tombul Şoklanmış Vakum Paket Büyük Boy"),
                                         1412.9, 3);
        longName.category = QStringLiteral("kuruyemiş ve çerez");
        addProduct(longName);
        ProductEntity empty = product(QStringLiteral("u-2"), QStringLiteral("Şekerli Lokum Çeşitleri"), 95.0, 0);
        addProduct(empty);
        container().read(customerRepositoryProvider)
            ->create(customer(QStringLiteral("k1"), QStringLiteral("Gülşen Ünlü Çağlayan İşletmeleri"), QStringLiteral("05321234567")));
    }
    void TearDown() override {
        // The windows go before the container they read from. Widgets given to deleteLater() are
        // destroyed only when that event is handled, so the events are sent by hand while the shop
        // still exists.
        root_.reset();
        notices_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OrderWizardTest::TearDown();
    }

    std::unique_ptr<AppNotificationHost> notices_;
    std::unique_ptr<MyApp> root_;
};

TEST_P(OrderStepsPictures, EveryStepLightAndDarkAtTheCounterSizes) {
    // The filters live in the container and not in a wizard, so setting them once covers all
    // rounds of the loops.
    order_product_filters::apply(container(), {std::nullopt, QStringLiteral("price_desc"), QStringLiteral("critical")});
    // Two themes at two sizes make four rounds of four pictures, 16 in all.
    for (const bool isDark : {false, true}) {
        container().read(themeModeProvider.notifier)->setThemeMode(isDark ? ThemeMode::dark : ThemeMode::light);
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            root_->resize(size);
            root_->show();
            settle();
            OrderCreationViewOptions options;
            // The notices of the wizard are dropped here, so none can cover part of a picture.
            options.notify = [](AppNotice) {};
            // The task starts at once and stays open as long as the dialog does. It is held here
            // and awaited only after the wizard is closed, since waiting now would never reach the
            // pictures.
            QCoro::Task<> wizard = OrderCreationDialog::show(root_.get(), container(), std::nullopt, std::move(options));
            settle();
            auto* dialog = root_->findChild<QDialog*>(QStringLiteral("orderCreationDialog"));
            ASSERT_NE(dialog, nullptr);
            auto* view = dialog->findChild<OrderCreationView*>();
            // Gives for example dark_1024x600, which keeps the rounds from overwriting each
            // other's files.
            const QString suffix = QStringLiteral("%1_%2x%3").arg(isDark ? "dark" : "light").arg(size.width()).arg(size.height());
            QTest::qWait(300);
            settle();
            EXPECT_TRUE(saveOverWindow(*root_, *dialog, QStringLiteral("order_step_customer_") + suffix));
            OrderWizardState& state = view->state();
            // The changes go in as one update, so the view does not pass through a half-filled
            // order. Steps count from 0: customer, products, cart.
            state.update([&] {
                state.selectedCustomer = container().read(customerRepositoryProvider)->findById(QStringLiteral("k1"));
                state.setQuantity(*stored(QStringLiteral("u-1")), 2.0);
                state.setQuantity(*stored(productB().id), 1.25);
                state.discountAmount = 50.0;
                state.noteText = QStringLiteral("Öğleden sonra teslim; kapıda ödeme yok.");
                state.currentStep = 1;
            });
            QTest::qWait(300);
            settle();
            // The step circles move when the step changes, so the picture waits until they stand
            // still.
            EXPECT_TRUE(waitForStillStepCircles(*dialog));
            EXPECT_TRUE(saveOverWindow(*root_, *dialog, QStringLiteral("order_step_products_") + suffix));
            state.update([&] { state.currentStep = 2; });
            settle();
            EXPECT_TRUE(clippedLabels(*view->stepSlot(2)).isEmpty()) << clippedLabels(*view->stepSlot(2)).join(", ").toStdString();
            EXPECT_TRUE(waitForStillStepCircles(*dialog));
            EXPECT_TRUE(saveOverWindow(*root_, *dialog, QStringLiteral("order_step_cart_") + suffix));
            // The weight dialog belongs to the product step, so the wizard goes back there. B is
            // sold by weight, and tapping it asks for the weight.
            state.update([&] { state.currentStep = 1; });
            settle();
            view->productStep()->handleProductTap(*stored(productB().id));
            settle();
            WeightInputDialog* weight = view->productStep()->weightPrompt()->openDialog();
            ASSERT_NE(weight, nullptr);
            EXPECT_TRUE(clippedLabels(*weight).isEmpty()) << clippedLabels(*weight).join(", ").toStdString();
            EXPECT_TRUE(saveOverWindow(*root_, *weight, QStringLiteral("order_weight_dialog_") + suffix));
            // The weight dialog is closed first and then the wizard beneath it; closing the wizard
            // is what lets the held task finish.
            weight->reject();
            settle();
            view->closeWizard();
            runTask(std::move(wizard), 5000);
            settle();
        }
    }
}

TEST_P(OrderStepsPictures, ThePageFormAt899Pixels) {
    for (const bool isDark : {false, true}) {
        container().read(themeModeProvider.notifier)->setThemeMode(isDark ? ThemeMode::dark : ThemeMode::light);
        root_->resize(899, 700);
        root_->show();
        settle();
        auto* view = new OrderCreationView(container(), std::nullopt, {}, nullptr);
        // Qt::Window keeps the view a window of its own although it has a parent, so it takes the
        // size set below and is not laid inside the application's window.
        view->setParent(root_.get(), Qt::Window);
        view->resize(899, 700);
        OrderWizardState& state = view->state();
        state.update([&] {
            state.selectedCustomer = container().read(customerRepositoryProvider)->findById(QStringLiteral("k1"));
            state.setQuantity(*stored(QStringLiteral("u-1")), 2.0);
            state.setQuantity(*stored(productA().id), 3.0);
            state.currentStep = 2;
        });
        view->show();
        QTest::qWait(200);
        settle();
        const QString folder = buildPath(QStringLiteral("screens"));
        // QPixmap::save() does not create folders, so the path must exist first.
        QDir().mkpath(folder);
        EXPECT_TRUE(view->grab().save(QDir(folder).filePath(QStringLiteral("order_step_cart_page_%1_899.png").arg(isDark ? "dark" : "light"))));
        state.update([&] { state.currentStep = 1; });
        QTest::qWait(200);
        settle();
        EXPECT_TRUE(view->grab().save(QDir(folder).filePath(QStringLiteral("order_step_products_page_%1_899.png").arg(isDark ? "dark" : "light"))));
        view->closeWizard();
        // No dialog owns this view, so it is deleted here, before the next round makes another and
        // before its parent goes.
        delete view;
        settle();
    }
}

// The pictures are taken on the legacy backend alone.
INSTANTIATE_TEST_SUITE_P(Backends, OrderStepsPictures, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
