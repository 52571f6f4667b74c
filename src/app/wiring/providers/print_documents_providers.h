/*
 * Wires the services that print receipts and labels and run physical print tests. Both need the
 * printing repository and runtime, and both providers give null while either is missing. The
 * application service also gets a customer lookup, from the core shop's repository or else a
 * legacy one, and a way to ask for the cashier's name.
 */
#pragma once

#include <memory>

#include "infrastructure/printing/physical_print_test_service.h"
#include "infrastructure/printing/printing_application_service.h"
#include "infrastructure/repositories/sqlite_customer_repository.h"
#include "providers/auth_providers.h"
#include "providers/core_next_providers.h"
#include "providers/printing_providers.h"

namespace korvala {

// Completes missing customer data of receipts and labels; a failing read gives none. The
// cashier is read at each receipt, so a change of user needs no new service.
inline const Provider<PrintingApplicationService> printingApplicationServiceProvider{
    QStringLiteral("printingApplicationServiceProvider"), [](Ref& ref) -> std::shared_ptr<PrintingApplicationService> {
        const auto repository = ref.watch(printingRepositoryProvider);
        const auto runtime = ref.watch(printingRuntimeProvider);
        // Both sources are watched before this test, so the service is made once the missing one
        // appears. Callers must handle the null.
        if (!repository || !runtime) return nullptr;
        std::shared_ptr<ICustomerRepository> customers = ref.watch(coreNextCustomerRepositoryProvider);
        if (!customers) {
            const std::shared_ptr<DbGateway> gateway = ref.watch(printingDbGatewayProvider);
            // The pair built below keeps gateway and repository alive together, while the
            // resulting pointer shows only the repository.
            auto legacy = std::make_shared<SqliteCustomerRepository>(*gateway);
            // The repository holds the gateway by reference.
            customers = std::shared_ptr<ICustomerRepository>(
                std::make_shared<std::pair<std::shared_ptr<DbGateway>, std::shared_ptr<SqliteCustomerRepository>>>(
                    gateway, legacy),
                legacy.get());
        }
        return std::make_shared<SqlitePrintingApplicationService>(
            repository, runtime, [customers](QString id) -> QCoro::Task<std::optional<CustomerEntity>> {
                try {
                    // The id is a by-value parameter, so the coroutine owns its copy.
                    co_return customers->findById(id);
                } catch (const std::exception&) {
                    co_return std::nullopt;
                }
            },
            SystemClock::instance(),
            [container = &ref.container()]() -> QString {
                // Holds a plain pointer, so the container must outlive the service. Read is used
                // because this runs long after the factory has returned.
                const std::shared_ptr<const AuthUser> user = container->read(currentUserProvider);
                // With nobody signed in the cashier name is empty.
                return user ? user->name : QString();
            });
    }};

inline const Provider<PhysicalPrintTestService> physicalPrintTestServiceProvider{
    QStringLiteral("physicalPrintTestServiceProvider"), [](Ref& ref) -> std::shared_ptr<PhysicalPrintTestService> {
        const auto repository = ref.watch(printingRepositoryProvider);
        const auto runtime = ref.watch(printingRuntimeProvider);
        if (!repository || !runtime) return nullptr;
        return std::make_shared<PhysicalPrintTestService>(repository, runtime);
    }};

}  // namespace korvala
