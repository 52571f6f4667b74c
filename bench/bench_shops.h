/*
 * Sets up file databases and ready-made requests, so that a bench can time selling apart from the
 * seeding, which the constructors do. LegacyShop opens and fills its file through a
 * DatabaseManager and puts a gateway on top; LegacyCounter builds the repositories and services
 * over that gateway and sends one stored request through sell() again and again. CoreShop seeds
 * its file, reads back the rows it will sell, and leaves running the checkout to the caller, who
 * gets a fresh request from nextRequest(). Both kinds of sale have kLines lines.
 */
#pragma once
// The shops the benchmarks sell in: a legacy file with five products in stock, and a core file
// with 200 products and a customer, each in its own temporary folder.
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "core_next/domain/use_cases/core_checkout_use_case.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "domain/events/event_publisher.h"
#include "domain/services/inventory_service.h"
#include "domain/services/payment_service.h"
#include "domain/services/sales_service.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/repositories/sqlite_customer_repository.h"
#include "infrastructure/repositories/sqlite_financial_transaction_repository.h"
#include "infrastructure/repositories/sqlite_product_repository.h"
#include "infrastructure/repositories/sqlite_refund_mutation_store.h"
#include "infrastructure/repositories/sqlite_sale_repository.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/uuid.h"

namespace korvala::bench {

// Also the number of products in the legacy file. A new value needs a new paidAmount in
// LegacyCounter, which is a fixed figure.
inline constexpr int kLines = 5;

// A provider override's value that the bench itself owns.
template <class T>
std::shared_ptr<T> borrowed(T& value) {
    // The empty owner means there is no control block and nothing is deleted when the last copy
    // goes, while get() still returns the address of `value`. The value must therefore outlive
    // every pointer made here.
    return std::shared_ptr<T>(std::shared_ptr<void>(), &value);
}

// Mean milliseconds of `runs` calls of `work`, given the run's index.
inline double millisecondsPer(int runs, const std::function<void(int)>& work) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) work(i);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / runs;
}

struct LegacyShop {
    // Declared first so that it is destroyed last: the folder is deleted after the manager that
    // opened a file in it has gone.
    QTemporaryDir dir;
    EventPublisher ownEvents;  // for shops whose events nobody reads
    std::unique_ptr<DatabaseManager> manager;
    std::unique_ptr<DbGatewayImpl> gateway;

    // A null `events` falls back to ownEvents. A publisher passed in has to live as long as the
    // gateway uses it.
    explicit LegacyShop(EventPublisher* events) {
        DatabaseManagerOptions options;
        const QString root = dir.path();
        // Captured by value, as the manager may call this after the constructor's locals are gone.
        options.applicationSupportFolder = [root] { return root; };
        options.inMemory = false;
        manager = std::make_unique<DatabaseManager>(std::move(options));
        gateway = std::make_unique<DbGatewayImpl>(*manager, events != nullptr ? *events : ownEvents);
        // At 2 pieces a sale, a stock of 1,000,000,000 lasts for 500 million sales. The ids end in
        // 0 to 4, and LegacyCounter builds the same ones for its lines.
        for (int i = 0; i < kLines; ++i) {
            db().execute(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at) "
                                        "VALUES (?, ?, 10, 1000000000, '2025-01-01T00:00:00.000', "
                                        "'2025-01-01T00:00:00.000')"),
                         {QStringLiteral("869000000001%1").arg(i), QStringLiteral("Ürün %1").arg(i)});
        }
    }
    SqliteConnection& db() { return manager->getDatabase(); }
};

struct CoreShop {
    QTemporaryDir folder;
    std::shared_ptr<CoreAppDatabase> database;
    std::vector<core_next::ProductEntity> products;
    core_next::CustomerEntity customer;
    int receipt = 0;

    explicit CoreShop(const char* name) {
        database = CoreAppDatabase::open(folder.filePath(QString::fromLatin1(name)));
        SqliteConnection& db = *database->targetDb();
        // One commit covers the 200 products and the customer; without it SQLite would commit
        // after each insert.
        SqliteTransaction seeding(db);
        for (int i = 0; i < 200; ++i) {
            db.execute(QStringLiteral("INSERT INTO products (id, barcode, name, price_cents, stock_quantity, updated_at) "
                                      "VALUES (?, ?, ?, ?, 1000000, 0)"),
                       {QStringLiteral("P%1").arg(i), QStringLiteral("B%1").arg(i), QStringLiteral("Ürün %1").arg(i),
                        std::int64_t{1000 + i}});
        }
        db.execute(QStringLiteral("INSERT INTO customers (id, name, updated_at) VALUES ('C1', 'Mehmet Yılmaz', 0)"));
        seeding.commit();
        // P0 to P4, copied once: stock sold later changes in the file but not in these entities.
        for (int i = 0; i < kLines; ++i) {
            products.push_back(core_next::ProductEntity::fromMap(
                *db.queryOne(QStringLiteral("SELECT * FROM products WHERE id = ?"), {QStringLiteral("P%1").arg(i)})));
        }
        customer = core_next::CustomerEntity::fromMap(*db.queryOne(QStringLiteral("SELECT * FROM customers")));
    }

    // With prices of 1000 to 1004 cents, two of each product make 2 x 5010 = 10020 cents. The card
    // split covers 8020 of them, so 2000 cents are left outside the splits of a cart that has a
    // customer.
    CheckoutRequest nextRequest() {
        CheckoutRequest request;
        std::int64_t total = 0;
        for (const auto& product : products) {
            request.cart.items.push_back({product, 2, product.price, MoneyCents::zero, false});
            total += 2 * product.price.value();
        }
        request.cart.selectedCustomer = customer;
        request.cart.paymentSplits = {{PaymentType::creditCard, MoneyCents(total - 2000), {}}};
        // Counted per shop: the first receipt is RCP-1, and no number comes twice in the same
        // file.
        request.receiptNo = QStringLiteral("RCP-%1").arg(++receipt);
        request.actor = {QStringLiteral("user-1"), AppRole::cashier, QStringLiteral("Kasiyer")};
        return request;
    }
};

// The legacy sales service wired as in production over a LegacyShop, selling the same 5-line
// cash sale under a new idempotency key each time.
struct LegacyCounter {
    // Members are built in the order declared, and the later ones take references to those above,
    // so the order must hold. The gateway and the services share this one publisher.
    EventPublisher events;
    LegacyShop shop{&events};
    RandomUuidSource uuids;
    TelemetryService telemetry{QDir(shop.dir.path()).filePath(QStringLiteral("telemetry.jsonl"))};
    SqliteSaleRepository sales{*shop.gateway};
    SqliteFinancialTransactionRepository ledger{*shop.gateway, QStringLiteral("device-1")};
    SqliteCustomerRepository customers{*shop.gateway};
    SqliteProductRepository products{*shop.gateway};
    SqliteRefundMutationStore refunds{*shop.gateway, uuids};
    InventoryService inventory{products, events};
    PaymentService payments{{customers, ledger, events, *shop.gateway, {}}};
    SalesService service{{sales, inventory, payments, events, *shop.gateway, refunds, telemetry, uuids, {}}};
    SalesService::CreateSaleRequest request;

    LegacyCounter() {
        request.cashierName = QStringLiteral("Kasiyer");
        request.paymentMethod = QStringLiteral("cash");
        for (int i = 0; i < kLines; ++i) {
            SaleItemInput item;
            item.productId = QStringLiteral("869000000001%1").arg(i);
            item.productName = QStringLiteral("Ürün %1").arg(i);
            item.quantity = 2;
            item.saleQuantity = 2;
            item.unitPrice = 10;
            request.items.push_back(item);
        }
        // Five lines of 2 at 10 make exactly 100, so the sale is paid in full.
        request.paidAmount = 100;
    }
    // Between sales the stored request changes in its key alone. Events are delivered before
    // returning, so a timed call includes that delivery.
    SaleEntity sell() {
        request.idempotencyKey = uuids.next();
        SaleEntity sale = service.createSale(request);
        events.deliverPending();
        return sale;
    }
};

}  // namespace korvala::bench
