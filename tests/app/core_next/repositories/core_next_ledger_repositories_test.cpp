#include <gtest/gtest.h>

#include "core_next/infrastructure/repositories/core_next_customer_repository.h"
#include "core_next/infrastructure/repositories/core_next_financial_transaction_repository.h"
#include "core_next/infrastructure/repositories/core_next_product_repository.h"
#include "core_repository_fixture.h"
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
    EXPECT_EQ((*read.metadata)["description"], "Finansal Hareket");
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
