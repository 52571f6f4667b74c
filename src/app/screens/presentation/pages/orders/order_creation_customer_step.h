#pragma once

#include <QWidget>

#include "platform/state/state_notifier.h"

namespace korvala {

class CustomerPickerWidget;
class OrderCreationView;
class ProviderContainer;

// The wizard's "Müşteri" step: the orders customer picker bound to the wizard's customer. A
// customer made in the picker's add form is taken and the wizard moves on to the products.
class OrderCreationCustomerStep final : public QWidget {
    Q_OBJECT
public:
    OrderCreationCustomerStep(ProviderContainer& container, OrderCreationView& wizard, QWidget* parent = nullptr);

    CustomerPickerWidget* picker() const { return picker_; }

private:
    OrderCreationView& wizard_;
    CustomerPickerWidget* picker_ = nullptr;
    ListenerSubscription stateSubscription_;
    QString shownId_;
    QString shownName_;
};

}  // namespace korvala
