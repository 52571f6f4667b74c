/*
 * Checks the customer repository on a real database file: what a write stores and queues, how
 * searches, filters, orders and pages answer, how open debts are dated and how duplicates are
 * told. Customers mostly go in through the repository, while ledger rows and balances are set by
 * plain SQL to give exact figures. Where paging through the search service matters, the service is
 * built over the same repository. The last test needs no database and covers the entity's map form
 * alone.
 */
#include <gtest/gtest.h>

#include "domain/repositories/customer_search_service.h"
#include "infrastructure/repositories/sqlite_customer_repository.h"
#include "repository_fixture.h"

namespace korvala {
namespace {

class SqliteCustomerRepositoryTest : public testing::RepositoryTest {
protected:
    void SetUp() override {
        RepositoryTest::SetUp();
        // A fixed time, so a stamp written by the repository can be compared exactly.
        clock_.set(Timestamp::fromLocal(2025, 3, 1, 9));
        repository_ = std::make_unique<SqliteCustomerRepository>(gateway(), clock_);
    }

    // Builds the entity without storing it. Its createdAt lies in 2020, five years before the
    // clock, so a test can tell the given date from the time of writing.
    CustomerEntity make(const QString& id, const QString& name, const QString& phone = {}, const QString& email = {}) {
        CustomerEntity customer;
        customer.id = id;
        customer.name = name;
        customer.phone = phone;
        customer.email = email;
        customer.createdAt = Timestamp::fromLocal(2020, 1, 1);
        return customer;
    }
    void add(const QString& id, const QString& name, const QString& phone = {}, const QString& email = {}) {
        repository_->create(make(id, name, phone, email));
    }
    // Writes a ledger row as given and checks nothing: the caller must make amount, paid and debt
    // agree.
    void post(const QString& id, const QString& customer, const QString& type, double amount, double paid, double debt,
              const QString& at) {
        db().execute(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, "
                                    "debt_amount, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {id, type, customer, amount, paid, debt, at});
    }
    // Writes the column directly, since update() leaves the stored balance alone.
    void setBalance(const QString& id, double balance) {
        db().execute(QStringLiteral("UPDATE customers SET balance = ? WHERE id = ?"), {balance, id});
    }
    QStringList names(const std::vector<CustomerEntity>& customers) {
        QStringList result;
        for (const auto& customer : customers) result.append(customer.name);
        return result;
    }
    // The names found, in the order of the list, from a first page of fifty.
    QStringList found(const QString& search, CustomerBalanceFilter filter = CustomerBalanceFilter::all,
                      CustomerSortOption sort = CustomerSortOption::nameAsc) {
        CustomerListQuery query;
        query.searchQuery = search;
        query.balanceFilter = filter;
        query.sortOption = sort;
        query.limit = 50;
        query.offset = 0;
        return names(repository_->findFiltered(query));
    }

    ManualClock clock_;
    std::unique_ptr<SqliteCustomerRepository> repository_;
};

TEST_F(SqliteCustomerRepositoryTest, WritesStampNowKeepTheBalanceAndQueueOneChange) {
    CustomerEntity customer = make("c1", "Ayşe Kaya", "0500 000 00 01");
    customer.balance = -5;
    customer.address = QStringLiteral("Merkez");
    repository_->create(customer);
    // The stored stamp is the clock's time and not the 2020 date that the entity carried.
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT created_at FROM customers WHERE id = 'c1'")), clock_.now().toLocalIso());
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT normalized_name FROM customers WHERE id = 'c1'")), "ayse kaya");

    // A balance of 999 is handed over, yet the row keeps the -5 it was created with: update() does
    // not write the balance.
    customer.balance = 999;
    customer.creditLimit.reset();
    customer.name = QStringLiteral("AYŞE KAYA");
    EXPECT_EQ(repository_->update(customer), 1);
    const auto row = db().queryOne(QStringLiteral("SELECT balance, credit_limit, credit_limit_minor FROM customers WHERE id = 'c1'"));
    EXPECT_EQ(row->realOr(QStringLiteral("balance"), 0), -5);
    EXPECT_TRUE(row->isNull(QStringLiteral("credit_limit_minor")));
    const auto changes = outbox("customer", "c1");
    // The create and the update leave a single queued row, and that row carries the newer name.
    ASSERT_EQ(changes.size(), 1u);
    // The payload starts with its id, so the order of keys is checked too, not just their
    // presence.
    EXPECT_EQ(changes[0].payload.begin().key(), "id");
    EXPECT_EQ(changes[0].payload.at("name"), "AYŞE KAYA");
    EXPECT_FALSE(changes[0].payload.contains("balance"));
    // The writer fills the stored search text itself; peers never get it.
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT search_text FROM customers WHERE id = 'c1'")),
              QStringLiteral("ayse kaya\x01\x01"));
    for (const auto& change : outbox("customer", "c1")) EXPECT_FALSE(change.payload.contains("search_text"));
}

// Both writers return the number of customers they changed. An unknown or empty id gives 0 and
// leaves no queued change behind, while a real removal gives 1 and queues a DELETE.
TEST_F(SqliteCustomerRepositoryTest, UnknownIdsChangeNothingAndQueueNothing) {
    EXPECT_EQ(repository_->update(make("ghost", "Yok")), 0);
    EXPECT_EQ(repository_->remove("ghost"), 0);
    EXPECT_EQ(repository_->remove(""), 0);
    EXPECT_EQ(outboxCount(), 0);

    add("c1", "Ali");
    EXPECT_EQ(repository_->count(), 1);
    EXPECT_EQ(repository_->remove("c1"), 1);
    EXPECT_FALSE(repository_->exists("c1"));
    EXPECT_FALSE(repository_->findById("c1"));
    EXPECT_EQ(repository_->count(), 0);
    EXPECT_EQ(outbox("customer", "c1").back().operation, "DELETE");
}

TEST_F(SqliteCustomerRepositoryTest, SearchFoldsTurkishLettersAndMatchesLikeCharactersLiterally) {
    add("c1", "İstanbul Kırtasiye", "+90 500 000 00 01");
    add("c2", "ÇELİK Yapı");
    add("c3", "Çelik Market");
    add("c4", "celik usta", "0500 0000001");
    add("c5", "Yüzde %100 Gıda");
    add("c6", "Ali_Veli");

    EXPECT_EQ(found("ISTANBUL"), QStringList{"İstanbul Kırtasiye"});
    // The three are stored as "ÇELİK", "Çelik" and "celik", and the search finds them all.
    EXPECT_EQ(found("çelik").size(), 3);
    // Neither the blanks nor the country code matter: the number is stored once as +90 500 000 00
    // 01 and once as 0500 0000001.
    EXPECT_EQ(found("0500 000 00 01"), (QStringList{"celik usta", "İstanbul Kırtasiye"}));
    // As a wildcard this sign would match each of the six customers; taken literally it matches
    // one.
    EXPECT_EQ(found("%"), QStringList{"Yüzde %100 Gıda"});
    EXPECT_EQ(found("_"), QStringList{"Ali_Veli"});
    EXPECT_TRUE(repository_->search("0500").empty());  // phones are not searched there
    EXPECT_EQ(names(repository_->search("kirtasiye")), QStringList{"İstanbul Kırtasiye"});
}

TEST_F(SqliteCustomerRepositoryTest, NameOrderIsTurkishAndPagesLeaveOutTheWalkInCustomer) {
    add("c1", "Dal");
    add("c2", "Çiçek");
    add("c3", "Cam");
    // By code point Ç comes after all the plain letters and "Çiçek" would stand last; the Turkish
    // order puts it between C and D.
    EXPECT_EQ(names(repository_->findAll()), (QStringList{"Cam", "Çiçek", "Dal"}));
    CustomerListQuery page;
    page.limit = 1;
    page.offset = 1;
    EXPECT_EQ(names(repository_->findFiltered(page)), QStringList{"Çiçek"});
    // SQLite accepts OFFSET only after a LIMIT, so a query with an offset alone is a case of its
    // own.
    page.limit.reset();
    page.offset = 2;
    EXPECT_EQ(names(repository_->findFiltered(page)), QStringList{"Dal"});  // offset alone no longer fails

    // Adds 117 customers to the three above. Numbers are padded to three digits, "Müşteri 004", so
    // that name order is also number order.
    for (int i = 4; i <= 120; ++i) add(QStringLiteral("k%1").arg(i), QStringLiteral("Müşteri %1").arg(i, 3, 10, QChar(u'0')));
    const CustomerSearchService service(*repository_);
    // Pages count from 0, so page 2 of 50 skips 100 of the 120 customers and holds the remaining
    // 20.
    const auto third = service.searchCustomers(50, 2, QString()).customers;
    ASSERT_EQ(third.size(), 20u);
    EXPECT_EQ(third.back().name, "Müşteri 120");
    EXPECT_EQ(repository_->count(), 120);
    for (const auto& [id, name] : repository_->getLookupMap()) EXPECT_FALSE(id.isEmpty()) << name.toStdString();
}

// The same page asked again with nothing written in between is the page read before; a write
// through this connection, a commit through another, or one read inside a transaction that is
// then undone reads it anew.
TEST_F(SqliteCustomerRepositoryTest, ThePageAskedAgainIsReadAnewAfterAnyWrite) {
    add(QStringLiteral("a"), QStringLiteral("Ali"));
    add(QStringLiteral("b"), QStringLiteral("Berk"));
    const CustomerSearchService service(*repository_);
    // Sorted here: a rename in SQL leaves the stored name order behind.
    const auto page = [&service, this] {
        QStringList shown = names(service.searchCustomers(50, 0, QString()).customers);
        shown.sort();
        return shown;
    };
    // Goes past the repository, so no call tells it of the change. The connection is a parameter
    // because the same update has to come from two of them.
    const auto rename = [](SqliteConnection& connection, const char* id, const char* name) {
        connection.execute(QStringLiteral("UPDATE customers SET name = ? WHERE id = ?"),
                           {QString::fromUtf8(name), QString::fromLatin1(id)});
    };
    EXPECT_EQ(page(), (QStringList{"Ali", "Berk"}));
    EXPECT_EQ(page(), (QStringList{"Ali", "Berk"}));

    rename(db(), "b", "Can");
    EXPECT_EQ(page(), (QStringList{"Ali", "Can"}));

    {
        // A second connection to the same file. With no transaction open the update commits by
        // itself, and the block closes the connection before the page is asked again.
        SqliteConnection other(dbPath());
        rename(other, "a", "Deniz");
    }
    EXPECT_EQ(page(), (QStringList{"Can", "Deniz"}));

    {
        SqliteTransaction transaction(db());
        rename(db(), "a", "Ece");
        // Inside the transaction the uncommitted name has to show. After the rollback it has to be
        // gone, which a page kept from this read would get wrong.
        EXPECT_EQ(page(), (QStringList{"Can", "Ece"}));
        transaction.rollback();
    }
    EXPECT_EQ(page(), (QStringList{"Can", "Deniz"}));
}

TEST_F(SqliteCustomerRepositoryTest, BalanceFiltersUseTheSettledTolerance) {
    // The edge belongs to the open side: 0.009 and -0.009 count as settled, while 0.01 is already
    // a credit and -0.01 a debt.
    const struct {
        const char* id;
        double balance;
    } balances[] = {{"a", 0.009}, {"b", -0.009}, {"c", 0.01}, {"d", -0.01}};
    for (const auto& b : balances) {
        add(b.id, QString::fromUtf8(b.id));
        setBalance(b.id, b.balance);
    }
    CustomerListQuery clear;
    clear.balanceFilter = CustomerBalanceFilter::clear;
    EXPECT_EQ(names(repository_->findFiltered(clear)), (QStringList{"a", "b"}));
    CustomerListQuery debt;
    debt.balanceFilter = CustomerBalanceFilter::debt;
    EXPECT_EQ(names(repository_->findFiltered(debt)), QStringList{"d"});

    const CustomerBalanceSummary summary = repository_->getBalanceSummary("");
    EXPECT_EQ(summary.debtorCount, 1);
    EXPECT_EQ(summary.creditCount, 1);
    EXPECT_EQ(summary.clearCount, 2);
    // Debt is summed as a positive figure, though the balance behind it is -0.01.
    EXPECT_DOUBLE_EQ(summary.totalDebt, 0.01);
}

TEST_F(SqliteCustomerRepositoryTest, OldestUnpaidDebtSetsPaymentsAgainstTheOldestDebtsFirst) {
    add("jan", "Ocak");
    add("mar", "Mart");
    add("paid", "Ödedi");
    post("t1", "jan", "sale", 100, 0, 100, "2025-01-10T10:00:00.000");
    post("t2", "jan", "sale", 100, 0, 100, "2025-02-10T10:00:00.000");
    // The 150 settles the January sale of 100 in full and 50 of the February one. What stays open
    // is 50 from 10 February, so both debt dates fall on that day.
    post("t3", "jan", "payment", 150, 150, 0, "2025-02-20T10:00:00.000");
    post("t4", "mar", "sale", 80, 0, 80, "2025-03-05T10:00:00.000");
    post("t5", "paid", "sale", 200, 0, 200, "2025-01-01T10:00:00.000");
    // Leaves 200 - 199.9995 = 0.0005 open, a remainder small enough to count as paid, so this
    // customer gets no debt date.
    post("t6", "paid", "payment", 199.9995, 199.9995, 0, "2025-01-02T10:00:00.000");

    const auto jan = repository_->findById("jan");
    ASSERT_TRUE(jan && jan->oldestDebtDate);
    EXPECT_EQ(*jan->oldestDebtDate, Timestamp::fromLocal(2025, 2, 10, 10));  // the newer debt is the open one
    EXPECT_EQ(*jan->latestDebtDate, Timestamp::fromLocal(2025, 2, 10, 10));
    EXPECT_FALSE(repository_->findById("paid")->oldestDebtDate);

    CustomerListQuery oldest;
    oldest.sortOption = CustomerSortOption::oldestDebt;
    // February comes before March, and the customer without an open debt goes last.
    EXPECT_EQ(names(repository_->findFiltered(oldest)), (QStringList{"Ocak", "Mart", "Ödedi"}));
    EXPECT_EQ(names(repository_->getDebtors()), (QStringList{"Mart", "Ocak"}));
    // The sum of both sales before any payment. The balance below is the paid 150 less these 200,
    // so a debt is negative.
    EXPECT_EQ(repository_->getTotalDebt("jan"), 200);
    EXPECT_EQ(repository_->getTotalPaid("jan"), 150);
    EXPECT_EQ(repository_->getBalance("jan"), -50);
}

TEST_F(SqliteCustomerRepositoryTest, DuplicateCheck) {
    add("kaya", "AYŞE KAYA", "+90 500 000 00 01");
    add("veli", "Ali Veli", "500 000 00 02");
    add("nophone", "Zeynep Ak");
    add("suffix", "Mehmet", "0500 123 45 67");
    // The same name is an exact match if the phones agree or the stored customer has none; with a
    // different phone it is no match. A known phone under another name is a conflict. Seven digits
    // are enough if the stored number ends with them: "1234567" ends 0500 123 45 67, while
    // "0123456" occurs only in its middle.
    const struct {
        const char* name;
        const char* phone;
        CustomerDuplicateStatus status;
        const char* matched;
    } cases[] = {
        {"Ayşe Kaya", "0500 000 00 01", CustomerDuplicateStatus::exactMatch, "kaya"},
        {"Başka", "500 000 00 02", CustomerDuplicateStatus::phoneConflict, "veli"},
        {"Zeynep Ak", "123", CustomerDuplicateStatus::exactMatch, "nophone"},
        {"Ayşe Kaya", "123", CustomerDuplicateStatus::none, ""},
        {"Yeni", "1234567", CustomerDuplicateStatus::phoneConflict, "suffix"},
        {"Yeni", "0123456", CustomerDuplicateStatus::none, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = repository_->checkDuplicates(std::nullopt, QString::fromUtf8(c.name), QString::fromUtf8(c.phone));
        EXPECT_EQ(result.status, c.status);
        // An answer without a customer is read as an empty id, which is what the cases with no
        // match expect.
        EXPECT_EQ(result.customer ? result.customer->id : QString(), QString::fromUtf8(c.matched));
    }
    // The id given here is left out of the check, so a customer being edited does not clash with
    // itself.
    EXPECT_EQ(repository_->checkDuplicates(QStringLiteral("kaya"), "Ayşe Kaya", "0500 000 00 01").status,
              CustomerDuplicateStatus::none);
    EXPECT_EQ(SqliteCustomerRepository::normalizedPhone("0090 500 000 00 01"), "0905000000001");
}

TEST(CustomerEntityTest, MapFormRoundTripAndTolerantReads) {
    const ManualClock clock;
    const auto read = CustomerEntity::fromMap(
        Json{{"balance", "12.50"}, {"credit_limit_minor", 15000}, {"address", "   "}, {"name", "x"}}, clock);
    EXPECT_EQ(read.balance, 12.5);
    EXPECT_EQ(read.creditLimit, 150.0);
    EXPECT_FALSE(read.address);
    // A balance that is not a number reads as 0 and raises no error, in contrast to the credit
    // limit below, where text of the wrong type throws.
    EXPECT_EQ(CustomerEntity::fromMap(Json{{"balance", "abc"}}, clock).balance, 0.0);
    EXPECT_EQ(read.toMap().at("address"), "");
    EXPECT_THROW(CustomerEntity::fromMap(Json{{"credit_limit_minor", "1"}}, clock), ArgumentError);
    // The unset address is written as "" and read back as unset, so the two entities are equal.
    EXPECT_EQ(CustomerEntity::fromMap(read.toMap(), clock), read);
}

}  // namespace
}  // namespace korvala
