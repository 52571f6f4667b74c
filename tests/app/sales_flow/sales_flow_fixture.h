#pragma once

#include <QCoreApplication>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/infrastructure/database/gate_support.h"
#include "app/infrastructure/repositories/repository_fixture.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/routing/dual_database_routing_coordinator.h"
#include "domain/models/auth_user.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "platform/uuid.h"
#include "providers/auth_providers.h"
#include "providers/database_providers.h"
#include "providers/event_providers.h"
#include "providers/sales_providers.h"
#include "providers/shared_preferences_providers.h"
#include "providers/sync_providers.h"

namespace korvala {
struct ProductEntity;
}

namespace korvala::testing {

// Version-4 texts in a predictable order: "00000000-0000-4000-8000-000000000001", ...
class CountingUuidSource final : public UuidSource {
public:
    QString next() override {
        return QStringLiteral("00000000-0000-4000-8000-%1").arg(++count_, 12, 10, QLatin1Char('0'));
    }

private:
    int count_ = 0;
};

template <class T>
std::shared_ptr<T> borrowed(T& value) {
    return std::shared_ptr<T>(std::shared_ptr<void>(), &value);
}

// The sales layer over a real legacy file, a real preferences file and, when asked, a real core
// file routed as start-up routes it; the signed-in user and the sync requests are observable.
class SalesFlowTest : public RepositoryTest {
protected:
    void SetUp() override {
        RepositoryTest::SetUp();
        const QString root = path();
        CoreAppDatabase::setFolders({[root] { return root + QStringLiteral("/sqlite"); },
                                     [root] { return root + QStringLiteral("/support"); }});
        CoreAppDatabase::setCoreDatabasePathOverride(std::nullopt);
        preferences_ = std::make_shared<SharedPreferences>(preferencesPath());
        user_ = AuthUser{};
        user_->id = QStringLiteral("user-1");
        user_->name = QStringLiteral("Ayşe Kasa");
        user_->role = UserRole::cashier;
        setSyncRequestHook([this](ProviderContainer&) { ++syncRequests_; });
    }
    void TearDown() override {
        container_.reset();
        stopped_.clear();
        setSyncRequestHook({});
        DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
        core_.reset();
        CoreAppDatabase::closeAllActiveConnections();
        CoreAppDatabase::setCoreDatabasePathOverride(std::nullopt);
        CoreAppDatabase::setFolders(CoreDatabaseFolders::platformDefaults());
        RepositoryTest::TearDown();
    }

    QString preferencesPath() const { return file(QStringLiteral("shared_preferences.json")); }

    std::vector<ProviderOverride> overrides() {
        std::vector<ProviderOverride> list;
        if (core_) list = DualDatabaseRoutingCoordinator::createRepositoryOverrides(core_, true);
        list.push_back(databaseManagerProvider.overrideWithValue(borrowed(*manager_)));
        list.push_back(dbGatewayProvider.overrideWithValue(std::shared_ptr<DbGateway>(borrowed(*gateway_))));
        list.push_back(eventPublisherProvider.overrideWithValue(borrowed(events_)));
        list.push_back(sharedPreferencesProvider.overrideWithValue(preferences_));
        list.push_back(currentUserProvider.overrideWith([this](Ref&) -> std::shared_ptr<const AuthUser> {
            return user_ ? std::make_shared<const AuthUser>(*user_) : nullptr;
        }));
        list.push_back(idempotencyKeyGeneratorProvider.overrideWithValue(std::make_shared<IdempotencyKeyGenerator>(uuids_)));
        // Sync requests are counted by the hook; a real pass would reach for a cloud these tests
        // do not run and outlive the files it was given.
        list.push_back(syncProvider.overrideWith([](Ref&) { return std::shared_ptr<SyncNotifier>(); }));
        // A test's own override of a provider replaces the routing's.
        for (const ProviderOverride& extra : extraOverrides_) {
            std::erase_if(list, [&](const ProviderOverride& item) { return &item.provider() == &extra.provider(); });
            list.push_back(extra);
        }
        return list;
    }

    ProviderContainer& container() {
        if (!container_) container_ = std::make_unique<ProviderContainer>(overrides());
        return *container_;
    }
    SalesFlowNotifier& flow() { return *container().read(salesFlowProvider.notifier); }
    SalesController& sales() { return *container().read(salesControllerProvider.notifier); }
    SalesHistoryController& history() { return *container().read(salesHistoryControllerProvider.notifier); }

    // The counter goes idle: the waiting audit rows and save run.
    void settle() {
        QCoreApplication::processEvents();
        if (!container_ || !container_->exists(salesFlowProvider.notifier)) return;
        ASSERT_TRUE(QTest::qWaitFor([this] { return !flow().hasPendingWrites(); }, 60'000));
    }

    // The program stops without ending anything (as a kill would) and starts again on the same
    // files; the stopped one is put aside until the test is over.
    void restartWithoutFlush() {
        stopped_.push_back(std::move(container_));
        preferences_ = std::make_shared<SharedPreferences>(preferencesPath());
    }
    // The program ends normally and starts again on the same files.
    void restart() {
        container_.reset();
        preferences_ = std::make_shared<SharedPreferences>(preferencesPath());
    }

    void useCoreEngine() {
        core_ = CoreAppDatabase::open(file(QStringLiteral("core.db")));
        container_.reset();
    }
    SqliteConnection& coreDb() { return *core_->targetDb(); }
    void addCoreProduct(const QString& id, const QString& name, std::int64_t priceCents, double stock = 50.0) {
        coreDb().execute(QStringLiteral("INSERT INTO products (id, barcode, name, price_cents, vat_rate, unit, sale_type, "
                                        "stock_quantity, track_stock, is_deleted, updated_at) "
                                        "VALUES (?, ?, ?, ?, 20, 'piece', 'piece', ?, 1, 0, 0)"),
                         {id, id, name, priceCents, stock});
    }
    void addCoreCustomer(const QString& id, const QString& name) {
        coreDb().execute(QStringLiteral("INSERT INTO customers (id, name, balance_cents, credit_limit_cents, is_deleted, "
                                        "updated_at) VALUES (?, ?, 0, 0, 0, 0)"),
                         {id, name});
    }
    std::int64_t coreCount(const QString& sql) { return coreDb().queryInt64(sql).value_or(0); }

    void holdMaintenanceLock() {
        DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked));
    }
    void releaseMaintenanceLock() { DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr); }

    std::int64_t countOf(const QString& sql, const std::vector<SqliteValue>& args = {}) {
        return db().queryInt64(sql, args).value_or(0);
    }

    // The flow's audit trail as "action before→after" lines, oldest first.
    std::vector<QString> flowAuditTrail() {
        std::vector<QString> trail;
        for (const SqliteRow& row : db().query(QStringLiteral(
                 "SELECT action, details FROM audit_logs WHERE user_name = 'AuditLogger' ORDER BY rowid"))) {
            const Json details = parseJson(row.textOr(QStringLiteral("details")));
            trail.push_back(row.textOr(QStringLiteral("action")) + QLatin1Char(' ') +
                            jsonString(details, "before") + QStringLiteral("→") + jsonString(details, "after"));
        }
        return trail;
    }
    Json lastFlowAuditMetadata() {
        const auto row = db().queryOne(QStringLiteral(
            "SELECT details FROM audit_logs WHERE user_name = 'AuditLogger' ORDER BY rowid DESC LIMIT 1"));
        return row ? parseJson(row->textOr(QStringLiteral("details")))["metadata"] : Json();
    }

    // Defined in sales_flow_products.h, which only the suites that put products in a cart
    // include: the product record stays out of the others.
    static ProductEntity piece(const QString& id, double price, const QString& name = QStringLiteral("Çay"));
    static ProductEntity weighed(const QString& id, double pricePerKilogram, int minimumGrams = 1);
    // A sale as a test asks for it: the cart and the payment the controller records.
    struct TestSale {
        QString customerId;
        QString idempotencyKey;
        std::vector<SaleCartLine> items;
        QString paymentMethod = QStringLiteral("cash");
        std::optional<Json> terminalMetadata;
        MoneyCents discountAmount;
        MoneyCents paidAmount;
    };
    SaleEntity sell(const TestSale& input) {
        SaleCart cart;
        cart.customerId = input.customerId;
        cart.idempotencyKey = input.idempotencyKey;
        cart.lines = input.items;
        cart.discount = input.discountAmount;
        return sales().createSale(cart, {input.paymentMethod, input.paidAmount, input.terminalMetadata}).sale;
    }
    // The counter's cart paid in full by its payment word.
    RecordedSale sellTheCartAsItStands() {
        const SalesFlowState& cart = flow().state();
        return sales().createSale(saleCartOf(cart), {cart.paymentMethod, cart.total(), std::nullopt});
    }
    // Pieces, or kilograms of a weighed product; the price in lira as a test writes it.
    static SaleCartLine cartLine(const QString& productId, double quantity, double unitPrice, bool isWeighed = false) {
        return {productId, QStringLiteral("Ürün"),
                MoneyCents::roundHalfAwayFromZero(isWeighed ? quantity * 1000.0 : quantity), MoneyCents::fromLira(unitPrice),
                isWeighed};
    }

    static SaleItemInput saleLine(const QString& productId, double quantity, double unitPrice) {
        SaleItemInput item;
        item.productId = productId;
        item.productName = QStringLiteral("Ürün");
        item.quantity = static_cast<std::int64_t>(quantity);
        item.saleQuantity = quantity;
        item.unitPrice = unitPrice;
        return item;
    }

    template <class Error>
    static QString errorText(const std::function<void()>& action) {
        try {
            action();
        } catch (const Error& error) {
            return error.message();
        }
        return QStringLiteral("<no error>");
    }

    std::shared_ptr<SharedPreferences> preferences_;
    std::shared_ptr<CountingUuidSource> uuids_ = std::make_shared<CountingUuidSource>();
    std::optional<AuthUser> user_;
    std::shared_ptr<CoreAppDatabase> core_;
    std::vector<ProviderOverride> extraOverrides_;
    std::unique_ptr<ProviderContainer> container_;
    std::vector<std::unique_ptr<ProviderContainer>> stopped_;
    int syncRequests_ = 0;
};

}  // namespace korvala::testing
