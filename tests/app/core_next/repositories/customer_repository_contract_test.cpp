/*
 * Holds the legacy and the core customer repository to one contract: each test runs once per
 * backend through the ICustomerRepository interface. Setup picks the implementation, and the tests
 * that need debts also build the matching ledger repository, so customers and their entries land
 * in the same database. Where the two backends are known to differ, the test cases carry the
 * legacy result beside the shared one or stop early for legacy. Balances are signed, with a debt
 * below zero.
 */
#include <gtest/gtest.h>

#include "contract_fixture.h"
#include "core_next/infrastructure/repositories/core_next_customer_repository.h"
#include "core_next/infrastructure/repositories/core_next_financial_transaction_repository.h"
#include "infrastructure/repositories/sqlite_customer_repository.h"
#include "infrastructure/repositories/sqlite_financial_transaction_repository.h"

namespace korvala::testing {
namespace {

class CustomerContractTest : public ContractTest {
protected:
    void SetUp() override {
        ContractTest::SetUp();
        if (isCore()) {
            repository_ = std::make_unique<CoreNextCustomerRepository>(context_);
        } else {
            repository_ = std::make_unique<SqliteCustomerRepository>(*gateway_, clock_);
        }
    }
    void TearDown() override {
        // The repository was built on the base class's gateway or context, so it is let go before
        // the base takes those down.
        repository_.reset();
        ContractTest::TearDown();
    }
    // The balance is an opening one, and a negative value means the customer starts out in debt.
    CustomerEntity customer(const QString& id, const QString& name, const QString& phone, double balance = 0.0) {
        CustomerEntity c;
        c.id = id;
        c.name = name;
        c.phone = phone;
        c.email = id + QStringLiteral("@ornek.com");
        c.address = QStringLiteral("Atatürk Cad. 5");
        c.balance = balance;
        c.createdAt = clock_.now();
        return c;
    }
    QStringList ids(const std::vector<CustomerEntity>& list) {
        QStringList out;
        for (const CustomerEntity& c : list) out << c.id;
        return out;
    }
    // The three phones are written differently: with spaces, with a leading zero and without one.
    // Customer c3 is added and then removed, so lists, lookups and duplicate checks all have a
    // deleted row to leave out.
    void seed() {
        repository_->create(customer(QStringLiteral("c1"), QStringLiteral("Ayşe Yılmaz"), QStringLiteral("0532 111 22 33")));
        repository_->create(customer(QStringLiteral("c2"), QStringLiteral("ŞÜKRÜ Öztürk"), QStringLiteral("05551234567")));
        repository_->create(customer(QStringLiteral("c3"), QStringLiteral("Zeki Demir"), QStringLiteral("5329998877")));
        repository_->remove(QStringLiteral("c3"));
    }

    std::unique_ptr<ICustomerRepository> repository_;
};

TEST_P(CustomerContractTest, ListsAndLookupsAgree) {
    seed();
    EXPECT_EQ(repository_->count(), 2);
    EXPECT_EQ(ids(repository_->findAll()), (QStringList{"c1", "c2"}));
    EXPECT_TRUE(repository_->exists(QStringLiteral("c1")));
    EXPECT_FALSE(repository_->exists(QStringLiteral("c3")));
    EXPECT_FALSE(repository_->findById(QStringLiteral("c3")));

    const auto found = repository_->findById(QStringLiteral("c1"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, QStringLiteral("Ayşe Yılmaz"));
    EXPECT_EQ(found->phone, QStringLiteral("0532 111 22 33"));
    EXPECT_EQ(found->email, QStringLiteral("c1@ornek.com"));
    EXPECT_EQ(found->address, QStringLiteral("Atatürk Cad. 5"));
    EXPECT_DOUBLE_EQ(found->balance, 0.0);
    EXPECT_FALSE(found->creditLimit);

    // The core search also matches a phone as stored and by its bare digits, and a blank
    // query lists everyone; the legacy search does neither.
    struct Case {
        QString query;
        QStringList expected;
        std::optional<QStringList> legacyExpected;
    };
    // The percent sign must be taken as a plain character: as a LIKE wildcard it would match both
    // customers. The search for zeki finds nothing because c3 was removed.
    for (const Case& c : std::vector<Case>{{"sukru", {"c2"}, std::nullopt},
                                           {"AYŞE", {"c1"}, std::nullopt},
                                           {"5551234567", {"c2"}, QStringList{}},
                                           {"0532 111", {"c1"}, QStringList{}},
                                           {"%", {}, std::nullopt},
                                           {"zeki", {}, std::nullopt},
                                           {"", {"c1", "c2"}, QStringList{}}}) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(ids(repository_->search(c.query)), isCore() ? c.expected : c.legacyExpected.value_or(c.expected));
    }
    // Names come back in capitals by Turkish rules, so the ı of Yılmaz becomes I. The pairs are
    // compared in order, c1 first.
    const std::vector<std::pair<QString, QString>> lookup{{"c1", "AYŞE YILMAZ"}, {"c2", "ŞÜKRÜ ÖZTÜRK"}};
    EXPECT_EQ(repository_->getLookupMap(), lookup);
}

TEST_P(CustomerContractTest, FiltersAndSortsAgree) {
    seed();
    CustomerListQuery query;
    query.sortOption = CustomerSortOption::nameDesc;
    query.limit = 10;
    query.offset = 0;
    EXPECT_EQ(ids(repository_->findFiltered(query)), (QStringList{"c2", "c1"}));
    // A page of one row starting at the second row of the descending list, which is c1.
    query.limit = 1;
    query.offset = 1;
    EXPECT_EQ(ids(repository_->findFiltered(query)), (QStringList{"c1"}));
    // Starting from an empty query drops the sort order and the page left over from the checks
    // above.
    query = {};
    query.balanceFilter = CustomerBalanceFilter::debt;
    query.limit = 10;
    query.offset = 0;
    EXPECT_TRUE(repository_->findFiltered(query).empty());
    query.balanceFilter = CustomerBalanceFilter::clear;
    EXPECT_EQ(repository_->findFiltered(query).size(), 2u);
    const CustomerBalanceSummary summary = repository_->getBalanceSummary(QString());
    EXPECT_EQ(summary.clearCount, 2);
    EXPECT_EQ(summary.debtorCount, 0);
}

// A page is read in two steps (the page's ids, then only their debt dates); the whole list in
// one. Every page of every list order must show the rows the whole list shows, with the same
// figures, or a paged list would disagree with the full one.
TEST_P(CustomerContractTest, PagesShowWhatTheWholeListShows) {
    // The debt dates come from ledger entries, so the ledger has to write to the same database
    // that repository_ reads.
    std::unique_ptr<IFinancialTransactionRepository> ledger;
    if (isCore()) {
        ledger = std::make_unique<CoreNextFinancialTransactionRepository>(context_);
    } else {
        ledger = std::make_unique<SqliteFinancialTransactionRepository>(*gateway_, QStringLiteral("device-1"), clock_);
    }
    // Initials outside ASCII and small first letters make the name order depend on folding. Uğur
    // Öz, p5, is the one who gets no ledger entry.
    const QStringList names{"Çiğdem Er", "ali Can", "Ömer Şen", "Zehra Ak", "ismail Tan", "Uğur Öz", "Nur Ay"};
    for (int i = 0; i < names.size(); ++i) repository_->create(customer(QStringLiteral("p%1").arg(i), names[i], QString()));
    // Debts of different ages and sizes; one paid back in part, one whose oldest debt is paid
    // (its oldest unpaid one is the later), three owing from one moment (a page ends among
    // them, so that moment's debtors go by balance), one paid off, one never in debt.
    const std::vector<std::tuple<QString, double, QString, bool>> debts{
        {"p0", 120.0, "sale", true},        {"p1", 40.0, "sale", true},        {"p6", 25.0, "sale", false},
        {"p0", 30.0, "sale", true},         {"p3", 500.0, "sale", true},       {"p2", 70.0, "sale", false},
        {"p4", 90.0, "sale", false},        {"p1", 15.0, "collection", true},  {"p0", 130.0, "collection", true},
        {"p6", 25.0, "collection", true}};
    int serial = 0;
    for (const auto& [customerId, amount, type, later] : debts) {
        FinancialTransactionEntity entry;
        entry.id = QStringLiteral("t%1").arg(++serial);
        entry.type = type;
        entry.customerId = customerId;
        entry.amount = amount;
        // A sale is wholly on account here, so its amount is all debt. A collection is the
        // reverse, all paid and no debt.
        entry.paidAmount = type == QLatin1String("sale") ? 0.0 : amount;
        entry.debtAmount = type == QLatin1String("sale") ? amount : 0.0;
        entry.paymentMethod = QStringLiteral("cash");
        // One day in milliseconds. Entries marked false keep the time of the one before, which is
        // how p3, p2 and p4 come to owe from the same moment.
        if (later) clock_.advanceMilliseconds(86'400'000);
        entry.createdAt = clock_.now();
        entry.referenceId = QStringLiteral("ref-%1").arg(serial);
        ledger->create(entry);
    }
    // Turns each customer into one line of text with id, balance and both debt dates, where a dash
    // stands for no date. Comparing text covers order and figures at once, and a failure shows the
    // rows that differ.
    const auto shown = [](const std::vector<CustomerEntity>& list) {
        QStringList out;
        for (const CustomerEntity& c : list) {
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(c.id, QString::number(c.balance, 'f', 2),
                            c.oldestDebtDate ? c.oldestDebtDate->toUtcIso() : QStringLiteral("-"),
                            c.latestDebtDate ? c.latestDebtDate->toUtcIso() : QStringLiteral("-"));
        }
        return out;
    };
    for (const CustomerSortOption order :
         {CustomerSortOption::nameAsc, CustomerSortOption::nameDesc, CustomerSortOption::highestDebt,
          CustomerSortOption::lowestDebt, CustomerSortOption::oldestDebt, CustomerSortOption::newestDebt,
          CustomerSortOption::highestEscrow}) {
        for (const CustomerBalanceFilter filter : {CustomerBalanceFilter::all, CustomerBalanceFilter::debt}) {
            // Puts the sort order in the tens and the filter in the units, so one number tells
            // which pair failed.
            SCOPED_TRACE(static_cast<int>(order) * 10 + static_cast<int>(filter));
            CustomerListQuery whole;
            whole.sortOption = order;
            whole.balanceFilter = filter;
            const QStringList expected = shown(repository_->findFiltered(whole));
            // Without this, a filter that matched nobody would let two empty lists agree and prove
            // nothing.
            ASSERT_FALSE(expected.isEmpty());
            QStringList paged;
            // Four pages of two cover the seven customers, the last page with one row. Under the
            // debt filter five remain, so the page at offset 6 is empty, and reading past the end
            // must add nothing.
            for (int offset = 0; offset < 8; offset += 2) {
                CustomerListQuery page = whole;
                page.limit = 2;
                page.offset = offset;
                paged << shown(repository_->findFiltered(page));
            }
            EXPECT_EQ(paged.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
        }
    }
    // A customer read alone has the figures and dates the list gives it.
    const std::vector<CustomerEntity> listed = repository_->findFiltered(CustomerListQuery{});
    ASSERT_EQ(listed.size(), std::size_t(names.size()));
    for (const CustomerEntity& one : listed) {
        const std::optional<CustomerEntity> found = repository_->findById(one.id);
        ASSERT_TRUE(found) << one.id.toStdString();
        EXPECT_EQ(shown({*found}), shown({one}));
    }
    const auto p0 = repository_->findById(QStringLiteral("p0"));
    ASSERT_TRUE(p0 && p0->oldestDebtDate && p0->latestDebtDate);
    // Only the second of p0's debts is still open, so its oldest and latest dates are the same.
    EXPECT_EQ(*p0->oldestDebtDate, *p0->latestDebtDate);
}

TEST_P(CustomerContractTest, DuplicateRuleAgrees) {
    seed();
    // Without a phone the core rule matches the name alone; the legacy rule also wants the
    // stored customer to have no phone.
    struct Case {
        std::optional<QString> exclude;
        QString name, phone;
        CustomerDuplicateStatus status;
        QString match;
        bool legacyDiffers = false;
    };
    // The stored 0532 111 22 33 is matched with +90 or with dashes. The same phone and name is an
    // exact match, the same phone under another name is a conflict, and the same name with another
    // phone is no duplicate. Excluding c1 hides its own row, and the removed Zeki Demir does not
    // count.
    for (const Case& c : std::vector<Case>{
             {std::nullopt, "ayse yilmaz", "+90 532 111 22 33", CustomerDuplicateStatus::exactMatch, "c1"},
             {std::nullopt, "Başka Biri", "0532-111-22-33", CustomerDuplicateStatus::phoneConflict, "c1"},
             {std::nullopt, "Ayşe Yılmaz", "", CustomerDuplicateStatus::exactMatch, "c1", true},
             {std::nullopt, "Ayşe Yılmaz", "05000000000", CustomerDuplicateStatus::none, ""},
             {QStringLiteral("c1"), "Ayşe Yılmaz", "", CustomerDuplicateStatus::none, ""},
             {std::nullopt, "Zeki Demir", "", CustomerDuplicateStatus::none, ""}}) {
        SCOPED_TRACE((c.name + QLatin1Char('/') + c.phone).toStdString());
        const auto result = repository_->checkDuplicates(c.exclude, c.name, c.phone);
        const bool none = !isCore() && c.legacyDiffers;
        EXPECT_EQ(result.status, none ? CustomerDuplicateStatus::none : c.status);
        EXPECT_EQ(result.customer ? result.customer->id : QString(), none ? QString() : c.match);
    }
}

// Another writer (a pull) stores customers without the lookup keys and may change a phone
// under them: the check still finds those rows, before and after an add keys them.
TEST_P(CustomerContractTest, DuplicateRuleSeesRowsOtherWritersWrote) {
    seed();
    if (isCore()) {
        database().execute(QStringLiteral("INSERT INTO customers (id, name, phone, updated_at) VALUES (?, ?, ?, 0)"),
                           {QStringLiteral("p1"), QStringLiteral("İSMAİL ÇAKIR"), QStringLiteral("0 (533) 444 55 66")});
    } else {
        database().execute(QStringLiteral("INSERT INTO customers (id, name, phone, email, balance, created_at, updated_at) "
                                          "VALUES (?, ?, ?, '', 0, 'x', 'x')"),
                           {QStringLiteral("p1"), QStringLiteral("İSMAİL ÇAKIR"), QStringLiteral("0 (533) 444 55 66")});
    }
    // Changes c2's phone with plain SQL, so any key derived from the old number no longer fits the
    // row. The new number must now lead to c2, and the old one, even with c2's own name, must lead
    // to nobody.
    database().execute(QStringLiteral("UPDATE customers SET phone = '0542 777 88 99' WHERE id = 'c2'"));
    struct Case {
        QString name, phone;
        CustomerDuplicateStatus status;
        QString match;
    };
    const std::vector<Case> cases{
        {"ismail çakır", "+90 533 444 55 66", CustomerDuplicateStatus::exactMatch, "p1"},
        {"Başka Biri", "05334445566", CustomerDuplicateStatus::phoneConflict, "p1"},
        {"Başka Biri", "0542-777-88-99", CustomerDuplicateStatus::phoneConflict, "c2"},
        {"Şükrü Öztürk", "05551234567", CustomerDuplicateStatus::none, ""},
        {"Ayşe Yılmaz", "0532 111 22 33", CustomerDuplicateStatus::exactMatch, "c1"},
    };
    // Runs the same cases before and after the keys are filled in; the label in the trace tells
    // which pass failed.
    const auto check = [&](const char* when) {
        for (const Case& c : cases) {
            SCOPED_TRACE((QString::fromLatin1(when) + QLatin1Char('/') + c.name + QLatin1Char('/') + c.phone).toStdString());
            const auto result = repository_->checkDuplicates(std::nullopt, c.name, c.phone);
            EXPECT_EQ(result.status, c.status);
            EXPECT_EQ(result.customer ? result.customer->id : QString(), c.match);
        }
    };
    check("unkeyed");
    // Adding any customer also fills in the keys that other rows lack. The count below takes in
    // the whole table, so p1 must have been keyed by this call too.
    repository_->create(customer(QStringLiteral("c8"), QStringLiteral("Yeni Kişi"), QStringLiteral("0505 000 00 08")));
    EXPECT_EQ(database().queryInt64(QStringLiteral(
                  "SELECT COUNT(*) FROM customers WHERE dup_name_key IS NULL OR dup_phone_key IS NULL")),
              std::optional<std::int64_t>(0));
    check("keyed");
}

TEST_P(CustomerContractTest, MissingIdsChangeNothing) {
    seed();
    // Updating an unknown id reports 0 changed rows and does not throw; the known c1 further down
    // reports 1.
    EXPECT_EQ(repository_->update(customer(QStringLiteral("ghost"), QStringLiteral("Yok"), QString())), 0);
    EXPECT_EQ(repository_->remove(QStringLiteral("ghost")), 0);
    EXPECT_EQ(repository_->update(customer(QStringLiteral("c1"), QStringLiteral("Ayşe Kaya"), QStringLiteral("0532 111 22 33"))), 1);
    EXPECT_EQ(repository_->findById(QStringLiteral("c1"))->name, QStringLiteral("Ayşe Kaya"));
    // An unknown customer reads as zero balance and zero debt, so callers cannot tell it from one
    // who owes nothing.
    EXPECT_DOUBLE_EQ(repository_->getBalance(QStringLiteral("ghost")), 0.0);
    EXPECT_DOUBLE_EQ(repository_->getTotalDebt(QStringLiteral("ghost")), 0.0);
}

TEST_P(CustomerContractTest, OpeningBalanceReadsBack) {
    seed();
    repository_->create(customer(QStringLiteral("c9"), QStringLiteral("Borçlu Bey"), QStringLiteral("5320000000"), -250.0));
    EXPECT_DOUBLE_EQ(repository_->getBalance(QStringLiteral("c9")), -250.0);
    EXPECT_DOUBLE_EQ(repository_->findById(QStringLiteral("c9"))->balance, -250.0);
    // Only c9 is below zero. The core figures that follow turn the sign round and report the debt
    // as 250.00.
    EXPECT_EQ(ids(repository_->getDebtors()), QStringList{"c9"});
    // The legacy debt figures add up its ledger, where the opening balance has no row.
    if (!isCore()) return;
    EXPECT_DOUBLE_EQ(repository_->getTotalDebt(QStringLiteral("c9")), 250.0);
    const CustomerBalanceSummary summary = repository_->getBalanceSummary(QString());
    EXPECT_DOUBLE_EQ(summary.totalDebt, 250.0);
    EXPECT_EQ(summary.debtorCount, 1);
}

// The customer card's "Toplam Borç" is every debt taken on, not what is still owed: a sale of
// 127,50 on account and 50,00 paid back is 127,50 of debt and 77,50 owed, on both files, and
// stays 127,50 once all is paid.
TEST_P(CustomerContractTest, TotalDebtIsEveryDebtTakenOnNotTheBalance) {
    std::unique_ptr<IFinancialTransactionRepository> ledger;
    if (isCore()) {
        ledger = std::make_unique<CoreNextFinancialTransactionRepository>(context_);
    } else {
        ledger = std::make_unique<SqliteFinancialTransactionRepository>(*gateway_, QStringLiteral("device-1"), clock_);
    }
    repository_->create(customer(QStringLiteral("d1"), QStringLiteral("Ayşe Yılmaz"), QString()));
    int serial = 0;
    // Posts one entry for d1, a minute after the previous one and with its own reference, so no
    // two share a time or a reference. A sale is recorded as all debt and a collection as all
    // paid.
    const auto post = [&](const char* type, double amount) {
        FinancialTransactionEntity entry;
        entry.id = QStringLiteral("d%1").arg(++serial);
        entry.type = QString::fromLatin1(type);
        entry.customerId = QStringLiteral("d1");
        entry.amount = amount;
        const bool sale = entry.type == QLatin1String("sale");
        entry.paidAmount = sale ? 0.0 : amount;
        entry.debtAmount = sale ? amount : 0.0;
        entry.paymentMethod = QStringLiteral("cash");
        clock_.advanceMilliseconds(60'000);
        entry.createdAt = clock_.now();
        entry.referenceId = QStringLiteral("debt-ref-%1").arg(serial);
        ledger->create(entry);
    };
    post("sale", 127.5);
    post("collection", 50.0);
    EXPECT_DOUBLE_EQ(repository_->getBalance(QStringLiteral("d1")), -77.5);
    EXPECT_DOUBLE_EQ(repository_->getTotalDebt(QStringLiteral("d1")), 127.5);
    // This pays the rest: 50.00 + 77.50 = 127.50 paid in all, equal to the debt taken on, which
    // must not shrink.
    post("collection", 77.5);
    EXPECT_DOUBLE_EQ(repository_->getTotalDebt(QStringLiteral("d1")), 127.5);
    EXPECT_DOUBLE_EQ(repository_->getTotalPaid(QStringLiteral("d1")), 127.5);
}

// The TEST_P bodies above run only through this line, once for each backend, and backendName
// supplies the suffix that tells the two runs apart.
INSTANTIATE_TEST_SUITE_P(BothDatabases, CustomerContractTest, ::testing::Values(Backend::legacy, Backend::core), backendName);

}  // namespace
}  // namespace korvala::testing
