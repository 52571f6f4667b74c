/*
 * Builds the instalment controller and the cached instalment reads, and knows which values go
 * stale once an instalment is written. The controller gets closures that look a service up in the
 * container at the moment of use, so it holds no service itself. The reads watch the instalment
 * repository and are computed again when it is replaced. After a write, the afterWrite closure
 * leads to invalidateAfterInstallmentWrite, which drops the affected values and then asks for a
 * sync.
 */
#include "providers/installment_providers.h"

#include <QDebug>

#include "domain/hardware/hardware_config.h"
#include "domain/repositories/i_installment_repository.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/list_controller_support.h"
#include "providers/customer_providers.h"
#include "providers/hardware_providers.h"
#include "providers/ledger_repository_providers.h"
#include "providers/print_documents_providers.h"
#include "providers/settings_providers.h"

namespace korvala {

// A null configuration gives false, just as a failed read does, so callers can treat the answer as
// a plain yes or no.
bool hasConfiguredPosBridge(ProviderContainer& container) {
    try {
        const std::shared_ptr<HardwareConfig> config = container.read(hardwareConfigProvider);
        return config && config->hasPosBridge();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[Installments] reading the hardware configuration failed:" << userMessageOf(error);
        return false;
    }
}

// Members of a family are addressed by customer id. For customer "c1" the call by name targets
// "customerActiveAdvancesProvider(c1)", so the text built here has to match the name of that
// member exactly.
void invalidateAfterInstallmentWrite(ProviderContainer& container, const QString& customerId) {
    const auto invalidate = [&container](const ProviderBase& provider) {
        // A provider that has no value yet has nothing stale to drop, so it is left alone.
        if (container.exists(provider)) container.invalidate(provider);
    };
    customerInstallmentPlansProvider.invalidate(container, customerId);
    customerInstallmentsProvider.invalidate(container, customerId);
    invalidate(dueInstallmentsSummaryProvider);
    invalidate(upcomingInstallmentsProvider);
    customerTransactionsProvider.invalidate(container, customerId);
    customerBalanceDetailsProvider.invalidate(container, customerId);
    customerDetailProvider.invalidate(container, customerId);
    // Owned by screens this layer does not see.
    container.invalidateByName(QStringLiteral("customerActiveAdvancesProvider(") + customerId + QLatin1Char(')'));
    invalidate(customersControllerProvider.notifier);
    invalidate(salesCustomersControllerProvider.notifier);
    invalidate(ordersCustomersControllerProvider.notifier);
    invalidate(collectionCustomersControllerProvider.notifier);
    invalidate(customerBalanceSummaryProvider);
    container.invalidateByName(QStringLiteral("dashboardProvider"));
    // Comes last, so the stale values are already dropped when the sync is requested.
    requestSyncAfterWrite(container);
}

namespace installment_provider_detail {

std::shared_ptr<InstallmentsNotifier> controller(Ref& ref) {
    // The closures below keep this pointer and not the Ref, which is only the factory's argument.
    // The container therefore has to outlive the notifier.
    ProviderContainer* const c = &ref.container();
    InstallmentsServices services;
    services.installments = [c] { return c->read(installmentRepositoryProvider); };
    services.cards = [c] { return c->read(physicalCardPaymentServiceProvider); };
    services.hasPosBridge = [c] { return hasConfiguredPosBridge(*c); };
    services.afterWrite = [c](const QString& customerId) {
        // The write stands whatever a screen's rebuild does.
        try {
            invalidateAfterInstallmentWrite(*c, customerId);
        } catch (const std::exception& error) {
            // The error stops here: the caller of afterWrite must not take a failed refresh for a
            // failed write and book the instalment twice.
            qWarning().noquote() << "[Installments] refreshing after the write failed:" << userMessageOf(error);
        }
    };
    services.printing = [c] { return c->read(printingApplicationServiceProvider); };
    services.settings = [c]() -> std::optional<Settings> {
        const std::shared_ptr<SettingsNotifier> settings = c->read(settingsNotifierProvider.notifier);
        // Settings are loaded on first need. If loading leaves no value either, the result is
        // empty and the controller has to cope without settings.
        if (!settings->state().value()) settings->loadSettings();
        return settings->state().value();
    };
    return std::make_shared<InstallmentsNotifier>(std::move(services));
}

std::shared_ptr<std::vector<CustomerInstallmentEntity>> upcoming(Ref& ref) {
    // The 7 is the window in days that the header describes, so the two have to change together.
    return std::make_shared<std::vector<CustomerInstallmentEntity>>(
        ref.watch(installmentRepositoryProvider)->getDueOrOverdueInstallments(7));
}

std::shared_ptr<std::map<QString, std::int64_t>> dueSummary(Ref& ref) {
    return std::make_shared<std::map<QString, std::int64_t>>(ref.watch(installmentRepositoryProvider)->getDueSummary());
}

std::shared_ptr<std::vector<CustomerInstallmentEntity>> planInstallments(Ref& ref, const QString& planId) {
    // Keyed by plan id, whereas customerInstallments below is keyed by customer id; both keys are
    // plain QStrings, so the compiler will not notice a mix-up.
    return std::make_shared<std::vector<CustomerInstallmentEntity>>(
        ref.watch(installmentRepositoryProvider)->getInstallmentsForPlan(planId));
}

std::shared_ptr<std::vector<CustomerInstallmentEntity>> customerInstallments(Ref& ref, const QString& customerId) {
    return std::make_shared<std::vector<CustomerInstallmentEntity>>(
        ref.watch(installmentRepositoryProvider)->getInstallmentsForCustomer(customerId));
}

std::shared_ptr<std::vector<CustomerInstallmentPlanEntity>> customerPlans(Ref& ref, const QString& customerId) {
    return std::make_shared<std::vector<CustomerInstallmentPlanEntity>>(
        ref.watch(installmentRepositoryProvider)->getPlansForCustomer(customerId));
}

}  // namespace installment_provider_detail

}  // namespace korvala
