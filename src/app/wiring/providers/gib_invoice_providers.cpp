/*
 * Wires the e-invoice parts: credentials, portal client, invoice store, the service over them and
 * the values read from it. The client belongs to one account and is replaced through invalidation
 * when that account changes. The store comes from the core slot or the legacy gateway; with
 * neither there is no service.
 */
#include "providers/gib_invoice_providers.h"

#include "infrastructure/network/gib_earsiv_client.h"
#include "infrastructure/repositories/sqlite_invoice_repository.h"
#include "infrastructure/services/gib_draft_attempts.h"
#include "infrastructure/services/gib_invoice_service.h"
#include "providers/auth_providers.h"
#include "providers/core_next_providers.h"
#include "providers/database_providers.h"
#include "providers/sale_invoice_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala::gib_invoice_providers_detail {

std::shared_ptr<GibCredentialsNotifier> createCredentials(Ref& ref) {
    auto notifier = std::make_shared<GibCredentialsNotifier>(ref.watch(sharedPreferencesProvider),
                                                             ref.watch(secureTokenStorageProvider));
    // Called before the notifier is returned, so no reader gets one on which this step has not
    // run.
    notifier->hydratePassword();
    return notifier;
}

std::shared_ptr<GibDraftAttempts> createDraftAttempts(Ref& ref) {
    return std::make_shared<GibDraftAttempts>(ref.watch(sharedPreferencesProvider));
}

std::shared_ptr<GibEArsivClient> createClient(Ref& ref) {
    // Watches the notifier object and not its state, so a changed credential rebuilds the client
    // only through the listener below.
    const std::shared_ptr<GibCredentialsNotifier> credentials = ref.watch(gibCredentialsProvider.notifier);
    // The account this client is built for. The listener compares each later state with this
    // snapshot, not with the state before it.
    const GibCredentials built = credentials->state();
    auto client = std::make_shared<GibEArsivClient>(built.testMode, GibEArsivClient::portalBaseUrl(built.testMode));
    ProviderContainer& container = ref.container();
    auto subscription = std::make_shared<ListenerSubscription>(credentials->addListener(
        [&container, built](const GibCredentials& next) {
            if (!next.isSameAccount(built)) container.invalidate(gibEArsivClientProvider);
        },
        false));
    // The listener holds the container by reference and must end with this client; otherwise a
    // discarded client's listener could invalidate its replacement. The captured pointer keeps the
    // client alive until close has run.
    ref.onDispose([subscription, client] {
        subscription->cancel();
        client->close();
    });
    return client;
}

std::shared_ptr<IGibInvoiceRepository> createRepository(Ref& ref) {
    if (std::shared_ptr<IGibInvoiceRepository> core = ref.watch(coreNextGibInvoiceRepositoryProvider)) return core;
    const std::shared_ptr<DbGateway> gateway = ref.watch(dbGatewayProvider);
    if (!gateway) return nullptr;
    auto store = std::make_shared<SqliteInvoiceRepository>(*gateway);
    // The store refers to the gateway, so it holds it.
    return std::shared_ptr<IGibInvoiceRepository>(store.get(), [store, gateway](IGibInvoiceRepository*) {});
}

std::shared_ptr<GibInvoiceService> createService(Ref& ref) {
    const std::shared_ptr<IGibInvoiceRepository> repository = ref.watch(gibInvoiceRepositoryProvider);
    if (!repository) return nullptr;
    return std::make_shared<GibInvoiceService>(ref.watch(gibEArsivClientProvider), repository,
                                               ref.watch(gibDraftAttemptsProvider));
}

std::shared_ptr<const std::vector<GibInvoiceRecord>> createInvoiceList(Ref& ref) {
    const std::shared_ptr<GibInvoiceService> service = ref.watch(gibInvoiceServiceProvider);
    // Without a service the list is empty, not null, so readers can iterate over it directly.
    if (!service) return std::make_shared<const std::vector<GibInvoiceRecord>>();
    return std::make_shared<const std::vector<GibInvoiceRecord>>(service->getInvoices());
}

std::shared_ptr<const std::optional<GibInvoiceRecord>> createSaleInvoice(Ref& ref, const QString& saleId) {
    const std::shared_ptr<GibInvoiceService> service = ref.watch(gibInvoiceServiceProvider);
    // Null means there is no service; a pointer to an empty optional means the service returned no
    // invoice for the sale.
    if (!service) return nullptr;
    return std::make_shared<const std::optional<GibInvoiceRecord>>(service->getInvoiceForSale(saleId));
}

}  // namespace korvala::gib_invoice_providers_detail
