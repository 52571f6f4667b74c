#include "core_next/infrastructure/repositories/core_next_hazelnut_repository.h"

#include "core_next/infrastructure/database/core_app_database.h"

namespace korvala {

CoreNextHazelnutRepository::CoreNextHazelnutRepository(std::shared_ptr<SqliteConnection> connection, const Clock& clock)
    : CoreGatewayHolder(std::move(connection)), SqliteHazelnutRepository(coreGateway, clock) {}

std::shared_ptr<CoreNextHazelnutRepository> CoreNextHazelnutRepository::fromCoreAppDatabase(const CoreAppDatabase& database) {
    return std::make_shared<CoreNextHazelnutRepository>(database.targetDb());
}

std::vector<HazelnutPriceCutEntity> CoreNextHazelnutRepository::getAllPriceCuts(const std::optional<QString>& customerId) {
    SqliteConnection& db = *connection;
    if (!db.isOpen()) return {};
    const HazelnutPriceCutQuery query = hazelnutPriceCutQuery(db.query(QStringLiteral("PRAGMA table_info(customers)")), customerId);
    return mapPriceCuts(db.query(query.sql, query.arguments), clock());
}

}  // namespace korvala
