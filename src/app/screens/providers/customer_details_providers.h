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

namespace customer_details_detail {
std::shared_ptr<CustomerEscrowTabViewFactory> escrowTabView(Ref& ref);
}  // namespace customer_details_detail

// An empty slot until the reminder dialog is built: the details page then hides its action.
inline const Provider<ManualDebtReminderAction> manualDebtReminderActionProvider{
    QStringLiteral("manualDebtReminderActionProvider"), [](Ref&) { return std::shared_ptr<ManualDebtReminderAction>(); }};
// The producer's hazelnut view; a slot overridden with none shows a placeholder in the tab.
inline const Provider<CustomerEscrowTabViewFactory> customerEscrowTabViewProvider{
    QStringLiteral("customerEscrowTabViewProvider"), customer_details_detail::escrowTabView};

}  // namespace korvala
