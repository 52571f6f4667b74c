#pragma once

#include <functional>

#include "domain/repositories/customer_entity.h"
#include "platform/state/provider.h"
#include "platform/state/provider_container.h"

class QWidget;

namespace korvala {

class ProviderContainer;

// The balance reminder of a customer over `context`: `customer` carries the page's balance,
// `openStatement` opens the statement sheet (the reminder's "PDF Ekstre").
struct ManualDebtReminderAction {
    std::function<void(QWidget* context, CustomerEntity customer, std::function<void()> openStatement, double balance)>
        showManualDebtReminderDialog;
};

// The escrow tab's view of a customer, parented to `parent`; `customer` carries the page's
// balance.
struct CustomerEscrowTabViewFactory {
    std::function<QWidget*(const CustomerEntity& customer, QWidget* parent)> create;
};

namespace customer_details_detail {
std::shared_ptr<CustomerEscrowTabViewFactory> escrowTabView(Ref& ref);
}  // namespace customer_details_detail

// The reminder dialog over the container's shop (presentation/pages/customer_debt_reminder_dialog.h).
std::shared_ptr<ManualDebtReminderAction> manualDebtReminderAction(ProviderContainer& container);
inline const Provider<ManualDebtReminderAction> manualDebtReminderActionProvider{
    QStringLiteral("manualDebtReminderActionProvider"), [](Ref& ref) { return manualDebtReminderAction(ref.container()); }};

// The producer's hazelnut view; a slot overridden with none shows a placeholder in the tab.
inline const Provider<CustomerEscrowTabViewFactory> customerEscrowTabViewProvider{
    QStringLiteral("customerEscrowTabViewProvider"), customer_details_detail::escrowTabView};

}  // namespace korvala
