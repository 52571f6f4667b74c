#pragma once

#include <memory>

#include "domain/events/event_publisher.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/repositories/sqlite_hazelnut_repository.h"

namespace korvala {

class CoreAppDatabase;

namespace core_hazelnut_detail {
// Built before the legacy base so that the base can hold the gateway.
struct CoreGatewayHolder {
    explicit CoreGatewayHolder(std::shared_ptr<SqliteConnection> connection)
        : connection(std::move(connection)), coreGateway(*this->connection, events) {}
    std::shared_ptr<SqliteConnection> connection;
    // Nothing is published by the reads; the gateway needs a publisher to hold events for.
    EventPublisher events;
    DbGatewayImpl coreGateway;
};
}  // namespace core_hazelnut_detail

// The hazelnut store on the core database: the legacy statements on a gateway fixed to the
// core connection, and its own reads where the core database differs.
class CoreNextHazelnutRepository final : private core_hazelnut_detail::CoreGatewayHolder,
                                         public SqliteHazelnutRepository {
public:
    explicit CoreNextHazelnutRepository(std::shared_ptr<SqliteConnection> connection,
                                        const Clock& clock = SystemClock::instance());
    static std::shared_ptr<CoreNextHazelnutRepository> fromCoreAppDatabase(const CoreAppDatabase& database);

    std::vector<HazelnutPriceCutEntity> getAllPriceCuts(const std::optional<QString>& customerId = std::nullopt) override;

    SqliteConnection& coreConnection() const { return *connection; }
};

}  // namespace korvala
