/*
 * Runs the instalment repository against a real SQLite database and checks plans from creation
 * through payment or cancellation, together with the customer's balance, the cash drawer and the
 * sync outbox they feed. The fixture supplies the database, clock and customers, and its helpers
 * create a plan and read back its instalments. Later tests move the clock, write stored rows
 * directly with SQL, and then compare the due list with the due counts. Those rows take forms that
 * creating a plan does not produce, such as odd status case, blank customers and unreadable
 * stamps.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "legacy_service_fixture.h"
#include "infrastructure/repositories/repository_sql.h"
#include "infrastructure/repositories/sqlite_installment_repository.h"
#include "support/closed_instalment_cases.h"
#include "support/due_order_cases.h"

namespace korvala {
namespace {

class InstallmentRepositoryTest : public testing::LegacyServiceTest {
protected:
    // The base setup must run first, since the repository is built on its gateway. Customer c1
    // starts at a zero balance, so the balances checked later come from the plans alone.
    void SetUp() override {
        LegacyServiceTest::SetUp();
        repository_ = std::make_unique<SqliteInstallmentRepository>(gateway(), uuids_, clock_);
        addCustomerWith(QStringLiteral("c1"), QStringLiteral("Ayşe"), 0, std::nullopt);
    }

    // The default first due date is a 31st, so plans made without a date also cross shorter
    // months. The method defaults to cash, which means a down payment reaches the drawer unless a
    // test names another method.
    CustomerInstallmentPlanEntity plan(double total, double down, int count, QString method = QStringLiteral("cash"),
                                       Timestamp first = Timestamp::fromLocal(2026, 1, 31)) {
        return repository_->createPlan({QStringLiteral("c1"), total, down, count, first, QStringLiteral("Buzdolabı"),
                                        std::move(method)});
    }
    std::vector<double> amountsOf(const QString& planId) {
        std::vector<double> amounts;
        for (const auto& installment : repository_->getInstallmentsForPlan(planId)) amounts.push_back(installment.amount);
        return amounts;
    }
    // The table may not exist before any cash has moved, and an existing table without rows sums
    // to null; both read as zero.
    std::int64_t drawerCents() {
        if (!db().tableExists(QStringLiteral("cash_transactions"))) return 0;
        return countOf(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM cash_transactions"));
    }

    std::unique_ptr<SqliteInstallmentRepository> repository_;
};

TEST_F(InstallmentRepositoryTest, SplitsAddUpToTheFinancedAmount) {
    struct Case {
        double total, down;
        int count;
        std::vector<double> amounts;
    };
    // Shares are cut down and the last instalment takes the remainder: 1000 over 12 gives eleven
    // of 83, which is 913, and a last one of 87. When a share is under one lira it is cut to cents
    // instead, so 2 over 3 gives 0.66, 0.66 and 0.68. The first case splits 900, the total less
    // the down payment.
    const Case cases[] = {
        {1000, 100, 3, {300, 300, 300}},
        {1000, 0, 3, {333, 333, 334}},
        {1000, 0, 12, {83, 83, 83, 83, 83, 83, 83, 83, 83, 83, 83, 87}},
        {2, 0, 3, {0.66, 0.66, 0.68}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(amountsOf(plan(c.total, c.down, c.count).id), c.amounts);
    }
}

TEST_F(InstallmentRepositoryTest, DueDatesFollowTheMonthEnds) {
    struct Case {
        QDate first;
        int index;
        const char* due;
    };
    // Each date is counted from the first one, not from the one before it. That is why 31 January
    // gives 28 February and then 31 March again; stepping from February would stay on the 28th.
    // The other cases cover a leap year and the turn of the year.
    const Case cases[] = {
        {{2025, 1, 31}, 0, "2025-01-31"}, {{2025, 1, 31}, 1, "2025-02-28"}, {{2025, 1, 31}, 2, "2025-03-31"},
        {{2025, 1, 31}, 3, "2025-04-30"}, {{2024, 1, 31}, 1, "2024-02-29"}, {{2026, 1, 30}, 1, "2026-02-28"},
        {{2025, 11, 15}, 3, "2026-02-15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.due);
        EXPECT_EQ(SqliteInstallmentRepository::dueDate(c.first, c.index), c.due);
    }
    // The first date carries a time of day here, which must not show in the stored due date.
    const auto created = plan(300, 0, 2, "card", Timestamp::fromLocal(2026, 1, 30, 15, 45));
    const auto installments = repository_->getInstallmentsForPlan(created.id);
    ASSERT_EQ(installments.size(), 2u);
    EXPECT_EQ(installments[1].dueDate, "2026-02-28");
}

TEST_F(InstallmentRepositoryTest, PlanBooksTheDebtAndTheDownPaymentIntoTheDrawer) {
    const auto created = plan(1000, 100, 3, QStringLiteral("Nakit"));
    // A negative balance is what the customer owes: 1000 of debt less the 100 paid down.
    EXPECT_NEAR(balanceOf("c1"), -900, 1e-9);
    // The method "Nakit" counts as cash too, so the 100 down payment is in the drawer as 10000
    // cents.
    EXPECT_EQ(drawerCents(), 10000);
    EXPECT_EQ(outbox("customer_installment_plan", created.id).size(), 1u);
    // The debt and the down payment are booked as separate transactions, and each has its own
    // outbox entry.
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM sync_outbox_v4 WHERE entity_type = 'financial_transaction'")),
              2);
    // A down payment by card lowers the debt but leaves the drawer as it was.
    plan(500, 50, 2, QStringLiteral("card"));
    EXPECT_EQ(drawerCents(), 10000);
}

TEST_F(InstallmentRepositoryTest, ValidationOrder) {
    // The first case breaks the rule on the total and the rule on the count, and must report the
    // total. The last one shows that a down payment equal to the total is refused, as nothing
    // would be left to split.
    const std::tuple<double, double, int, const char*> cases[] = {
        {0, 0, 0, "Toplam tutar sıfırdan büyük olmalıdır."},
        {100, 0, 0, "Taksit sayısı en az 1 olmalıdır."},
        {100, 100, 2, "Peşinat toplam tutardan küçük olmalıdır."},
    };
    for (const auto& [total, down, count, message] : cases) {
        SCOPED_TRACE(message);
        try {
            plan(total, down, count);
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(message));
        }
    }
}

TEST_F(InstallmentRepositoryTest, PaymentsStayWithinTheInstalment) {
    const auto created = plan(600, 0, 2);
    // Each instalment is 300. This copy is used below only for its id; the stored state is read
    // again after payments because the copy does not change.
    const auto first = repository_->getInstallmentsForPlan(created.id).at(0);
    repository_->payInstallment(first.id, 200, "cash", "  elden ");
    auto stored = repository_->getInstallmentsForPlan(created.id).at(0);
    EXPECT_EQ(stored.status, "partial");
    EXPECT_DOUBLE_EQ(stored.remainingAmount(), 100);
    EXPECT_EQ(drawerCents(), 20000);

    struct Case {
        double amount;
        const char* error;
    };
    // The limit is compared in cents. An amount of 0.004 is above zero but rounds to no cents, so
    // it gets the message about the remaining amount, while -1 gets the one about being positive.
    const Case refused[] = {
        {100.01, "Tahsilat tutarı kalan taksit tutarından (100.00) büyük veya sıfır olamaz."},
        {0.004, "Tahsilat tutarı kalan taksit tutarından (100.00) büyük veya sıfır olamaz."},
        {-1, "Tahsilat tutarı sıfırdan büyük olmalıdır."},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.amount);
        try {
            repository_->payInstallment(first.id, c.amount, "cash", "");
            ADD_FAILURE() << "accepted";
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.error));
        }
    }
    // 99.995 rounds to the 100.00 still open, so it is accepted and closes the instalment at
    // exactly 300 without leaving half a cent.
    repository_->payInstallment(first.id, 99.995, "cash", "");
    stored = repository_->getInstallmentsForPlan(created.id).at(0);
    EXPECT_EQ(stored.status, "paid");
    EXPECT_DOUBLE_EQ(stored.paidAmount, 300);
    try {
        repository_->payInstallment(first.id, 1, "cash", "");
        ADD_FAILURE() << "accepted";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), "Bu taksit zaten ödenmiş.");
    }
    // 600 of debt less 300 collected; the refused attempts above left neither the balance nor the
    // drawer changed.
    EXPECT_NEAR(balanceOf("c1"), -300, 1e-9);
    EXPECT_EQ(drawerCents(), 30000);
    EXPECT_EQ(repository_->getPlansForCustomer("c1").at(0).status, "active");

    const auto second = repository_->getInstallmentsForPlan(created.id).at(1);
    // Paying the last open instalment completes the plan. The card payment leaves the drawer at
    // 30000 cents.
    repository_->payInstallment(second.id, 300, "card", "");
    EXPECT_EQ(repository_->getPlansForCustomer("c1").at(0).status, "completed");
    EXPECT_EQ(drawerCents(), 30000);
}

TEST_F(InstallmentRepositoryTest, CancelTakesThePlanOffTheAccount) {
    const auto created = plan(1000, 100, 3);
    const auto installments = repository_->getInstallmentsForPlan(created.id);
    repository_->payInstallment(installments[0].id, 300, "cash", "");
    repository_->payInstallment(installments[1].id, 300, "cash", "");
    repository_->cancelPlan(created.id);
    // Collected so far are 100 down and two payments of 300. Against the debt cut to 700 the
    // account comes out even, so cancelling neither forgives nor refunds what was paid.
    EXPECT_NEAR(balanceOf("c1"), 0, 1e-9);
    EXPECT_TRUE(repository_->getPlansForCustomer("c1").empty());
    // What was collected stays: the paid instalments, their collections and the down payment's,
    // against a debt cut to the 700 collected.
    const auto kept = repository_->getInstallmentsForCustomer("c1");
    ASSERT_EQ(kept.size(), 2u);
    for (const auto& row : kept) EXPECT_EQ(row.status, "paid");
    // One transaction is marked deleted, while all three collections stay live: the down payment
    // and two instalments.
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM financial_transactions WHERE is_deleted = 1")), 1);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM financial_transactions WHERE is_deleted = 0 AND "
                                     "type = 'collection'")),
              3);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM financial_transactions WHERE is_deleted = 0 AND "
                                     "type = 'manual_debt' AND debt_amount = 700")),
              1);
    EXPECT_EQ(outbox("customer_installment_plan", created.id).back().operation, "DELETE");
    // The third instalment was still open at cancellation, so paying it must fail, whereas
    // cancelling an unknown plan does nothing and raises no error.
    EXPECT_THROW(repository_->payInstallment(installments[2].id, 1, "cash", ""), StateError);
    EXPECT_NO_THROW(repository_->cancelPlan("plan-unknown"));
}

TEST_F(InstallmentRepositoryTest, DueSummaryAroundToday) {
    clock_.set(Timestamp::fromLocal(2026, 3, 10, 9, 0));
    const auto created = plan(400, 0, 4, "card", Timestamp::fromLocal(2026, 2, 1));
    const auto installments = repository_->getInstallmentsForPlan(created.id);
    // Against a clock on 10 March these are one overdue, one due today, one on the seventh day
    // ahead and one on the eighth. The seventh day is still upcoming; the eighth is outside both
    // the summary and the list.
    const std::pair<int, const char*> dueDates[] = {{0, "2026-02-01"}, {1, "2026-03-10"}, {2, "2026-03-17"}, {3, "2026-03-18"}};
    for (const auto& [index, due] : dueDates) {
        db().execute(QStringLiteral("UPDATE customer_installments SET due_date = ? WHERE id = ?"),
                     {QString::fromLatin1(due), installments[static_cast<size_t>(index)].id});
    }
    // A part payment must not take the instalment out of the overdue figures.
    repository_->payInstallment(installments[0].id, 10, "card", "");
    // A blank customer on the instalment must not hide it: it is listed below under c1, the
    // customer of its plan.
    db().execute(QStringLiteral("UPDATE customer_installments SET customer_id = ' ' WHERE id = ?"), {installments[1].id});
    const auto summary = repository_->getDueSummary();
    EXPECT_EQ(summary.at("overdue"), 1);
    EXPECT_EQ(summary.at("today"), 1);
    EXPECT_EQ(summary.at("upcoming"), 1);
    const auto due = repository_->getDueOrOverdueInstallments(7);
    ASSERT_EQ(due.size(), 3u);
    EXPECT_EQ(due[1].customerId, "c1");
    EXPECT_TRUE(due[0].isOverdue(clock_));
    EXPECT_TRUE(due[1].isDueToday(clock_));
}

// What is closed leaves the due figures whatever case its status is written in.
TEST_F(InstallmentRepositoryTest, DueFiguresLeaveOutWhatIsClosedInAnyCase) {
    clock_.set(Timestamp::fromLocal(2026, 3, 10, 9, 0));
    addCustomerWith(QStringLiteral("c2"), QStringLiteral("Mehmet"), 0, std::nullopt);
    // Plans from earlier cases stay in the database, so the expected count runs on across cases
    // instead of starting again at zero.
    std::int64_t overdue = 0;
    for (const testing::ClosedInstalmentCase& c : testing::kClosedInstalmentCases) {
        SCOPED_TRACE(c.what);
        // A single instalment due nine days before the clock's date is overdue unless the case's
        // change closes it.
        const auto created = repository_->createPlan({QString::fromLatin1(c.customer), 100, 0, 1, Timestamp::fromLocal(2026, 3, 1),
                                                      QStringLiteral("Ütü"), QStringLiteral("card")});
        if (c.change) {
            // The change statement takes one parameter, either the customer's id or the plan's,
            // depending on which row the case alters.
            db().execute(QString::fromLatin1(c.change), {c.changesCustomer ? QString::fromLatin1(c.customer) : created.id});
        }
        if (c.isDue) ++overdue;
        const auto due = repository_->getDueOrOverdueInstallments(7);
        const bool isListed = std::any_of(due.begin(), due.end(), [&](const auto& row) { return row.planId == created.id; });
        EXPECT_EQ(isListed, c.isDue);
        EXPECT_EQ(repository_->getDueSummary().at("overdue"), overdue);
    }
}

// The list reads each stored form as an instalment's map form does, days and stamps repeated
// across rows or not, in due order.
TEST_F(InstallmentRepositoryTest, DueListReadsEachStoredFormAsTheMapFormDoes) {
    clock_.set(Timestamp::fromLocal(2026, 3, 10, 9, 0));
    struct Stored {
        const char* due;
        SqliteValue amount;
        const char* status;
        const char* created;
        const char* updated;
    };
    // Amounts are stored as real, text and integer, statuses in mixed case, and stamps with a T or
    // a space, with an offset, as a bare date or as plain text. The repeated days and stamps
    // matter, since a value read for one row must not leak into another. The last row is eight
    // days ahead and must not be listed.
    const Stored rows[] = {
        {"2026-03-10", 100.25, "pending", "2026-01-05T10:00:00.000", "2026-01-05T10:00:00.000"},
        {"2026-03-10", QStringLiteral("12.5"), "PARTIAL", "2026-01-05T10:00:00.000", "2026-02-01 08:15:00"},
        {"2026-02-28", std::int64_t{300}, "partial", "2026-01-05T07:00:00Z", "2026-01-05T10:00:00+03:00"},
        {"2026-03-10", 0.01, "pending", "2026-01-05T10:00:00.000", "2026-01-05"},
        {"2026-03-17", 99.995, "Pending", "not a time", "not a time"},
        {"2026-03-17", 1.0, "pending", "2026-01-05T10:00:00.000123", "2026-01-05T10:00:00.000123"},
        {"2026-03-18", 5.0, "pending", "2026-01-05T10:00:00.000", "2026-01-05T10:00:00.000"},
    };
    // One instalment is created per row above, so both arrays can share an index.
    const auto created = plan(700, 0, static_cast<int>(std::size(rows)));
    const auto installments = repository_->getInstallmentsForPlan(created.id);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        db().execute(QStringLiteral("UPDATE customer_installments SET due_date = ?, amount = ?, status = ?, created_at = ?, "
                                    "updated_at = ? WHERE id = ?"),
                     {QString::fromLatin1(rows[i].due), rows[i].amount, QString::fromLatin1(rows[i].status),
                      QString::fromLatin1(rows[i].created), QString::fromLatin1(rows[i].updated), installments[i].id});
    }
    const auto due = repository_->getDueOrOverdueInstallments(7);
    std::vector<QString> days;
    for (const auto& row : due) {
        SCOPED_TRACE(row.id.toStdString());
        days.push_back(row.dueDate);
        const auto stored = queryMaps(gateway(), QStringLiteral("SELECT * FROM customer_installments WHERE id = ?"), {row.id});
        ASSERT_EQ(stored.size(), 1u);
        // The row is read again as a plain map and converted on its own, which makes that
        // conversion the reference for every field of the listed entity.
        EXPECT_EQ(row, CustomerInstallmentEntity::fromMap(stored.front(), clock_));
    }
    EXPECT_EQ(days, (std::vector<QString>{"2026-02-28", "2026-03-10", "2026-03-10", "2026-03-10", "2026-03-17", "2026-03-17"}));
    // The instalment asked for must be in the due list, as the search result is used without a
    // check; index 6 is not listed.
    const auto byId = [&](std::size_t index) {
        return *std::find_if(due.begin(), due.end(), [&](const auto& row) { return row.id == installments[index].id; });
    };
    EXPECT_EQ(byId(1).amount, 12.5);
    EXPECT_EQ(byId(1).status, "PARTIAL");
    EXPECT_EQ(byId(1).updatedAt, Timestamp::fromLocal(2026, 2, 1, 8, 15));
    // 07:00 UTC and 10:00 at +03:00 are the same instant, so the two stamps must compare equal.
    EXPECT_EQ(byId(2).createdAt, byId(2).updatedAt);
    EXPECT_EQ(byId(3).updatedAt, Timestamp::fromLocal(2026, 1, 5));
    // A stamp that cannot be read falls back to the clock's current time.
    EXPECT_EQ(byId(4).createdAt, clock_.now());
    // Both rows were created in the same second, so the difference shows that the microseconds are
    // kept.
    EXPECT_EQ(byId(5).createdAt.microseconds() - byId(0).createdAt.microseconds(), 123);
}

// The due list and its counts give the same rows in the same order whether the file has the open
// instalments' index or was made before it, and the open puts the index back.
TEST_F(InstallmentRepositoryTest, DueListKeepsItsRowsAndOrderWithOrWithoutTheOpenIndex) {
    addCustomerWith(QStringLiteral("c2"), QStringLiteral("Mehmet"), 0, std::nullopt);
    // Customer c2 is marked deleted before the cases are written, so any instalment assigned to it
    // belongs to a deleted customer.
    db().execute(QStringLiteral("UPDATE customers SET is_deleted = 1 WHERE id = 'c2'"));
    const QDate today = QDateTime::fromMSecsSinceEpoch(clock_.now().epochMilliseconds()).date();
    for (const testing::DueOrderCase& c : testing::kDueOrderCases) {
        const auto created = plan(100, 0, 1);
        // All these rows get the same creation stamp, so it cannot settle the order within one
        // day. The ids are replaced because the expected list names them.
        db().execute(QStringLiteral("UPDATE customer_installments SET id = ?, due_date = ?, status = ?, customer_id = ?, "
                                    "is_deleted = ?, created_at = '2026-01-05T10:00:00.000' WHERE plan_id = ?"),
                     {QString::fromLatin1(c.id), today.addDays(c.dayFromToday).toString(Qt::ISODate), QString::fromLatin1(c.status),
                      QString::fromLatin1(c.customer), std::int64_t{c.isDeleted}, created.id});
        if (c.plan == testing::DuePlan::cancelled) {
            db().execute(QStringLiteral("UPDATE customer_installment_plans SET status = 'cancelled' WHERE id = ?"), {created.id});
        } else if (c.plan == testing::DuePlan::deleted) {
            db().execute(QStringLiteral("UPDATE customer_installment_plans SET is_deleted = 1 WHERE id = ?"), {created.id});
        }
    }
    // Empty and blank due dates are added too, so the comparison also covers rows without a day.
    for (const char* undated : {"", "   "}) {
        const auto created = plan(100, 0, 1);
        db().execute(QStringLiteral("UPDATE customer_installments SET due_date = ? WHERE plan_id = ?"),
                     {QString::fromLatin1(undated), created.id});
    }
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto& [id, customer] : testing::kDueOrderListed) expected.emplace_back(id, customer);
    const std::map<QString, std::int64_t> counts{{"overdue", 1}, {"today", 5}, {"upcoming", 2}};
    // One check serves all three states of the file. Comparing vectors checks the order as well as
    // the rows, and the counts must agree with them.
    const auto expectListed = [&](const char* file, SqliteInstallmentRepository& repository) {
        SCOPED_TRACE(file);
        std::vector<std::pair<std::string, std::string>> listed;
        for (const auto& row : repository.getDueOrOverdueInstallments(7)) {
            listed.emplace_back(row.id.toStdString(), row.customerId.toStdString());
        }
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(repository.getDueSummary(), counts);
    };
    const QString hasIndex = QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_customer_installments_due_list'");
    // Without the index in place at the start, the first comparison would not test what its label
    // says.
    ASSERT_EQ(countOf(hasIndex), 1);
    expectListed("with the index", *repository_);
    // Dropping the index puts the file in the state of one made before the index existed.
    db().execute(QStringLiteral("DROP INDEX idx_customer_installments_due_list"));
    expectListed("made before it", *repository_);
    // The old manager is closed before a second one opens the database, so repository_ must not be
    // used from here on. The new gateway and repository stand on the reopened manager.
    manager_->close();
    const auto reopened = makeManager();
    DbGatewayImpl gateway(*reopened, events_);
    SqliteInstallmentRepository repository(gateway, uuids_, clock_);
    expectListed("opened again", repository);
    // Asked through the reopened database, since opening it is what must have put the index back.
    EXPECT_EQ(reopened->getDatabase().queryInt64(hasIndex), 1);
}

}  // namespace
}  // namespace korvala
