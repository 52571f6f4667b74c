#pragma once

#include <memory>
#include <vector>

#include "domain/repositories/gib_invoice_record.h"
#include "platform/state/provider.h"
#include "platform/state/state_notifier_provider.h"
#include "presentation/controllers/gib_credentials_notifier.h"

namespace korvala {

class GibDraftAttempts;
class GibEArsivClient;
class GibInvoiceService;
class IGibInvoiceRepository;

namespace gib_invoice_providers_detail {
std::shared_ptr<GibCredentialsNotifier> createCredentials(Ref& ref);
std::shared_ptr<GibDraftAttempts> createDraftAttempts(Ref& ref);
std::shared_ptr<GibEArsivClient> createClient(Ref& ref);
std::shared_ptr<IGibInvoiceRepository> createRepository(Ref& ref);
std::shared_ptr<GibInvoiceService> createService(Ref& ref);
std::shared_ptr<const std::vector<GibInvoiceRecord>> createInvoiceList(Ref& ref);
}  // namespace gib_invoice_providers_detail

// The shop's portal account, loaded once and kept for the application's life.
inline const StateNotifierProvider<GibCredentialsNotifier> gibCredentialsProvider{
    QStringLiteral("gibCredentialsProvider"), gib_invoice_providers_detail::createCredentials};
// The note of drafts sent but not yet stored, and the one-creation-at-a-time guard.
inline const Provider<GibDraftAttempts> gibDraftAttemptsProvider{QStringLiteral("gibDraftAttemptsProvider"),
                                                                 gib_invoice_providers_detail::createDraftAttempts};
// Rebuilt only when the user code, the password or the test mode change: a new client has no
// token and no SMS operation id, so a VAT-rate change must not cost a requested code.
inline const Provider<GibEArsivClient> gibEArsivClientProvider{QStringLiteral("gibEArsivClientProvider"),
                                                               gib_invoice_providers_detail::createClient};
// The core store when the routing set one, else the legacy database's.
inline const Provider<IGibInvoiceRepository> gibInvoiceRepositoryProvider{
    QStringLiteral("gibInvoiceRepositoryProvider"), gib_invoice_providers_detail::createRepository};
inline const Provider<GibInvoiceService> gibInvoiceServiceProvider{QStringLiteral("gibInvoiceServiceProvider"),
                                                                   gib_invoice_providers_detail::createService};
// The newest 500 records.
inline const Provider<const std::vector<GibInvoiceRecord>> gibInvoiceListProvider{
    QStringLiteral("gibInvoiceListProvider"), gib_invoice_providers_detail::createInvoiceList};

}  // namespace korvala
