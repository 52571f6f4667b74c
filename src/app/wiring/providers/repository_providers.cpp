#include "providers/repository_providers.h"

#include "core_next/infrastructure/database/core_app_database.h"
#include "domain/repositories/customer_search_service.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/device_manager.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/database/legacy_secret_scrubber.h"
#include "infrastructure/repositories/sqlite_audit_repository.h"
#include "infrastructure/repositories/sqlite_business_profile_repository.h"
#include "infrastructure/repositories/sqlite_customer_repository.h"
#include "infrastructure/repositories/sqlite_financial_transaction_repository.h"
#include "infrastructure/repositories/sqlite_installment_repository.h"
#include "infrastructure/repositories/sqlite_order_repository.h"
#include "infrastructure/repositories/sqlite_product_repository.h"
#include "infrastructure/repositories/sqlite_recovery_repository.h"
#include "infrastructure/repositories/sqlite_sale_repository.h"
#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "infrastructure/repositories/sqlite_user_repository.h"
#include "infrastructure/security/secure_token_storage.h"
#include "infrastructure/services/audit_log_service.h"
#include "infrastructure/services/audit_service.h"
#include "infrastructure/services/backup_service.h"
#include "infrastructure/services/dataset_loader_service.h"
#include "platform/keep_alive.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "platform/uuid.h"
#include "providers/auth_providers.h"
#include "providers/catalogue_source_providers.h"
#include "providers/core_next_providers.h"
#include "providers/database_providers.h"
#include "providers/hardware_providers.h"

namespace korvala::repository_provider_detail {

namespace {

template <class Interface, class Legacy, class... Extra>
std::shared_ptr<Interface> coreOrLegacy(Ref& ref, const Provider<Interface>& coreSlot, Extra&&... extra) {
    if (std::shared_ptr<Interface> core = ref.watch(coreSlot)) return core;
    const std::shared_ptr<DbGateway> gateway = ref.watch(dbGatewayProvider);
    return keeping<Interface>(std::make_shared<Legacy>(*gateway, std::forward<Extra>(extra)...), gateway);
}

template <class Interface, class Legacy>
std::shared_ptr<Interface> legacyOnly(Ref& ref) {
    const std::shared_ptr<DbGateway> gateway = ref.watch(dbGatewayProvider);
    return keeping<Interface>(std::make_shared<Legacy>(*gateway), gateway);
}

UuidSource& uuids() {
    static RandomUuidSource source;
    return source;
}

}  // namespace

std::shared_ptr<IProductRepository> products(Ref& ref) {
    if (std::shared_ptr<IProductRepository> core = ref.watch(coreNextProductRepositoryProvider)) return core;
    // The legacy list reads through the mounted dataset, when there is one.
    const std::shared_ptr<DbGateway> gateway = ref.watch(dbGatewayProvider);
    const std::shared_ptr<DatasetLoaderService> dataset = ref.watch(datasetLoaderServiceProvider);
    return keeping<IProductRepository>(std::make_shared<SqliteProductRepository>(*gateway, dataset.get()), gateway,
                                       dataset);
}
std::shared_ptr<ICustomerRepository> customers(Ref& ref) {
    return coreOrLegacy<ICustomerRepository, SqliteCustomerRepository>(ref, coreNextCustomerRepositoryProvider);
}
std::shared_ptr<IOrderRepository> orders(Ref& ref) {
    return coreOrLegacy<IOrderRepository, SqliteOrderRepository>(ref, coreNextOrderRepositoryProvider);
}
std::shared_ptr<ISaleRepository> sales(Ref& ref) {
    return coreOrLegacy<ISaleRepository, SqliteSaleRepository>(ref, coreNextSaleRepositoryProvider);
}
std::shared_ptr<IFinancialTransactionRepository> financialTransactions(Ref& ref) {
    if (auto core = ref.watch(coreNextFinancialTransactionRepositoryProvider)) return core;
    const QString deviceId = ref.watch(deviceManagerProvider)->getDeviceId();
    return coreOrLegacy<IFinancialTransactionRepository, SqliteFinancialTransactionRepository>(
        ref, coreNextFinancialTransactionRepositoryProvider, deviceId);
}
std::shared_ptr<ISettingsRepository> settings(Ref& ref) {
    if (auto core = ref.watch(coreNextSettingsRepositoryProvider)) return core;
    return ref.watch(legacySettingsRepositoryProvider);
}
std::shared_ptr<ISettingsRepository> legacySettings(Ref& ref) {
    // An SMS key that an older version left in clear moves into the app's one secret store at
    // the first read; the copies of the file lose it too.
    const std::shared_ptr<DbGateway> gateway = ref.watch(dbGatewayProvider);
    const std::shared_ptr<SecureTokenStorage> secrets = ref.watch(secureTokenStorageProvider);
    const std::shared_ptr<LegacySecretScrubber> scrubber = ref.watch(legacySecretScrubberProvider);
    auto repository = std::make_shared<SqliteSettingsRepository>(*gateway, SystemClock::instance(), secrets.get(),
                                                                 [scrubber] { scrubber->request(); },
                                                                 [scrubber] { scrubber->noteOwed(); });
    return keeping<ISettingsRepository>(std::move(repository), gateway, secrets);
}
std::shared_ptr<IUserRepository> users(Ref& ref) {
    return coreOrLegacy<IUserRepository, SqliteUserRepository>(ref, coreNextUserRepositoryProvider);
}
std::shared_ptr<IInstallmentRepository> installments(Ref& ref) {
    return coreOrLegacy<IInstallmentRepository, SqliteInstallmentRepository>(ref, coreNextInstallmentRepositoryProvider,
                                                                             uuids());
}
std::shared_ptr<IBusinessProfileRepository> businessProfile(Ref& ref) {
    return legacyOnly<IBusinessProfileRepository, SqliteBusinessProfileRepository>(ref);
}
std::shared_ptr<IRecoveryRepository> recovery(Ref& ref) {
    return coreOrLegacy<IRecoveryRepository, SqliteRecoveryRepository>(ref, coreNextRecoveryRepositoryProvider);
}
std::shared_ptr<IAuditRepository> audit(Ref& ref) { return legacyOnly<IAuditRepository, SqliteAuditRepository>(ref); }

std::shared_ptr<AuditService> auditService(Ref& ref) {
    const std::shared_ptr<IAuditRepository> repository = ref.watch(auditRepositoryProvider);
    const std::shared_ptr<DeviceManager> devices = ref.watch(deviceManagerProvider);
    // Asked at each event, so a later sign-in is the actor without a rebuild.
    ProviderContainer* const container = &ref.container();
    auto service = std::make_shared<AuditService>(
        *repository,
        [container]() -> std::optional<AuthUser> {
            const std::shared_ptr<const AuthUser> user = container->read(currentUserProvider);
            return user ? std::optional<AuthUser>(*user) : std::nullopt;
        },
        [devices]() -> std::optional<QString> { return devices->getDeviceId(); }, uuids());
    return keeping(std::move(service), repository, devices);
}

std::shared_ptr<AuditLogService> auditLogService(Ref& ref) {
    const std::shared_ptr<DbGateway> gateway = ref.watch(dbGatewayProvider);
    // Asked at each row, so the row names whoever is signed in then, never "system".
    ProviderContainer* const container = &ref.container();
    auto service = std::make_shared<AuditLogService>(
        *gateway,
        [container]() -> std::optional<AuthUser> {
            const std::shared_ptr<const AuthUser> user = container->read(currentUserProvider);
            return user ? std::optional<AuthUser>(*user) : std::nullopt;
        },
        uuids());
    return keeping(std::move(service), gateway);
}

std::shared_ptr<BackupService> backupService(Ref& ref) {
    const std::shared_ptr<DatabaseManager> manager = ref.watch(databaseManagerProvider);
    const std::shared_ptr<SharedPreferences> preferences = ref.watch(sharedPreferencesProvider);
    const std::shared_ptr<AuditService> auditTrail = ref.watch(auditServiceProvider);
    BackupServiceOptions options;
    options.preferences = preferences.get();
    options.audit = auditTrail.get();
    options.coreDatabasePath = [manager] {
        return CoreAppDatabase::coreDatabasePathOverride().value_or(manager->getCoreNextDatabasePath());
    };
    return keeping(std::make_shared<BackupService>(*manager, std::move(options)), manager, preferences, auditTrail);
}

std::shared_ptr<CustomerSearchService> customerSearch(Ref& ref) {
    const std::shared_ptr<ICustomerRepository> repository = ref.watch(customerRepositoryProvider);
    return keeping(std::make_shared<CustomerSearchService>(*repository), repository);
}

std::shared_ptr<std::vector<ProductEntity>> allProducts(Ref& ref) {
    return std::make_shared<std::vector<ProductEntity>>(ref.watch(productRepositoryProvider)->findAll());
}
std::shared_ptr<std::vector<ProductEntity>> lowStockProducts(Ref& ref) {
    return std::make_shared<std::vector<ProductEntity>>(ref.watch(productRepositoryProvider)->getLowStockProducts());
}
std::shared_ptr<std::vector<CustomerEntity>> allCustomers(Ref& ref) {
    return std::make_shared<std::vector<CustomerEntity>>(ref.watch(customerRepositoryProvider)->findAll());
}
std::shared_ptr<std::vector<CustomerEntity>> debtors(Ref& ref) {
    return std::make_shared<std::vector<CustomerEntity>>(ref.watch(customerRepositoryProvider)->getDebtors());
}
std::shared_ptr<std::vector<SaleEntity>> allSales(Ref& ref) {
    return std::make_shared<std::vector<SaleEntity>>(ref.watch(saleRepositoryProvider)->findAll());
}
std::shared_ptr<double> todayRevenue(Ref& ref) {
    return std::make_shared<double>(ref.watch(saleRepositoryProvider)->getTodayRevenue());
}

}  // namespace korvala::repository_provider_detail
