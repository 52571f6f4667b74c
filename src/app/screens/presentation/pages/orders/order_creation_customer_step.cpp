/*
 * Hosts the shared customer picker and keeps it in step with the wizard's selected customer. The
 * picker's callbacks write the choice into the state, and a state listener passes it back to the
 * picker, with shownId_ and shownName_ recording what the picker was last given.
 */
#include "presentation/pages/orders/order_creation_customer_step.h"

#include <QVBoxLayout>

#include "presentation/pages/orders/order_creation_dialog.h"
#include "presentation/widgets/customer_picker_widget.h"

namespace korvala {

OrderCreationCustomerStep::OrderCreationCustomerStep(ProviderContainer& container, OrderCreationView& wizard, QWidget* parent)
    : QWidget(parent), wizard_(wizard) {
    setObjectName(QStringLiteral("orderCustomerStep"));
    CustomerPickerWidget::Inputs inputs;
    inputs.config = &ordersCustomerPickerConfig();
    inputs.selected = wizard_.state().selectedCustomer;
    // Recorded before the picker exists, so the listener does not hand it the same customer again.
    shownId_ = inputs.selected ? inputs.selected->id : QString();
    shownName_ = inputs.selected ? inputs.selected->name : QString();
    inputs.hasOuterMargin = true;
    inputs.onSelected = [this](const CustomerEntity& customer) {
        wizard_.state().update([&] { wizard_.state().selectedCustomer = customer; });
    };
    inputs.onRemoved = [this] { wizard_.state().update([&] { wizard_.state().selectedCustomer.reset(); }); };
    inputs.onAdded = [this](const CustomerEntity& customer) {
        OrderWizardState& state = wizard_.state();
        state.update([&] { state.selectedCustomer = customer; });
        const OrderWizardNotice notice = order_wizard_notices::customerAssigned(customer.name);
        wizard_.showNotification(notice.text, notice.isError);
        // Moves on only from the first step; when the wizard already stands elsewhere, it stays
        // there.
        if (state.currentStep == 0) wizard_.goToStep(1);
    };
    picker_ = new CustomerPickerWidget(container, std::move(inputs), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picker_);
    // A revision's customer arrives after the first show.
    stateSubscription_ = wizard_.state().addListener([this] {
        const auto& selected = wizard_.state().selectedCustomer;
        const QString id = selected ? selected->id : QString();
        // Any state change lands here, so an unchanged customer is skipped. The name is compared
        // too: the same id with a new name still reaches the picker.
        if (id == shownId_ && (!selected || selected->name == shownName_)) return;
        shownId_ = id;
        shownName_ = selected ? selected->name : QString();
        picker_->setSelected(selected);
    });
}

}  // namespace korvala
