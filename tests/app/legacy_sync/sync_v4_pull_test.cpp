/*
 * Checks how a device takes in changes from the cloud. Tests mostly follow one path: put changes
 * into `cloud_` or script its answer to the pull request, run a pass with `sync()`, then read the
 * device's own tables with SQL. Two tests feed a page straight to
 * `applyChangeBatchWithQuarantine`, and one calls the balance reconciliation alone. What they
 * share is the stored cursor, the quarantine table and the outbox, which must agree with the
 * written rows even when a page fails. Some tests run two registers against one cloud, so there
 * the order of the passes is part of the setup.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <csignal>
#include <functional>

#include "app/legacy_sync/legacy_sync_fixture.h"

namespace korvala::testing {
namespace {

const QString kPullPath = QStringLiteral("/api/v4/sync/pull");

// Carries only an id and a name, so a test that needs `updated_at` builds its payload by hand. The
// payload's id may differ from the change's entity id ("0" against "c-0"); the row is then found
// under the entity id.
Json customer(const QString& id) { return Json{{"id", toStd(id)}, {"name", toStd(QStringLiteral("Müşteri ") + id)}}; }

// Gives -1 when the row is missing or its value does not read as an integer, which keeps a device
// without a cursor apart from one that stands at 0.
std::int64_t cursorOf(Device& device) {
    const auto rows = device.sql().rawQuery(QStringLiteral("SELECT cursor FROM sync_cursor_v4 WHERE key = 'global'"));
    return rows.empty() ? -1 : rows.front().int64Or(QStringLiteral("cursor"), -1);
}

// Builds a change to hand to `applyChangeBatchWithQuarantine` directly. It has no `revision`,
// unlike the changes in the pages scripted for the pull route.
Json pullChange(const QString& type, const QString& id, const Json& payload, const QString& operation = QStringLiteral("UPSERT")) {
    return Json{{"entity_type", toStd(type)}, {"entity_id", toStd(id)}, {"operation", toStd(operation)}, {"payload", payload}};
}

class SyncV4PullTest : public LegacySyncTest {};

// Without a row in `sync_cursor_v4` the three customers do not come through the pull route: its
// single request already asks from 3, the cursor that the bootstrap left behind.
TEST_F(SyncV4PullTest, bootstrapsWithoutACursorThenPullsFromItInTheSamePass) {
    Device& a = device();
    for (int index = 0; index < 3; ++index) remote(QStringLiteral("customer"), QStringLiteral("c-%1").arg(index), customer(QString::number(index)));

    const SyncV4Result first = a.sync();

    EXPECT_EQ(first.pulled, 3);
    EXPECT_TRUE(first.touchedEntityTypes.contains(QStringLiteral("customer")));
    EXPECT_EQ(cursorOf(a), 3);
    const auto pulls = cloud_.requestsTo("GET", kPullPath);
    // Must stop the test here, as `front()` on an empty list is undefined.
    ASSERT_EQ(pulls.size(), 1);
    EXPECT_EQ(pulls.front().query.queryItemValue(QStringLiteral("cursor")), QStringLiteral("3"));
    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM customers WHERE id LIKE 'c-%'")), 3);

    remote(QStringLiteral("customer"), QStringLiteral("c-9"), customer(QStringLiteral("9")));
    // Drops the first pass's steps so that the log below shows the second pass alone, with the
    // profile and the repair ahead of the pull.
    a.steps.clear();
    EXPECT_EQ(a.sync().pulled, 1);
    EXPECT_EQ(a.log(), "gate | profile | repair | pull 1 | page before commit | page committed | done");
    EXPECT_EQ(cursorOf(a), 4);
}

TEST_F(SyncV4PullTest, pagesUntilAShortPageOrACursorThatDidNotMove) {
    Device& a = device();
    // A stored 0 makes the device page from the start. Without this row it would bootstrap, and
    // the request cursors checked below would not begin at 0.
    a.sql().rawInsert(QStringLiteral("INSERT INTO sync_cursor_v4 (key, cursor) VALUES ('global', 0)"));
    for (int index = 0; index < 450; ++index) remote(QStringLiteral("customer"), QStringLiteral("c-%1").arg(index), customer(QString::number(index)));

    EXPECT_EQ(a.sync().pulled, 450);
    std::vector<QString> cursors;
    for (const HttpRequestRecord& request : cloud_.requestsTo("GET", kPullPath)) cursors.push_back(request.query.queryItemValue(QStringLiteral("cursor")));
    // The 450 changes come as pages of 200, 200 and 50. The third is short, so no request goes out
    // from 450.
    EXPECT_EQ(cursors, (std::vector<QString>{"0", "200", "400"}));
    EXPECT_EQ(cursorOf(a), 450);

    // A full page whose cursor stays put ends the pulling instead of asking forever.
    Device& b = device(QStringLiteral("dev-b"));
    b.sql().rawInsert(QStringLiteral("INSERT INTO sync_cursor_v4 (key, cursor) VALUES ('global', 7)"));
    // The page is full and its 200 entity ids all differ, so the only sign to stop is a
    // `next_cursor` equal to the stored 7.
    cloud_.route("GET", kPullPath, [](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
        Json changes = Json::array();
        for (int index = 0; index < 200; ++index)
            changes.push_back(Json{{"revision", 7}, {"entity_type", "customer"}, {"entity_id", toStd(QStringLiteral("s-%1").arg(index))},
                                   {"operation", "UPSERT"}, {"payload", {{"name", "Aynı"}}}});
        return ScriptedResponse::json(200, dumpJsonBytes(Json{{"changes", changes}, {"next_cursor", 7}}));
    });
    // The cloud's record also holds the requests of `a`, so the test looks at the growth and not
    // at the total.
    const int before = static_cast<int>(cloud_.requestsTo("GET", kPullPath).size());
    b.sync();
    EXPECT_EQ(cloud_.requestsTo("GET", kPullPath).size(), before + 1);
}

// A page whose 2nd and 6th changes cannot be written: the rest apply, the two are parked, the
// cursor moves; once their cause is gone the next pass's replay applies them.
TEST_F(SyncV4PullTest, parksFailingChangesAndReplaysThemOnceTheirCauseIsGone) {
    Device& a = device();
    a.sql().rawInsert(QStringLiteral("INSERT INTO sync_cursor_v4 (key, cursor) VALUES ('global', 0)"));
    for (int index = 1; index <= 8; ++index) {
        if (index == 2 || index == 6) {
            remote(QStringLiteral("cash_expense"), QStringLiteral("e-%1").arg(index),
                   Json{{"amount", 12.5}, {"description", "Çay ocağı"}, {"created_at", "2026-06-01T09:00:00.000Z"}});
        } else {
            remote(QStringLiteral("customer"), QStringLiteral("c-%1").arg(index), customer(QString::number(index)));
        }
    }
    // With the table renamed away, each write of a cash expense fails in SQLite while customers
    // stay writable. Renaming it back later takes the cause away without rebuilding the schema.
    a.sql().execute(QStringLiteral("ALTER TABLE cash_expenses RENAME TO cash_expenses_away"));

    const SyncV4Result first = a.sync();

    // Parked changes count as pulled: 6 written and 2 parked give 8. The cursor passes them too,
    // so the cloud will not send them again and the quarantine is the only way they can still
    // arrive.
    EXPECT_EQ(first.pulled, 8);
    EXPECT_EQ(cursorOf(a), 8);
    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM customers WHERE id LIKE 'c-%'")), 6);
    const auto parked = a.sql().rawQuery(QStringLiteral("SELECT source, entity_id, error_message FROM sync_quarantine_v4 ORDER BY id"));
    ASSERT_EQ(parked.size(), 2u);
    EXPECT_EQ(parked[0].textOr(QStringLiteral("source")), QStringLiteral("pull"));
    EXPECT_EQ(parked[0].textOr(QStringLiteral("entity_id")), QStringLiteral("e-2"));
    EXPECT_TRUE(parked[1].textOr(QStringLiteral("error_message")).contains(QStringLiteral("cash_expenses")));
    // The type is reported although neither expense has reached its table yet.
    EXPECT_TRUE(first.touchedEntityTypes.contains(QStringLiteral("cash_expense")));

    // Still failing: the rows stay as they were.
    a.sync();
    // A replay that fails again must neither drop a parked row nor add a second one for the same
    // change.
    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_quarantine_v4")), 2);

    a.sql().execute(QStringLiteral("ALTER TABLE cash_expenses_away RENAME TO cash_expenses"));
    // No new change waits in the cloud, so the two expenses and the touched type checked below can
    // only come from the replay.
    const SyncV4Result healed = a.sync();
    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_quarantine_v4")), 0);
    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM cash_expenses")), 2);
    EXPECT_TRUE(healed.touchedEntityTypes.contains(QStringLiteral("cash_expense")));
}

// A change that can be neither written nor parked keeps the cursor, so the page comes again.
TEST_F(SyncV4PullTest, aChangeThatCannotBeParkedKeepsTheCursorAndComesAgain) {
    Device& a = device();
    a.sql().rawInsert(QStringLiteral("INSERT INTO sync_cursor_v4 (key, cursor) VALUES ('global', 0)"));
    remote(QStringLiteral("customer"), QStringLiteral("c-1"), customer(QStringLiteral("1")));
    // The scope is one the service refuses, so this change has to be parked, while the customer
    // before it could be written.
    remote(QStringLiteral("system_reset"), QStringLiteral("r-1"), Json{{"scope", "everything"}});
    // `RAISE(ABORT)` fails the insert into the quarantine itself. Moving the cursor to 2 now would
    // lose the reset without a trace, so it has to stay at 0.
    a.sql().execute(QStringLiteral("CREATE TRIGGER no_parking BEFORE INSERT ON sync_quarantine_v4 "
                                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));

    EXPECT_ANY_THROW(a.sync());
    EXPECT_EQ(cursorOf(a), 0);

    a.sql().execute(QStringLiteral("DROP TRIGGER no_parking"));
    // The same two changes come again from cursor 0. This time the reset can be parked, so the
    // cursor may reach 2.
    a.sync();
    EXPECT_EQ(cursorOf(a), 2);
    EXPECT_EQ(a.text(QStringLiteral("SELECT error_message FROM sync_quarantine_v4")), QStringLiteral("unsupported_system_reset_scope"));
}

TEST_F(SyncV4PullTest, anAnswerThatIsNotJsonFailsBeforeAnythingIsApplied) {
    Device& a = device();
    a.sql().rawInsert(QStringLiteral("INSERT INTO sync_cursor_v4 (key, cursor) VALUES ('global', 5)"));
    cloud_.route("GET", kPullPath, [](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
        // The status is 200, so only the reading of the body can turn this answer away.
        ScriptedResponse broken = ScriptedResponse::json(200, "<html>bakım</html>");
        return broken;
    });
    EXPECT_ANY_THROW(a.sync());
    EXPECT_EQ(cursorOf(a), 5);
}

// Malformed changes are parked with their reason while the rest of the page applies, and
// payload keys that are no column never reach a statement.
TEST_F(SyncV4PullTest, badChangesAreParkedWhileTheRestOfThePageApplies) {
    Device& a = device();
    // Calls the batch without a pass around it, so the cursor 42 comes from the argument and not
    // from a served `next_cursor`. The device has no cursor row yet, so the call must create it as
    // well.
    SyncV4Service service(a.options());
    Json hostile = customer(QStringLiteral("ok"));
    // The rest of the payload stays valid, so the row must still land with this key left out: the
    // name checked below is "Müşteri ok", not "x".
    hostile["name = 'x'; DROP TABLE sales; --"] = "1";
    const std::vector<Json> page{
        Json{{"entity_type", 5}, {"entity_id", "x-1"}, {"payload", Json::object()}},
        Json{{"entity_type", "customer"}, {"entity_id", nullptr}, {"payload", Json::object()}},
        Json{{"entity_type", "customer"}, {"entity_id", "x-3"}, {"payload", "not an object"}},
        pullChange(QStringLiteral("system_reset"), QStringLiteral("r-1"), Json{{"scope", "weird"}}),
        pullChange(QStringLiteral("customer"), QStringLiteral("c-ok"), hostile),
    };
    QSet<QString> touched;

    const SyncV4PageOutcome outcome = service.applyChangeBatchWithQuarantine(a.db(), page, 42, touched, QStringLiteral("pull"));

    EXPECT_EQ(outcome.applied, 1);
    EXPECT_EQ(outcome.quarantined, 4);
    EXPECT_EQ(cursorOf(a), 42);
    EXPECT_EQ(a.text(QStringLiteral("SELECT name FROM customers WHERE id = 'c-ok'")), QStringLiteral("Müşteri ok"));
    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM sqlite_master WHERE name = 'sales'")), 1);
    // Sorted by the quarantine's own id, the reasons follow the order of the page. A type that is
    // not text and a null id share one reason, and the good fifth change leaves no row.
    std::vector<QString> errors;
    for (const SqliteRow& row : a.sql().rawQuery(QStringLiteral("SELECT error_message FROM sync_quarantine_v4 ORDER BY id")))
        errors.push_back(row.textOr(QStringLiteral("error_message")));
    EXPECT_EQ(errors, (std::vector<QString>{"invalid_change_identity", "invalid_change_identity", "invalid_change_payload",
                                            "unsupported_system_reset_scope"}));
}

// Pages a broken or hostile cloud might send. A cursor or revision that is no whole number,
// or a cursor that goes back, fails the page before anything of it is written; what a page may
// carry (an unknown type, a reset, any picture address) never reaches a local file.
TEST_F(SyncV4PullTest, hostilePagesFailWholeOrLandHarmlessly) {
    Device& a = device();
    // The route's lambda holds the same pointer, so assigning to `*page` changes the next answer
    // without setting the route again.
    auto page = std::make_shared<Json>();
    cloud_.route("GET", kPullPath, [page](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
        return ScriptedResponse::json(200, dumpJsonBytes(*page));
    });
    // Takes the revision and the cursor as raw `Json`, so that a case can put a fraction or text
    // where a whole number belongs. With one change the page is short, which ends the pulling
    // after it.
    const auto pageOf = [](const Json& revision, const Json& next, const QString& id) {
        return Json{{"changes", Json::array({Json{{"revision", revision}, {"entity_type", "customer"}, {"entity_id", toStd(id)},
                                                  {"operation", "UPSERT"}, {"payload", customer(id)}}})},
                    {"next_cursor", next}};
    };
    // One page that must be refused; `name` only labels the failure output.
    struct Refused {
        const char* name;
        Json revision;
        Json next;
    };
    // Each entry spoils one field and leaves the other at a valid 45, just above the stored 44, so
    // a refusal can be put down to that field. The 12 is a whole number but lies below 44.
    const Refused refused[] = {
        {"negative cursor", 45, -5},        {"fractional cursor", 45, 12.5},    {"lower cursor", 45, 12},
        {"cursor without digits", 45, "abc"}, {"fractional revision", 1.5, 45}, {"revision without digits", "x", 45},
    };
    int serial = 0;
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.name);
        // Puts the cursor back to 44 before each case, the first included, so that no case starts
        // from a cursor another one moved. The fresh id, h-1 to h-6, likewise ties the row count
        // below to this case alone.
        a.sql().rawInsert(QStringLiteral("INSERT OR REPLACE INTO sync_cursor_v4 (key, cursor) VALUES ('global', 44)"));
        const QString id = QStringLiteral("h-%1").arg(++serial);
        *page = pageOf(c.revision, c.next, id);
        EXPECT_ANY_THROW(a.sync());
        EXPECT_EQ(cursorOf(a), 44);
        EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM customers WHERE id = ?"), {id}), 0);
    }

    // A whole cursor given as text, and one that stays where it was, are taken.
    *page = pageOf("46", " 46 ", QStringLiteral("h-ok"));
    // The cursor stands at 44 after the loop. Both the text "46" and " 46 " with blanks around it
    // must read as 46.
    a.sync();
    EXPECT_EQ(cursorOf(a), 46);
    *page = pageOf(46, 46, QStringLiteral("h-again"));
    // Equal is not lower: the page's row is still written although the cursor has nowhere to go.
    a.sync();
    EXPECT_EQ(cursorOf(a), 46);
    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM customers WHERE id IN ('h-ok', 'h-again')")), 2);

    // An unknown type is parked for good and the page, and every later pass, goes on.
    const auto product = [](const QString& id, const char* picture) {
        return Json{{"revision", 47}, {"entity_type", "product"}, {"entity_id", toStd(id)}, {"operation", "UPSERT"},
                    {"payload", Json{{"name", "Fındık"}, {"price", 10}, {"image_url", picture}}}};
    };
    *page = Json{{"changes", Json::array({Json{{"revision", 47}, {"entity_type", "loyalty_card"}, {"entity_id", "l-1"},
                                               {"payload", Json{{"points", 5}}}},
                                          product("p-up", "../../etc/passwd"), product("p-root", "/etc/passwd"),
                                          product("p-file", "file:///etc/passwd"), product("p-web", "http://cdn.test/f.png"),
                                          product("p-data", "data:image/png;base64,iVBORw0KGgo=")})},
                 {"next_cursor", 47}};
    // One unknown type among five good products: the card is parked, the products are written, and
    // the pass still counts as a success.
    EXPECT_TRUE(a.sync().success());
    EXPECT_EQ(cursorOf(a), 47);
    EXPECT_EQ(a.text(QStringLiteral("SELECT error_message FROM sync_quarantine_v4 WHERE entity_type = 'loyalty_card'")),
              QStringLiteral("unknown_entity_type"));
    // Web and data addresses are kept, while the two paths and the file address end as null, shown
    // as "-". Without `COALESCE` such a row would vanish from the text, because `||` with null
    // gives null and `group_concat` skips it. The inner query sorts because the joining follows
    // the order of the rows it gets.
    EXPECT_EQ(a.text(QStringLiteral("SELECT group_concat(id || '=' || COALESCE(image_url, '-'), ' ') FROM "
                                    "(SELECT id, image_url FROM products WHERE id LIKE 'p-%' ORDER BY id)")),
              QStringLiteral("p-data=data:image/png;base64,iVBORw0KGgo= p-file=- p-root=- p-up=- p-web=http://cdn.test/f.png"));
    *page = pageOf(48, 48, QStringLiteral("h-later"));
    // The card is still parked at this point, and it must neither fail this pass nor hold the
    // cursor at 47.
    EXPECT_TRUE(a.sync().success());
    EXPECT_EQ(cursorOf(a), 48);
}

TEST_F(SyncV4PullTest, balancesFollowTheLedgerAfterAPage) {
    Device& a = device();
    // `ledger` lists the debts of a customer's sales, `stored` is the balance before the
    // reconciliation and `expected` the one after it.
    struct Case {
        const char* id;
        double stored;
        std::vector<double> ledger;
        double expected;
    };
    // A sale on account lowers the balance by its debt.
    const std::vector<Case> cases{{"c-drift", -100.0, {99.995}, -99.995}, {"c-dust", 3.0, {0.004}, 0.0},
                                  {"c-fine", -50.0, {50.0}, -50.0}};
    int serial = 0;
    for (const Case& item : cases) {
        a.sql().rawInsert(QStringLiteral("INSERT INTO customers (id, name, balance, created_at, updated_at) VALUES (?, ?, 0, 'x', 'x')"),
                          {QString::fromLatin1(item.id), QString::fromLatin1(item.id)});
        for (double amount : item.ledger)
            a.sql().rawInsert(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, debt_amount, created_at) "
                                             "VALUES (?, 'sale', ?, ?, ?, 'x')"),
                              {QStringLiteral("ft-%1").arg(++serial), QString::fromLatin1(item.id), amount, amount});
        // Written after the ledger rows, so the reconciliation starts from exactly this figure
        // whatever the inserts did to the balance.
        a.sql().rawUpdate(QStringLiteral("UPDATE customers SET balance = ? WHERE id = ?"), {item.stored, QString::fromLatin1(item.id)});
    }
    // c-drift is only 0.005 off, yet it is corrected, and to -99.995 without rounding to two
    // decimals. c-dust would come to -0.004, which is taken as 0. c-fine already matches and is
    // not counted, so two rows change.
    const int changed = SyncV4Service::reconcileCustomerBalances(a.sql());
    for (const Case& item : cases) {
        SCOPED_TRACE(item.id);
        EXPECT_NEAR(a.real(QStringLiteral("SELECT balance FROM customers WHERE id = ?"), {QString::fromLatin1(item.id)}), item.expected, 1e-9);
    }
    EXPECT_EQ(changed, 2);
}

// Killed around a page's transaction, a device holds the page and its cursor together or
// neither; pulling again then applies nothing twice.
TEST_F(SyncV4PullTest, aPassKilledAroundAPageKeepsPageAndCursorTogether) {
    // The fast style forks the child right at the death test, so it goes on with the device, the
    // product and the page prepared here. The threadsafe style would run the test again from its
    // start in a new process.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const char* killAt : {"page before commit", "page committed"}) {
        SCOPED_TRACE(killAt);
        // Each round gets its own device, so the second does not find the rows of the first. The
        // step name becomes part of the id, as in "dev-page-before-commit".
        Device& a = device(QStringLiteral("dev-%1").arg(QString::fromLatin1(killAt).replace(QLatin1Char(' '), QLatin1Char('-'))));
        a.sql().rawInsert(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at) "
                                         "VALUES ('p-1', 'Çay', 10, 10, 'x', 'x')"));
        const std::vector<Json> page{pullChange(QStringLiteral("sale"), QStringLiteral("s-1"),
                                                Json{{"total_amount", 20.0}, {"created_at", "2026-06-01T10:00:00.000Z"},
                                                 {"items", Json::array({Json{{"product_id", "p-1"}, {"quantity", 2}, {"unit_price", 10.0}}})}})};
        const QString step = QString::fromLatin1(killAt);
        // SIGKILL cannot be caught, so no destructor or rollback runs in the child and only what
        // SQLite has put on disk remains. If the step were never reported, `std::exit(0)` would
        // end the child normally and `KilledBySignal` would fail the test.
        EXPECT_EXIT(
            {
                SyncV4Service::Options options = a.options();
                options.onStep = [step](const QString& now) {
                    if (now == step) std::raise(SIGKILL);
                };
                SyncV4Service service(options);
                QSet<QString> touched;
                service.applyChangeBatchWithQuarantine(a.db(), page, 9, touched, QStringLiteral("pull"));
                std::exit(0);
            },
            ::testing::KilledBySignal(SIGKILL), "");
        a.manager->reset();
        // Has to come after the reset, as it is built on what `a.db()` returns at this moment.
        a.executor = std::make_unique<DbExecutorImpl>(a.db());
        // Killed before the commit, the device has no sale and no cursor (-1); killed after it, it
        // has the sale and 9. A cursor without its page would lose the sale for good.
        const bool isStored = step == QLatin1String("page committed");
        EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM sales WHERE id = 's-1'")), isStored ? 1 : 0);
        EXPECT_EQ(cursorOf(a), isStored ? 9 : -1);

        // The same page goes in again from either state. The stock must fall from 10 to 8 once,
        // not on to 6, and the sale must keep a single line although the payload gives that line
        // no id.
        SyncV4Service again(a.options());
        QSet<QString> touched;
        again.applyChangeBatchWithQuarantine(a.db(), page, 9, touched, QStringLiteral("pull"));
        EXPECT_EQ(a.real(QStringLiteral("SELECT quantity FROM products WHERE id = 'p-1'")), 8.0);
        EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM sale_items WHERE sale_id = 's-1'")), 1);
    }
}

// Device A sells 2 of 10, and its product row (now 8, written after the sale) goes out ahead
// of the sale. Device B takes the product's 8 and must not lower it again for that sale.
// The cloud's copy of this device's earlier change comes back while a later change of the same
// row has not gone out yet (its push failed): the row keeps the later figures. Another device's
// change in the same page still lands.
TEST_F(SyncV4PullTest, anOwnEarlierChangeComingBackLeavesAnUnsentLaterOneInPlace) {
    Device& a = device();
    // Appended by hand because the change has to name "dev-a" as the device it came from. Its
    // time, 09:00, lies before the 10:00 of the change still waiting in the outbox.
    cloud_.sync().append(FakeCloud::kCompanyId, {0, QStringLiteral("m-own-c-1"), QStringLiteral("dev-a"), QStringLiteral("customer"),
                                                 QStringLiteral("c-1"), QStringLiteral("UPSERT"),
                                                 Json{{"name", "AYŞE"}, {"updated_at", "2026-06-01T09:00:00.000Z"}}, {}});
    remote(QStringLiteral("customer"), QStringLiteral("c-2"), Json{{"name", "BURAK"}, {"updated_at", "2026-06-01T09:00:00.000Z"}});
    a.sql().rawInsert(QStringLiteral("INSERT INTO customers (id, name, created_at, updated_at) VALUES ('c-1', 'AYŞE YILMAZ', 'x', 'x')"));
    a.enqueue(QStringLiteral("c-1"), QStringLiteral("customer"),
              Json{{"id", "c-1"}, {"name", "AYŞE YILMAZ"}, {"updated_at", "2026-06-01T10:00:00.000Z"}});
    // The 503 keeps the later change of c-1 from going out, and it is also why the pass throws
    // below.
    cloud_.sync().refuseBatchesWith(QStringLiteral("c-1"), 503, QStringLiteral("unavailable"));

    // The pass fails as a whole, yet what it pulled stays. Taking the cloud's "AYŞE" for c-1 would
    // put an older name over one the user has already changed.
    EXPECT_ANY_THROW(a.sync());

    EXPECT_EQ(a.text(QStringLiteral("SELECT name FROM customers WHERE id = 'c-1'")), QStringLiteral("AYŞE YILMAZ"));
    EXPECT_EQ(a.text(QStringLiteral("SELECT name FROM customers WHERE id = 'c-2'")), QStringLiteral("BURAK"));
    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_outbox_v4 WHERE entity_id = 'c-1' AND state = 'PENDING'")), 1);
}

TEST_F(SyncV4PullTest, anotherDevicesProductChangeBeforeItsSaleKeepsBothDevicesAgreed) {
    Device& a = device();
    Device& b = device(QStringLiteral("dev-b"));
    remote(QStringLiteral("product"), QStringLiteral("p-1"),
           Json{{"name", "Çay"}, {"price", 10.0}, {"quantity", 10}, {"updated_at", "2026-06-01T09:00:00.000Z"}});
    // Both devices take the 10 before anything is sold, so they start from the same figure.
    a.sync();
    b.sync();
    a.sql().rawUpdate(QStringLiteral("UPDATE products SET quantity = 8 WHERE id = 'p-1'"));
    a.sql().rawInsert(QStringLiteral("INSERT INTO sales (id, total_amount, created_at, updated_at) VALUES ('s-1', 20, 'x', 'x')"));
    // Queued ahead of the sale, and its `updated_at` is one second after the sale's `created_at`:
    // the 8 already contains the sale. Taking the 2 off again on the other device would give 6.
    a.enqueue(QStringLiteral("p-1"), QStringLiteral("product"),
              Json{{"id", "p-1"}, {"name", "Çay"}, {"price", 10.0}, {"quantity", 8}, {"updated_at", "2026-06-01T10:00:01.000Z"}});
    a.enqueue(QStringLiteral("s-1"), QStringLiteral("sale"),
              Json{{"id", "s-1"}, {"total_amount", 20.0}, {"created_at", "2026-06-01T10:00:00.000Z"},
                   {"items", Json::array({Json{{"product_id", "p-1"}, {"quantity", 2}, {"unit_price", 10.0}}})}});
    a.sync();
    b.sync();
    EXPECT_EQ(a.real(QStringLiteral("SELECT quantity FROM products WHERE id = 'p-1'")), 8.0);
    EXPECT_EQ(b.real(QStringLiteral("SELECT quantity FROM products WHERE id = 'p-1'")), 8.0);
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

TEST_F(SyncV4PullTest, aChangedProfileCountsAsPulledAndTouchesTheSettings) {
    Device& a = device();
    a.sql().rawUpdate(QStringLiteral("UPDATE settings SET business_name = 'Korvala OS'"));
    // The name is changed in the company record and no change is appended, so the 1 in `pulled`
    // stands for the profile alone.
    cloud_.company()["name"] = "Fındık Evi";
    const SyncV4Result result = a.sync();
    EXPECT_EQ(result.pulled, 1);
    EXPECT_TRUE(result.touchedEntityTypes.contains(QStringLiteral("settings")));
    EXPECT_EQ(a.text(QStringLiteral("SELECT business_name FROM settings")), QStringLiteral("Fındık Evi"));
}

// Reset notices act after every page: shared pictures go for both scopes, the catalogue
// source only for a catalogue reset.
TEST_F(SyncV4PullTest, resetNoticesClearPicturesAndTheCatalogueSourceAfterThePages) {
    for (const char* scope : {"operational", "catalog"}) {
        SCOPED_TRACE(scope);
        Device& a = device(QStringLiteral("dev-%1").arg(QString::fromLatin1(scope)));
        remote(QStringLiteral("system_reset"), QStringLiteral("r-%1").arg(QString::fromLatin1(scope)), Json{{"scope", scope}});
        const QString pictures = QDir(a.manager->getDatabasesPath()).filePath(QStringLiteral("product_images"));
        // Both files are created empty by the same loop, so it is the name that tells a shared
        // picture from one of the shop's own.
        const QString shared = QString(64, u'c') + QStringLiteral(".jpg");
        QDir().mkpath(pictures);
        for (const QString& name : {shared, QStringLiteral("8690000000011.jpg")}) {
            QFile picture(QDir(pictures).filePath(name));
            ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        }
        int resets = 0;
        SyncV4Service::Options options = a.options();
        // The captures of a coroutine lambda live in the lambda object and not in the coroutine's
        // frame, so the object and `resets` must outlive the task. Both stay in scope until this
        // round ends. The `co_return` is what makes the body a coroutine.
        options.catalogSourceResetter = [&]() -> QCoro::Task<> {
            ++resets;
            co_return;
        };
        // Built here instead of going through `a.sync()`, because the resetter has to be in the
        // options the service is made from.
        SyncV4Service service(options);
        runTask(service.sync());
        EXPECT_FALSE(QFileInfo::exists(QDir(pictures).filePath(shared)));
        EXPECT_TRUE(QFileInfo::exists(QDir(pictures).filePath(QStringLiteral("8690000000011.jpg"))))
            << "the shop's own pictures outlive another computer's reset";
        // The hook runs once for the catalogue scope and not at all for the operational one,
        // though the shared picture is gone after either.
        EXPECT_EQ(resets, QString::fromLatin1(scope) == QLatin1String("catalog") ? 1 : 0);
        EXPECT_TRUE(QString::fromStdString(a.log()).contains(QStringLiteral("done")));
    }
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

// A counter sale as the legacy screens leave it: the sale and its lines unsynced, the stock
// lowered and the product marked unsynced. The pass's recovery queues both.
void sellOn(Device& till, const QString& saleId, const QString& productId, double quantity, const QString& method,
            const QString& at) {
    // Takes the price as it stands now, so a scenario that changes the price has to do it before
    // the sale.
    const double price = till.real(QStringLiteral("SELECT price FROM products WHERE id = ?"), {productId});
    till.sql().rawInsert(QStringLiteral("INSERT INTO sales (id, customer_id, total_amount, paid_amount, payment_method, created_at, "
                                        "updated_at, is_synced) VALUES (?, '', ?, ?, ?, ?, ?, 0)"),
                         {saleId, price * quantity, price * quantity, method, at, at});
    // The line's id is the sale's id with "-1" added. The refund scenario relies on this: sale s-1
    // has the line s-1-1.
    till.sql().rawInsert(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, quantity, unit_price, subtotal, created_at) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                         {saleId + QStringLiteral("-1"), saleId, productId, quantity, price, price * quantity, at});
    // The product gets the sale's own time as `updated_at`. Nothing stops the stock from falling
    // below zero, so callers pass a quantity that is there.
    till.sql().rawUpdate(QStringLiteral("UPDATE products SET quantity = quantity - ?, updated_at = ?, is_synced = 0 WHERE id = ?"),
                         {quantity, at, productId});
}

// An order as the legacy wizard leaves it: the order and its lines, the stock lowered and the
// product marked unsynced; the order queued as its save queues it.
void orderOn(Device& till, const QString& orderId, const QString& productId, double quantity, const QString& status,
             const QString& at) {
    const double price = till.real(QStringLiteral("SELECT price FROM products WHERE id = ?"), {productId});
    till.sql().rawInsert(QStringLiteral("INSERT INTO orders (id, order_number, customer_id, status, total_amount, order_date, "
                                        "created_at, updated_at, is_synced) VALUES (?, ?, NULL, ?, ?, ?, ?, ?, 0)"),
                         {orderId, QStringLiteral("SP-") + orderId, status, price * quantity, at, at, at});
    till.sql().rawInsert(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price, "
                                        "created_at) VALUES (?, ?, ?, 'Çay', ?, ?, ?)"),
                         {orderId + QStringLiteral("-1"), orderId, productId, quantity, price, at});
    // Lowers the stock whatever the status, "cancelled" included, so a caller that wants a
    // cancelled order has to add the quantity back itself.
    till.sql().rawUpdate(QStringLiteral("UPDATE products SET quantity = quantity - ?, updated_at = ?, is_synced = 0 WHERE id = ?"),
                         {quantity, at, productId});
    // The payload repeats the ids and times of the rows above, so the local order and the queued
    // one describe the same thing.
    till.enqueue(orderId, QStringLiteral("order"),
                 Json{{"id", toStd(orderId)}, {"order_number", toStd(QStringLiteral("SP-") + orderId)}, {"status", toStd(status)},
                      {"total_amount", price * quantity}, {"order_date", toStd(at)}, {"created_at", toStd(at)}, {"updated_at", toStd(at)},
                      {"items", Json::array({Json{{"id", toStd(orderId + QStringLiteral("-1"))}, {"product_id", toStd(productId)},
                                                  {"product_name", "Çay"}, {"quantity", quantity}, {"unit_price", price}}})}});
}

// `act` runs on the first register only, once both hold 50 tea and 3 sugar. `tea` and `sugar` are
// the stock that must remain on both after the passes.
struct LegacyScenario {
    const char* name;
    std::function<void(Device&)> act;
    double tea;
    double sugar;
};

const std::vector<LegacyScenario> kLegacyScenarios{
        {"product change queued before a sale",
         [](Device& a) {
             // The queued figure of 50 dates from 09:30, before the sale at 10:00, so the sale
             // still has to come off it: 50 - 2 = 48. Taken as it stands, the 50 would give the
             // sold stock back.
             a.enqueue(QStringLiteral("p-tea"), QStringLiteral("product"),
                       Json{{"id", "p-tea"}, {"name", "Çay"}, {"price", 13.0}, {"quantity", 50}, {"updated_at", "2026-06-01T09:30:00.000Z"}});
             a.sql().rawUpdate(QStringLiteral("UPDATE products SET price = 13 WHERE id = 'p-tea'"));
             sellOn(a, QStringLiteral("s-1"), QStringLiteral("p-tea"), 2, QStringLiteral("cash"), QStringLiteral("2026-06-01T10:00:00.000Z"));
         },
         48, 3},
        {"sales and a refund",
         [](Device& a) {
             sellOn(a, QStringLiteral("s-1"), QStringLiteral("p-tea"), 4, QStringLiteral("cash"), QStringLiteral("2026-06-01T10:00:00.000Z"));
             sellOn(a, QStringLiteral("s-2"), QStringLiteral("p-tea"), 4, QStringLiteral("card"), QStringLiteral("2026-06-01T10:01:00.000Z"));
             // The sales go through a pass first, so the refund is made against a sale that has
             // already been synced. The stock goes from 50 to 42 here and to 43 with the unit
             // given back.
             a.sync();
             a.sql().rawInsert(QStringLiteral("INSERT INTO refunds (id, sale_id, amount, refund_method, reason, status, created_at) "
                                              "VALUES ('r-1', 's-1', 12.5, 'cash', '', 'completed', '2026-06-01T10:05:00.000Z')"));
             a.sql().rawInsert(QStringLiteral("INSERT INTO refund_items (id, refund_id, sale_item_id, product_id, quantity, "
                                              "unit_refund_amount, subtotal) VALUES ('ri-1', 'r-1', 's-1-1', 'p-tea', 1, 12.5, 12.5)"));
             // One of the four units returns, which is 12.5 out of 50, so the sale counts as
             // refunded in part.
             a.sql().rawUpdate(QStringLiteral("UPDATE sales SET refunded_amount = 12.5, fsm_state = 'partially_refunded' WHERE id = 's-1'"));
             a.sql().rawUpdate(QStringLiteral("UPDATE products SET quantity = quantity + 1, updated_at = '2026-06-01T10:05:00.000Z', "
                                              "is_synced = 0 WHERE id = 'p-tea'"));
             // The payload names a line and a quantity but no amount. As `refunded_amount` is
             // compared between the registers, the other one must arrive at the same 12.5.
             a.enqueue(QStringLiteral("r-1"), QStringLiteral("refund"),
                       Json{{"sale_id", "s-1"}, {"refund_method", "cash"}, {"created_at", "2026-06-01T10:05:00.000Z"},
                            {"items", Json::array({Json{{"sale_item_id", "s-1-1"}, {"quantity", 1}}})}});
         },
         43, 3},
        {"a split payment",
         [](Device& a) {
             // The payment method is part of the compared state, so this text has to reach the
             // other register unchanged. One of 3 is sold, which leaves 2.
             sellOn(a, QStringLiteral("s-1"), QStringLiteral("p-sugar"), 1, QStringLiteral("karma"), QStringLiteral("2026-06-01T10:00:00.000Z"));
         },
         50, 2},
        {"a sold-out product",
         [](Device& a) {
             // Sells all 3, so the stock must end at exactly 0 on both registers.
             sellOn(a, QStringLiteral("s-1"), QStringLiteral("p-sugar"), 3, QStringLiteral("cash"), QStringLiteral("2026-06-01T10:00:00.000Z"));
         },
         50, 0},
};

class LegacyTwoRegistersTest : public LegacySyncTest, public ::testing::WithParamInterface<LegacyScenario> {};

TEST_P(LegacyTwoRegistersTest, bothRegistersShowTheSameShopAfterASync) {
    const LegacyScenario& scenario = GetParam();
    // What both registers must agree on, each query sorted so that equal data gives equal text.
    // The ids of sale lines only order their rows and are not compared.
    const QStringList shared{QStringLiteral("SELECT id, quantity FROM products ORDER BY id"),
                             QStringLiteral("SELECT id, balance FROM customers ORDER BY id"),
                             QStringLiteral("SELECT id, total_amount, paid_amount, payment_method, refunded_amount FROM sales ORDER BY id"),
                             QStringLiteral("SELECT sale_id, product_id, quantity, subtotal FROM sale_items ORDER BY id")};
    // Turns a register's shared tables into one text, so a single comparison covers rows, order
    // and values, and a failure prints both sides.
    const auto state = [&shared](Device& till) {
        QStringList rows;
        for (const QString& sql : shared) {
            for (const SqliteRow& row : till.sql().rawQuery(sql)) {
                QStringList cells;
                // Passes "null" as the fallback, so a cell without text does not look like an
                // empty one.
                for (int index = 0; index < row.size(); ++index) cells << row.textOr(row.name(index), QStringLiteral("null"));
                rows << cells.join(QLatin1Char('|'));
            }
        }
        return rows.join(QStringLiteral(" ; ")).toStdString();
    };
    {
        Device& a = device();
        Device& b = device(QStringLiteral("dev-b"));
        remote(QStringLiteral("product"), QStringLiteral("p-tea"), Json{{"name", "Çay"}, {"price", 12.5}, {"quantity", 50}, {"updated_at", "2026-06-01T09:00:00.000Z"}});
        remote(QStringLiteral("product"), QStringLiteral("p-sugar"),
               Json{{"name", "Şeker"}, {"price", 40.0}, {"quantity", 3}, {"updated_at", "2026-06-01T09:00:00.000Z"}});
        a.sync();
        b.sync();
        // The order of the passes matters. The first register sends its work, the second takes it
        // in, and the third pass gives the first register's own changes the chance to come back,
        // which must not lower its stock a second time.
        scenario.act(a);
        a.sync();
        b.sync();
        a.sync();
        EXPECT_EQ(state(b), state(a));
        EXPECT_EQ(a.real(QStringLiteral("SELECT quantity FROM products WHERE id = 'p-tea'")), scenario.tea);
        EXPECT_EQ(b.real(QStringLiteral("SELECT quantity FROM products WHERE id = 'p-tea'")), scenario.tea);
        EXPECT_EQ(b.real(QStringLiteral("SELECT quantity FROM products WHERE id = 'p-sugar'")), scenario.sugar);
    }
}

using LegacyOrderStockTest = LegacySyncTest;

// The register's own product figure comes back taken before its orders: what the orders took
// stays out, and a cancelled order's lines, given back, count for nothing.
TEST_F(LegacyOrderStockTest, aFigurePulledBackKeepsWhatTheOrdersTook) {
    Device& a = device();
    remote(QStringLiteral("product"), QStringLiteral("p-tea"), Json{{"name", "Çay"}, {"price", 12.5}, {"quantity", 50}, {"updated_at", "2026-06-01T09:00:00.000Z"}});
    a.sync();
    // A figure of 50 from 09:30, before both orders and the sale. Once it comes back from the
    // cloud, it is short of everything taken since.
    a.enqueue(QStringLiteral("p-tea"), QStringLiteral("product"),
              Json{{"id", "p-tea"}, {"name", "Çay"}, {"price", 13.0}, {"quantity", 50}, {"updated_at", "2026-06-01T09:30:00.000Z"}});
    a.sql().rawUpdate(QStringLiteral("UPDATE products SET price = 13 WHERE id = 'p-tea'"));
    orderOn(a, QStringLiteral("o-1"), QStringLiteral("p-tea"), 3, QStringLiteral("created"), QStringLiteral("2026-06-01T10:00:00.000Z"));
    orderOn(a, QStringLiteral("o-2"), QStringLiteral("p-tea"), 5, QStringLiteral("cancelled"), QStringLiteral("2026-06-01T10:01:00.000Z"));
    // Gives the cancelled order's 5 back, as `orderOn` took them regardless of the status.
    a.sql().rawUpdate(QStringLiteral("UPDATE products SET quantity = quantity + 5 WHERE id = 'p-tea'"));
    // A sale after the orders still counts as before.
    sellOn(a, QStringLiteral("s-1"), QStringLiteral("p-tea"), 2, QStringLiteral("cash"), QStringLiteral("2026-06-01T10:02:00.000Z"));
    // 50 - 3 - 5 + 5 - 2 = 45. Checked before the passes, so that a slip in the setup is not taken
    // for one in the sync.
    ASSERT_EQ(a.real(QStringLiteral("SELECT quantity FROM products WHERE id = 'p-tea'")), 45);
    a.sync();
    // Runs again so that the register's own product change can come back after it was sent. From
    // its 50 only o-1 and the sale come off: 50 - 3 - 2 = 45. Counting the cancelled order too
    // would give 40.
    a.sync();
    EXPECT_EQ(a.real(QStringLiteral("SELECT quantity FROM products WHERE id = 'p-tea'")), 45);
    EXPECT_EQ(a.real(QStringLiteral("SELECT price FROM products WHERE id = 'p-tea'")), 13);
}

// GoogleTest allows only letters, digits and underscores in these names and wants them unique.
// Only the letters are kept, so "a sold-out product" becomes "asoldoutproduct", and two scenarios
// must not differ in spaces, digits or signs alone.
INSTANTIATE_TEST_SUITE_P(Scenarios, LegacyTwoRegistersTest, ::testing::ValuesIn(kLegacyScenarios),
                         [](const ::testing::TestParamInfo<LegacyScenario>& info) {
                             QString name;
                             for (const QChar character : QString::fromLatin1(info.param.name))
                                 if (character.isLetter()) name += character;
                             return name.toStdString();
                         });

}  // namespace
}  // namespace korvala::testing
