/*
 * Writes customers, products and ledger entries on one computer, syncs it, syncs a second one and
 * compares their tables. Both sides are read with the same SQL into joined strings, which are
 * checked against each other and, for products and customers, against literal rows. Those literals
 * matter because two equally wrong or empty tables would also match. A final sync of the first
 * computer checks that getting its own changes back alters no customer row.
 */
#include <gtest/gtest.h>

#include "app/core_sync/ingestion_test_support.h"
#include "core_next/infrastructure/repositories/core_next_customer_repository.h"
#include "core_next/infrastructure/repositories/core_next_financial_transaction_repository.h"
#include "core_next/infrastructure/repositories/core_next_product_repository.h"
#include "core_next/infrastructure/sync/core_next_sync_coordinator.h"
#include "domain/repositories/product_entity.h"

namespace korvala::testing {
namespace {

using namespace core_next;

// Two shops' computers on one account: A writes through the core repositories and syncs; B
// syncs and must hold the same catalogue, customers and ledger in kuruş.
class PullRoundTripTest : public IngestionTest {
protected:
    void SetUp() override {
        IngestionTest::SetUp();
        second = CoreAppDatabase::open(file(QStringLiteral("second.db")));
    }
    // Releases the second database before the base fixture cleans up, the reverse of the order in
    // SetUp.
    void TearDown() override {
        second.reset();
        IngestionTest::TearDown();
    }
    // Stands for one computer's sync pass: the database and the device id together decide who is
    // syncing, so they must be paired the same way on each call.
    void sync(const std::shared_ptr<CoreAppDatabase>& target, const QString& device) {
        const auto client = makeClient(std::chrono::seconds(5), device);
        // The coordinator is handed the client by reference, so the client is declared first and
        // outlives it.
        CoreNextSyncCoordinator coordinator(target, *client);
        const PullWorkerResult result = runTask(coordinator.synchronize());
        // A failed assertion returns from this helper only. The calling test goes on, so later
        // mismatches may just follow from a failed sync.
        ASSERT_TRUE(result.success) << result.errorMessage.value_or(QString()).toStdString();
    }
    // Turns each row into one string with "|" between columns, so a whole row can be compared at
    // once.
    static QStringList rows(CoreAppDatabase& target, const QString& sql) {
        QStringList values;
        for (const SqliteRow& found : target.targetDb()->query(sql)) {
            QStringList columns;
            for (int index = 0; index < found.size(); ++index) {
                const SqliteValue& value = found.at(index);
                if (const auto* whole = std::get_if<std::int64_t>(&value)) columns << QString::number(*whole);
                else if (const auto* real = std::get_if<double>(&value)) columns << QString::number(*real);
                else if (const auto* text = std::get_if<QString>(&value)) columns << *text;
                else columns << QStringLiteral("null");
            }
            values << columns.join(QLatin1Char('|'));
        }
        return values;
    }

    // Computer B; the inherited database plays computer A.
    std::shared_ptr<CoreAppDatabase> second;
};

TEST_F(PullRoundTripTest, CatalogueCustomersAndLedgerReachTheOtherComputerInKurus) {
    const CoreNextRepositoryContext context = CoreNextRepositoryContext::fromCoreAppDatabase(*database);
    CoreNextCustomerRepository customers(context);
    CoreNextProductRepository products(context);
    CoreNextFinancialTransactionRepository ledger(context);

    CustomerEntity ayse;
    ayse.id = QStringLiteral("c-ayse");
    ayse.name = QStringLiteral("Ayşe Yılmaz");
    ayse.phone = QStringLiteral("05321234567");
    ayse.creditLimit = 1500.0;
    customers.create(ayse);
    // The second customer has no phone and no credit limit, to check that null and 0 arrive as
    // such on the other side.
    CustomerEntity ismail;
    ismail.id = QStringLiteral("c-ismail");
    ismail.name = QStringLiteral("İsmail Öztürk");
    customers.create(ismail);

    // Sold by weight, with a fractional quantity and prices with kuruş: 249.90 must arrive as
    // 24990 and 180.35 as 18035. No VAT rate is set, and the expected row shows 20.
    korvala::ProductEntity nuts;
    nuts.id = QStringLiteral("8690001000011");
    nuts.name = QStringLiteral("Fındık İçi");
    nuts.price = 249.90;
    nuts.purchasePrice = 180.35;
    nuts.quantity = 12.5;
    nuts.unit = QStringLiteral("kg");
    nuts.saleType = QStringLiteral("weighed");
    nuts.category = QStringLiteral("Kuruyemiş");
    products.create(nuts);
    korvala::ProductEntity tea;
    tea.id = QStringLiteral("8690002000028");
    tea.name = QStringLiteral("Çay 1 kg");
    tea.price = 189.99;
    tea.quantity = 40;
    tea.category = QStringLiteral("İçecek");
    tea.vat = 10;
    products.create(tea);
    // Stock moves after the products are created, so the other side must end with the result and
    // not the opening figure: 40 - 3 = 37 and 12.5 + 0.75 = 13.25.
    products.decreaseStock(tea.id, 3);
    products.increaseStock(nuts.id, 0.75);

    const auto transaction = [](const char* id, const char* type, const char* customer, double amount, double paid, double debt) {
        FinancialTransactionEntity entry;
        entry.id = QString::fromUtf8(id);
        entry.type = QString::fromUtf8(type);
        entry.customerId = QString::fromUtf8(customer);
        entry.amount = amount;
        entry.paidAmount = paid;
        entry.debtAmount = debt;
        entry.createdAt = Timestamp::fromUtc(2025, 3, 10, 8);
        return entry;
    };
    // Debts lower the balance and money received raises it. The first customer ends at -150.25 +
    // 50.10 = -100.15, stored as -10015, and the second at -1000.01 + 0.99 = -999.02, stored as
    // -99902.
    ledger.create(transaction("ft-1", "manual_debt", "c-ayse", 150.25, 0, 150.25));
    ledger.create(transaction("ft-2", "collection", "c-ayse", 50.10, 50.10, 0));
    ledger.create(transaction("ft-3", "manual_debt", "c-ismail", 1000.01, 0, 1000.01));
    ledger.create(transaction("ft-4", "payment", "c-ismail", 0.99, 0.99, 0));

    // The order matters: the first computer has to push before the second one pulls, or there
    // would be nothing to receive.
    sync(database, kDevice);
    sync(second, kOtherDevice);

    // Selecting the category's name through the join shows that the category itself arrived, not
    // just an id. The left join keeps a product whose category is absent, so it would appear as
    // null instead of vanishing.
    const QString productSql = QStringLiteral(
        "SELECT p.id, p.name, p.price_cents, p.cost_price_cents, p.vat_rate, p.sale_type, p.stock_quantity, c.name "
        "FROM products p LEFT JOIN categories c ON c.id = p.category_id ORDER BY p.id");
    EXPECT_EQ(rows(*second, productSql), rows(*database, productSql));
    EXPECT_EQ(rows(*second, productSql),
              (QStringList{"8690001000011|Fındık İçi|24990|18035|20|weighed|13.25|Kuruyemiş",
                           "8690002000028|Çay 1 kg|18999|0|10|piece|37|İçecek"}));
    const QString customerSql =
        QStringLiteral("SELECT id, name, phone, credit_limit_cents, balance_cents FROM customers WHERE id LIKE 'c-%' ORDER BY id");
    EXPECT_EQ(rows(*second, customerSql), rows(*database, customerSql));
    EXPECT_EQ(rows(*second, customerSql),
              (QStringList{"c-ayse|Ayşe Yılmaz|05321234567|150000|-10015", "c-ismail|İsmail Öztürk|null|0|-99902"}));
    for (const QString& customer : {QStringLiteral("c-ayse"), QStringLiteral("c-ismail")}) {
        // The stored balance must equal the one computed from this database's own ledger entries,
        // so a copied total without its entries would not pass.
        EXPECT_EQ(second->targetDb()->queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = ?"), {customer}),
                  LedgerBalanceRule::computeLedgerBalanceCents(*second->targetDb(), customer));
    }
    // The inner SELECT has no FROM, so entry_type comes from the outer ledger row. This compares
    // the direction of each entry as well as its amount.
    const QString ledgerSql = QStringLiteral("SELECT id, customer_id, amount_cents, "
                                             "(SELECT %1) FROM ledger_entries ORDER BY id")
                                  .arg(LedgerBalanceRule::signSql(QStringLiteral("entry_type")));
    EXPECT_EQ(rows(*second, ledgerSql), rows(*database, ledgerSql));
    // B's own pass pushed nothing back and A's echoes changed nothing.
    EXPECT_EQ(rows(*second, QStringLiteral("SELECT COUNT(*) FROM sync_events")), QStringList{"0"});
    // The first computer now syncs again after its own push. If the 50.10 collection were booked a
    // second time, the balance would move from -10015 to -5005 and the comparison would fail.
    sync(database, kDevice);
    EXPECT_EQ(rows(*database, customerSql), rows(*second, customerSql));
}

}  // namespace
}  // namespace korvala::testing
