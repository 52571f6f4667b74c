/*
 * Turns the entity kinds changed by a sync pass into refreshes of the screens that show them. A
 * fixed table pairs kinds with provider names, and invalidateSyncedProviders walks it from top to
 * bottom, invalidating the targets of each group that meets the touched kinds. Settings and orders
 * go through the callbacks in SyncedScreenActions when these are filled, and through plain
 * invalidation otherwise. The orders refresh is asynchronous and can outlast the call, so its last
 * step asks the caller's alive check before it uses the container again.
 */
#include "infrastructure/sync_v4/invalidate_synced_providers.h"

#include <QCoreApplication>
#include <QDebug>
#include <vector>

#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"

namespace korvala {

namespace {

// Marks the groups whose refresh needs more than their target list; the switch in
// invalidateSyncedProviders handles each value.
enum class Special { none, settings, orders };

// A family is invalidated with every member.
struct Target {
    // A string literal wherever a target is built here, so the pointer stays valid for the whole
    // run. The compiler cannot check it against the provider's real name, so a rename has to be
    // repeated here.
    const char* name;
    bool isFamily = false;
};

// One match among `kinds` is enough to invalidate all of `targets` and to run the `special` step.
struct Group {
    std::vector<const char*> kinds;
    std::vector<Target> targets;
    Special special = Special::none;
};

Target family(const char* name) { return {name, true}; }

// Built on first use and constant afterwards. A kind may stand in several rows and each matching
// row applies: "refund" alone meets the sales, end-of-day, report and dashboard rows. Rows may
// also share a target, so "product" invalidates the topProductsProvider family twice in one call.
// A new kind must be added to each row whose screens show it, or a pass that touches only that
// kind refreshes nothing.
const std::vector<Group>& groups() {
    static const std::vector<Group> table{
        {{"settings", "company"}, {{"settingsProvider"}}, Special::settings},
        // The repositories first: each keeps the category list it read until its own next write.
        {{"product"},
         {{"productRepositoryProvider"}, {"coreNextProductRepositoryProvider"}, {"productsControllerProvider"}, {"salesProductsControllerProvider"}, {"ordersProductsControllerProvider"},
          {"allProductsProvider"}, {"lowStockProductsProvider"}, {"productInventorySummaryProvider"},
          family("topProductsProvider")}},
        {{"customer"},
         {{"customersControllerProvider"}, {"customerBalanceSummaryProvider"}, {"customerLookupMapProvider"},
          {"salesCustomersControllerProvider"}, {"ordersCustomersControllerProvider"},
          {"collectionCustomersControllerProvider"}, {"allCustomersProvider"}, {"debtorsProvider"}}},
        {{"customer", "financial_transaction", "hazelnut"},
         {family("customerDetailProvider"), family("customerTransactionsProvider"),
          family("customerBalanceDetailsProvider"), family("customerActiveAdvancesProvider")}},
        {{"order"}, {}, Special::orders},
        {{"sale", "refund", "financial_transaction"},
         {{"salesControllerProvider"}, {"salesHistoryControllerProvider"}, {"allSalesProvider"}, {"todayRevenueProvider"},
          family("saleDetailProvider")}},
        {{"installment", "customer_installment_plan", "customer_installment"},
         {family("customerInstallmentPlansProvider"), family("customerInstallmentsProvider"),
          family("planInstallmentsProvider"), {"dueInstallmentsSummaryProvider"}, {"upcomingInstallmentsProvider"}}},
        {{"hazelnut", "warehouse", "customer_hazelnut_escrow", "warehouse_hazelnut_movement", "hazelnut_price_cut"},
         {{"warehousesProvider"}, family("warehouseDetailProvider"), family("warehouseMovementsProvider"),
          family("warehouseEscrowsProvider"), family("customerEscrowsProvider"), family("customerPriceCutsProvider"),
          family("customerEscrowMovementsProvider"), {"allActiveEscrowsProvider"}, family("customerActiveAdvancesProvider")}},
        {{"cash_count", "cash_expense", "sale", "refund", "financial_transaction", "order"}, {family("endOfDayReportProvider")}},
        {{"gib_invoice"}, {{"gibInvoiceListProvider"}, family("saleInvoiceProvider")}},
        {{"sale", "refund", "financial_transaction", "order", "customer", "product", "cash_expense"},
         {{"reportControllerProvider"}, family("dailyRevenueProvider"), family("categoryRevenueProvider"),
          family("topProductsProvider"), {"debtAgingProvider"}, {"agingSummaryProvider"}, family("reportSummaryProvider")}},
        {{"customer", "order", "sale", "refund", "financial_transaction", "cash_count", "cash_expense", "installment",
          "hazelnut"},
         {{"dashboardProvider"}}},
    };
    return table;
}

// Works in list order; the product row relies on this to have its repositories invalidated before
// its controllers.
void invalidateAll(ProviderContainer& container, const std::vector<Target>& targets) {
    for (const Target& target : targets) {
        const QString name = QString::fromLatin1(target.name);
        if (target.isFamily) {
            container.invalidateFamilyByName(name);
        } else {
            container.invalidateByName(name);
        }
    }
}

void invalidateOrderDetails(ProviderContainer& container) {
    invalidateAll(container, {family("orderDetailProvider"), family("orderPaymentInfoProvider")});
}

// Both callbacks are taken by value because the task can still be running after
// invalidateSyncedProviders has returned, so the coroutine frame must own them. `container` is
// only borrowed.
QCoro::Task<> refreshOrdersThenDetails(std::function<QCoro::Task<>()> refresh, ProviderContainer* container,
                                       std::function<bool()> isAlive) {
    // A failed refresh is only noted, so the order details are still invalidated after it.
    // Anything not derived from std::exception leaves the task instead.
    try {
        co_await refresh();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SyncRefresh] Orders refresh failed:" << error.what();
    }
    // The caller's alive check also covers the container it belongs to.
    if (isAlive()) invalidateOrderDetails(*container);
}

// A missing set and an empty set both meet every group, while a non-empty set holding only
// unlisted kinds meets none.
bool meets(const Group& group, const std::optional<QSet<QString>>& kinds) {
    if (!kinds || kinds->isEmpty()) return true;
    for (const char* kind : group.kinds)
        if (kinds->contains(QString::fromLatin1(kind))) return true;
    return false;
}

}  // namespace

void invalidateSyncedProviders(ProviderContainer& container, std::function<bool()> isAlive,
                               const std::optional<QSet<QString>>& touchedKinds) {
    const std::shared_ptr<SyncedScreenActions> actions = container.read(syncedScreenActionsProvider);
    for (const Group& group : groups()) {
        if (!meets(group, touchedKinds)) continue;
        invalidateAll(container, group.targets);
        switch (group.special) {
            case Special::none:
                break;
            case Special::settings:
                if (actions && actions->reloadSettings) {
                    actions->reloadSettings();
                } else {
                    container.invalidateByName(QStringLiteral("settingsNotifierProvider"));
                }
                break;
            case Special::orders:
                if (actions && actions->refreshOrders) {
                    GuardedTaskRunner::start(QCoreApplication::instance(),
                                             refreshOrdersThenDetails(actions->refreshOrders, &container, isAlive),
                                             QStringLiteral("[SyncRefresh]"));
                } else {
                    // With no refresh to wait for, the list and the details are invalidated within
                    // the same call.
                    container.invalidateByName(QStringLiteral("ordersControllerProvider"));
                    invalidateOrderDetails(container);
                }
                break;
        }
    }
}

}  // namespace korvala
