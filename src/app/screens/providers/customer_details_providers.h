#pragma once

#include <functional>

#include "domain/repositories/customer_entity.h"
#include "platform/state/provider.h"

class QWidget;

namespace korvala {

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

// Empty slots until the screens they open are built: the details page then hides the reminder
// action and shows a placeholder in the escrow tab.
inline const Provider<ManualDebtReminderAction> manualDebtReminderActionProvider{
    QStringLiteral("manualDebtReminderActionProvider"), [](Ref&) { return std::shared_ptr<ManualDebtReminderAction>(); }};
inline const Provider<CustomerEscrowTabViewFactory> customerEscrowTabViewProvider{
    QStringLiteral("customerEscrowTabViewProvider"), [](Ref&) { return std::shared_ptr<CustomerEscrowTabViewFactory>(); }};

}  // namespace korvala
