#pragma once

#include <QFrame>
#include <memory>

#include "platform/state/state_notifier.h"

class QPushButton;
class QShortcut;

namespace korvala {

class CheckoutStepModel;
class OrderCreationView;
class OrderSubmission;

// The wizard's foot: "Kapat" or "Geri" on the left, the step's main button on the right. Enter
// presses an enabled main button once, however long it is held. Labels and enablement are
// OrderSubmission's.
class OrderCreationBottomBar final : public QFrame {
public:
    OrderCreationBottomBar(OrderCreationView& wizard, std::shared_ptr<OrderSubmission> submission,
                           const CheckoutStepModel& checkout, QWidget* parent = nullptr);

    void render();
    void pressMain();

    QPushButton* secondaryButton() const { return secondary_; }
    QPushButton* mainButton() const { return main_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OrderCreationView& wizard_;
    const std::shared_ptr<OrderSubmission> submission_;
    const CheckoutStepModel& checkout_;
    ListenerSubscription stateSubscription_;
    QPushButton* secondary_ = nullptr;
    QPushButton* main_ = nullptr;
    QShortcut* enter_ = nullptr;
    QShortcut* numpadEnter_ = nullptr;
};

}  // namespace korvala
