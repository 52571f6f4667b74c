/*
 * Opens the order wizard over the application window in light and dark at two sizes, fills its
 * cart and saves a picture of each combination. Each round starts the dialog as a task, finds its
 * view in the object tree, changes the state and lets events settle before measuring. It also
 * checks the cart badge and looks for clipped labels and step marks. The dialog is closed and its
 * task finished before the next round, which looks a dialog up by the same object name.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QToolButton>

#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "order_wizard_fixture.h"
#include "presentation/pages/orders/order_creation_dialog.h"
#include "presentation/pages/orders/order_wizard_stepper.h"
#include "presentation/widgets/app_notification_host.h"
#include "support/dialog_picture.h"
#include "support/run_task.h"
#include "support/still_step_circles.h"

namespace korvala::testing {
namespace {

// The wizard over the application's own window and style, light and dark, at the counter's two
// sizes, on its cart step with goods in it; pictures under <build>/screens.
class OrderWizardPictures : public OrderWizardTest {
protected:
    void SetUp() override {
        OrderWizardTest::SetUp();
        notices_ = std::make_unique<AppNotificationHost>(std::make_unique<QtNoticeTimer>());
        root_ = std::make_unique<MyApp>(container(), nullptr, notices_.get());
    }
    void TearDown() override {
        // The application window was given a raw pointer to the notice host, so it has to go
        // first.
        root_.reset();
        notices_.reset();
        // Widgets released with deleteLater() are destroyed here, before the base fixture tears
        // down its own parts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OrderWizardTest::TearDown();
    }

    std::unique_ptr<AppNotificationHost> notices_;
    std::unique_ptr<MyApp> root_;
};

TEST_P(OrderWizardPictures, TheFrameLightAndDarkAtTheCounterSizes) {
    for (const bool isDark : {false, true}) {
        container().read(themeModeProvider.notifier)->setThemeMode(isDark ? ThemeMode::dark : ThemeMode::light);
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            const QString name = QStringLiteral("order_wizard_frame_%1_%2x%3").arg(isDark ? "dark" : "light").arg(size.width()).arg(size.height());
            SCOPED_TRACE(name.toStdString());
            root_->resize(size);
            root_->show();
            settle();
            OrderCreationViewOptions options;
            options.notify = [](AppNotice) {};
            // A QCoro task starts at once and stays pending while the dialog is open. It is kept
            // so that runTask() can finish it after closeWizard().
            QCoro::Task<> wizard = OrderCreationDialog::show(root_.get(), container(), std::nullopt, std::move(options));
            settle();
            auto* dialog = root_->findChild<QDialog*>(QStringLiteral("orderCreationDialog"));
            ASSERT_NE(dialog, nullptr);
            auto* view = dialog->findChild<OrderCreationView*>();
            OrderWizardState& state = view->state();
            state.update([&] {
                state.selectedCustomer = customer(QStringLiteral("k1"), QStringLiteral("Gülşen Ünlü"));
                state.setQuantity(*stored(productA().id), 2.0);
                state.setQuantity(*stored(productB().id), 1.5);
                state.currentStep = 2;
            });
            auto* placeholder = new QLabel(QStringLiteral("Sepet adımı: çay, fındık ve şeker"), view->stepSlot(2));
            view->stepSlot(2)->layout()->addWidget(placeholder);
            settle();
            // The badge sums quantities over all lines: 2 + 1.5 is written as 3,5.
            EXPECT_EQ(view->stepper()->cartBadge()->text(), "3,5");
            EXPECT_TRUE(clippedLabels(*dialog).isEmpty()) << clippedLabels(*dialog).join(", ").toStdString();
            for (int step = 0; step < 4; ++step) {
                const QToolButton* mark = view->stepper()->mark(step);
                EXPECT_GE(mark->width(), mark->fontMetrics().horizontalAdvance(mark->text())) << step;
            }
            // The jump to step 2 may still be moving the marks, and a picture taken now could
            // catch them half-way.
            EXPECT_TRUE(waitForStillStepCircles(*dialog));
            EXPECT_TRUE(saveOverWindow(*root_, *dialog, name));
            view->closeWizard();
            runTask(std::move(wizard), 5000);
            settle();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, OrderWizardPictures, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
