#include <gtest/gtest.h>

#include "core_next/infrastructure/repositories/core_next_customer_repository.h"
#include "core_next/infrastructure/repositories/core_next_financial_transaction_repository.h"
#include "core_next/infrastructure/repositories/core_next_product_repository.h"
#include "core_repository_fixture.h"
#include "domain/repositories/product_entity.h"
#include "platform/errors.h"

namespace korvala::testing {
namespace {

class CoreLedgerTest : public CoreRepositoryTest {
protected:
    CoreNextFinancialTransactionRepository ledger() { return CoreNextFinancialTransactionRepository(context_); }
    CoreNextCustomerRepository customers() { return CoreNextCustomerRepository(context_); }
    CoreNextProductRepository products() { return CoreNextProductRepository(context_); }

    FinancialTransactionEntity entry(const QString& id, const QString& type, double amount, double paid, double debt,
                                     const QString& customer = QStringLiteral("c1")) {
        FinancialTransactionEntity e;
        e.id = id;
        e.type = type;
        e.customerId = customer;
        e.amount = amount;
        e.paidAmount = paid;
        e.debtAmount = debt;
        e.createdAt = clock_.now();
        e.referenceId = QStringLiteral("s-") + id;
        return e;
    }
    SqliteRow ledgerRow(const QString& id) {
        return *db().queryOne(QStringLiteral("SELECT * FROM ledger_entries WHERE id = ?"), {id});
    }
};

TEST_F(CoreLedgerTest, SaleWithDebtCarriesItsFiguresInATag) {
    ledger().create(entry(QStringLiteral("t1"), QStringLiteral("sale"), 100.0, 40.0, 0.0));
    const SqliteRow row = ledgerRow(QStringLiteral("t1"));
    EXPECT_EQ(row.textOr(QStringLiteral("entry_type")), QStringLiteral("DEBIT"));
    EXPECT_EQ(row.int64Or(QStringLiteral("amount_cents"), 0), 6000);
    EXPECT_TRUE(row.textOr(QStringLiteral("description")).endsWith(QStringLiteral(" [ft:total=10000,paid=4000,debt=6000]")));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = 'c1'")), -6000);

    const auto read = ledger().getByCustomerId(QStringLiteral("c1")).front();
    EXPECT_EQ(read.type, QStringLiteral("sale"));
    EXPECT_DOUBLE_EQ(read.amount, 100.0);
    EXPECT_DOUBLE_EQ(read.paidAmount, 40.0);
    EXPECT_DOUBLE_EQ(read.debtAmount, 60.0);
    EXPECT_EQ((*read.metadata)["description"], "Vadeli Satış");  // the legacy ledger's title of it
}

TEST_F(CoreLedgerTest, EachKindGetsItsEntryTypeAndBalanceEffect) {
    struct Case {
        QString type;
        double amount, paid, debt;
        std::optional<QString> method;
        QString entryType;
        std::int64_t amountCents, balance;
    };
    const std::vector<Case> cases{
        {"sale", 80.0, 80.0, 0.0, std::nullopt, "SALE_PAID", 8000, 0},
        {"manual_debt", 50.0, 0.0, 50.0, std::nullopt, "DEBIT", 5000, -5000},
        {"collection", 30.0, 0.0, 0.0, std::nullopt, "COLLECTION", 3000, 3000},
        {"payment", 30.0, 30.0, 0.0, QStringLiteral("cash"), "PAYMENT", 3000, 3000},
        {"refund", 20.0, 0.0, 0.0, QStringLiteral("veresiye"), "REFUND", 2000, 2000},
        {"refund", 20.0, 0.0, 0.0, QStringLiteral("kart"), "REFUND_CASH", 2000, 0},
        {"refund", 20.0, 0.0, 0.0, QStringLiteral("card"), "REFUND_CARD", 2000, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entryType.toStdString());
        const QString id = QStringLiteral("t%1").arg(++n);
        const QString customer = QStringLiteral("k%1").arg(n);
        FinancialTransactionEntity e = entry(id, c.type, c.amount, c.paid, c.debt, customer);
        e.paymentMethod = c.method;
        ledger().create(e);
        const SqliteRow row = ledgerRow(id);
        EXPECT_EQ(row.textOr(QStringLiteral("entry_type")), c.entryType);
        EXPECT_EQ(row.int64Or(QStringLiteral("amount_cents"), 0), c.amountCents);
        EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = ?"), {customer}), c.balance);
    }
}

TEST_F(CoreLedgerTest, TheBalanceAfterAnEntryIsTheWholeLedgersEvenWhenTheStoredOneWasStale) {
    ledger().create(entry(QStringLiteral("t1"), QStringLiteral("manual_debt"), 50.0, 0.0, 50.0));
    // A pulled row lands without moving the stored balance, which is wrong until the next entry.
    db().execute(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, balance_after_cents, "
                                "description, created_at) VALUES ('pulled', 'c1', 'DEBIT', 2000, 0, 'Satış', 1)"));
    db().execute(QStringLiteral("UPDATE customers SET balance_cents = 999 WHERE id = 'c1'"));
    ledger().create(entry(QStringLiteral("t2"), QStringLiteral("payment"), 30.0, 30.0, 0.0));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = 'c1'")), -5000 - 2000 + 3000);
    EXPECT_EQ(ledgerRow(QStringLiteral("t2")).int64Or(QStringLiteral("balance_after_cents"), 0), -4000);
}

TEST_F(CoreLedgerTest, RepeatedIdIsHarmlessAndBadFiguresRollBack) {
    ledger().create(entry(QStringLiteral("t1"), QStringLiteral("collection"), 10.0, 10.0, 0.0));
    const auto before = outboxCount();
    EXPECT_EQ(ledger().create(entry(QStringLiteral("t1"), QStringLiteral("collection"), 99.0, 99.0, 0.0)), 1);
    EXPECT_EQ(outboxCount(), before);

    try {
        ledger().create(entry(QStringLiteral("t2"), QStringLiteral("sale"), 0.0, 0.0, 0.0, QStringLiteral("new")));
        FAIL();
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Finansal kayıt tutarları pozitif ve senkronize edilebilir olmalıdır."));
    }
    EXPECT_FALSE(db().queryOne(QStringLiteral("SELECT id FROM ledger_entries WHERE id = 't2'")));
    EXPECT_FALSE(db().queryOne(QStringLiteral("SELECT id FROM customers WHERE id = 'new'")));
}

TEST_F(CoreLedgerTest, WalkInMovementIsStoredOnTheWalkInRow) {
    ledger().create(entry(QStringLiteral("w1"), QStringLiteral("payment"), 25.0, 25.0, 0.0, QString()));
    const SqliteRow row = ledgerRow(QStringLiteral("w1"));
    EXPECT_EQ(row.textOr(QStringLiteral("customer_id")), QStringLiteral("walkin-customer"));
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT name FROM customers WHERE id = 'walkin-customer'")),
              QStringLiteral("Misafir Müşteri"));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = 'walkin-customer'")), 0);
    const auto events = outbox(QStringLiteral("financial_transaction"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.front().payload["customer_id"], "walkin-customer");
    EXPECT_EQ(ledger().getByReferenceId(QStringLiteral("s-w1")).front().customerId, QString());
    // The walk-in row is no customer of the lists.
    EXPECT_EQ(customers().count(), 0);
}

TEST_F(CoreLedgerTest, OpeningBalanceWritesLedgerRowThenOutbox) {
    CustomerEntity customer;
    customer.id = QStringLiteral("c9");
    customer.name = QStringLiteral("Ali Veli");
    customer.balance = -250.0;
    customers().create(customer);
    const auto row = db().queryOne(QStringLiteral("SELECT * FROM ledger_entries WHERE customer_id = 'c9'"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->textOr(QStringLiteral("entry_type")), QStringLiteral("DEBIT"));
    EXPECT_EQ(row->int64Or(QStringLiteral("amount_cents"), 0), 25000);
    EXPECT_EQ(row->int64Or(QStringLiteral("balance_after_cents"), 0), -25000);
    EXPECT_EQ(row->textOr(QStringLiteral("description")), QStringLiteral("Açılış Bakiyesi (Devir Borç)"));
    EXPECT_DOUBLE_EQ(customers().getBalance(QStringLiteral("c9")), -250.0);
    QStringList order;
    for (const SqliteRow& event : db().query(QStringLiteral("SELECT entity_type, payload_json FROM sync_events ORDER BY rowid")))
        order << event.textOr(QStringLiteral("entity_type"));
    EXPECT_EQ(order, (QStringList{"financial_transaction", "customer"}));

    EXPECT_THROW(customers().create(customer), StateError);
}

TEST_F(CoreLedgerTest, MissingCustomersAndProductsAreNotQueued) {
    CustomerEntity ghost;
    ghost.id = QStringLiteral("ghost");
    ghost.name = QStringLiteral("Yok");
    EXPECT_EQ(customers().update(ghost), 0);
    EXPECT_EQ(customers().remove(QStringLiteral("ghost")), 0);
    ProductEntity product;
    product.id = QStringLiteral("869000");
    product.name = QStringLiteral("Yok");
    EXPECT_EQ(products().update(product), 0);
    EXPECT_EQ(products().remove(QStringLiteral("869000")), 0);
    EXPECT_EQ(outboxCount(), 0);
}

TEST_F(CoreLedgerTest, BlankCategoryIsStoredAsNoCategory) {
    ProductEntity product;
    product.id = QStringLiteral("869001");
    product.name = QStringLiteral("Kalem");
    product.price = 12.5;
    product.category = QStringLiteral("   ");
    products().create(product);
    EXPECT_TRUE(db().queryOne(QStringLiteral("SELECT category_id FROM products WHERE id = '869001'"))->isNull(QStringLiteral("category_id")));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM categories")), 0);
    EXPECT_EQ(products().findById(QStringLiteral("869001"))->category, QStringLiteral("Genel"));

    product.category = QStringLiteral(" Kırtasiye ");
    product.quantity = 7.0;
    EXPECT_EQ(products().update(product), 1);
    EXPECT_EQ(products().findById(QStringLiteral("869001"))->category, QStringLiteral("Kırtasiye"));
    const auto movement = db().queryOne(QStringLiteral("SELECT * FROM stock_movements"));
    EXPECT_DOUBLE_EQ(movement->realOr(QStringLiteral("quantity_delta"), 0), 7.0);
    EXPECT_EQ(outbox(QStringLiteral("product")).back().payload["stock_override"], true);
}

TEST_F(CoreLedgerTest, BarcodeChangeOntoAnotherProductIsRefused) {
    ProductEntity a;
    a.id = QStringLiteral("111");
    a.name = QStringLiteral("Birinci");
    ProductEntity b = a;
    b.id = QStringLiteral("222");
    b.name = QStringLiteral("İkinci");
    products().create(a);
    products().create(b);
    ProductEntity moved = a;
    moved.id = QStringLiteral("222");
    EXPECT_THROW(products().update(moved, QStringLiteral("111")), StateError);
    EXPECT_EQ(products().findById(QStringLiteral("222"))->name, QStringLiteral("İkinci"));
    EXPECT_EQ(products().count(), 2);
}

TEST_F(CoreLedgerTest, StockAdjustmentsSkipUntrackedProducts) {
    ProductEntity product;
    product.id = QStringLiteral("333");
    product.name = QStringLiteral("Un");
    product.quantity = 2.0;
    products().create(product);
    products().decreaseStock(QStringLiteral("333"), 3.0);
    EXPECT_DOUBLE_EQ(products().findById(QStringLiteral("333"))->quantity, -1.0);
    product.id = QStringLiteral("444");
    product.trackStock = false;
    products().create(product);
    const auto before = outboxCount();
    products().increaseStock(QStringLiteral("444"), 5.0);
    EXPECT_EQ(outboxCount(), before);
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

TEST_F(CoreLedgerTest, RevisingAnOrderForAnotherCustomerMovesItsPayments) {
    FinancialTransactionEntity sale = entry(QStringLiteral("t-sale"), QStringLiteral("sale"), 100.0, 0.0, 100.0);
    sale.referenceId = QStringLiteral("o1");
    ledger().create(sale);
    for (const auto& [id, amount] : std::vector<std::pair<QString, double>>{{"t-p1", 20.0}, {"t-p2", 30.0}}) {
        clock_.advanceMilliseconds(1000);
        FinancialTransactionEntity payment = entry(id, QStringLiteral("payment"), amount, amount, 0.0);
        payment.referenceId = QStringLiteral("o1");
        payment.createdAt = clock_.now();
        ledger().create(payment);
    }
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = 'c1'")), -5000);

    OrderSaleRevision revision;
    revision.customerId = QStringLiteral("c2");
    revision.orderId = QStringLiteral("o1");
    revision.totalAmount = 120.0;
    revision.paidAmount = 0.0;
    revision.debtAmount = 120.0;
    revision.paymentMethod = QStringLiteral("cash");
    clock_.advanceMilliseconds(1000);
    EXPECT_EQ(ledger().updateOrderSaleTransaction(revision), 1);

    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = 'c1'")), 0);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = 'c2'")), -7000);
    EXPECT_TRUE(ledger().getByCustomerId(QStringLiteral("c1")).empty());
    QStringList moved;
    for (const SqliteRow& row : db().query(QStringLiteral("SELECT id, amount_cents FROM ledger_entries WHERE customer_id = 'c2' "
                                                          "AND entry_type = 'PAYMENT' ORDER BY created_at")))
        moved << row.textOr(QStringLiteral("id")).section(QLatin1Char('-'), -1) + QLatin1Char(':') +
                     QString::number(row.int64Or(QStringLiteral("amount_cents"), 0));
    EXPECT_EQ(moved, (QStringList{"1:2000", "2:3000"}));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sync_events WHERE operation = 'DELETE'")), 3);
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

TEST_F(CoreLedgerTest, UnpaidDebtDatesCoverTheNewestDebitsThatAreOwed) {
    struct Case {
        std::int64_t owedCents;
        int oldestMonth, newestMonth;
    };
    for (const Case& c : std::vector<Case>{{15000, 1, 3}, {12000, 2, 3}, {4000, 3, 3}}) {
        SCOPED_TRACE(c.owedCents);
        db().exec(QStringLiteral("DELETE FROM ledger_entries; DELETE FROM customers;"));
        db().execute(QStringLiteral("INSERT INTO customers (id, name, balance_cents, updated_at) VALUES ('d1', 'Borçlu', ?, 1)"),
                     {-c.owedCents});
        int n = 0;
        for (const auto& [month, cents] : std::vector<std::pair<int, std::int64_t>>{{1, 10000}, {2, 8000}, {3, 5000}}) {
            db().execute(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, balance_after_cents, "
                                        "description, created_at) VALUES (?, 'd1', 'DEBIT', ?, 0, 'Borç', ?)"),
                         {QStringLiteral("le%1").arg(++n), cents, Timestamp::fromLocal(2025, month, 15).epochMilliseconds()});
        }
        const auto customer = customers().findById(QStringLiteral("d1"));
        ASSERT_TRUE(customer);
        ASSERT_TRUE(customer->oldestDebtDate && customer->latestDebtDate);
        EXPECT_EQ(*customer->oldestDebtDate, Timestamp::fromLocal(2025, c.oldestMonth, 15));
        EXPECT_EQ(*customer->latestDebtDate, Timestamp::fromLocal(2025, c.newestMonth, 15));
        EXPECT_EQ(customers().getDebtors().size(), 1u);
    }
}

TEST_F(CoreLedgerTest, BestSellingCountsWeighedGramsAsKilogramsAndSkipsRefunds) {
    for (const auto& [id, name, saleType] : std::vector<std::tuple<QString, QString, QString>>{
             {"111", "Elma", "weighed"}, {"222", "Kalem", "piece"}, {"333", "Defter", "piece"}}) {
        ProductEntity product;
        product.id = id;
        product.name = name;
        product.saleType = saleType;
        products().create(product);
    }
    const auto sale = [&](const QString& id, const QString& receipt, const QString& status, const QString& product, double quantity) {
        db().execute(QStringLiteral("INSERT INTO sales (id, receipt_no, subtotal_cents, total_cents, paid_cents, status, created_at) "
                                    "VALUES (?, ?, 0, 0, 0, ?, 1)"),
                     {id, receipt, status});
        db().execute(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, "
                                    "quantity, vat_rate, total_cents) VALUES (?, ?, ?, ?, 'x', 0, ?, 20, 0)"),
                     {id + QStringLiteral("-l"), id, product, product, quantity});
    };
    sale(QStringLiteral("s1"), QStringLiteral("R1"), QStringLiteral("COMPLETED"), QStringLiteral("111"), 2500);  // 2.5 kg
    sale(QStringLiteral("s2"), QStringLiteral("R2"), QStringLiteral("COMPLETED"), QStringLiteral("222"), 3);
    sale(QStringLiteral("s3"), QStringLiteral("REF-R2"), QStringLiteral("REFUND"), QStringLiteral("333"), 50);
    ProductListFilter filter;
    filter.sortKey = QStringLiteral("best_selling");
    QStringList ids;
    for (const ProductEntity& p : products().findFiltered(filter)) ids << p.id;
    EXPECT_EQ(ids, (QStringList{"222", "111", "333"}));
}

}  // namespace
}  // namespace korvala::testing
