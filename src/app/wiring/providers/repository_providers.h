#pragma once

#include <memory>
#include <vector>

#include "platform/state/provider.h"

namespace korvala {

class AuditLogService;
class AuditService;
class BackupService;
class CustomerSearchService;
class IAuditRepository;
class IBusinessProfileRepository;
class ICustomerRepository;
class IFinancialTransactionRepository;
class IInstallmentRepository;
class IOrderRepository;
class IProductRepository;
class IRecoveryRepository;
class ISaleRepository;
class ISettingsRepository;
class IUserRepository;
struct CustomerEntity;
struct ProductEntity;
struct SaleEntity;

// Each repository provider answers with its core slot's value when the start-up routing set
// one, else with the legacy SQLite repository over the gateway; both watch what they use, so
// a new core database or gateway rebuilds them and everything that read them.
namespace repository_provider_detail {
std::shared_ptr<IProductRepository> products(Ref& ref);
std::shared_ptr<ICustomerRepository> customers(Ref& ref);
std::shared_ptr<IOrderRepository> orders(Ref& ref);
std::shared_ptr<ISaleRepository> sales(Ref& ref);
std::shared_ptr<IFinancialTransactionRepository> financialTransactions(Ref& ref);
std::shared_ptr<ISettingsRepository> settings(Ref& ref);
std::shared_ptr<ISettingsRepository> legacySettings(Ref& ref);
std::shared_ptr<IUserRepository> users(Ref& ref);
std::shared_ptr<IInstallmentRepository> installments(Ref& ref);
std::shared_ptr<IBusinessProfileRepository> businessProfile(Ref& ref);
std::shared_ptr<IRecoveryRepository> recovery(Ref& ref);
std::shared_ptr<IAuditRepository> audit(Ref& ref);
std::shared_ptr<AuditService> auditService(Ref& ref);
std::shared_ptr<AuditLogService> auditLogService(Ref& ref);
std::shared_ptr<BackupService> backupService(Ref& ref);
std::shared_ptr<CustomerSearchService> customerSearch(Ref& ref);
std::shared_ptr<std::vector<ProductEntity>> allProducts(Ref& ref);
std::shared_ptr<std::vector<ProductEntity>> lowStockProducts(Ref& ref);
std::shared_ptr<std::vector<CustomerEntity>> allCustomers(Ref& ref);
std::shared_ptr<std::vector<CustomerEntity>> debtors(Ref& ref);
std::shared_ptr<std::vector<SaleEntity>> allSales(Ref& ref);
std::shared_ptr<double> todayRevenue(Ref& ref);
}  // namespace repository_provider_detail

#define KORVALA_PROVIDER(Type, name, factory) \
    inline const Provider<Type> name{QStringLiteral(#name), repository_provider_detail::factory};

KORVALA_PROVIDER(IProductRepository, productRepositoryProvider, products)
KORVALA_PROVIDER(ICustomerRepository, customerRepositoryProvider, customers)
KORVALA_PROVIDER(IOrderRepository, orderRepositoryProvider, orders)
KORVALA_PROVIDER(ISaleRepository, saleRepositoryProvider, sales)
KORVALA_PROVIDER(IFinancialTransactionRepository, financialTransactionRepositoryProvider, financialTransactions)
KORVALA_PROVIDER(ISettingsRepository, settingsRepositoryProvider, settings)
KORVALA_PROVIDER(IUserRepository, userRepositoryProvider, users)
KORVALA_PROVIDER(IInstallmentRepository, installmentRepositoryProvider, installments)
// Always the legacy gateway's.
KORVALA_PROVIDER(ISettingsRepository, legacySettingsRepositoryProvider, legacySettings)
KORVALA_PROVIDER(IBusinessProfileRepository, businessProfileRepositoryProvider, businessProfile)
KORVALA_PROVIDER(IRecoveryRepository, recoveryRepositoryProvider, recovery)
KORVALA_PROVIDER(IAuditRepository, auditRepositoryProvider, audit)
// The audit chain of the signed-in user on this device (the id from deviceManagerProvider).
KORVALA_PROVIDER(AuditService, auditServiceProvider, auditService)
KORVALA_PROVIDER(AuditLogService, auditLogServiceProvider, auditLogService)
KORVALA_PROVIDER(BackupService, backupServiceProvider, backupService)
KORVALA_PROVIDER(CustomerSearchService, customerSearchServiceProvider, customerSearch)
// Cached lists, read once; the refresh after a sync invalidates them by name.
KORVALA_PROVIDER(std::vector<ProductEntity>, allProductsProvider, allProducts)
KORVALA_PROVIDER(std::vector<ProductEntity>, lowStockProductsProvider, lowStockProducts)
KORVALA_PROVIDER(std::vector<CustomerEntity>, allCustomersProvider, allCustomers)
KORVALA_PROVIDER(std::vector<CustomerEntity>, debtorsProvider, debtors)
KORVALA_PROVIDER(std::vector<SaleEntity>, allSalesProvider, allSales)
KORVALA_PROVIDER(double, todayRevenueProvider, todayRevenue)

#undef KORVALA_PROVIDER

}  // namespace korvala
