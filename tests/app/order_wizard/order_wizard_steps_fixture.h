/*
 * Puts the wizard view straight into a plain window, without the dialog around it, so that cases
 * can drive its steps and read its notices as text. openWizard() has to come first, because goTo()
 * and putInCart() use the view it stores. Both change the state inside update() and then process
 * pending events before they return.
 */
#pragma once

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "order_wizard_fixture.h"
#include "presentation/pages/orders/order_creation_dialog.h"
#include "presentation/widgets/app_notification_host.h"

namespace korvala::testing {

// The wizard shown inside a plain window of a size a case gives, on either database, its
// notices written as "red <text>" / "green <text>".
class OrderWizardStepsTest : public OrderWizardTest {
protected:
    void TearDown() override {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OrderWizardTest::TearDown();
    }

    OrderCreationView& openWizard(QSize size = {1280, 800}, std::optional<OrderEntity> order = std::nullopt) {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        OrderCreationViewOptions options;
        options.clock = &clock_;
        options.notify = [this](AppNotice notice) {
            // The background colour alone decides what counts as an error; a notice without one is
            // written as green.
            const bool isError = notice.backgroundColor && *notice.backgroundColor == QColor(0xDC, 0x26, 0x26);
            notices_ << (isError ? QStringLiteral("red ") : QStringLiteral("green ")) + notice.text;
        };
        view_ = new OrderCreationView(container(), std::move(order), std::move(options), window_.get());
        layout->addWidget(view_);
        window_->resize(size);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        settle();
        return *view_;
    }
    void goTo(int step) {
        view_->state().update([&] { view_->state().currentStep = step; });
        settle();
    }
    void putInCart(const ProductEntity& product, double quantity) {
        view_->state().update([&] {
            view_->state().setQuantity(product, quantity);
            view_->state().syncCartMutationState();
        });
        settle();
    }

    // The view is given a pointer to this clock, so it is declared before window_ and destroyed
    // after it.
    ManualClock clock_{Timestamp::fromLocal(2025, 4, 1, 18, 30, 0)};
    std::unique_ptr<QWidget> window_;
    OrderCreationView* view_ = nullptr;
};

}  // namespace korvala::testing
