#pragma once
// A shop on a legacy file, or routed to a core file as the start-up routing does, with a
// provider container over it; each in its own temporary folder.
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/routing/dual_database_routing_coordinator.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "providers/database_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala::bench {

struct RoutedShop {
    QTemporaryDir dir;
    std::unique_ptr<DatabaseManager> manager;
    std::shared_ptr<CoreAppDatabase> core;
    std::unique_ptr<ProviderContainer> container;

    // `isSalesEngineCore`: sales go to the core engine too, not only the repositories. An
    // `extra` override replaces the routing's own for the same provider.
    RoutedShop(bool isCore, bool isSalesEngineCore, std::vector<ProviderOverride> extra = {}) {
        const QString root = dir.path();
        DatabaseManagerOptions options;
        options.applicationSupportFolder = [root] { return root; };
        options.inMemory = false;
        manager = std::make_unique<DatabaseManager>(std::move(options));
        std::vector<ProviderOverride> overrides;
        if (isCore) {
            core = CoreAppDatabase::open(dir.filePath(QStringLiteral("core.db")));
            overrides = DualDatabaseRoutingCoordinator::createRepositoryOverrides(core, isSalesEngineCore);
        }
        DatabaseManager* raw = manager.get();
        overrides.push_back(databaseManagerProvider.overrideWithValue(std::shared_ptr<DatabaseManager>(raw, [](DatabaseManager*) {})));
        overrides.push_back(sharedPreferencesProvider.overrideWithValue(
            std::make_shared<SharedPreferences>(dir.filePath(QStringLiteral("prefs.json")))));
        for (ProviderOverride& item : extra) {
            std::erase_if(overrides, [&](const ProviderOverride& own) { return &own.provider() == &item.provider(); });
            overrides.push_back(std::move(item));
        }
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }

    // Seeds in one transaction of the shop's own database.
    void inOneTransaction(const std::function<void()>& body) {
        if (core) {
            core->transaction([&](SqliteConnection&) { body(); });
        } else {
            container->read(dbGatewayProvider)->transaction(body);
        }
    }
};

}  // namespace korvala::bench
