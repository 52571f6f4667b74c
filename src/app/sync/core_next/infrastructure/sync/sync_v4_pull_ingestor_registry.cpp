// The ingestors the standard dispatch table holds.
#include "core_next/infrastructure/sync/sync_reset_handler.h"
#include "core_next/infrastructure/sync/sync_v4_pull_auxiliary_ingestors.h"
#include "core_next/infrastructure/sync/sync_v4_pull_domain_ingestors.h"
#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"

namespace korvala::core_next {

// Each entry wraps an ingestor in the common PullIngestor signature and forwards the flags that
// ingestor takes. The key must equal the entity type a change carries, since find() looks
// ingestors up by that string; a type without an entry here is parked instead of applied.
void registerStandardPullIngestors(PullIngestorTable& table) {
    // The reset gets the change's revision along with its scope. A scope that is absent or null
    // arrives as an empty string, and no flag is forwarded, so the handler cannot tell a bootstrap
    // from an ordinary pull.
    table.set(QStringLiteral("system_reset"), [](SqliteConnection& transaction, const SyncPullChange& change, const PullIngestFlags&) {
        SyncResetHandler::apply(transaction, change.revision, pulledText(change.payload, "scope").value_or(QString()));
    });
    table.set(QStringLiteral("customer"), [](SqliteConnection& transaction, const SyncPullChange& change, const PullIngestFlags& flags) {
        SyncV4PullIngestionService::ingestCustomer(transaction, change, flags.isDelete);
    });
    table.set(QStringLiteral("product"), [](SqliteConnection& transaction, const SyncPullChange& change, const PullIngestFlags& flags) {
        SyncV4PullIngestionService::ingestProduct(transaction, change, flags.isDelete);
    });
    // Sales and refunds move stock, so they need isBootstrap and the local device id to recognise
    // changes whose stock effect must not be applied again. The deletion flag is not forwarded to
    // either of them.
    table.set(QStringLiteral("sale"), [](SqliteConnection& transaction, const SyncPullChange& change, const PullIngestFlags& flags) {
        SyncV4PullIngestionService::ingestSale(transaction, change, flags.isBootstrap, flags.localDeviceId);
    });
    table.set(QStringLiteral("refund"), [](SqliteConnection& transaction, const SyncPullChange& change, const PullIngestFlags& flags) {
        SyncV4PullIngestionService::ingestRefund(transaction, change, flags.isBootstrap, flags.localDeviceId);
    });
    // An order needs the three flags together: a deletion puts its stock back, while a bootstrap
    // or an own change must be told apart from another device's.
    table.set(QStringLiteral("order"), [](SqliteConnection& transaction, const SyncPullChange& change, const PullIngestFlags& flags) {
        SyncV4PullIngestionService::ingestOrder(transaction, change, flags.isDelete, flags.isBootstrap, flags.localDeviceId);
    });
    table.set(QStringLiteral("financial_transaction"),
              [](SqliteConnection& transaction, const SyncPullChange& change, const PullIngestFlags& flags) {
                  SyncV4PullDomainIngestors::ingestFinancialTransaction(transaction, change, flags.isDelete, flags.localDeviceId);
              });
    using Aux = SyncV4PullAuxiliaryIngestors;
    using Record = void (*)(SqliteConnection&, const SyncPullChange&, bool);
    // These ingestors share one signature, so a list of names and function pointers replaces a
    // lambda for each. The stored lambda holds a copy of the pointer and stays valid after the
    // loop's list is gone. Only isDelete is forwarded.
    for (const auto& [type, ingest] : std::initializer_list<std::pair<const char*, Record>>{
             {"customer_installment_plan", &Aux::ingestInstallmentPlan},
             {"customer_installment", &Aux::ingestInstallment},
             {"cash_count", &Aux::ingestCashCount},
             {"cash_expense", &Aux::ingestCashExpense},
             {"gib_invoice", &Aux::ingestGibInvoice},
             {"warehouse", &Aux::ingestWarehouse},
             {"customer_hazelnut_escrow", &Aux::ingestCustomerHazelnutEscrow},
             {"warehouse_hazelnut_movement", &Aux::ingestWarehouseHazelnutMovement},
             {"hazelnut_price_cut", &Aux::ingestHazelnutPriceCut}}) {
        // Copied by name: clang 14 captures no structured binding.
        table.set(QString::fromLatin1(type), [ingest = ingest](SqliteConnection& transaction, const SyncPullChange& change,
                                                     const PullIngestFlags& flags) { ingest(transaction, change, flags.isDelete); });
    }
}

}  // namespace korvala::core_next
