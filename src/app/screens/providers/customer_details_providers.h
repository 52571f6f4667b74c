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

// The reminder dialog over the container's shop (presentation/pages/customer_debt_reminder_dialog.h).
std::shared_ptr<ManualDebtReminderAction> manualDebtReminderAction(ProviderContainer& container);
inline const Provider<ManualDebtReminderAction> manualDebtReminderActionProvider{
    QStringLiteral("manualDebtReminderActionProvider"), [](Ref& ref) { return manualDebtReminderAction(ref.container()); }};

// An empty slot until the screen it opens is built: the details page then shows a placeholder
// in the escrow tab.
inline const Provider<CustomerEscrowTabViewFactory> customerEscrowTabViewProvider{
    QStringLiteral("customerEscrowTabViewProvider"), [](Ref&) { return std::shared_ptr<CustomerEscrowTabViewFactory>(); }};

}  // namespace korvala
