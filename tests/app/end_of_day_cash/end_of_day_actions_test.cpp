/*
 * Runs the drawer's write actions against real files and checks each effect of a write: the stored
 * row, the reloaded report, the sync request and the notice. Accepted writes must show all of
 * them, while refused ones must leave the rows, the report and the request count as they were.
 * Refusals come from the maintenance lock, the user's rights, a day already counted and amounts
 * over the ceiling. Notices are delivered by the event loop, so a test has to let it run before it
 * looks at them.
 */
#include <QTest>
#include <functional>

#include "drawer_fixture.h"
#include "infrastructure/migration/cutoff_maintenance_active_exception.h"
#include "platform/errors.h"

namespace korvala::testing {
namespace {

using DrawerActionsTest = DrawerTest;

// Each write stores its row in the file's own columns, reads the day's report again, names
// the day in its notice and asks for one sync pass.
TEST_P(DrawerActionsTest, EachWriteStoresItsRowReloadsItsDayAndAsksOneSync) {
    const QString key = QStringLiteral("2025-03-10");
    // The two lists are the whole contents of their tables after the write, not just the new row.
    // An empty reportCounted means that the report shows no count.
    struct Case {
        const char* name;
        std::function<void(DrawerActionsTest&)> write;
        QStringList counts;
        QStringList expenses;
        std::optional<std::int64_t> reportCounted;
        std::int64_t reportOpening;
    };
    // The cases build on one another in the same file, so their order matters. The full count
    // replaces the opening-only row of the day, which is why one row remains and its marker is
    // gone. Its difference is 93750 - 95000 = -1250. An opening-only row stores 0 as the counted
    // amount, yet the report has to show no count, not a count of 0.
    const std::vector<Case> cases = {
        {"opening only, given at 14:30",
         [](DrawerActionsTest& t) { t.actions().saveCount(std::nullopt, at(10, 14, 30), MoneyCents(20000), MoneyCents(20000)); },
         {QStringLiteral("20000/0/20000/0 [OPENING_ONLY]")}, {}, std::nullopt, 20000},
        {"an expense of the day",
         [](DrawerActionsTest& t) {
             t.actions().addExpense(QStringLiteral("Kargo"), at(10), QStringLiteral("Aras"), MoneyCents(125000));
         },
         {QStringLiteral("20000/0/20000/0 [OPENING_ONLY]")}, {QStringLiteral("Kargo/Aras/125000 2025-03-10")}, std::nullopt,
         20000},
        {"a full count, short by 12,50",
         [](DrawerActionsTest& t) { t.actions().saveCount(MoneyCents(93750), at(10), MoneyCents(95000), MoneyCents(20000)); },
         {QStringLiteral("20000/93750/95000/-1250 -")}, {QStringLiteral("Kargo/Aras/125000 2025-03-10")}, 93750, 20000},
    };
    int reloads = 0;
    // The subscription is held for the whole loop, because counting stops when it goes out of
    // scope.
    const ListenerSubscription watching = countReloads(day(), reloads);
    int before = syncRequests();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int reloadsBefore = reloads;
        // Emptied before each write, so that a notice found later can only belong to this one.
        notices_.clear();
        c.write(*this);
        EXPECT_EQ(storedCounts(), c.counts);
        EXPECT_EQ(storedExpenses(), c.expenses);
        // Exactly one more: a second reload for the same write would fail here as well.
        EXPECT_EQ(reloads, reloadsBefore + 1);
        EXPECT_EQ(syncRequests(), before + 1);
        before = syncRequests();
        const EndOfDayReport shown = report();
        EXPECT_EQ(shown.cashFlow.actualCash, c.reportCounted ? std::optional(MoneyCents(*c.reportCounted)) : std::nullopt);
        EXPECT_EQ(shown.cashFlow.openingCash.value(), c.reportOpening);
        // The notice comes after the write, from the event loop.
        EXPECT_TRUE(notices_.isEmpty());
        // Waiting runs the event loop, which delivers the notice. It ends as soon as one arrives;
        // the minute is only the upper limit.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !notices_.isEmpty(); }, 60'000));
        EXPECT_EQ(notices_, QStringList{key});
    }

    // Deleting the expense: the report shows the drawer without it.
    const QString id = report().cashFlow.expenseItems.at(0).id;
    // The last case saved a full count, so the day is locked by now and the final argument is
    // needed to pass the lock.
    actions().deleteExpense(at(10), id, true);
    EXPECT_TRUE(storedExpenses().isEmpty());
    EXPECT_EQ(report().cashFlow.expensesTotal.value(), 0);
    EXPECT_EQ(syncRequests(), before + 1);
}

// An expense entered on the screen of a past day is that day's, not today's.
TEST_P(DrawerActionsTest, AnExpenseForAPastDayLandsOnThatDay) {
    // The 10th is read before the write, to have its expenses to compare with afterwards.
    const EndOfDayReport today = report(day(10));
    // A category of only spaces is stored as "Genel" and the description is trimmed. The 7th has
    // no opening cash, so its expected cash falls to -4550.
    actions().addExpense(QStringLiteral(" "), at(7), QStringLiteral("  çay  "), MoneyCents(4550));
    EXPECT_EQ(storedExpenses(), QStringList{QStringLiteral("Genel/çay/4550 2025-03-07")});
    EXPECT_EQ(report(day(7)).cashFlow.expensesTotal.value(), 4550);
    EXPECT_EQ(report(day(7)).cashFlow.expectedCash().value(), -4550);
    EXPECT_EQ(report(day(10)).cashFlow.expensesTotal.value(), today.cashFlow.expensesTotal.value());
}

// A write refused by the maintenance lock, a missing right or the day's lock stores nothing,
// leaves the day's report as it was (not read again) and asks for no sync.
TEST_P(DrawerActionsTest, RefusedWritesLeaveTheReportAndAskNothing) {
    // Stored while writes are still allowed, so that the delete below has a real expense to aim
    // at.
    const QString kept = actions().addExpense(QStringLiteral("Kargo"), at(10), {}, MoneyCents(1000));
    struct Case {
        const char* name;
        std::function<void(DrawerActionsTest&)> arrange;
        QString message;
    };
    const QString denied = QStringLiteral("Bu işlem için gerekli yetkiye sahip değilsiniz.\n(İşlem: ");
    // The counted day comes last because its count stays in the file, whereas the user and the
    // lock are set back before each case. Its expected amount of -1000 is the one expense of 1000
    // taken from a drawer with no opening cash. An empty message marks the case that is recognised
    // by its exception type.
    const std::vector<Case> cases = {
        {"maintenance lock",
         [](DrawerActionsTest&) { DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked)); },
         QString()},
        {"reports only, no payments right",
         [](DrawerActionsTest& t) { t.signIn(userWith(UserRole::staff, {QStringLiteral("reports:view")})); }, denied},
        {"nobody signed in", [](DrawerActionsTest& t) { t.signIn(nullptr); }, denied},
        {"a counted day", [](DrawerActionsTest& t) { t.actions().saveCount(MoneyCents(500), at(10), MoneyCents(-1000), MoneyCents(0)); },
         EndOfDayActions::lockedDayMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(userWith(UserRole::cashier));
        DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
        c.arrange(*this);
        // The rows, the report and the request count are taken after the arranging step, so its
        // own write isn't blamed on the refused ones.
        const QStringList counts = storedCounts();
        const QStringList expenses = storedExpenses();
        const EndOfDayReport shown = report();
        int reloads = 0;
        const ListenerSubscription watching = countReloads(day(), reloads);
        const int requests = syncRequests();
        // All four kinds of write are tried in each case. None passes the unlock argument, so on
        // the counted day even the opening and the delete are refused.
        const std::vector<std::pair<const char*, std::function<void()>>> writes = {
            {"count", [this] { actions().saveCount(MoneyCents(100), at(10, 14, 30), MoneyCents(0), MoneyCents(0)); }},
            {"opening", [this] { actions().saveCount(std::nullopt, at(10), MoneyCents(0), MoneyCents(5000)); }},
            {"add", [this] { actions().addExpense(QStringLiteral("Kargo"), at(10), {}, MoneyCents(100)); }},
            {"delete", [this, kept] { actions().deleteExpense(at(10), kept); }},
        };
        for (const auto& [name, write] : writes) {
            SCOPED_TRACE(name);
            try {
                write();
                ADD_FAILURE() << "written";
            } catch (const CutoffMaintenanceActiveException&) {
                EXPECT_TRUE(c.message.isEmpty());
            } catch (const AppError& error) {
                // The denial text goes on with the name of the operation, which differs from write
                // to write, so only its beginning is compared. The locked-day message is compared
                // whole.
                if (c.message == denied) {
                    EXPECT_TRUE(error.message().startsWith(denied)) << error.message().toStdString();
                } else {
                    EXPECT_EQ(error.message(), c.message);
                }
            }
        }
        // Lifted before the checks, so that the lock doesn't reach past its own case.
        DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
        EXPECT_EQ(storedCounts(), counts);
        EXPECT_EQ(storedExpenses(), expenses);
        EXPECT_EQ(reloads, 0);
        EXPECT_EQ(syncRequests(), requests);
        EXPECT_EQ(report().cashFlow.expenseItems, shown.cashFlow.expenseItems);
    }
    // Delivers the notices still waiting in the event loop; without this the count below would be
    // taken too early.
    QCoreApplication::processEvents();
    // Only the arranging count was announced.
    EXPECT_EQ(notices_.size(), 2);
}

// The day's lock comes from the stored count: an opening-only row locks nothing, a count
// does, and the panel's unlock lets the next save through.
// A count, an opening or an expense past the shop's ceiling is a slip of the keyboard: refused
// with its Turkish reason, nothing stored; the ceiling itself passes.
TEST_P(DrawerActionsTest, AmountsPastTheShopsCeilingAreRefused) {
    // In kuruş this is 10.000.000,00 lira, the figure named in the messages; the other amount is a
    // single kuruş above it.
    const MoneyCents ceiling(1'000'000'000);
    const MoneyCents past(1'000'000'001);
    const struct {
        const char* name;
        std::function<void(DrawerActionsTest&)> write;
        const char* message;
    } cases[] = {
        {"count", [&](DrawerActionsTest& t) { t.actions().saveCount(past, at(10), MoneyCents(0), MoneyCents(0)); },
         "Sayılan tutar en fazla ₺10.000.000,00 olabilir."},
        {"opening", [&](DrawerActionsTest& t) { t.actions().saveCount(std::nullopt, at(10), MoneyCents(0), past); },
         "Açılış kasası en fazla ₺10.000.000,00 olabilir."},
        {"expense", [&](DrawerActionsTest& t) { t.actions().addExpense(QStringLiteral("Kargo"), at(10), {}, past); },
         "Gider tutarı en fazla ₺10.000.000,00 olabilir."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList counts = storedCounts();
        const QStringList expenses = storedExpenses();
        try {
            c.write(*this);
            ADD_FAILURE() << "not refused";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.userMessage(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(storedCounts(), counts);
        EXPECT_EQ(storedExpenses(), expenses);
    }
    // This also shows that the refused count left no trace: had it been stored, the day would be
    // locked and the expense refused.
    EXPECT_NO_THROW(actions().addExpense(QStringLiteral("Kargo"), at(10), {}, ceiling));
}

TEST_P(DrawerActionsTest, TheStoredCountLocksTheDayAndTheUnlockPassesIt) {
    // No counted amount is given, so the row records only the opening and the expense that follows
    // is still accepted.
    actions().saveCount(std::nullopt, at(10), MoneyCents(15000), MoneyCents(15000));
    EXPECT_FALSE(actions().isDayLocked(day()));
    actions().addExpense(QStringLiteral("Kırtasiye"), at(10), QStringLiteral("kalem"), MoneyCents(2500));
    // 15000 opening less the 2500 expense is the expected 12500, so this count matches exactly. A
    // count without a difference locks the day just the same.
    actions().saveCount(MoneyCents(12500), at(10), MoneyCents(12500), MoneyCents(15000));
    EXPECT_TRUE(actions().isDayLocked(day()));
    EXPECT_FALSE(actions().isDayLocked(day(11)));
    // The final argument passes the lock. The new count overwrites the day's row and doesn't add a
    // second, and its difference is 12000 - 12500 = -500.
    actions().saveCount(MoneyCents(12000), at(10), MoneyCents(12500), MoneyCents(15000), true);
    EXPECT_EQ(storedCounts(), QStringList{QStringLiteral("15000/12000/12500/-500 -")});
    EXPECT_EQ(report().cashFlow.actualCash, MoneyCents(12000));
    // Another day stays open.
    actions().addExpense(QStringLiteral("Kargo"), at(11), {}, MoneyCents(100));
}

// Each test runs once on a legacy file and once on a core file, so an expected string has to hold
// for both.
INSTANTIATE_TEST_SUITE_P(Files, DrawerActionsTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
