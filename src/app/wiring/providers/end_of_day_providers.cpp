/*
 * Picks the end-of-day repository, the core slot first and otherwise one over the legacy gateway,
 * and reads a day's closing report through it. The read is synchronous, so the value holds data or
 * an error as soon as it exists.
 */
#include "providers/end_of_day_providers.h"

#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "presentation/controllers/controller_errors.h"
#include "providers/core_next_providers.h"
#include "providers/database_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala::end_of_day_providers_detail {

std::shared_ptr<EndOfDayRepository> createRepository(Ref& ref) {
    if (std::shared_ptr<EndOfDayRepository> core = ref.watch(coreNextEndOfDayRepositoryProvider)) return core;
    const std::shared_ptr<DbGateway> gateway = ref.watch(dbGatewayProvider);
    if (!gateway) return nullptr;
    // The repository holds the gateway by reference: the value keeps it alive.
    struct Holder {
        // The initializer must read this->gateway: the parameter of the same name has already been
        // moved from. It also relies on gateway being declared before repository, since members
        // are initialized in declaration order.
        Holder(std::shared_ptr<DbGateway> gateway, std::shared_ptr<SharedPreferences> preferences)
            : gateway(std::move(gateway)), repository(*this->gateway, std::move(preferences)) {}
        std::shared_ptr<DbGateway> gateway;
        EndOfDayRepository repository;
    };
    auto holder = std::make_shared<Holder>(gateway, ref.watch(sharedPreferencesProvider));
    return std::shared_ptr<EndOfDayRepository>(holder, &holder->repository);
}

std::shared_ptr<const AsyncValue<EndOfDayReport>> createReport(Ref& ref, const QDate& day) {
    using Value = AsyncValue<EndOfDayReport>;
    const std::shared_ptr<EndOfDayRepository> repository = ref.watch(endOfDayRepositoryProvider);
    if (!repository) return std::make_shared<const Value>(Value::error(QStringLiteral("Veritabanı açık değil.")));
    try {
        // The read sits inside the try, so a std::exception turns into an error value that keeps
        // the exception beside its user message.
        return std::make_shared<const Value>(Value::data(repository->getReport(day)));
    } catch (const std::exception& error) {
        return std::make_shared<const Value>(Value::error(userMessageOf(error), std::current_exception()));
    }
}

}  // namespace korvala::end_of_day_providers_detail
