/*
 * Exposes the financial transaction and instalment repositories as providers, so that code needing
 * only these two can include a small header. Forward declarations suffice here; a caller that uses
 * a repository's methods must include its interface as well.
 */
#pragma once

#include <memory>

#include "platform/state/provider.h"

namespace korvala {

class IFinancialTransactionRepository;
class IInstallmentRepository;

// The money ledger and the instalment plans. Defined in repository_providers.cpp.
namespace repository_provider_detail {
std::shared_ptr<IFinancialTransactionRepository> financialTransactions(Ref& ref);
std::shared_ptr<IInstallmentRepository> installments(Ref& ref);
}  // namespace repository_provider_detail

// Inline const makes this one object shared by all translation units.
inline const Provider<IFinancialTransactionRepository> financialTransactionRepositoryProvider{
    QStringLiteral("financialTransactionRepositoryProvider"), repository_provider_detail::financialTransactions};
inline const Provider<IInstallmentRepository> installmentRepositoryProvider{
    QStringLiteral("installmentRepositoryProvider"), repository_provider_detail::installments};

}  // namespace korvala
