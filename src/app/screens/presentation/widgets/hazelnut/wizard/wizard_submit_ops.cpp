/*
 * Fills the set of callbacks a hazelnut submission works through, and starts that submission from
 * the wizard's last button. The container-backed ports come first, and the wizard's version adds
 * the ones tied to its page. Most ports look their provider up when called rather than when built,
 * so the container must outlive them. Pages captured by the callbacks are held weakly and tested
 * before use.
 */
#include "presentation/widgets/hazelnut/wizard/wizard_submit_ops.h"

#include <QDebug>
#include <QPointer>

#include "domain/repositories/i_financial_transaction_repository.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/widgets/hazelnut/wizard/hazelnut_wizard_dialog.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/hazelnut_controller_providers.h"
#include "providers/hazelnut_providers.h"
#include "providers/ledger_repository_providers.h"
#include "providers/whatsapp_sender_provider.h"

namespace korvala {

HazelnutWizardSubmitPorts hazelnutSubmitPortsOf(ProviderContainer& container, QObject* over) {
    ProviderContainer* const c = &container;
    const QPointer<QObject> page(over);
    HazelnutWizardSubmitPorts ports;
    ports.controller = [c] { return c->read(hazelnutControllerProvider); };
    ports.whatsApp = [c] { return c->read(whatsAppSenderProvider); };
    ports.businessName = [c] {
        const std::shared_ptr<HazelnutController> controller = c->read(hazelnutControllerProvider);
        return controller ? controller->resolvePrinterSettings().businessName : QString();
    };
    // A missing ledger and an unknown transaction both give nullopt, while a row whose amount is 0
    // gives 0.0, so test the optional and not its value.
    ports.ledgerAmount = [c](const QString& customerId, const QString& transactionId) -> std::optional<double> {
        const std::shared_ptr<IFinancialTransactionRepository> ledger = c->read(financialTransactionRepositoryProvider);
        if (!ledger) return std::nullopt;
        for (const FinancialTransactionEntity& row : ledger->getByCustomerId(customerId)) {
            if (row.id == transactionId) return row.amount;
        }
        return std::nullopt;
    };
    // Read once at build time, unlike the other ports: without a slot, or with an empty show
    // function, the port stays unset. A slot registered later reaches only ports built after it.
    if (const std::shared_ptr<HazelnutGibMustahsilDialog> slot = c->read(gibMustahsilDialogProvider); slot && slot->show) {
        ports.gibMustahsilDialog = [slot, page](CustomerEntity producer, HazelnutPriceCutEntity cut) {
            return slot->show(page.data(), std::move(producer), std::move(cut));
        };
    }
    ports.notify = [](AppNotice notice) { AppNotificationHost::show(std::move(notice)); };
    return ports;
}

HazelnutWizardSubmitPorts hazelnutWizardSubmitPorts(HazelnutWizardView& wizard) {
    HazelnutWizardSubmitPorts ports = hazelnutSubmitPortsOf(wizard.container(), &wizard);
    const QPointer<HazelnutWizardView> page(&wizard);
    ports.isShown = [page] { return page && !page->isFinished(); };
    ports.close = [page] {
        if (page) page->finish(true);
    };
    ports.anchor = &wizard;
    ports.clock = wizard.clock();
    return ports;
}

void submitHazelnutWizard(HazelnutWizardView& wizard) {
    const HazelnutWizardDialogState& state = wizard.state().state();
    // Checked before the right is asked for, so a press without a customer or during a running
    // submission opens no permission dialog.
    if (!state.customer || state.isSubmitting) return;
    const HazelnutSubmitRight right = HazelnutWizardSubmitOps::requiredRight(state);
    const QPointer<HazelnutWizardView> page(&wizard);
    requirePermissionAccess(
        &wizard, wizard.container(),
        [page](const QString&, const QString&) {
            // The guard calls back later, and the page can be gone by then.
            if (!page) return;
            GuardedTaskRunner::start(page, page->submitOps().submitWizard(), QStringLiteral("[HazelnutWizard] submit"));
        },
        right.permission, right.label);
}

}  // namespace korvala
