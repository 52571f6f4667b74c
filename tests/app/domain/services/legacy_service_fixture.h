/*
 * Builds the service stack that the order tests run on, with real SQLite repositories over one
 * gateway and a clock and id source under test control. Setup goes from repositories to the
 * services that refer to them, and teardown goes the other way before the base fixture closes. Two
 * vectors record what leaves the services: customer ids passed to the ledger check callback and
 * type names of delivered events. Small helpers write starting rows straight through SQL and read
 * results back the same way, so a check does not depend on the service it is checking.
 */
#pragma once

#include <memory>
#include <vector>

#include "app/infrastructure/repositories/repository_fixture.h"
#include "domain/events/event_publisher.h"
#include "domain/services/inventory_service.h"
#include "domain/services/payment_service.h"
#include "domain/services/sales_service.h"
#include "infrastructure/repositories/sqlite_customer_repository.h"
#include "infrastructure/repositories/sqlite_financial_transaction_repository.h"
#include "infrastructure/repositories/sqlite_order_repository.h"
#include "infrastructure/repositories/sqlite_product_repository.h"
#include "infrastructure/repositories/sqlite_refund_mutation_store.h"
#include "infrastructure/repositories/sqlite_sale_repository.h"
#include "infrastructure/services/audit_log_service.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/uuid.h"

namespace korvala::testing {

// Ids "u-0001", "u-0002", ... so expectations can name them.
class SequenceUuidSource final : public UuidSource {
public:
    // Pads the counter to four digits in base 10, so the first call gives u-0001 and the twelfth
    // u-0012. Each test has its own fixture object, so numbering restarts with each test.
    QString next() override { return QStringLiteral("u-%1").arg(++count_, 4, 10, QLatin1Char('0')); }

private:
    int count_ = 0;
};

// The legacy services wired as in production over a fresh v66 file: real repositories on a
// real gateway, events held until commit, the real audit log.
class LegacyServiceTest : public RepositoryTest {
protected:
    // The base runs first because everything below needs its gateway and path. After that the
    // order follows the dependencies: each service takes references to objects that must already
    // exist.
    void SetUp() override {
        // As in production: the gateway is the services' transaction runner and holds their
        // events until its outermost commit.
        RepositoryTest::SetUp();
        // Time stands still until a test moves this clock, so timestamps repeat from run to run.
        clock_.set(Timestamp::fromLocal(2026, 3, 10, 11, 30, 0));
        telemetry_ = std::make_unique<TelemetryService>(path() + QStringLiteral("/telemetry.jsonl"), clock_);
        sales_ = std::make_unique<SqliteSaleRepository>(gateway(), clock_);
        ledger_ = std::make_unique<SqliteFinancialTransactionRepository>(gateway(), QStringLiteral("device-1"), clock_);
        customers_ = std::make_unique<SqliteCustomerRepository>(gateway(), clock_);
        products_ = std::make_unique<SqliteProductRepository>(gateway(), nullptr, clock_);
        orders_ = std::make_unique<SqliteOrderRepository>(gateway(), clock_);
        // The callback reports no signed-in user, so these tests run without one.
        audit_ = std::make_unique<AuditLogService>(
            gateway(), [] { return std::optional<AuthUser>(); }, uuids_, clock_);
        inventory_ = std::make_unique<InventoryService>(*products_, events_);
        // The dereferenced pointers are bound here, so the customer repository and the ledger must
        // outlive the payment service. The audit callback reads audit_ at call time, which is why
        // teardown drops payments_ before audit_.
        payments_ = std::make_unique<PaymentService>(PaymentService::Dependencies{
            *customers_, *ledger_, events_, gateway(),
            [this](const QString& action, const QString& details) { audit_->log(action, details); }, clock_});
        refunds_ = std::make_unique<SqliteRefundMutationStore>(gateway(), uuids_, clock_);
        salesService_ = std::make_unique<SalesService>(SalesService::Dependencies{
            *sales_, *inventory_, *payments_, events_, gateway(), *refunds_, *telemetry_, uuids_,
            [this](const QString& customerId) { ledgerChecks_.push_back(customerId); }, clock_});
        // Delivery adds to a list in the fixture, so a test can check both which events came and
        // their order.
        events_.subscribeAll([this](const DomainEvent& event) { delivered_.push_back(event.typeName()); });
    }

    // Services go before the repositories they refer to, and all of these before the base
    // teardown, because the repositories work on its gateway.
    void TearDown() override {
        salesService_.reset();
        refunds_.reset();
        payments_.reset();
        inventory_.reset();
        audit_.reset();
        orders_.reset();
        products_.reset();
        customers_.reset();
        ledger_.reset();
        sales_.reset();
        RepositoryTest::TearDown();
    }

    // Inserts the customer through the base helper, then sets the two money columns directly. No
    // ledger row is written for this opening balance.
    void addCustomerWith(const QString& id, const QString& name, double balance, std::optional<double> creditLimit) {
        addCustomer(id, name);
        // An empty creditLimit is stored as SQL NULL, which differs from a limit of 0.
        db().execute(QStringLiteral("UPDATE customers SET balance = ?, credit_limit = ? WHERE id = ?"),
                     {balance, creditLimit ? SqliteValue(*creditLimit) : SqliteValue(), id});
    }
    void setTrackStock(const QString& id, bool track) {
        db().execute(QStringLiteral("UPDATE products SET track_stock = ? WHERE id = ?"),
                     {std::int64_t{track ? 1 : 0}, id});
    }
    void setWeighed(const QString& id) {
        db().execute(QStringLiteral("UPDATE products SET sale_type = 'weighed', unit = 'kg' WHERE id = ?"), {id});
    }
    // The row is dereferenced unchecked, so the product id must exist. The fallback of -1 stands
    // out from a real stock of 0.
    double stockOf(const QString& id) {
        return db().queryOne(QStringLiteral("SELECT quantity FROM products WHERE id = ?"), {id})->realOr(
            QStringLiteral("quantity"), -1);
    }
    // Needs an existing customer id, for the same reason as stockOf.
    double balanceOf(const QString& id) {
        return db().queryOne(QStringLiteral("SELECT balance FROM customers WHERE id = ?"), {id})->realOr(
            QStringLiteral("balance"), 0);
    }
    // A query without a value counts as 0, so a test that expects 0 should be sure its SQL matches
    // the right table.
    std::int64_t countOf(const QString& sql, const std::vector<SqliteValue>& args = {}) {
        return db().queryInt64(sql, args).value_or(0);
    }
    // Delivers what the publisher queued and returns the event type names delivered so far.
    std::vector<QString> deliveredEvents() {
        // The list is cumulative: a second call returns the earlier names again along with the new
        // ones.
        events_.deliverPending();
        return delivered_;
    }

    static SaleItemInput line(const QString& productId, double quantity, double unitPrice,
                              const QString& name = QStringLiteral("Ürün")) {
        SaleItemInput item;
        item.productId = productId;
        item.productName = name;
        item.saleQuantity = quantity;
        // The cast cuts off the fraction, so 2.5 gives quantity 2 and 0.25 gives 0, while
        // saleQuantity keeps the exact figure.
        item.quantity = static_cast<std::int64_t>(quantity);
        item.unitPrice = unitPrice;
        return item;
    }

    ManualClock clock_;
    SequenceUuidSource uuids_;
    std::unique_ptr<TelemetryService> telemetry_;
    std::unique_ptr<SqliteSaleRepository> sales_;
    std::unique_ptr<SqliteFinancialTransactionRepository> ledger_;
    std::unique_ptr<SqliteCustomerRepository> customers_;
    std::unique_ptr<SqliteProductRepository> products_;
    std::unique_ptr<SqliteOrderRepository> orders_;
    std::unique_ptr<AuditLogService> audit_;
    std::unique_ptr<InventoryService> inventory_;
    std::unique_ptr<PaymentService> payments_;
    std::unique_ptr<SqliteRefundMutationStore> refunds_;
    std::unique_ptr<SalesService> salesService_;
    std::vector<QString> ledgerChecks_;
    std::vector<QString> delivered_;
};

}  // namespace korvala::testing
