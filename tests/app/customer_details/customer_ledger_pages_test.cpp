#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>

#include "config/router.h"
#include "customer_money_fixture.h"
#include "support/posted_calls.h"
#include "domain/utils/ledger_open_debt.h"
#include "presentation/controllers/customer_ledger_pages.h"
#include "presentation/controllers/customer_ledger_view.h"
#include "presentation/pages/customer_details/customer_ledger_list.h"
#include "presentation/pages/customer_details_page.h"
#include "providers/customer_details_providers.h"
#include "providers/ledger_repository_providers.h"

namespace korvala::testing {
namespace {

// A customer's ledger read a page at a time over a real legacy or core file, against the whole
// ledger read at once.
class LedgerPages : public CustomerMoneyTest {
protected:
    void SetUp() override {
        CustomerMoneyTest::SetUp();
        start(false);
    }
    void TearDown() override {
        router_.reset();
        CustomerMoneyTest::TearDown();
    }

    IFinancialTransactionRepository& repository() { return *container().read(financialTransactionRepositoryProvider); }

    // Every kind the account tells apart, a few days apart over some months; every fifth row
    // shares its moment with the one before. Core keeps a part-paid sale's figures in a tag.
    static FinancialTransactionEntity ledgerRow(int index) {
        FinancialTransactionEntity row;
        row.id = QStringLiteral("ft-%1").arg(index, 4, 10, QLatin1Char('0'));
        row.customerId = QString::fromLatin1(kCustomer);
        const int step = index % 5 == 1 ? index - 1 : index;
        row.createdAt = Timestamp::fromLocal(2025, 11, 3, 9, 0, 0).plusMicroseconds(std::int64_t(step) * 61 * 3600 * 1'000'000LL);
        const double amount = 40.0 + (index % 7) * 17.35;
        row.referenceId = QStringLiteral("sale-%1").arg(index);
        switch (index % 8) {
            case 4:
                row.type = QStringLiteral("cancellation");
                row.amount = 30.0;
                row.debtAmount = 20.0;
                break;
            case 0:
                row.type = QStringLiteral("sale");
                row.amount = amount;
                row.debtAmount = amount;
                row.paymentMethod = QStringLiteral("debt");
                break;
            case 1:
                row.type = QStringLiteral("sale");
                row.amount = amount;
                row.paidAmount = 25.0;
                row.debtAmount = amount - 25.0;
                row.paymentMethod = QStringLiteral("cash");
                break;
            case 2:
                row.referenceId.reset();
                row.type = QStringLiteral("collection");
                row.amount = amount * 1.6;
                row.paidAmount = amount * 1.6;
                row.paymentMethod = QStringLiteral("cash");
                break;
            case 3:
                row.referenceId.reset();
                row.type = QStringLiteral("manual_debt");
                row.amount = amount / 2;
                row.debtAmount = amount / 2;
                row.metadata = Json{{"description", "Elle borç"}};
                break;
            case 5:
                row.type = QStringLiteral("sale");
                row.amount = amount;
                row.paidAmount = amount;
                row.paymentMethod = QStringLiteral("cash");
                break;
            case 6:
                row.type = QStringLiteral("refund");
                row.amount = 12.40;
                row.debtAmount = 12.40;
                row.paymentMethod = QStringLiteral("balance");
                break;
            default:
                // Part in cash, part to the balance: core keeps its figures in a tag.
                row.type = QStringLiteral("refund");
                row.amount = 19.95;
                row.paidAmount = index % 16 == 7 ? 9.95 : 19.95;
                row.debtAmount = index % 16 == 7 ? 10.0 : 0.0;
                row.paymentMethod = QStringLiteral("cash");
                break;
        }
        return row;
    }
    void seedLedger(int rows) {
        container().read(customerRepositoryProvider)->create(
            customer(QString::fromLatin1(kCustomer), QStringLiteral("Şule Çelik"), {}, -900.0));
        inOneTransaction([&] {
            for (int index = 0; index < rows; ++index) repository().create(ledgerRow(index));
        });
    }

    // What the account shows of each row: its month, its id, its figure and its status.
    static QStringList shown(const std::vector<customer_ledger::MonthGroup>& groups) {
        QStringList lines;
        for (const customer_ledger::MonthGroup& group : groups) {
            for (const customer_ledger::LedgerRow& row : group.rows) {
                lines << group.title + QLatin1Char(' ') + row.transaction.id + QLatin1Char(' ') + row.amount.text +
                             QLatin1Char(' ') + (row.status ? row.status->text : QString());
            }
        }
        return lines;
    }
    QStringList wholeLedger(double balance) { return shown(customer_ledger::groupByMonth(repository().getByCustomerId(QString::fromLatin1(kCustomer)), balance)); }

    CustomerDetailsPage* openPage() {
        router_ = std::make_shared<Router>([](const QString&, const RouteGuard*) { return std::optional<QString>(); });
        start(false, {routerProvider.overrideWithValue(router_), user(true)});
        registerCustomerDetailsPage(*router_, container());
        router_->widget()->resize(1280, 720);
        router_->widget()->show();
        router_->go(QStringLiteral("/customers/detail/C1"));
        EXPECT_TRUE(QTest::qWaitFor([this] { return qobject_cast<CustomerDetailsPage*>(router_->currentPage()); }, 60'000));
        auto* page = qobject_cast<CustomerDetailsPage*>(router_->currentPage());
        EXPECT_TRUE(QTest::qWaitFor([page] { return page && page->view() == CustomerDetailsPage::View::loaded; }, 60'000));
        return page;
    }
    static QStringList pageRows(const CustomerDetailsPage& page) { return shown(page.ledgerModel()->groups()); }
    // Scrolls to the foot as the range grows, until older rows come in.
    static bool scrollToFootUntilMore(CustomerDetailsPage& page) {
        const qsizetype before = pageRows(page).size();
        QScrollBar* bar = page.scrollArea()->verticalScrollBar();
        return QTest::qWaitFor(
            [&] {
                bar->setValue(bar->maximum());
                return pageRows(page).size() > before;
            },
            60'000);
    }

    std::shared_ptr<Router> router_;
};

// Each page, as it comes, shows the whole ledger's first rows with the same figures and open
// amounts, whether the cut falls inside a month, between rows of one moment or at the end.
TEST_P(LedgerPages, EveryPageShowsWhatTheWholeLedgerShowsOfItsRows) {
    struct Case {
        int rows;
        int pageRows;
        double balance;
    };
    const Case cases[] = {
        {5, 7, -900.0},    // one page, not full
        {14, 7, -900.0},   // two full pages
        {31, 7, -900.0},   // cuts inside months
        {31, 1, -900.0},   // a page of one: every moment shared by two rows is cut
        {31, 4, -150.0},   // today's debt caps the open parts
        {31, 6, 0.0},      // nothing owed: every debt reads paid
    };
    int seeded = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(QStringLiteral("%1 rows, pages of %2, balance %3").arg(test.rows).arg(test.pageRows).arg(test.balance).toStdString());
        if (test.rows != seeded) {
            if (seeded > 0) {
                inOneTransaction([&] {
                    for (int index = seeded; index < test.rows; ++index) repository().create(ledgerRow(index));
                });
            } else {
                seedLedger(test.rows);
            }
            seeded = test.rows;
        }
        const QString id = QString::fromLatin1(kCustomer);
        const std::vector<FinancialTransactionEntity> whole = repository().getByCustomerId(id);
        // Core books the opening balance as a row of its own.
        ASSERT_GE(int(whole.size()), test.rows);
        EXPECT_EQ(repository().getCustomerUnsettledDebt(id), ledger_open_debt::unsettledOf(whole));
        const QStringList expected = wholeLedger(test.balance);

        auto head = std::make_shared<CustomerLedgerHead>();
        head->newest = readCustomerLedgerStretch(repository(), id, 0, test.pageRows);
        head->unsettled = repository().getCustomerUnsettledDebt(id);
        CustomerLedgerPages pages([&](int offset, int limit) { return readCustomerLedgerStretch(repository(), id, offset, limit); },
                                  test.pageRows);
        pages.setHead(head);
        for (int page = 0;; ++page) {
            ASSERT_LT(page, test.rows + 1) << "the pages never end";
            const QStringList sofar = shown(pages.groups(test.balance));
            ASSERT_EQ(sofar, expected.mid(0, sofar.size())) << "after page " << page;
            if (!pages.loadOlder()) break;
        }
        EXPECT_EQ(shown(pages.groups(test.balance)), expected);
    }
}

// The page shows the newest rows first and reads older months as it is scrolled to its foot; a
// collection then reads its customer's ledger again and keeps the depth scrolled to.
TEST_P(LedgerPages, ScrollingReadsOlderMonthsAndACollectionRefreshesTheCustomersLedger) {
    const int rows = kCustomerLedgerPageRows * 2 + 30;
    seedLedger(rows);
    CustomerDetailsPage* page = openPage();
    ASSERT_TRUE(page);
    const QStringList whole = wholeLedger(page->effectiveBalance());
    ASSERT_GE(whole.size(), rows);
    const QStringList first = pageRows(*page);
    EXPECT_GE(first.size(), kCustomerLedgerPageRows);
    EXPECT_LT(first.size(), whole.size());
    EXPECT_EQ(first, whole.mid(0, first.size()));

    // Nothing older is read before the page is scrolled.
    ASSERT_TRUE(drainPostedCalls());
    EXPECT_EQ(pageRows(*page), first);
    while (pageRows(*page).size() < whole.size()) ASSERT_TRUE(scrollToFootUntilMore(*page));
    EXPECT_EQ(pageRows(*page), whole);
    EXPECT_EQ(page->ledgerModel()->groups().back().title, QStringLiteral("KASIM 2025"));

    FinancialTransactionEntity collection;
    collection.id = QStringLiteral("ft-collected");
    collection.type = QStringLiteral("collection");
    collection.customerId = QString::fromLatin1(kCustomer);
    collection.amount = 500.0;
    collection.paidAmount = 500.0;
    collection.paymentMethod = QStringLiteral("cash");
    collection.createdAt = Timestamp::fromLocal(2028, 1, 4, 9, 0, 0);
    repository().create(collection);
    // What the collection page's return does, for this customer only.
    customerTransactionsProvider.invalidate(container(), QString::fromLatin1(kCustomer));
    customerBalanceDetailsProvider.invalidate(container(), QString::fromLatin1(kCustomer));
    ASSERT_TRUE(QTest::qWaitFor([page, &whole] { return pageRows(*page).size() == whole.size() + 1; }, 60'000))
        << pageRows(*page).size() << " rows shown of " << whole.size() << " and the collection";
    EXPECT_TRUE(pageRows(*page).first().contains(QStringLiteral("ft-collected")));
    EXPECT_EQ(pageRows(*page), wholeLedger(page->effectiveBalance()));
}

INSTANTIATE_TEST_SUITE_P(Engines, LedgerPages, ::testing::Values(ListBackend::legacy, ListBackend::core), listBackendName);

}  // namespace
}  // namespace korvala::testing
