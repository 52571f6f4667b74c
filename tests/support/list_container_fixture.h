#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/infrastructure/database/legacy_db_fixture.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/routing/dual_database_routing_coordinator.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/list_controller_support.h"
#include "providers/database_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala {
struct ProductEntity;
}

namespace korvala::testing {

enum class ListBackend { legacy, core };

inline std::string listBackendName(const ::testing::TestParamInfo<ListBackend>& info) {
    return info.param == ListBackend::legacy ? "legacy" : "core";
}

// A provider container over a real legacy v66 file or a real core v9 file in a temporary
// folder, the way the start-up routing wires either; sync requests are counted.
class ListContainerTest : public LegacyDbTest, public ::testing::WithParamInterface<ListBackend> {
protected:
    void SetUp() override {
        LegacyDbTest::SetUp();
        const QString root = path();
        TelemetryService::setInstance(std::make_unique<TelemetryService>(root + QStringLiteral("/telemetry.jsonl")));
        CoreAppDatabase::setFolders({[root] { return root + QStringLiteral("/sqlite"); },
                                     [root] { return root + QStringLiteral("/support"); }});
        preferences_ = std::make_shared<SharedPreferences>(root + QStringLiteral("/shared_preferences.json"));
        if (isCore()) core_ = CoreAppDatabase::open(file(QStringLiteral("core.db")));
        container_ = makeContainer();
    }
    void TearDown() override {
        container_.reset();
        core_.reset();
        CoreAppDatabase::closeAllActiveConnections();
        CoreAppDatabase::setFolders(CoreDatabaseFolders::platformDefaults());
        TelemetryService::setInstance(nullptr);
        LegacyDbTest::TearDown();
    }

    bool isCore() const { return GetParam() == ListBackend::core; }

    std::unique_ptr<ProviderContainer> makeContainer(std::vector<ProviderOverride> extra = {}) {
        std::vector<ProviderOverride> overrides =
            isCore() ? DualDatabaseRoutingCoordinator::createRepositoryOverrides(core_, false)
                     : std::vector<ProviderOverride>{};
        DatabaseManager* manager = manager_.get();
        overrides.push_back(databaseManagerProvider.overrideWithValue(
            std::shared_ptr<DatabaseManager>(manager, [](DatabaseManager*) {})));
        overrides.push_back(sharedPreferencesProvider.overrideWithValue(preferences_));
        const std::shared_ptr<int> syncRequests = syncRequests_;
        overrides.push_back(listSyncRequestProvider.overrideWithValue(
            std::make_shared<SyncRequest>([syncRequests](ProviderContainer&) { ++*syncRequests; })));
        for (ProviderOverride& item : extra) overrides.push_back(std::move(item));
        return std::make_unique<ProviderContainer>(std::move(overrides));
    }

    ProviderContainer& container() { return *container_; }
    int syncRequests() const { return *syncRequests_; }

    // Many writes in one transaction, so a seed of a thousand rows is quick.
    void inOneTransaction(const std::function<void()>& body) {
        if (isCore()) {
            core_->transaction([&](SqliteConnection&) { body(); });
        } else {
            container().read(dbGatewayProvider)->transaction(body);
        }
    }

    static CustomerEntity customer(const QString& id, const QString& name, const QString& phone = {},
                                   double balance = 0.0) {
        CustomerEntity entity;
        entity.id = id;
        entity.name = name;
        entity.phone = phone;
        entity.balance = balance;
        entity.createdAt = Timestamp::fromLocal(2025, 3, 1, 9, 0, 0);
        return entity;
    }

    // Defined in list_container_products.h, which only the suites of products include: the
    // product record stays out of every other list suite.
    static ProductEntity product(const QString& id, const QString& name, double price = 10.0, double quantity = 5.0);
    // The counter's two products: A, whose own barcode starts with "2" as scale codes do, and
    // the weighed B, whose code is digits 3 to 7 of A's barcode. A scale reading of A's code
    // would wrongly sell B.
    static ProductEntity productA();
    static ProductEntity productB();
    void seedCounterProducts();

    std::shared_ptr<SharedPreferences> preferences_;
    std::shared_ptr<CoreAppDatabase> core_;
    std::unique_ptr<ProviderContainer> container_;
    const std::shared_ptr<int> syncRequests_ = std::make_shared<int>(0);
};

}  // namespace korvala::testing
