/*
 * Follows instalment plans in the core repository from creation through payment, completion and
 * cancelling to the due lists. Most tests build a plan for customer c1 through the plan() helper,
 * act on its instalments through repo(), and compare the outcome with the tables: balances, ledger
 * and cash rows, and the outbox. Customer debt is a negative balance in cents, while the requests
 * carry amounts as doubles. The due tests depend on the fixture clock standing on 10 March 2025,
 * and some rewrite stored rows by SQL to reach forms that createPlan does not produce.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core_next/infrastructure/repositories/core_next_installment_repository.h"
#include "core_repository_fixture.h"
#include "platform/errors.h"
#include "support/closed_instalment_cases.h"
#include "support/due_order_cases.h"

namespace korvala::testing {
namespace {

class CoreInstallmentRepositoryTest : public CoreRepositoryTest {
protected:
    CoreNextInstallmentRepository repo() { return CoreNextInstallmentRepository(context_); }

    // With no down payment, the cash method and a first due date of 31 January as defaults, a test
    // names just the values it is about. The time of day, 15:45, is there because due dates are
    // compared as days.
    CustomerInstallmentPlanEntity plan(double total, int count, double down = 0.0, const QString& method = "cash",
                                       Timestamp firstDue = Timestamp::fromLocal(2025, 1, 31, 15, 45)) {
        InstallmentPlanRequest request;
        request.customerId = QStringLiteral("c1");
        request.description = QStringLiteral("Buzdolabı");
        request.paymentMethod = method;
        request.firstDueDate = firstDue;
        request.installmentCount = count;
        request.downPayment = down;
        request.totalAmount = total;
        return repo().createPlan(request);
    }
    // Reads c1 only. A missing customer also gives 0, so a zero balance alone does not prove that
    // the customer exists.
    std::int64_t balance() {
        return db().queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = 'c1'")).value_or(0);
    }
};

TEST_F(CoreInstallmentRepositoryTest, SplitsTheFinancedAmountWithTheRemainderLast) {
    struct Case {
        double total, down;
        int count;
        std::vector<double> amounts;
    };
    // Shares are cut down to whole units and the last takes the rest: 1000 over 3 gives 333, 333
    // and 334, and 100.5 gives 33, 33 and 34.5. For 2.0 over 3 a whole unit would leave shares of
    // 0, so they are cut to cents: 0.66, 0.66 and 0.68. The down payment comes off first, so 1000
    // less 100 gives three times 300.
    for (const Case& c : std::vector<Case>{{1000.0, 0.0, 3, {333.0, 333.0, 334.0}},
                                           {1000.0, 100.0, 3, {300.0, 300.0, 300.0}},
                                           {2.0, 0.0, 3, {0.66, 0.66, 0.68}},
                                           {100.5, 0.0, 3, {33.0, 33.0, 34.5}}}) {
        SCOPED_TRACE(c.total);
        const auto created = plan(c.total, c.count, c.down);
        std::vector<double> amounts;
        // The instalments are compared in the order of the plan's own read, so this also fixes the
        // remainder to the last place.
        for (const auto& item : repo().getInstallmentsForPlan(created.id)) amounts.push_back(item.amount);
        EXPECT_EQ(amounts, c.amounts);
    }
}

TEST_F(CoreInstallmentRepositoryTest, DueDatesKeepTheDayOfMonthOrTheMonthsLastDay) {
    struct Case {
        Timestamp first;
        int count;
        std::vector<QString> dates;
    };
    // From 31 January the dates go to 28 February and then back to 31 March, so they are counted
    // from the first date, not from the shortened one before. The other cases cover a leap year, a
    // change of year and a time one minute before midnight.
    for (const Case& c : std::vector<Case>{
             {Timestamp::fromLocal(2025, 1, 31, 18, 30), 4, {"2025-01-31", "2025-02-28", "2025-03-31", "2025-04-30"}},
             {Timestamp::fromLocal(2024, 1, 31), 2, {"2024-01-31", "2024-02-29"}},
             {Timestamp::fromLocal(2025, 11, 15, 23, 59), 3, {"2025-11-15", "2025-12-15", "2026-01-15"}}}) {
        SCOPED_TRACE(c.dates.front().toStdString());
        const auto created = plan(400.0, c.count, 0.0, "cash", c.first);
        std::vector<QString> dates;
        for (const auto& item : repo().getInstallmentsForPlan(created.id)) dates.push_back(item.dueDate);
        EXPECT_EQ(dates, c.dates);
    }
}

TEST_F(CoreInstallmentRepositoryTest, PlanBooksDebtDownPaymentAndOrderedOutbox) {
    const auto created = plan(1000.0, 3, 100.0, "Nakit");
    // The debt of 100000 cents less the 10000 paid down leaves -90000.
    EXPECT_EQ(balance(), -90000);
    // No test row for c1 exists, so the plan creates the customer itself with a name made from the
    // id.
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT name FROM customers WHERE id = 'c1'")), QStringLiteral("Müşteri (c1)"));
    // "Nakit" has to count as cash, or the down payment would have no row in cash_transactions.
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT category FROM cash_transactions")), QStringLiteral("INSTALLMENT_DOWNPAYMENT"));

    // The plan must come first in the causal sequence and its instalments after it, so that
    // whoever applies the mutations meets the parent before the children.
    std::vector<std::pair<QString, int>> sequence;
    for (const SyncMutation& m : outbox(QStringLiteral("customer_installment_plan"))) sequence.emplace_back(m.entityType, m.causalSequence);
    for (const SyncMutation& m : outbox(QStringLiteral("customer_installment"))) sequence.emplace_back(m.entityType, m.causalSequence);
    const std::vector<std::pair<QString, int>> expected{{"customer_installment_plan", 1},
                                                        {"customer_installment", 2},
                                                        {"customer_installment", 3},
                                                        {"customer_installment", 4}};
    EXPECT_EQ(sequence, expected);
    // A shared group id built from the plan id ties the instalments to their plan.
    for (const SyncMutation& m : outbox(QStringLiteral("customer_installment")))
        EXPECT_EQ(m.groupId, QStringLiteral("grp-plan-") + created.id);
    // Two postings: the debt and the down payment.
    EXPECT_EQ(outbox(QStringLiteral("financial_transaction")).size(), 2u);
}

TEST_F(CoreInstallmentRepositoryTest, CardDownPaymentWritesNoCashRow) {
    plan(1000.0, 2, 200.0, "card");
    // A card payment does not pass through the cash drawer, yet it still lowers the debt: 100000
    // less 20000 leaves 80000 cents.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM cash_transactions")), 0);
    EXPECT_EQ(balance(), -80000);
}

TEST_F(CoreInstallmentRepositoryTest, PaymentsAreLimitedToWhatIsLeft) {
    const auto created = plan(450.0, 3);
    // Three instalments of 150 each; the first payment of 50 leaves 100 open on this one.
    const auto first = repo().getInstallmentsForPlan(created.id).front();
    repo().payInstallment(first.id, 50.0, QStringLiteral("cash"), QStringLiteral(" ilk "));
    try {
        // 150.01 is above what is left, and the message must name 100.00, the open part, not the
        // full 150.
        repo().payInstallment(first.id, 150.01, QStringLiteral("cash"), QString());
        FAIL() << "an overpayment was accepted";
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Tahsilat tutarı kalan taksit tutarından (100.00) büyük veya sıfır olamaz."));
    }
    // 0.004 is positive but less than a cent, and it is refused just as 0.0 is. An unknown
    // instalment is a StateError instead, since the argument itself is not at fault.
    EXPECT_THROW(repo().payInstallment(first.id, 0.004, QStringLiteral("cash"), QString()), ArgumentError);
    EXPECT_THROW(repo().payInstallment(first.id, 0.0, QStringLiteral("cash"), QString()), ArgumentError);
    EXPECT_THROW(repo().payInstallment(QStringLiteral("none"), 1.0, QStringLiteral("cash"), QString()), StateError);

    const auto partial = repo().getInstallmentsForPlan(created.id).front();
    EXPECT_EQ(partial.status, QStringLiteral("partial"));
    // paidAt stays empty until the instalment is paid in full.
    EXPECT_FALSE(partial.paidAt);
    // The 22 characters end with the first letter of the note right after the bracket, which shows
    // that " ilk " was trimmed. The ledger row is found through the id that the payment left on
    // the instalment.
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT description FROM ledger_entries WHERE id = ?"),
                             {*partial.financialTransactionId})
                  .value_or(QString())
                  .left(22),
              QStringLiteral("1. Taksit Tahsilatı (i"));
}

TEST_F(CoreInstallmentRepositoryTest, OverpayingTheRemaining150NamesIt) {
    const auto created = plan(450.0, 3);
    const auto first = repo().getInstallmentsForPlan(created.id).front();
    try {
        // Nothing has been paid yet, so the limit is the full 150.00 share of 450 over 3.
        repo().payInstallment(first.id, 150.5, QStringLiteral("cash"), QString());
        FAIL();
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Tahsilat tutarı kalan taksit tutarından (150.00) büyük veya sıfır olamaz."));
    }
    // A refused payment leaves the debt untouched.
    EXPECT_EQ(balance(), -45000);
}

TEST_F(CoreInstallmentRepositoryTest, LastPaymentCompletesThePlan) {
    const auto created = plan(200.0, 2);
    // Pays both instalments in full; the second payment closes the plan.
    for (const auto& item : repo().getInstallmentsForPlan(created.id))
        repo().payInstallment(item.id, item.amount, QStringLiteral("cash"), QString());
    EXPECT_EQ(repo().getPlansForCustomer(QStringLiteral("c1")).front().status, QStringLiteral("completed"));
    EXPECT_EQ(balance(), 0);
    // Completion is announced once, not once per payment.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sync_events WHERE event_id LIKE 'evt-plan-comp-%'")), 1);
    // A settled instalment takes no further payment, whatever the amount.
    EXPECT_THROW(repo().payInstallment(repo().getInstallmentsForPlan(created.id).front().id, 1.0, "cash", QString()), StateError);
}

// What was collected stays: the down payment, the paid instalment, their cash and a debt cut
// to what was collected; only the plan's debt posting and the open instalments go.
TEST_F(CoreInstallmentRepositoryTest, CancellingKeepsWhatWasCollected) {
    // 300 less 30 paid down leaves 270, so each instalment is 90. The payments of 40 and 50 settle
    // the first one exactly and leave two open.
    const auto created = plan(300.0, 3, 30.0, "cash");
    const auto first = repo().getInstallmentsForPlan(created.id).front();
    repo().payInstallment(first.id, 40.0, QStringLiteral("nakit"), QString());
    repo().payInstallment(first.id, 50.0, QStringLiteral("nakit"), QString());
    repo().cancelPlan(created.id);

    EXPECT_EQ(balance(), 0);
    // The down payment and the two payments make three collections, and all three were cash.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM ledger_entries WHERE entry_type = 'COLLECTION'")), 3);
    // The remaining debt equals the money taken in: 3000 + 9000 = 12000 cents. That is what brings
    // the balance to 0.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT amount_cents FROM ledger_entries WHERE entry_type = 'DEBIT'")), 12000);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM cash_transactions")), 3);
    const auto kept = repo().getInstallmentsForPlan(created.id);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().status, QStringLiteral("paid"));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sync_events WHERE operation = 'DELETE' AND "
                                             "entity_type = 'financial_transaction'")),
              1);
    // Cancelling again, or cancelling an unknown plan, does nothing and raises no error; an
    // unchanged outbox count shows that no mutation was queued.
    const auto before = outboxCount();
    repo().cancelPlan(created.id);
    repo().cancelPlan(QStringLiteral("plan-none"));
    EXPECT_EQ(outboxCount(), before);
}

TEST_F(CoreInstallmentRepositoryTest, DueSummaryCountsOpenInstalmentsByWindow) {
    const Timestamp now = clock_.now();
    plan(300.0, 3, 0.0, "cash", Timestamp::fromLocal(2025, 2, 10));   // overdue, 10 Mar today, 10 Apr
    plan(100.0, 1, 0.0, "cash", Timestamp::fromLocal(2025, 3, 11));   // upcoming
    plan(100.0, 1, 0.0, "cash", Timestamp::fromLocal(2025, 3, 18));   // eight days on
    // With 10 March as today, the first plan gives one overdue and one due today, and its April
    // part lies outside the window. 11 March is upcoming, and 18 March is past the seven days.
    const std::map<QString, std::int64_t> expected{{"overdue", 1}, {"today", 1}, {"upcoming", 1}};
    EXPECT_EQ(repo().getDueSummary(), expected);
    // The list covers the same window as the counts: 1 + 1 + 1 rows.
    EXPECT_EQ(repo().getDueOrOverdueInstallments(7).size(), 3u);
    (void)now;
}

// What is closed leaves the due figures whatever case its status is written in.
TEST_F(CoreInstallmentRepositoryTest, DueFiguresLeaveOutWhatIsClosedInAnyCase) {
    db().execute(QStringLiteral("INSERT INTO customers (id, name, updated_at) VALUES ('c2', 'Mehmet', 1)"));
    // The plans of earlier rounds stay in the database, so the expected figure grows with each
    // case that is still due.
    std::int64_t overdue = 0;
    for (const ClosedInstalmentCase& c : kClosedInstalmentCases) {
        SCOPED_TRACE(c.what);
        InstallmentPlanRequest request;
        request.customerId = QString::fromLatin1(c.customer);
        request.description = QStringLiteral("Ütü");
        request.paymentMethod = QStringLiteral("card");
        // Nine days before today, so an open instalment counts as overdue.
        request.firstDueDate = Timestamp::fromLocal(2025, 3, 1, 12, 0);
        request.installmentCount = 1;
        request.totalAmount = 100.0;
        const CustomerInstallmentPlanEntity created = repo().createPlan(request);
        // A case without a statement leaves the plan as created. Otherwise its one placeholder
        // takes the customer id or the plan id, depending on what the statement changes.
        if (c.change) {
            db().execute(QString::fromLatin1(c.change), {c.changesCustomer ? QString::fromLatin1(c.customer) : created.id});
        }
        if (c.isDue) ++overdue;
        const auto due = repo().getDueOrOverdueInstallments(7);
        // The instalment is looked up by plan, because the list also holds those of the earlier
        // rounds.
        const bool isListed = std::any_of(due.begin(), due.end(), [&](const auto& row) { return row.planId == created.id; });
        EXPECT_EQ(isListed, c.isDue);
        EXPECT_EQ(repo().getDueSummary().at("overdue"), overdue);
    }
}

// The list gives each instalment as the plan's own read does: each stored form of a due time, the days
// around Istanbul midnight (fixed +03:00 now, a clock change in 2015) and days repeated in turn.
TEST_F(CoreInstallmentRepositoryTest, DueListGivesEachInstalmentAsThePlanReadDoes) {
    // Gives epoch milliseconds of a local time; rows add 999 to reach the last millisecond of a
    // day.
    const auto local = [](int year, int month, int day, int hour, int minute, int second = 0) {
        return Timestamp::fromLocal(year, month, day, hour, minute, second).epochMilliseconds();
    };
    struct Stored {
        SqliteValue due;
        // The day the list must show, or null when the row must not be listed.
        const char* day;
        SqliteValue updated;
    };
    // The rows sit on the edges. 21:00 UTC on 9 March 2025 is midnight in Istanbul and so belongs
    // to 10 March, and a due time with a fraction still falls on its day. The last millisecond of
    // 17 March is inside the seven days, midnight of 18 March is not. The rows of 10 March repeat
    // a day, one of them with a text in updated_at.
    const Stored rows[] = {
        {local(2015, 3, 29, 1, 30), "2015-03-29", std::int64_t{5}},
        {local(2015, 3, 29, 23, 59, 59) + 999, "2015-03-29", std::int64_t{5}},
        {local(2015, 3, 30, 0, 0), "2015-03-30", std::int64_t{5}},
        {local(2015, 11, 8, 0, 0), "2015-11-08", std::int64_t{5}},
        {local(2015, 11, 8, 23, 59, 59) + 999, "2015-11-08", std::int64_t{5}},
        {local(2025, 3, 9, 23, 59, 59) + 999, "2025-03-09", std::int64_t{5}},
        {Timestamp::fromUtc(2025, 3, 9, 21, 0).epochMilliseconds(), "2025-03-10", std::int64_t{5}},
        {local(2025, 3, 10, 12, 0), "2025-03-10", QStringLiteral("2025-03-10T08:00:00")},
        {local(2025, 3, 10, 12, 0), "2025-03-10", std::int64_t{5}},
        {double(local(2025, 3, 11, 10, 0)) + 0.5, "2025-03-11", std::int64_t{5}},
        // A text sorts after every number: never within the window.
        {QStringLiteral("2025-03-11T00:30:00"), nullptr, std::int64_t{5}},
        {local(2025, 3, 17, 23, 59, 59) + 999, "2025-03-17", std::int64_t{5}},
        {local(2025, 3, 18, 0, 0), nullptr, std::int64_t{5}},
    };
    // One instalment per row; the amounts play no part here.
    const CustomerInstallmentPlanEntity created = plan(1100.0, static_cast<int>(std::size(rows)));
    const auto installments = repo().getInstallmentsForPlan(created.id);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Written by SQL because createPlan would not store these forms. Statuses alternate
        // between "PENDING" and "partial", and the row at index 3 alone gets a payment time.
        db().execute(QStringLiteral("UPDATE customer_installments SET due_date = ?, updated_at = ?, status = ?, paid_at = ? "
                                    "WHERE id = ?"),
                     {rows[i].due, rows[i].updated, i % 2 ? QStringLiteral("partial") : QStringLiteral("PENDING"),
                      i == 3 ? SqliteValue(local(2025, 3, 1, 9, 0)) : SqliteValue(), installments[i].id});
    }
    // Read again after the updates, since the earlier list still holds the old dates and statuses.
    std::map<QString, CustomerInstallmentEntity> byPlanRead;
    for (const auto& item : repo().getInstallmentsForPlan(created.id)) byPlanRead[item.id] = item;
    std::vector<QString> expectedDays, days;
    for (const Stored& row : rows) {
        if (row.day) expectedDays.push_back(QString::fromLatin1(row.day));
    }
    // Days written as year-month-day sort as text in date order, which is the order the list must
    // have.
    std::sort(expectedDays.begin(), expectedDays.end());
    for (const auto& item : repo().getDueOrOverdueInstallments(7)) {
        SCOPED_TRACE(item.id.toStdString());
        days.push_back(item.dueDate);
        // Compares the whole entity, so a field that one of the two reads fills differently fails
        // here.
        EXPECT_EQ(item, byPlanRead.at(item.id));
    }
    // Repeated days count as well: 11 of the 13 rows are expected, and a lost or doubled row
    // changes the vector.
    EXPECT_EQ(days, expectedDays);
    // Fixed values on two rows keep the comparison above from passing if both reads dropped the
    // same field.
    EXPECT_EQ(byPlanRead.at(installments[3].id).paidAt, Timestamp::fromLocal(2025, 3, 1, 9, 0));
    EXPECT_EQ(byPlanRead.at(installments[1].id).status, "partial");
}

TEST_F(CoreInstallmentRepositoryTest, RefusesBadPlansBeforeWriting) {
    struct Case {
        double total, down;
        int count;
        QString message;
    };
    // Each case breaks one rule. In the last, the down payment equals the total, which leaves
    // nothing to split and is refused like a larger one.
    for (const Case& c : std::vector<Case>{{0.0, 0.0, 1, "Toplam tutar sıfırdan büyük olmalıdır."},
                                           {100.0, -1.0, 1, "Peşinat negatif olamaz."},
                                           {100.0, 0.0, 0, "Taksit sayısı en az 1 olmalıdır."},
                                           {100.0, 100.0, 2, "Peşinat toplam tutardan küçük olmalıdır."}}) {
        SCOPED_TRACE(c.message.toStdString());
        try {
            plan(c.total, c.count, c.down);
            // Records the failure and goes on with the remaining cases, where FAIL would leave the
            // test.
            ADD_FAILURE();
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // Checked after all cases: a refusal must come before anything is queued.
    EXPECT_EQ(outboxCount(), 0);
}

// The due list and its counts give the same rows in the same order whether the file has the open
// instalments' index or was made before it, and the open puts the index back.
TEST_F(CoreInstallmentRepositoryTest, DueListKeepsItsRowsAndOrderWithOrWithoutTheOpenIndex) {
    db().execute(QStringLiteral("INSERT INTO customers (id, name, is_deleted, updated_at) VALUES ('c2', 'Mehmet', 1, 1)"));
    // Has to be the same day as the fixture clock, since the cases are given as distances from it.
    const QDate today = QDate(2025, 3, 10);
    // Blank and spaced customers come from files written without the customer check.
    db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    for (const DueOrderCase& c : kDueOrderCases) {
        const CustomerInstallmentPlanEntity created = plan(100.0, 1);
        const QDate day = today.addDays(c.dayFromToday);
        // Turns the plan's single instalment into the case. The row is found by plan_id because
        // its own id is being replaced, and created_at is the same 5 for all rows, so creation
        // time cannot decide the order.
        db().execute(QStringLiteral("UPDATE customer_installments SET id = ?, due_date = ?, status = ?, customer_id = ?, "
                                    "is_deleted = ?, created_at = 5 WHERE plan_id = ?"),
                     {QString::fromLatin1(c.id), Timestamp::fromLocal(day.year(), day.month(), day.day(), 12, 0).epochMilliseconds(),
                      QString::fromLatin1(c.status), QString::fromLatin1(c.customer), std::int64_t{c.isDeleted}, created.id});
        // The plan is changed after its instalment, so an instalment can look open while its plan
        // is cancelled or deleted.
        if (c.plan == DuePlan::cancelled) {
            db().execute(QStringLiteral("UPDATE customer_installment_plans SET status = 'cancelled' WHERE id = ?"), {created.id});
        } else if (c.plan == DuePlan::deleted) {
            db().execute(QStringLiteral("UPDATE customer_installment_plans SET is_deleted = 1 WHERE id = ?"), {created.id});
        }
    }
    // Switching the check back on does not examine rows already stored, so the blank and spaced
    // customers stay.
    db().execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto& [id, customer] : kDueOrderListed) expected.emplace_back(id, customer);
    const std::map<QString, std::int64_t> counts{{"overdue", 1}, {"today", 5}, {"upcoming", 2}};
    // Run three times on the same rows; the label tells which state of the file a failure belongs
    // to.
    const auto expectListed = [&](const char* file) {
        SCOPED_TRACE(file);
        std::vector<std::pair<std::string, std::string>> listed;
        for (const auto& row : repo().getDueOrOverdueInstallments(7)) listed.emplace_back(row.id.toStdString(), row.customerId.toStdString());
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(repo().getDueSummary(), counts);
    };
    const QString hasIndex = QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_customer_installments_due_list'");
    // Makes sure the first run really has the index; otherwise the two runs would compare the same
    // thing.
    ASSERT_EQ(db().queryInt64(hasIndex), 1);
    expectListed("with the index");
    db().execute(QStringLiteral("DROP INDEX idx_customer_installments_due_list"));
    expectListed("made before it");
    database_->close();
    // The new connection has to go into context_ before repo() is used again, because the old one
    // is closed.
    database_ = CoreAppDatabase::open(file(QStringLiteral("core.db")));
    context_.connection = database_->targetDb();
    expectListed("opened again");
    EXPECT_EQ(db().queryInt64(hasIndex), 1);
}

}  // namespace
}  // namespace korvala::testing
