/*
 * Sets up a legacy database and a core database in one temporary folder, runs the migration
 * between them and reads the result back. Legacy data comes in at two levels: legacy(), posting()
 * and saleRow() write raw rows, while buildShop() goes through the services and repositories to
 * get a consistent shop. The helpers that read the core side go through core_, so they work only
 * between SetUp and TearDown. Repeated migrate() calls in a test write to the same core file.
 */
#pragma once

#include <memory>

#include "app/domain/services/legacy_service_fixture.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/migration/migration_bridge_engine.h"
#include "infrastructure/repositories/sqlite_audit_repository.h"
#include "infrastructure/repositories/sqlite_installment_repository.h"
#include "infrastructure/repositories/sqlite_invoice_repository.h"
#include "infrastructure/services/audit_service.h"

namespace korvala::testing {

// Written in lower case and without blanks, the form in which the migration stores the tenant, so
// tests can compare it directly.
inline const QString kTenant = QStringLiteral("comp-1700000000000-abcdef12");

// A real v66 legacy file behind the landed legacy services and repositories, and an empty
// core file beside it, both in a temporary folder.
class MigrationTest : public LegacyServiceTest {
protected:
    void SetUp() override {
        LegacyServiceTest::SetUp();
        const QString root = path();
        // The folders must be set before the core file is opened. The lambdas hold a copy of root
        // because they are called after SetUp has returned.
        CoreAppDatabase::setFolders({[root] { return root + QStringLiteral("/sqlite"); },
                                     [root] { return root + QStringLiteral("/support"); }});
        core_ = CoreAppDatabase::open(corePath());
        db();  // the legacy file exists from here on
    }
    void TearDown() override {
        // The handle is released and the connections are closed before the base fixture cleans up.
        // The folders are static, so without the reset the next test in the process would inherit
        // paths into this temporary folder.
        core_.reset();
        CoreAppDatabase::closeAllActiveConnections();
        CoreAppDatabase::setFolders(CoreDatabaseFolders::platformDefaults());
        LegacyServiceTest::TearDown();
    }

    QString corePath() const { return file(QStringLiteral("core.db")); }
    // The reference is good only as long as core_ is. A test that reopens the core file must call
    // this again instead of keeping the old reference.
    SqliteConnection& core() { return *core_->targetDb(); }

    MigrationReport migrate(bool fullScope = true, const QString& tenant = kTenant, MigrationBridgeOptions options = {}) {
        // The test clock replaces only the default system clock, so a clock the test passed in
        // stays in place.
        if (options.clock == &SystemClock::instance()) options.clock = &clock_;
        MigrationBridgeEngine engine(core_, std::move(options));
        // No legacy file path is passed, so no snapshot is made.
        return engine.migrateFromLegacy(db(), fullScope, std::nullopt, tenant);
    }

    // Runs a statement on the legacy file with the ledger's immutability triggers in place.
    void legacy(const QString& sql, const std::vector<SqliteValue>& values = {}) { db().execute(sql, values); }

    // Table and condition are spliced into the SQL, so pass literals only. The default condition 1
    // counts all rows, and -1 marks a count that gave no value, which keeps it apart from an empty
    // table.
    std::int64_t coreCount(const QString& table, const QString& where = QStringLiteral("1")) {
        return core().queryInt64(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).value_or(-1);
    }
    SqliteRow coreRow(const QString& table, const QString& id, const QString& key = QStringLiteral("id")) {
        const auto row = core().queryOne(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, key), {id});
        // A missing row marks the test as failed but lets it go on with an empty row. The ASSERT
        // macros of gtest cannot be used in a function that returns a value.
        if (!row) ADD_FAILURE() << "no core row " << table.toStdString() << " " << id.toStdString();
        return row.value_or(SqliteRow());
    }
    // Rows the migration adds; a fresh core file already holds its own default rows.
    std::int64_t migratedRowCount() {
        // The rollback tests rely on this list. A table the migration starts to fill must be added
        // here, or rows left in it would go unnoticed.
        std::int64_t total = 0;
        for (const char* table : {"users", "categories", "customers", "products", "sales", "sale_items", "sale_payments",
                                  "ledger_entries", "cash_transactions", "sync_events", "orders", "order_items",
                                  "customer_installment_plans", "customer_installments", "cash_counts", "cash_expenses",
                                  "audit_events", "warehouses", "gib_invoices"}) {
            total += coreCount(QString::fromLatin1(table));
        }
        // Only these settings are counted: a tenant_id left behind by a failed run, for example,
        // would raise the total from 0 to 1.
        return total + coreCount(QStringLiteral("app_settings"),
                                 QStringLiteral("key IN ('tenant_id', 'legacy_migration_completed', 'business_name', "
                                                "'business_tax_id', 'legacy_sync_pull_cursor')"));
    }

    // A ledger posting straight into the legacy table; its triggers keep the balance.
    void posting(const QString& id, const QString& type, const QString& customer, double amount, double paid, double debt,
                 const QString& createdAt = QStringLiteral("2026-03-01T10:00:00.000"), const QString& reference = {},
                 const QString& method = QStringLiteral("cash")) {
        // An empty customer or reference is stored as NULL. The three amounts are written as
        // given, so the caller has to make them agree, as in 100 = 30 paid + 70 debt.
        legacy(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, debt_amount, "
                              "reference_id, payment_method, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {id, type, customer.isEmpty() ? SqliteValue() : SqliteValue(customer), amount, paid, debt,
                reference.isEmpty() ? SqliteValue() : SqliteValue(reference), method, createdAt});
    }
    // Inserts the bare sale and adds no items and no posting itself. An empty customer becomes
    // NULL, and the receipt number is "R-" plus the id.
    void saleRow(const QString& id, double total, double paid, const QString& method = QStringLiteral("cash"),
                 const QString& customer = {}, const QString& status = QStringLiteral("completed")) {
        legacy(QStringLiteral("INSERT INTO sales (id, customer_id, receipt_no, total_amount, paid_amount, payment_method, "
                              "status, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, '2026-03-01T10:00:00.000', "
                              "'2026-03-01T10:00:00.000')"),
               {id, customer.isEmpty() ? SqliteValue() : SqliteValue(customer), QStringLiteral("R-") + id, total, paid,
                method, status});
    }

    // A small shop written through the legacy services and repositories: sales with debt and
    // mixed payments, a collection, a refund, an order, an instalment plan, an audit chain, an
    // invoice, the outbox they queue and a pull cursor.
    void buildShop() {
        // Products and customers come first because the sales, the order and the plan refer to
        // them by id.
        addProduct(QStringLiteral("p1"), QStringLiteral("Çay"), 12.5, 40);
        addProduct(QStringLiteral("p2"), QStringLiteral("Şeker"), 30, 20);
        CustomerEntity ayse;
        ayse.id = QStringLiteral("c1");
        ayse.name = QStringLiteral("Ayşe Yılmaz");
        ayse.phone = QStringLiteral("05551112233");
        customers_->create(ayse);
        CustomerEntity can = ayse;
        can.id = QStringLiteral("c2");
        can.name = QStringLiteral("Can Demir");
        can.phone = QStringLiteral("05554445566");
        customers_->create(can);

        // The lines add up to 2 x 12.5 + 30 = 55. With 20 paid, 35 stays owed, of which the
        // collection below pays 15.
        sell(QStringLiteral("c1"), {line("p1", 2, 12.5), line("p2", 1, 30)}, QStringLiteral("karma"), 20);
        sell(QStringLiteral("c2"), {line("p2", 2, 30)}, QStringLiteral("debt"), 0);
        // This sale is kept because the refund and the invoice need its id. It is paid in full: 4
        // x 12.5 = 50.
        const SaleEntity cash = sell({}, {line("p1", 4, 12.5)}, QStringLiteral("cash"), 50);
        // The clock moves on a minute so that the collection is dated after the sales.
        clock_.advanceMilliseconds(60'000);
        payments_->recordCollection(QStringLiteral("c1"), QStringLiteral("cash"), QStringLiteral("Tahsilat"), std::nullopt, 15);
        SaleItemInput back;
        // The refund finds its line by an id made of the sale id, the product id and the line's
        // position. This must match the ids createSale gives its items.
        back.saleItemId = QStringLiteral("item-%1-p1-1").arg(cash.id);
        back.saleQuantity = 1;
        salesService_->returnItems({back}, QStringLiteral("Bozuk"), QStringLiteral("cash"), cash.id);

        OrderEntity order;
        order.id = QStringLiteral("ord-1");
        order.customerId = QStringLiteral("c2");
        order.orderDate = clock_.now();
        order.items = {Json{{"product_id", "p1"}, {"product_name", "Çay"}, {"quantity", 3}, {"unit_price", 12.5}}};
        orders_->create(order);

        SqliteInstallmentRepository instalments(gateway(), uuids_, clock_);
        InstallmentPlanRequest plan;
        plan.customerId = QStringLiteral("c2");
        // After the down payment 60 is left for two instalments, and a full run must bring two
        // instalment rows across.
        plan.totalAmount = 90;
        plan.downPayment = 30;
        plan.installmentCount = 2;
        plan.firstDueDate = Timestamp::fromLocal(2026, 4, 1);
        plan.paymentMethod = QStringLiteral("cash");
        instalments.createPlan(plan);

        SqliteAuditRepository auditRows(gateway());
        // Both callbacks return nullopt, so the events are logged without a signed-in user.
        AuditService audit(auditRows, [] { return std::optional<AuthUser>(); }, [] { return std::optional<QString>(); },
                           uuids_, clock_);
        AuditEventDetails details;
        details.entityId = QStringLiteral("c1");
        // Two events are needed for a chain, as the second one has a predecessor to link to.
        audit.logEvent(QStringLiteral("customer"), QStringLiteral("CUSTOMER_CREATED"), details);
        audit.logEvent(QStringLiteral("customer"), QStringLiteral("CUSTOMER_UPDATED"), details);

        SqliteInvoiceRepository invoices(gateway(), clock_);
        GibInvoiceRecord invoice;
        invoice.id = QStringLiteral("inv-1");
        invoice.saleId = cash.id;
        // The figures agree with the cash sale: 41.67 + 8.33 = 50.
        invoice.totalAmount = 50;
        invoice.totalWithoutVat = 41.67;
        invoice.totalVat = 8.33;
        invoices.saveInvoice(invoice);

        // OR REPLACE also works if a cursor row for 'global' is already there.
        legacy(QStringLiteral("INSERT OR REPLACE INTO sync_cursor_v4 (key, cursor) VALUES ('global', 77)"));
    }
    SaleEntity sell(const QString& customer, std::vector<SaleItemInput> items, const QString& method, double paid) {
        SalesService::CreateSaleRequest request;
        request.customerId = customer;
        request.items = std::move(items);
        request.paymentMethod = method;
        request.paidAmount = paid;
        // Each sale gets its own minute, so no two share a timestamp and their order in time is
        // clear.
        clock_.advanceMilliseconds(60'000);
        return salesService_->createSale(request);
    }

    // Tests may replace this handle to reopen the core file, so helpers fetch the connection from
    // it on each call.
    std::shared_ptr<CoreAppDatabase> core_;
};

}  // namespace korvala::testing
