#pragma once

#include <memory>
#include <vector>

#include "core_next/infrastructure/routing/database_routing_resolver.h"
#include "platform/state/provider.h"

namespace korvala {

class CoreAppDatabase;

struct DualDatabaseRoutingResult {
    RoutingDecision decision = RoutingDecision::legacyFallback;
    QString path;
    bool isTargetSelected = false;
    // Present exactly when isTargetSelected.
    std::shared_ptr<CoreAppDatabase> targetDb;

    QString toString() const;
};

// Opens the core file when the resolver selects it, and makes the provider overrides that put
// the core repositories and executors in place of the legacy ones.
class DualDatabaseRoutingCoordinator {
public:
    using DatabaseOpener = std::function<std::shared_ptr<CoreAppDatabase>(const QString& path)>;

    explicit DualDatabaseRoutingCoordinator(DatabaseRoutingResolver resolver = DatabaseRoutingResolver(),
                                            DatabaseOpener opener = {});

    // A selected target that fails to open is blocked; throws only what resolve() throws.
    DualDatabaseRoutingResult resolveAndOpen(const SqliteConnectionFactory& dbFactory, const QString& legacyDbPath,
                                             const std::optional<QString>& requestedTenantId,
                                             const QString& targetDbPath) const;

    // 14 overrides, 19 with the sales engine. Each (but the active database and the engine
    // flag) is built on the active core database when first read: the active database
    // provider's value while it is set and open, else `database`; each is rebuilt when that
    // provider changes.
    static std::vector<ProviderOverride> createRepositoryOverrides(std::shared_ptr<CoreAppDatabase> database,
                                                                   bool enableSalesEngine);

    // The start-up routing: when the target is selected and opened, records its path as the
    // core path override and returns the overrides with the sales-engine flag set to
    // `enableSalesEngine` (once: a second override of one provider would refuse the whole
    // list); otherwise none.
    std::optional<std::vector<ProviderOverride>> routeAtStartup(const SqliteConnectionFactory& dbFactory,
                                                                bool enableSalesEngine, const QString& legacyDbPath,
                                                                const std::optional<QString>& requestedTenantId,
                                                                const QString& targetDbPath) const;

private:
    DatabaseRoutingResolver resolver_;
    DatabaseOpener opener_;
};

}  // namespace korvala
