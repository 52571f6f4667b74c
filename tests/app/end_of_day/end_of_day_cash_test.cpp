/*
 * Puts cash counts, expenses, earlier closings and receivables through the end-of-day repository,
 * then compares three views of the result: the rows read by plain SQL, the changes queued for
 * other computers, and what the repository reads back. The suite runs on a legacy and a core file,
 * and core() picks the expectation where the two differ. useComputer decides which terminal is
 * acting and clock_ decides the moment, so both are set before the save they are meant for.
 * Expected amounts are whole cents, except in queued payloads and legacy columns, which hold lira.
 */
#include <cmath>
#include <limits>

#include "app/infrastructure/database/gate_support.h"
#include "end_of_day_fixture.h"
#include "infrastructure/database/db_executor_impl.h"
#include "infrastructure/repositories/end_of_day_cash_ops.h"
#include "infrastructure/sync_v4/sync_v4_materializer.h"

namespace korvala::testing {
namespace {

// The drawer side of the day on both files: what a count and an expense store in each schema's
// own columns, what they queue for the other computers, and what the report reads back.
class EndOfDayCashTest : public EndOfDayTest {
protected:
    // Amounts are cents whichever file they came from. Notes and creation time stay raw database
    // values, so that a null note can be told from an empty one and the moment can be compared
    // without knowing its column type.
    struct StoredCount {
        QString id;
        std::int64_t opening = 0, counted = 0, expected = 0, difference = 0;
        SqliteValue notes;
        SqliteValue createdAt;
    };
    std::vector<StoredCount> storedCounts() {
        // Both queries give the same seven columns in the same order, so one loop reads either.
        // The legacy amounts are lira, rounded before the cast because CAST cuts off: 0.29 * 100
        // comes out just under 29 in floating point and would turn into 28.
        const QString sql = core()
            ? QStringLiteral("SELECT id, opening_balance_cents, actual_amount_cents, expected_amount_cents, difference_cents, "
                             "notes, created_at FROM cash_counts ORDER BY id")
            : QStringLiteral("SELECT id, CAST(ROUND(opening_balance * 100) AS INTEGER), CAST(ROUND(counted_cash * 100) AS INTEGER), "
                             "CAST(ROUND(expected_cash * 100) AS INTEGER), CAST(ROUND(difference * 100) AS INTEGER), notes, "
                             "created_at FROM cash_counts ORDER BY id");
        std::vector<StoredCount> counts;
        for (const auto& row : shop().query(sql)) {
            // std::get throws when a column holds another type, so an amount stored as null ends
            // the test with an error and is not read as 0.
            counts.push_back({std::get<QString>(row.at(0)), std::get<std::int64_t>(row.at(1)), std::get<std::int64_t>(row.at(2)),
                              std::get<std::int64_t>(row.at(3)), std::get<std::int64_t>(row.at(4)), row.at(5), row.at(6)});
        }
        return counts;
    }
    struct QueuedChange {
        QString entityType, entityId, operation;
        Json payload;
    };
    std::vector<QueuedChange> queued() {
        std::vector<QueuedChange> changes;
        // The outbox table may not exist yet on a file where nothing was queued. That counts as an
        // empty queue, where the query below would fail.
        if (shop().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sync_outbox_v4'")) == 0) return changes;
        for (const auto& row : shop().query(QStringLiteral(
                 "SELECT entity_type, entity_id, operation, payload FROM sync_outbox_v4 ORDER BY id"))) {
            changes.push_back({std::get<QString>(row.at(0)), std::get<QString>(row.at(1)), std::get<QString>(row.at(2)),
                               parseJson(std::get<QString>(row.at(3)))});
        }
        return changes;
    }
    // A query without a result gives -1, which no COUNT can return, so it cannot pass for an
    // expected 0.
    std::int64_t count(const char* sql) { return shop().queryInt64(QString::fromUtf8(sql)).value_or(-1); }
    // Pads to two digits, 7 giving 2025-03-07, so that keys sort as text in the order of their
    // days.
    static QString day(int d) { return QStringLiteral("2025-03-%1").arg(d, 2, 10, QLatin1Char('0')); }
};

// Opening-only and full counts: what each stores, and what the day reads back from it.
TEST_P(EndOfDayCashTest, CountsStoreTheirFiguresAndReadBack) {
    useComputer();
    // A missing counted value means an opening-only save. Its stored difference is 0 although
    // 50000 was expected, because nothing was counted; otherwise the difference is counted minus
    // expected, as in 100000 - 101250 = -1250.
    struct Case {
        const char* name;
        std::optional<std::int64_t> counted;
        std::int64_t expected, opening;
        std::int64_t storedCounted, storedDifference;
        bool openingOnly;
    };
    const std::vector<Case> cases = {
        {"opening only", std::nullopt, 50000, 20000, 0, 0, true},
        {"short by 12.50", 100000, 101250, 20000, 100000, -1250, false},
        {"over by a kuruş", 30001, 30000, 0, 30001, 1, false},
    };
    int d = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case takes the next day, so rows pile up and their number equals d. The ids differ
        // in the day alone, which makes the last row in id order the one just saved.
        const QString key = day(++d);
        repository().saveCashCount(c.counted ? std::optional(MoneyCents(*c.counted)) : std::nullopt, key, MoneyCents(c.expected),
                                   MoneyCents(c.opening));
        const auto counts = storedCounts();
        ASSERT_EQ(counts.size(), static_cast<std::size_t>(d));
        const StoredCount& stored = counts.back();
        EXPECT_EQ(stored.id, QStringLiteral("count_") + key);
        EXPECT_EQ(stored.opening, c.opening);
        EXPECT_EQ(stored.counted, c.storedCounted);
        EXPECT_EQ(stored.expected, c.expected);
        EXPECT_EQ(stored.difference, c.storedDifference);
        // The note is what sets an opening-only row apart from a real count of zero; a full count
        // leaves it null.
        EXPECT_EQ(stored.notes, c.openingOnly ? SqliteValue(QStringLiteral("[OPENING_ONLY]")) : SqliteValue());
        const auto saved = repository().fetchSavedCashCount(key);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->opening.value(), c.opening);
        // On the way back the marker turns the stored 0 into no count at all, so the report does
        // not take an uncounted drawer for an empty one.
        EXPECT_EQ(saved->counted, c.openingOnly ? std::nullopt : std::optional(MoneyCents(c.storedCounted)));
    }
    // No case reached day 9, so the answer is no count, not one made of zeros.
    EXPECT_FALSE(repository().fetchSavedCashCount(day(9)).has_value());
    if (core()) {
        // Local midnight of the day, as the core keeps a count's day.
        EXPECT_EQ(count("SELECT count_date FROM cash_counts WHERE id = 'count_2025-03-02'"),
                  Timestamp::fromLocal(2025, 3, 2).epochMilliseconds());
    }
}

// A second save of the day on this computer replaces the figures and keeps the first moment;
// an opening-only save after a full count turns the row back, and the reverse clears the marker.
TEST_P(EndOfDayCashTest, ASecondSaveOfTheDayReplacesTheFiguresAndKeepsTheFirstMoment) {
    useComputer(Json{{"installation_id", "kasa-1"}});
    const QString key = QString::fromLatin1(kDay);
    // The opening is saved at 08:00 and the full count at 21:00 of the same day, far enough apart
    // to tell which moment the row keeps.
    clock_.set(local(10, 8));
    repository().saveCashCount(std::nullopt, key, MoneyCents(0), MoneyCents(15000));
    const SqliteValue first = storedCounts().front().createdAt;
    clock_.set(local(10, 21));
    repository().saveCashCount(MoneyCents(64000), key, MoneyCents(65000), MoneyCents(15000));
    auto counts = storedCounts();
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts.front().createdAt, first);
    EXPECT_EQ(counts.front().counted, 64000);
    // 64000 counted against 65000 expected.
    EXPECT_EQ(counts.front().difference, -1000);
    EXPECT_TRUE(isNull(counts.front().notes));
    // The legacy row also has a time of last change, and that one does move to 21:00 while
    // created_at stays at 08:00.
    if (!core()) {
        EXPECT_EQ(shop().queryText(QStringLiteral("SELECT updated_at FROM cash_counts")), local(10, 21).toLocalIso());
    }

    repository().saveCashCount(std::nullopt, key, MoneyCents(65000), MoneyCents(16000));
    counts = storedCounts();
    ASSERT_EQ(counts.size(), 1u);
    // The 64000 from the evening must not survive: a row marked opening-only with old figures left
    // in it would hold a count nobody stands by.
    EXPECT_EQ(counts.front().counted, 0);
    EXPECT_EQ(counts.front().difference, 0);
    EXPECT_EQ(counts.front().opening, 16000);
    EXPECT_EQ(counts.front().notes, SqliteValue(QStringLiteral("[OPENING_ONLY]")));
    EXPECT_EQ(repository().fetchSavedCashCount(key), (SavedCashCount{MoneyCents(16000), std::nullopt}));
}

// Which preference names the terminal: the first key present, and an empty value or one that is
// no text ends the search with none.
TEST_P(EndOfDayCashTest, TheTerminalIsTheFirstPresentKeyAndShapesTheCountIdAndItsChange) {
    // countId is the id both the row and its queued change must carry; without a terminal it has
    // no middle part.
    struct Case {
        const char* name;
        Json preferences;
        const char* countId;
        std::optional<const char*> terminal;
    };
    const std::vector<Case> cases = {
        {"no key", Json::object(), "count_2025-03-10", std::nullopt},
        {"installation first", Json{{"terminal_id", "t"}, {"device_id", "d"}, {"installation_id", "i"}}, "count_i_2025-03-10", "i"},
        {"device before terminal", Json{{"terminal_id", "t"}, {"device_id", "d"}}, "count_d_2025-03-10", "d"},
        {"terminal alone", Json{{"terminal_id", "t"}}, "count_t_2025-03-10", "t"},
        {"empty ends the search", Json{{"installation_id", ""}, {"device_id", "d"}}, "count_2025-03-10", std::nullopt},
        {"no text ends the search", Json{{"installation_id", 7}, {"device_id", "d"}}, "count_2025-03-10", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases save the same day, so the rows of the case before are cleared: a legacy file
        // has room for one count a day, and the checks below expect exactly one row and one
        // change.
        shop().execute(QStringLiteral("DELETE FROM cash_counts"));
        if (shop().tableExists(QStringLiteral("sync_outbox_v4"))) shop().execute(QStringLiteral("DELETE FROM sync_outbox_v4"));
        useComputer(c.preferences);
        // countIdOf is asked before the save, so the id worked out in advance is held against the
        // one then stored and queued.
        EXPECT_EQ(repository().countIdOf(QString::fromLatin1(kDay)), QString::fromLatin1(c.countId));
        repository().saveCashCount(MoneyCents(101250), QString::fromLatin1(kDay), MoneyCents(100000), MoneyCents(5050));
        ASSERT_EQ(storedCounts().size(), 1u);
        EXPECT_EQ(storedCounts().front().id, QString::fromLatin1(c.countId));
        const auto changes = queued();
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes.front().entityId, QString::fromLatin1(c.countId));
        const Json& payload = changes.front().payload;
        // at() throws on a key that is not there, so a count without a terminal must still send
        // terminal_id, as null.
        EXPECT_EQ(payload.at("terminal_id"), c.terminal ? Json(*c.terminal) : Json(nullptr));
    }
}

// The count's change carries lira and local ISO text on both files, whatever the columns hold.
TEST_P(EndOfDayCashTest, TheCountChangeCarriesLiraAndLocalTime) {
    useComputer(Json{{"installation_id", "kasa-1"}});
    clock_.set(Timestamp::fromLocal(2025, 3, 10, 21, 15, 30));
    // With 100000 counted and 101250 expected the payload must say 1000.0, 1012.5 and -12.5; the
    // opening of 20050 becomes 200.5.
    repository().saveCashCount(MoneyCents(100000), QString::fromLatin1(kDay), MoneyCents(101250), MoneyCents(20050));
    repository().saveCashCount(std::nullopt, QStringLiteral("2025-03-11"), MoneyCents(0), MoneyCents(100000));
    const auto changes = queued();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].entityType, QStringLiteral("cash_count"));
    EXPECT_EQ(changes[0].operation, QStringLiteral("UPSERT"));
    // Whole objects are compared, so a field too many fails as surely as a wrong one. The time has
    // milliseconds but no zone.
    EXPECT_EQ(changes[0].payload, (Json{{"id", "count_kasa-1_2025-03-10"},
                                        {"date", "2025-03-10"},
                                        {"terminal_id", "kasa-1"},
                                        {"opening_balance", 200.5},
                                        {"counted_cash", 1000.0},
                                        {"expected_cash", 1012.5},
                                        {"difference", -12.5},
                                        {"notes", nullptr},
                                        {"updated_at", "2025-03-10T21:15:30.000"}}));
    // The opening-only change sends zeros with the marker, so the receiving side can tell it from
    // a count of an empty drawer.
    EXPECT_EQ(changes[1].payload["notes"], "[OPENING_ONLY]");
    EXPECT_EQ(changes[1].payload["counted_cash"], 0.0);
    EXPECT_EQ(changes[1].payload["difference"], 0.0);
    if (core()) {
        // The core file's own outbox gets the same change.
        EXPECT_EQ(count("SELECT COUNT(*) FROM sync_events WHERE entity_type = 'cash_count'"), 2);
    }
}

// Expenses: stored in each schema's columns, listed and totalled for their day, queued; a
// deletion removes the core row with its drawer row and leaves a flagged legacy row.
TEST_P(EndOfDayCashTest, ExpensesAreStoredListedQueuedAndDeleted) {
    useComputer();
    // The blank category is stored as "Genel" and the description loses its outer spaces; both
    // show in the item read back below.
    const QString tea = repository().addCashExpense(QStringLiteral("  "), local(10, 9, 30), QStringLiteral("  çay ocağı  "),
                                                    MoneyCents(4550));
    const QString bread = repository().addCashExpense(QStringLiteral(" Mutfak "), local(10, 12), QString(), MoneyCents(1200));
    // Belongs to the next day: it must stay out of this day's list and total but still counts
    // among the rows and the queued changes.
    repository().addCashExpense(QStringLiteral("Kargo"), local(11, 9), QStringLiteral("ertesi gün"), MoneyCents(999));
    EXPECT_TRUE(tea.startsWith(QStringLiteral("exp_")));
    // Four characters of prefix and the 36 of a UUID in text form.
    EXPECT_EQ(tea.size(), 4 + 36);

    DailyExpensesResult day = repository().fetchDailyExpenses(QString::fromLatin1(kDay));
    EXPECT_EQ(day.total.value(), 4550 + 1200);
    ASSERT_EQ(day.items.size(), 2u);
    // The list runs from newest to oldest, so the bread of 12:00 comes before the tea of 09:30
    // although it was entered later.
    EXPECT_EQ(day.items[0], (CashExpenseItem{bread, MoneyCents(1200), QStringLiteral("Mutfak"), QString(), local(10, 12).toLocalIso()}));
    EXPECT_EQ(day.items[1], (CashExpenseItem{tea, MoneyCents(4550), QStringLiteral("Genel"), QStringLiteral("çay ocağı"),
                                             local(10, 9, 30).toLocalIso()}));
    if (core()) {
        // On the core file an expense also makes a drawer row under the same id, whose description
        // joins category and text. All three expenses count here, the next day's included.
        EXPECT_EQ(count("SELECT COUNT(*) FROM cash_transactions WHERE type = 'EXPENSE' AND category = 'EXPENSE'"), 3);
        EXPECT_EQ(shop().queryText(QStringLiteral("SELECT description FROM cash_transactions WHERE id = ?"), {tea}),
                  QStringLiteral("[Genel] çay ocağı"));
        EXPECT_EQ(shop().queryInt64(QStringLiteral("SELECT expense_date FROM cash_expenses WHERE id = ?"), {tea}),
                  local(10, 9, 30).epochMilliseconds());
    } else {
        EXPECT_EQ(shop().queryText(QStringLiteral("SELECT created_at FROM cash_expenses WHERE id = ?"), {tea}),
                  local(10, 9, 30).toLocalIso());
    }

    repository().deleteCashExpense(tea);
    day = repository().fetchDailyExpenses(QString::fromLatin1(kDay));
    EXPECT_EQ(day.total.value(), 1200);
    ASSERT_EQ(day.items.size(), 1u);
    if (core()) {
        EXPECT_EQ(shop().queryInt64(QStringLiteral("SELECT COUNT(*) FROM cash_expenses WHERE id = ?"), {tea}), 0);
        EXPECT_EQ(shop().queryInt64(QStringLiteral("SELECT COUNT(*) FROM cash_transactions WHERE id = ?"), {tea}), 0);
    } else {
        EXPECT_EQ(shop().queryInt64(QStringLiteral("SELECT is_deleted FROM cash_expenses WHERE id = ?"), {tea}), 1);
    }

    const auto changes = queued();
    ASSERT_EQ(changes.size(), 3u);  // the deletion rewrote the pending upsert of the same expense
    // The id must be among the queued changes, as the result of the search is dereferenced
    // directly.
    const auto of = [&](const QString& id) {
        return *std::find_if(changes.begin(), changes.end(), [&](const QueuedChange& c) { return c.entityId == id; });
    };
    // The 1200 cents travel as 12.0 lira, and a description that was not given travels as empty
    // text, not as null.
    EXPECT_EQ(of(bread).payload, (Json{{"id", toStd(bread)},
                                       {"amount", 12.0},
                                       {"category", "Mutfak"},
                                       {"description", ""},
                                       {"created_at", toStd(local(10, 12).toLocalIso())},
                                       {"is_deleted", 0}}));
    EXPECT_EQ(of(tea).operation, QStringLiteral("DELETE"));
    // A deletion carries the id and the flag, none of the expense's figures.
    EXPECT_EQ(of(tea).payload, (Json{{"id", toStd(tea)}, {"is_deleted", 1}}));

    // An id that matches nothing changes nothing here and still queues the deletion.
    repository().deleteCashExpense(QStringLiteral("exp_nowhere"));
    // Three changes from before plus this deletion, while the bread is still the one item of the
    // day.
    EXPECT_EQ(queued().size(), 4u);
    EXPECT_EQ(repository().fetchDailyExpenses(QString::fromLatin1(kDay)).items.size(), 1u);
}

// The form hands in one id per opening: pressing "Kaydet" twice adds one expense.
TEST_P(EndOfDayCashTest, AnExpenseIdAlreadyStoredChangesNothing) {
    useComputer();
    const QString id = QStringLiteral("exp_form-1");
    // The second call with the same id returns it just like the first, so the form need not tell a
    // repeat from a new entry.
    EXPECT_EQ(repository().addCashExpense(QStringLiteral("Genel"), local(10, 10), QStringLiteral("su"), MoneyCents(500), id), id);
    EXPECT_EQ(repository().addCashExpense(QStringLiteral("Genel"), local(10, 10), QStringLiteral("su"), MoneyCents(500), id), id);
    EXPECT_EQ(count("SELECT COUNT(*) FROM cash_expenses"), 1);
    EXPECT_EQ(repository().fetchDailyExpenses(QString::fromLatin1(kDay)).total.value(), 500);
    // The repeat must not queue anything either, or other computers would be sent a change that
    // never happened here.
    EXPECT_EQ(queued().size(), 1u);
    if (core()) {
        EXPECT_EQ(count("SELECT COUNT(*) FROM cash_transactions"), 1);
    }
}

// What is no money is refused before anything is written; a blank description is allowed.
TEST_P(EndOfDayCashTest, FiguresThatAreNoMoneyAreRefusedWithNothingWritten) {
    useComputer();
    // 1.0e300 is finite but its cents are far beyond a 64-bit integer, so checking for NaN and
    // infinity alone would let it through.
    for (const double lira : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 1.0e300}) {
        SCOPED_TRACE(lira);
        try {
            end_of_day::cashFigureFromLira(lira);
            // Reached when the call did not throw; an exception of another type gets past the
            // catch below and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.userMessage(), QStringLiteral("Tutar geçerli bir sayı değil."));
        }
    }
    // Halves are rounded away from zero: 101250.5 cents become 101251, and -0.5 becomes -1, not 0.
    EXPECT_EQ(end_of_day::cashFigureFromLira(1012.505).value(), 101251);
    EXPECT_EQ(end_of_day::cashFigureFromLira(-0.005).value(), -1);
    // Zero is refused along with negative amounts, so the smallest expense that passes is the
    // single cent used further down.
    for (const std::int64_t cents : {0, -100}) {
        try {
            repository().addCashExpense(QStringLiteral("Genel"), local(10, 10), QStringLiteral("x"), MoneyCents(cents));
            ADD_FAILURE() << "accepted " << cents;
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.userMessage(), QStringLiteral("Gider tutarı sıfırdan büyük olmalıdır."));
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM cash_expenses"), 0);
    EXPECT_TRUE(queued().empty());
    repository().addCashExpense(QStringLiteral("Genel"), local(10, 10), QStringLiteral("   "), MoneyCents(1));
    EXPECT_EQ(count("SELECT COUNT(*) FROM cash_expenses WHERE description = ''"), 1);
}

// A day key that is no date: no count, no expenses, no earlier closing on the core file (its
// days are instants); the legacy file compares the text as it is.
TEST_P(EndOfDayCashTest, ADayKeyThatIsNoDateGivesTheFallbacks) {
    useComputer();
    // This count and the expense below give a loosely read key something to find; on an empty file
    // the fallbacks would prove nothing.
    repository().saveCashCount(MoneyCents(70000), QStringLiteral("2025-03-09"), MoneyCents(70000), MoneyCents(0));
    repository().addCashExpense(QStringLiteral("Genel"), local(10, 10), QStringLiteral("su"), MoneyCents(500));
    // The second key names a day that has an expense, but in another notation; the third has the
    // right shape but no such day exists.
    for (const char* key : {"", "10.03.2025", "2025-02-30"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(repository().fetchSavedCashCount(QString::fromLatin1(key)).has_value());
        EXPECT_TRUE(repository().fetchDailyExpenses(QString::fromLatin1(key)).items.empty());
        if (core()) {
            EXPECT_EQ(repository().fetchPreviousDayClosingCash(QString::fromLatin1(key)).value(), 0);
        }
    }
    // The legacy file compares day keys as text.
    if (!core()) {
        // As text "3" sorts after "2025-03-09" because its first character is greater, so the
        // count of the 9th passes for an earlier day.
        EXPECT_EQ(repository().fetchPreviousDayClosingCash(QStringLiteral("3")).value(), 70000);
    }
    // A count saved under a key that is no date still lands on the core file, at the moment of the save.
    repository().saveCashCount(MoneyCents(100), QStringLiteral("bugün"), MoneyCents(100), MoneyCents(0));
    if (core()) {
        // The test clock has not been moved since the save, so its present time is still the
        // moment of saving.
        EXPECT_EQ(count("SELECT count_date FROM cash_counts WHERE id = 'count_bugün'"), clock_.now().epochMilliseconds());
    }
}

// During the cut-over maintenance each write is refused under its own name and writes nothing,
// not even the legacy tables' creation.
TEST_P(EndOfDayCashTest, TheMaintenanceLockRefusesEachWriteWithNothingWritten) {
    useComputer();
    // Written before the lock so that the refused deletion has a real target and the reads below
    // have something to return.
    const QString kept = repository().addCashExpense(QStringLiteral("Genel"), local(10, 9), QStringLiteral("su"), MoneyCents(500));
    const auto before = queued().size();
    // SQLite raises schema_version with each change of the schema, so an equal number at the end
    // shows that no refused write got as far as creating a table.
    const std::int64_t schema = count("PRAGMA schema_version");
    // The lock is set on the class, not on this test's file, and holds until it is set to null
    // below.
    DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked));
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"saveCashCount", [&] { repository().saveCashCount(MoneyCents(1), QString::fromLatin1(kDay), MoneyCents(1), MoneyCents(1)); }},
        {"addCashExpense",
         [&] { repository().addCashExpense(QStringLiteral("Genel"), local(10, 10), QStringLiteral("x"), MoneyCents(100)); }},
        {"deleteCashExpense", [&] { repository().deleteCashExpense(kept); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        try {
            write();
            ADD_FAILURE() << "written";
        } catch (const CutoffMaintenanceActiveException& error) {
            // The exception names the repository method that was called, which tells a check made
            // at the entry from one made in a helper they might share.
            EXPECT_EQ(error.operation(), QString::fromLatin1(name));
        }
    }
    // The reads still answer.
    EXPECT_EQ(repository().fetchDailyExpenses(QString::fromLatin1(kDay)).total.value(), 500);
    EXPECT_FALSE(repository().fetchSavedCashCount(QString::fromLatin1(kDay)).has_value());
    // Left in place, the lock would refuse the writes of the tests that follow in the same
    // process.
    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
    EXPECT_EQ(count("SELECT COUNT(*) FROM cash_counts"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM cash_expenses"), 1);
    EXPECT_EQ(queued().size(), before);
    EXPECT_EQ(count("PRAGMA schema_version"), schema);
}

// A failing outbox write takes the whole write back with it, and its error reaches the caller.
TEST_P(EndOfDayCashTest, AFailingOutboxWriteRollsTheWholeWriteBack) {
    useComputer();
    const QString kept = repository().addCashExpense(QStringLiteral("Genel"), local(10, 9), QStringLiteral("su"), MoneyCents(500));
    // The trigger below reacts to inserts alone. With the expense's change still pending, the
    // deletion would rewrite that row and never meet the trigger; an empty outbox forces an
    // insert.
    shop().execute(QStringLiteral("DELETE FROM sync_outbox_v4"));
    // RAISE(ABORT) undoes just the failing statement and leaves earlier ones in the transaction
    // standing, so an unchanged file shows that the repository rolled back the rest itself.
    shop().execute(QStringLiteral("CREATE TRIGGER outbox_refuses BEFORE INSERT ON sync_outbox_v4 "
                                  "BEGIN SELECT RAISE(ABORT, 'outbox full'); END"));
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"count", [&] { repository().saveCashCount(MoneyCents(1), QString::fromLatin1(kDay), MoneyCents(1), MoneyCents(1)); }},
        {"expense", [&] { repository().addCashExpense(QStringLiteral("Genel"), local(10, 10), QStringLiteral("x"), MoneyCents(100)); }},
        {"deletion", [&] { repository().deleteCashExpense(kept); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        EXPECT_THROW(write(), std::exception);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM cash_counts"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM cash_expenses"), 1);
    // The expense is still listed, so the failed deletion was taken back too; a row count alone
    // would miss a legacy row left flagged.
    EXPECT_EQ(repository().fetchDailyExpenses(QString::fromLatin1(kDay)).items.size(), 1u);
    if (core()) {
        EXPECT_EQ(count("SELECT COUNT(*) FROM cash_transactions"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM sync_events WHERE entity_type LIKE 'cash_%'"), 1);  // the first expense's
    }
}

// The opening cash of a day: this computer's latest earlier closing, else the newest earlier
// closing of any computer; opening-only rows are never a closing.
TEST_P(EndOfDayCashTest, ThePreviousClosingIsThisTerminalsWhenItHasOne) {
    // Makes the given terminal the acting one and saves as it; that terminal stays active after
    // the call. Expected cash and opening are zero because the closing is the counted amount
    // alone.
    const auto saveAs = [&](const char* terminal, const QString& key, std::optional<std::int64_t> counted) {
        useComputer(terminal ? Json{{"installation_id", terminal}} : Json::object());
        repository().saveCashCount(counted ? std::optional(MoneyCents(*counted)) : std::nullopt, key, MoneyCents(0), MoneyCents(0));
    };
    useComputer(Json{{"installation_id", "A"}});
    EXPECT_EQ(repository().fetchPreviousDayClosingCash(QString::fromLatin1(kDay)).value(), 0);
    if (core()) {
        // The core keeps one count per terminal and day.
        saveAs("A", day(7), 70000);
        saveAs("B", day(8), 80000);
        saveAs("A", day(9), std::nullopt);
        saveAs("B", day(9), std::nullopt);
    } else {
        saveAs("A", day(7), 70000);
        saveAs("B", day(8), 80000);
        // A legacy file has one row a day, so B gets no opening-only row of its own for the 9th
        // here.
        saveAs("A", day(9), std::nullopt);
    }
    struct Case {
        const char* terminal;
        std::int64_t expected;
    };
    // For the 10th, A passes over its opening-only row of the 9th and finds its 70000 of the 7th,
    // although B's 80000 is newer. C and a computer without a name have no closing of their own
    // and get B's, the newest of all.
    for (const Case& c : std::vector<Case>{{"A", 70000}, {"B", 80000}, {"C", 80000}, {nullptr, 80000}}) {
        SCOPED_TRACE(c.terminal ? c.terminal : "none");
        useComputer(c.terminal ? Json{{"installation_id", c.terminal}} : Json::object());
        EXPECT_EQ(repository().fetchPreviousDayClosingCash(QString::fromLatin1(kDay)).value(), c.expected);
    }
    // A terminal whose name is another's with more after it is not that one.
    useComputer(Json{{"installation_id", "A_B"}});
    // An answer of 70000 would mean that A's rows had been taken for those of A_B.
    EXPECT_EQ(repository().fetchPreviousDayClosingCash(QString::fromLatin1(kDay)).value(), 80000);
    // Only earlier days count.
    useComputer(Json{{"installation_id", "B"}});
    // B's own closing is of the 8th itself and so not earlier; the search falls back to A's of the
    // 7th.
    EXPECT_EQ(repository().fetchPreviousDayClosingCash(day(8)).value(), 70000);
}

// What customers owe: negative balances of live customers; a credit lowers nothing.
TEST_P(EndOfDayCashTest, ReceivablesAddTheDebtsOfLiveCustomers) {
    useComputer();
    struct Case {
        const char* id;
        std::int64_t balanceCents;
        bool deleted;
    };
    // The two debts add up to 12355 cents. Netting the credit of 50000 or counting the deleted
    // customer would each give a different sum.
    for (const Case& c : std::vector<Case>{{"d1", -12345, false}, {"d2", -10, false}, {"credit", 50000, false}, {"gone", -99900, true}}) {
        addCustomer(QString::fromLatin1(c.id), QString::fromLatin1(c.id));
        // The same balance is written in cents on the core file and in lira on the legacy one,
        // -12345 becoming -123.45.
        if (core()) {
            shop().execute(QStringLiteral("UPDATE customers SET balance_cents = ?, is_deleted = ? WHERE id = ?"),
                           {c.balanceCents, c.deleted ? 1 : 0, QString::fromLatin1(c.id)});
        } else {
            shop().execute(QStringLiteral("UPDATE customers SET balance = ?, is_deleted = ? WHERE id = ?"),
                           {c.balanceCents / 100.0, c.deleted ? 1 : 0, QString::fromLatin1(c.id)});
        }
    }
    EXPECT_EQ(repository().fetchTotalReceivables().value(), 12345 + 10);
}

// The legacy file keeps one count a day. A count of terminal B pulled for the day leaves no room
// for terminal A's: A's save is refused with a plain message and writes nothing; B's own second
// save still replaces its figures.
TEST_P(EndOfDayCashTest, ALegacyDayCountedByAnotherTerminalRefusesThisTerminalsSave) {
    if (core()) GTEST_SKIP() << "the core keeps one count per terminal";
    {
        // Brings in B's count the way a pulled change arrives, past the repository. The block ends
        // the transaction before the repository starts writes of its own.
        SyncV4Materializer materializer;
        SqliteTransaction transaction(shop());
        TransactionExecutorImpl executor(transaction);
        materializer.apply(executor, Json{{"entity_type", "cash_count"},
                                          {"entity_id", "count_B_2025-03-10"},
                                          {"payload", Json{{"id", "count_B_2025-03-10"},
                                                           {"date", "2025-03-10"},
                                                           {"terminal_id", "B"},
                                                           {"opening_balance", 100.0},
                                                           {"counted_cash", 900.0},
                                                           {"expected_cash", 950.0},
                                                           {"difference", -50.0},
                                                           {"notes", nullptr},
                                                           {"updated_at", "2025-03-10T20:00:00.000"}}}});
        transaction.commit();
    }
    ASSERT_EQ(storedCounts().size(), 1u);
    useComputer(Json{{"installation_id", "A"}});
    try {
        repository().saveCashCount(MoneyCents(50000), QString::fromLatin1(kDay), MoneyCents(50000), MoneyCents(0));
        // The save must throw; getting here means that B's count was overwritten or a second one
        // was put beside it.
        ADD_FAILURE() << "saved";
    } catch (const StateError& error) {
        EXPECT_EQ(error.userMessage(), QStringLiteral("Bu günün kasa sayımı başka bir kasada kaydedilmiş; bu veri tabanında gün "
                                                      "başına tek sayım tutulur."));
    }
    auto counts = storedCounts();
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts.front().id, QStringLiteral("count_B_2025-03-10"));
    // The 900.0 lira of the pulled payload, unchanged by A's attempt with 50000.
    EXPECT_EQ(counts.front().counted, 90000);
    // Neither the pulled count nor the refused save may be queued: the first came from elsewhere
    // and the second never took place.
    EXPECT_TRUE(queued().empty());
    // A's report of the day shows B's count, the only one there is.
    EXPECT_EQ(repository().fetchSavedCashCount(QString::fromLatin1(kDay)), (SavedCashCount{MoneyCents(10000), MoneyCents(90000)}));

    useComputer(Json{{"installation_id", "B"}});
    // B's id for the day is the one already stored, so this save updates the row; 95000 counted
    // against 95000 expected brings the difference from -5000 to 0.
    repository().saveCashCount(MoneyCents(95000), QString::fromLatin1(kDay), MoneyCents(95000), MoneyCents(10000));
    counts = storedCounts();
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts.front().counted, 95000);
    EXPECT_EQ(counts.front().difference, 0);
}

// On the core file two terminals count the same day side by side; each reads its own.
TEST_P(EndOfDayCashTest, CoreTerminalsCountTheSameDaySideBySide) {
    if (!core()) GTEST_SKIP() << "the legacy file keeps one count a day";
    useComputer(Json{{"installation_id", "A"}});
    repository().saveCashCount(MoneyCents(1000), QString::fromLatin1(kDay), MoneyCents(1000), MoneyCents(100));
    useComputer(Json{{"installation_id", "B"}});
    // One second makes B's count the newer of the two, which settles what the third computer sees
    // at the end.
    clock_.advanceMilliseconds(1000);
    repository().saveCashCount(MoneyCents(2000), QString::fromLatin1(kDay), MoneyCents(2000), MoneyCents(200));
    EXPECT_EQ(storedCounts().size(), 2u);
    EXPECT_EQ(repository().fetchSavedCashCount(QString::fromLatin1(kDay)), (SavedCashCount{MoneyCents(200), MoneyCents(2000)}));
    useComputer(Json{{"installation_id", "A"}});
    // A still reads its own figures although B's are newer; the newest count is the answer for a
    // terminal that has none of its own.
    EXPECT_EQ(repository().fetchSavedCashCount(QString::fromLatin1(kDay)), (SavedCashCount{MoneyCents(100), MoneyCents(1000)}));
    // A third computer sees the newest of the day.
    useComputer(Json{{"installation_id", "C"}});
    EXPECT_EQ(repository().fetchSavedCashCount(QString::fromLatin1(kDay)), (SavedCashCount{MoneyCents(200), MoneyCents(2000)}));
}

// Each test above runs once per kind of file and carries that kind in its name; those that make
// sense on one kind skip themselves on the other.
INSTANTIATE_TEST_SUITE_P(BothFiles, EndOfDayCashTest, ::testing::Values(ShopFile::legacy, ShopFile::core),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

}  // namespace
}  // namespace korvala::testing
