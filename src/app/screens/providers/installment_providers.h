#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "domain/repositories/customer_installment_entity.h"
#include "platform/state/provider_family.h"
#include "platform/state/state_notifier_provider.h"
#include "presentation/controllers/installments_notifier.h"

namespace korvala {

namespace installment_provider_detail {
std::shared_ptr<InstallmentsNotifier> controller(Ref& ref);
std::shared_ptr<std::vector<CustomerInstallmentEntity>> upcoming(Ref& ref);
std::shared_ptr<std::map<QString, std::int64_t>> dueSummary(Ref& ref);
std::shared_ptr<std::vector<CustomerInstallmentEntity>> planInstallments(Ref& ref, const QString& planId);
std::shared_ptr<std::vector<CustomerInstallmentEntity>> customerInstallments(Ref& ref, const QString& customerId);
std::shared_ptr<std::vector<CustomerInstallmentPlanEntity>> customerPlans(Ref& ref, const QString& customerId);
inline QString plainText(const QString& text) { return text; }
}  // namespace installment_provider_detail

// The terminal keys of the collections under way, kept across the list's rebuilds.
inline const Provider<TerminalActionKeys> terminalActionKeysProvider{
    QStringLiteral("terminalActionKeysProvider"), [](Ref&) { return std::make_shared<TerminalActionKeys>(); }};

// Kept for the whole run.
inline const StateNotifierProvider<InstallmentsNotifier> installmentsControllerProvider{
    QStringLiteral("installmentsControllerProvider"), installment_provider_detail::controller};

// Each follows the instalment repository and keeps its value until invalidated (the sync side
// does so by these names); a failing read reaches the reader.
// Open instalments due within 7 days, overdue ones included, earliest first.
inline const Provider<std::vector<CustomerInstallmentEntity>> upcomingInstallmentsProvider{
    QStringLiteral("upcomingInstallmentsProvider"), installment_provider_detail::upcoming};
// "overdue", "today", "upcoming" → counts.
inline const Provider<std::map<QString, std::int64_t>> dueInstallmentsSummaryProvider{
    QStringLiteral("dueInstallmentsSummaryProvider"), installment_provider_detail::dueSummary};
inline const ProviderFamily<std::vector<CustomerInstallmentEntity>, QString> planInstallmentsProvider{
    QStringLiteral("planInstallmentsProvider"), installment_provider_detail::planInstallments,
    installment_provider_detail::plainText};
inline const ProviderFamily<std::vector<CustomerInstallmentEntity>, QString> customerInstallmentsProvider{
    QStringLiteral("customerInstallmentsProvider"), installment_provider_detail::customerInstallments,
    installment_provider_detail::plainText};
inline const ProviderFamily<std::vector<CustomerInstallmentPlanEntity>, QString> customerInstallmentPlansProvider{
    QStringLiteral("customerInstallmentPlansProvider"), installment_provider_detail::customerPlans,
    installment_provider_detail::plainText};

// What an instalment write makes stale, for customer `customerId`, in this order: its plans
// and instalments, the due figures, its ledger, balance and record, its hazelnut advances, the
// four customer lists and their summary, the dashboard; then a sync request.
void invalidateAfterInstallmentWrite(ProviderContainer& container, const QString& customerId);
// Whether a terminal bridge is configured; false while the hardware record cannot be read.
bool hasConfiguredPosBridge(ProviderContainer& container);

}  // namespace korvala
