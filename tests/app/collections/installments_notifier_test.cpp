/*
 * Drives the instalment notifier through creating plans and paying instalments, and checks what
 * reaches the card terminal, the payment journal, the ledger, the cached screens and the sync
 * counter. Each test starts the fixture with or without a terminal, seeds its debtors and only
 * then writes through the notifier. The card tests link the two sides by key: the last key the
 * terminal saw is looked up in the journal, whose row must name the plan or instalment paid for.
 * The last test swaps in a repository with a fixed clock, so its due dates don't depend on the day
 * of the run.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QRegularExpression>

#include "collections_fixture.h"
#include "core_next/infrastructure/repositories/core_next_installment_repository.h"
#include "domain/repositories/i_installment_repository.h"
#include "infrastructure/repositories/sqlite_installment_repository.h"
#include "platform/uuid.h"
#include "providers/ledger_repository_providers.h"

namespace korvala::testing {
namespace {

using Installments = CollectionsTest;

// Local noon on the day that many days from now; a negative count gives a past day. Noon is far
// from midnight on both sides, so a shift of a few hours does not change the date.
Timestamp dayFromToday(int days) {
    const QDate date = QDate::currentDate().addDays(days);
    return Timestamp::fromLocal(date.year(), date.month(), date.day(), 12, 0, 0);
}

// Gives the text of the exception the body throws, or a null string when it throws nothing, so
// comparing with a non-empty message also fails if no error came. Something thrown that is not a
// std::exception passes through to the test.
QString errorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// A card down payment is charged once under the plan's key and committed with the new plan's id.
TEST_P(Installments, ACardDownPaymentIsChargedAndCommittedWithThePlan) {
    start(true);
    seedDebtor(0);
    const CustomerInstallmentPlanEntity plan = runTask(installments().createPlan(
        QString::fromLatin1(kCustomer), QStringLiteral("Buzdolabı"), QStringLiteral("credit_card"), dayFromToday(30), 3,
        MoneyCents(10000), MoneyCents(100000)));
    EXPECT_EQ(terminalSales(), 1);
    const QString key = lastTerminalKey();
    // The key holds the customer's id and sixteen digits, not the plan's id; the plan is found
    // through the journal row's contextId, checked below.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^inst-plan-down-C1-\\d{16}$")).match(key).hasMatch()) << key.toStdString();
    const std::optional<TerminalPaymentIntent> row = journalRow(key);
    // Stops here when the journal has no row for the key, as the optional is dereferenced next.
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state, TerminalPaymentIntentState::committed);
    EXPECT_EQ(row->contextType, QStringLiteral("installment_down_payment"));
    EXPECT_EQ(row->contextId.value_or(QString()), plan.id);
    EXPECT_FALSE(installments().state().isLoading());
    EXPECT_FALSE(installments().state().hasError());
    EXPECT_EQ(installments().getInstallmentsForPlan(plan.id).size(), 3u);
    EXPECT_EQ(syncRequests(), 1);
}

// Every refusal the repository would give comes before the terminal: nothing is charged.
TEST_P(Installments, ARefusedPlanNeverReachesTheTerminal) {
    struct Case {
        std::int64_t down, total;
        int count;
        const char* refusal;
    };
    // A down payment equal to the total is already too large, so the limit is strict. The second
    // case, 0 of 0, breaks that rule as well, yet the expected text is the one about the total:
    // that refusal comes first. The third has valid amounts, so only the count of 0 can stop it.
    const Case cases[] = {
        {100000, 100000, 3, "Peşinat toplam tutardan küçük olmalıdır."},
        {0, 0, 3, "Toplam tutar sıfırdan büyük olmalıdır."},
        {1000, 5000, 0, "Taksit sayısı en az 1 olmalıdır."},
    };
    start(true);
    seedDebtor(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        const QString failure = errorOf([&] {
            runTask(installments().createPlan(QString::fromLatin1(kCustomer), QString(), QStringLiteral("card"),
                                              dayFromToday(30), c.count, MoneyCents(c.down), MoneyCents(c.total)));
        });
        EXPECT_EQ(failure, QString::fromUtf8(c.refusal));
        // Unlike a failed receipt, a refused plan both throws to the caller and leaves the
        // notifier in its error state.
        EXPECT_TRUE(installments().state().hasError());
    }
    EXPECT_EQ(terminalSales(), 0);
    EXPECT_TRUE(container().read(installmentRepositoryProvider)->getPlansForCustomer(QString::fromLatin1(kCustomer)).empty());
}

// No down payment, or no terminal: the plan is made without a card call or card metadata.
TEST_P(Installments, APlanWithoutACardChargeMakesNoTerminalCall) {
    // The first pass has a terminal but a down payment of 0; the second has 5000 kuruş down but no
    // terminal. Each uses its own customer, so the ledger read below holds only the rows of that
    // pass.
    for (const bool withTerminal : {true, false}) {
        SCOPED_TRACE(withTerminal ? "no down payment" : "no terminal");
        start(withTerminal);
        const QString id = withTerminal ? QStringLiteral("P1") : QStringLiteral("P2");
        seedDebtor(0, id);
        runTask(installments().createPlan(id, QString(), QStringLiteral("credit_card"), dayFromToday(30), 2,
                                          MoneyCents(withTerminal ? 0 : 5000), MoneyCents(20000)));
        for (const FinancialTransactionEntity& row : ledger(QStringLiteral("collection"), id)) {
            // A row without metadata is read as an empty object, which counts as having no journal
            // id.
            EXPECT_FALSE(row.metadata.value_or(Json::object()).contains("terminal_journal_id"));
        }
    }
    EXPECT_EQ(terminalSales(), 0);
}

// Pays one instalment by card, after two calls that must be refused before the terminal is used:
// one with an unknown instalment id, one with an amount of zero. 60000 kuruş in two parts makes
// 30000 each, so the single payment of 30000 settles the first instalment and its status becomes
// "paid".
TEST_P(Installments, AnInstalmentPaidByCardIsCommittedWithItsId) {
    start(true);
    seedDebtor(0);
    const QString customerId = QString::fromLatin1(kCustomer);
    const CustomerInstallmentPlanEntity plan = runTask(installments().createPlan(
        customerId, QString(), QStringLiteral("cash"), dayFromToday(30), 2, MoneyCents(0), MoneyCents(60000)));
    const std::vector<CustomerInstallmentEntity> rows = installments().getInstallmentsForPlan(plan.id);
    ASSERT_EQ(rows.size(), 2u);

    EXPECT_EQ(errorOf([&] {
                  runTask(installments().payInstallment(customerId, QStringLiteral("inst-none"), QString(),
                                                        QStringLiteral("card"), MoneyCents(100)));
              }),
              QStringLiteral("Taksit bulunamadı."));
    EXPECT_EQ(errorOf([&] {
                  runTask(installments().payInstallment(customerId, rows[0].id, QString(), QStringLiteral("card"),
                                                        MoneyCents(0)));
              }),
              QStringLiteral("Tahsilat tutarı sıfırdan büyük olmalıdır."));
    EXPECT_EQ(terminalSales(), 0);

    runTask(installments().payInstallment(customerId, rows[0].id, QStringLiteral("ilk"), QStringLiteral("card"),
                                          MoneyCents(30000)));
    EXPECT_EQ(terminalSales(), 1);
    const std::optional<TerminalPaymentIntent> row = journalRow(lastTerminalKey());
    ASSERT_TRUE(row);
    // Here the key is built from the instalment's id, where a down payment's key has the
    // customer's.
    EXPECT_TRUE(lastTerminalKey().startsWith(QStringLiteral("inst-pay-") + rows[0].id + QLatin1Char('-')));
    EXPECT_EQ(row->state, TerminalPaymentIntentState::committed);
    EXPECT_EQ(row->contextId.value_or(QString()), rows[0].id);
    EXPECT_EQ(installments().getInstallmentsForPlan(plan.id)[0].status, QStringLiteral("paid"));
}

// The write makes the customer's screens stale in one pass and asks for one sync.
TEST_P(Installments, AWriteRefreshesTheCustomersScreensAndSyncsOnce) {
    start(false);
    seedDebtor(0);
    const QString customerId = QString::fromLatin1(kCustomer);
    // Both providers are read before the write, so that there is a cached value to go stale.
    // Without this the reads after it would build fresh values anyway and prove nothing.
    const auto plans = container().read(customerInstallmentPlansProvider.of(customerId));
    // Kept to compare identity at the end: a different notifier there shows that the controller
    // was rebuilt.
    const auto list = container().read(customersControllerProvider.notifier);
    EXPECT_TRUE(plans->empty());
    // The sync is counted as a difference from here, so requests made during the setup don't
    // matter.
    const int syncs = syncRequests();
    // The first instalment was due yesterday and the second falls due after today, so exactly one
    // is overdue.
    runTask(installments().createPlan(customerId, QString(), QStringLiteral("cash"), dayFromToday(-1), 2,
                                      MoneyCents(0), MoneyCents(20000)));
    EXPECT_EQ(syncRequests(), syncs + 1);
    EXPECT_EQ(container().read(customerInstallmentPlansProvider.of(customerId))->size(), 1u);
    EXPECT_EQ(container().read(dueInstallmentsSummaryProvider)->at(QStringLiteral("overdue")), 1);
    EXPECT_NE(container().read(customersControllerProvider.notifier), list);
}

// Open instalments due within seven days, overdue ones included, earliest first; "today" is the
// repository's clock, pinned here, whichever day the test runs on.
TEST_P(Installments, TheUpcomingListReachesSevenDaysAhead) {
    ManualClock today(Timestamp::fromLocal(2026, 6, 15, 9, 30, 0));
    RandomUuidSource uuids;
    std::shared_ptr<IInstallmentRepository> pinned;
    // The core repository is built ahead, from a context whose clock is replaced. The legacy one
    // needs the gateway from the container, so it can only be built inside the override.
    if (isCore()) {
        CoreNextRepositoryContext context = CoreNextRepositoryContext::fromCoreAppDatabase(*core_);
        context.clock = &today;
        pinned = std::make_shared<CoreNextInstallmentRepository>(context);
    }
    const ProviderOverride repository = installmentRepositoryProvider.overrideWith(
        [&today, &uuids, pinned](Ref& ref) -> std::shared_ptr<IInstallmentRepository> {
            if (pinned) return pinned;
            const std::shared_ptr<DbGateway> gateway = ref.watch(dbGatewayProvider);
            // The repository holds the gateway by reference: kept alive beside it.
            auto legacy = std::make_shared<SqliteInstallmentRepository>(*gateway, uuids, today);
            // An aliasing pointer: it points at the repository but owns the pair. When the pair
            // goes, its second member, the repository, is destroyed before its first, the gateway.
            return std::shared_ptr<IInstallmentRepository>(
                std::make_shared<std::pair<std::shared_ptr<DbGateway>, std::shared_ptr<SqliteInstallmentRepository>>>(
                    gateway, legacy),
                legacy.get());
        });
    start(false, {repository});
    // Made in neither date nor name order, so the expected order must come from the due dates. D7
    // falls on 22 June, the last day inside the window, and D8 on 23 June, just outside it.
    const struct {
        const char* customer;
        int firstDueIn;
    } plans[] = {{"D8", 8}, {"D7", 7}, {"DY", -365}, {"D0", 0}};
    for (const auto& plan : plans) {
        seedDebtor(0, QString::fromLatin1(plan.customer));
        // Due times are at noon while the clock stands at 9:30. D7 is thus two and a half hours
        // more than seven days away and D0 is still ahead, yet they count as within the window and
        // as today: days are compared, not hours.
        const QDate due = QDate(2026, 6, 15).addDays(plan.firstDueIn);
        runTask(installments().createPlan(QString::fromLatin1(plan.customer), QString(), QStringLiteral("cash"),
                                          Timestamp::fromLocal(due.year(), due.month(), due.day(), 12, 0, 0), 1,
                                          MoneyCents(0), MoneyCents(1000)));
    }
    QStringList due;
    for (const CustomerInstallmentEntity& row : *container().read(upcomingInstallmentsProvider)) due << row.customerId;
    EXPECT_EQ(due, (QStringList{QStringLiteral("DY"), QStringLiteral("D0"), QStringLiteral("D7")}));
    // DY is overdue, D0 is today and D7 is upcoming; D8 is in none of the three counts.
    const auto summary = *container().read(dueInstallmentsSummaryProvider);
    EXPECT_EQ(summary.at(QStringLiteral("overdue")), 1);
    EXPECT_EQ(summary.at(QStringLiteral("today")), 1);
    EXPECT_EQ(summary.at(QStringLiteral("upcoming")), 1);
}

// Runs each test above once on the legacy backend and once on the core one, with the same
// expectations.
INSTANTIATE_TEST_SUITE_P(Engines, Installments, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
