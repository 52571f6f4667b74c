/*
 * Checks how single pulled changes become rows in the local tables. The first test is a table of
 * cases, each with a setup, some changes and one value read back with SQL; the second lists
 * changes that must be refused with a given error; the third follows a new ledger row into its
 * customer's balance. The tests go through apply(), which writes a list of changes in one
 * transaction and hands back the sum of the materializer's results. No cloud pass is run: the
 * changes are built in the test and given to the materializer directly.
 */
#include <gtest/gtest.h>

#include "app/legacy_sync/legacy_sync_fixture.h"
#include "infrastructure/sync_v4/sync_v4_materializer.h"

namespace korvala::testing {
namespace {

// A deletion passes an empty object as payload and DELETE as operation, so the row is found by
// type and id alone.
Json change(const char* type, const char* id, Json payload, const char* operation = "UPSERT") {
    return Json{{"entity_type", type}, {"entity_id", id}, {"operation", operation}, {"payload", std::move(payload)}};
}

// Builds a sale payload whose defaults extra can replace or add to. With {"total_amount", "12.5"}
// the text takes the place of 20.0. A customer appears only through extra: customer_id c-9,
// unknown to the database, makes a customer named by the trimmed customer_name, or "Müşteri (c-9)"
// when none is sent.
Json saleWith(Json items, Json extra = Json::object()) {
    Json payload{{"total_amount", 20.0}, {"created_at", "2026-06-01T10:00:00.000Z"}, {"items", std::move(items)}};
    // update() overwrites keys that are already there, which is why it runs after the defaults are
    // set.
    payload.update(extra);
    return payload;
}

class SyncV4MaterializerTest : public LegacySyncTest {
protected:
    // Applies the changes in one transaction, as a page does.
    int apply(Device& device, const std::vector<Json>& changes) {
        SyncV4Materializer materializer;
        SqliteTransaction transaction(device.db());
        TransactionExecutorImpl executor(transaction);
        // Adds up what the materializer returns for each change; the last test expects 1 for one
        // new ledger row of a known customer.
        int balances = 0;
        for (const Json& item : changes) balances += materializer.apply(executor, item);
        // Reached only when all changes went through. An exception leaves the function earlier, so
        // the changes before the failing one are not committed either.
        transaction.commit();
        return balances;
    }
};

// Values are fitted to the column: the text "12.5" becomes the REAL 12.5 and "7.6" becomes the
// INTEGER 8, while "12,5" is no number here and stays text. Minor amounts are derived when they
// are not sent, so 10.25 gives 1025, but a sent "1030" wins over the derived value. Order numbers
// are trimmed and kept unique: " SP-0012 " meets an existing SP-0012 and becomes SP-0012-o-2, and
// an order without a number becomes SYNC-o-3.
TEST_F(SyncV4MaterializerTest, writesPulledRowsByTheRulesOfTheLocalSchema) {
    // One case proves one rule: setup prepares the rows, the changes are applied, and the query
    // squeezes the outcome into a single value. To check several columns at once, the queries join
    // them with || into one text.
    struct Case {
        const char* name;
        // May hold several statements. The warehouse case adds a trigger that makes DELETE fail,
        // and the row is then expected to stay with is_active 0.
        const char* setup;  // SQL run first, may be empty
        // Applied in order within one transaction, so a second change meets the row the first one
        // wrote. A payment of 100 sent again as 999 still reads 100. Sent again with is_deleted
        // set, it reads "1:100.0": the mark is taken over and the amount is not.
        std::vector<Json> changes;
        const char* query;
        // Joined flags read digit by digit: "11" is is_deleted 1 and is_synced 1, and "10" after
        // the catalogue reset is is_deleted 1 and is_active 0. A REAL shows its decimal part, as
        // in "0.0", so the text also tells the stored type.
        const char* expected;  // text form of the first column; "<null>" for NULL
    };
    // Two pieces of p-1, which the seed below puts in stock with 10. The first arrival of the sale
    // leaves 8; the second must neither take two more nor add another item row, hence "8/1" and
    // not "6/2".
    const Json twoTea = Json::array({Json{{"product_id", "p-1"}, {"quantity", 2}, {"unit_price", 10.0}}});
    const char* tea = "INSERT INTO products (id, name, price, quantity, created_at, updated_at) VALUES ('p-1', 'Çay', 10, 10, 'x', 'x')";
    // Several cases decide whether a pulled row is one already stored under another id. Product
    // 8690000000011.0 joins 8690000000011 when the names match apart from case and outer spaces
    // and the prices nearly agree: 45.51 against 45.5 is taken as the same product, 45.52 is not.
    // In the same way 8690001 joins 08690001 for "SU" and "Su", but "Soda" makes a second row.
    // When rows are joined the stored id stays, and so does a picture the payload does not
    // mention. A cash count is found by its date, so cc-2 updates cc-1.
    const std::vector<Case> cases{
        {"decimal text to REAL", "", {change("sale", "s-1", saleWith(Json::array(), {{"total_amount", "12.5"}}))},
         "SELECT typeof(total_amount) || ':' || total_amount FROM sales WHERE id = 's-1'", "real:12.5"},
        {"unparsable text stays text", "", {change("sale", "s-1", saleWith(Json::array(), {{"total_amount", "12,5"}}))},
         "SELECT total_amount FROM sales WHERE id = 's-1'", "12,5"},
        {"decimal text to INTEGER rounds", "", {change("product", "p-9", {{"name", "Su"}, {"price", 1}, {"quantity", "7.6"}})},
         "SELECT quantity FROM products WHERE id = 'p-9'", "8"},
        {"boolean to 1", "", {change("customer", "c-1", {{"name", "Ayşe"}, {"is_active", false}})},
         "SELECT is_active FROM customers WHERE id = 'c-1'", "0"},
        {"nested map to JSON text", "", {change("sale", "s-1", saleWith(Json::array(), {{"notes", {{"a", 1}}}}))},
         "SELECT notes FROM sales WHERE id = 's-1'", "{\"a\":1}"},
        {"kuruş twin from lira", "", {change("sale", "s-1", saleWith(Json::array(), {{"total_amount", 10.25}}))},
         "SELECT total_amount_minor FROM sales WHERE id = 's-1'", "1025"},
        {"kuruş twin as sent", "", {change("sale", "s-1", saleWith(Json::array(), {{"total_amount", 10.25}, {"total_amount_minor", "1030"}}))},
         "SELECT total_amount_minor FROM sales WHERE id = 's-1'", "1030"},
        {"order number clash", "INSERT INTO orders (id, order_number, created_at, updated_at) VALUES ('o-1', 'SP-0012', 'x', 'x')",
         {change("order", "o-2", {{"order_number", " SP-0012 "}})}, "SELECT order_number FROM orders WHERE id = 'o-2'", "SP-0012-o-2"},
        {"order without number", "", {change("order", "o-3", {{"status", "created"}})},
         "SELECT order_number FROM orders WHERE id = 'o-3'", "SYNC-o-3"},
        {"delivered stays delivered",
         "INSERT INTO orders (id, order_number, status, actual_delivery_date, created_at, updated_at) VALUES "
         "('o-1', 'SP-1', 'delivered', '2026-05-30', 'x', 'x')",
         {change("order", "o-1", {{"order_number", "SP-1"}, {"status", "preparing"}, {"actual_delivery_date", nullptr}})},
         "SELECT status || '@' || actual_delivery_date FROM orders WHERE id = 'o-1'", "delivered@2026-05-30"},
        {"no balance from the payload", "INSERT INTO customers (id, name, balance, created_at, updated_at) VALUES ('c-1', 'A', 0, 'x', 'x')",
         {change("customer", "c-1", {{"name", "A"}, {"balance", 500}})}, "SELECT balance FROM customers WHERE id = 'c-1'", "0"},
        {"ledger row written once", "",
         {change("financial_transaction", "ft-1", {{"type", "payment"}, {"customer_id", ""}, {"amount", 100}, {"created_at", "t"}}),
          change("financial_transaction", "ft-1", {{"type", "payment"}, {"customer_id", ""}, {"amount", 999}, {"created_at", "t"}})},
         "SELECT amount FROM financial_transactions WHERE id = 'ft-1'", "100"},
        {"ledger deletion made elsewhere arrives", "",
         {change("financial_transaction", "ft-1", {{"type", "payment"}, {"customer_id", ""}, {"amount", 100}, {"created_at", "t"}}),
          change("financial_transaction", "ft-1", {{"type", "payment"}, {"amount", 999}, {"created_at", "t"}, {"is_deleted", 1}})},
         "SELECT is_deleted || ':' || amount FROM financial_transactions WHERE id = 'ft-1'", "1:100.0"},
        {"placeholder customer named by the payload", "",
         {change("sale", "s-1", saleWith(Json::array(), {{"customer_id", "c-9"}, {"customer_name", " Ayşe "}}))},
         "SELECT name FROM customers WHERE id = 'c-9'", "Ayşe"},
        {"placeholder customer without a name", "", {change("sale", "s-1", saleWith(Json::array(), {{"customer_id", "c-9"}}))},
         "SELECT name FROM customers WHERE id = 'c-9'", "Müşteri (c-9)"},
        {"walk-in customer recreated", "DELETE FROM customers WHERE id = ''", {change("sale", "s-1", saleWith(Json::array()))},
         "SELECT name FROM customers WHERE id = ''", "Peşin Müşteri"},
        {"placeholder product for an item", "",
         {change("sale", "s-1", saleWith(Json::array({Json{{"product_id", "p-x"}, {"quantity", 1}, {"unit_price", 2.5}}})))},
         "SELECT name || '/' || category || '/' || price_minor FROM products WHERE id = 'p-x'", "Ürün (p-x)/Genel/250"},
        {"item without product writes no row", "",
         {change("sale", "s-1", saleWith(Json::array({Json{{"quantity", 1}, {"unit_price", 2.5}}})))},
         "SELECT COUNT(*) FROM sale_items WHERE sale_id = 's-1'", "0"},
        {"new sale lowers stock once", tea, {change("sale", "s-1", saleWith(twoTea)), change("sale", "s-1", saleWith(twoTea))},
         "SELECT quantity || '/' || (SELECT COUNT(*) FROM sale_items WHERE sale_id = 's-1') FROM products WHERE id = 'p-1'", "8/1"},
        {"cash count found by date", "INSERT INTO cash_counts (id, date, counted_cash, created_at, updated_at) VALUES ('cc-1', '2026-06-01', 5, 'x', 'x')",
         {change("cash_count", "cc-2", {{"count_date", "2026-06-01"}, {"counted_cash", 750.5}})},
         "SELECT group_concat(id || '=' || counted_cash) FROM cash_counts", "cc-1=750.5"},
        {"soft delete keeps the row", "INSERT INTO customers (id, name, created_at, updated_at) VALUES ('c-1', 'A', 'x', 'x')",
         {change("customer", "c-1", Json::object(), "DELETE")}, "SELECT is_deleted || is_synced FROM customers WHERE id = 'c-1'", "11"},
        {"hard delete without the mark", "INSERT INTO cash_counts (id, date, created_at, updated_at) VALUES ('cc-1', 'd', 'x', 'x')",
         {change("cash_count", "cc-1", Json::object(), "DELETE")}, "SELECT COUNT(*) FROM cash_counts", "0"},
        {"refused delete deactivates",
         "INSERT INTO warehouses (id, name, created_at, updated_at) VALUES ('w-1', 'Depo', 'x', 'x'); "
         "CREATE TRIGGER keep_w BEFORE DELETE ON warehouses BEGIN SELECT RAISE(ABORT, 'in use'); END",
         {change("warehouse", "w-1", Json::object(), "DELETE")}, "SELECT is_active FROM warehouses WHERE id = 'w-1'", "0"},
        {"unknown type parked, not raised", "", {change("coupon", "k-1", {{"code", "YAZ"}})},
         "SELECT source || '/' || error_message FROM sync_quarantine_v4", "materializer/unknown_entity_type"},
        {"catalogue reset", tea, {change("system_reset", "r-1", {{"scope", "catalog"}})},
         "SELECT is_deleted || is_active FROM products WHERE id = 'p-1'", "10"},
        {"operational reset", "INSERT INTO sales (id, total_amount, created_at, updated_at) VALUES ('s-0', 1, 'x', 'x')",
         {change("system_reset", "r-1", {{"scope", "operational"}})}, "SELECT COUNT(*) FROM sales", "0"},
        {"local picture path refused", "", {change("product", "p-9", {{"name", "Su"}, {"image_url", "/home/kasa/su.png"}})},
         "SELECT image_url FROM products WHERE id = 'p-9'", "<null>"},
        {"web picture taken", "", {change("product", "p-9", {{"name", "Su"}, {"image_url", "https://cdn.example/su.png"}})},
         "SELECT image_url FROM products WHERE id = 'p-9'", "https://cdn.example/su.png"},
        // Another computer's photo, named by its content: fetched from the shop's computers.
        {"shared picture taken", "",
         {change("product", "p-9",
                 {{"name", "Su"},
                  {"image_url", "device-image://3f79bb7b435b05321651daefd374cdc681dc06faa65e374e38337b88ca046dea.png"}})},
         "SELECT image_url FROM products WHERE id = 'p-9'",
         "device-image://3f79bb7b435b05321651daefd374cdc681dc06faa65e374e38337b88ca046dea.png"},
        {"shared picture without an id refused", "",
         {change("product", "p-9", {{"name", "Su"}, {"image_url", "device-image://../../home/kasa/su.png"}})},
         "SELECT image_url FROM products WHERE id = 'p-9'", "<null>"},
        {"product defaults", "", {change("product", "p-9", {{"name", "  "}, {"category", nullptr}})},
         "SELECT name || '/' || category || '/' || price FROM products WHERE id = 'p-9'", "Ürün (p-9)/Genel/0.0"},
        {"barcode written with .0 updates the catalogue's product",
         "INSERT INTO products (id, name, price, quantity, image_url, created_at, updated_at) VALUES "
         "('8690000000011', 'Fındık Ezmesi', 45.5, 3, 'https://cdn.example/f.png', 'x', 'x')",
         {change("product", "8690000000011.0", {{"name", " fındık ezmesi "}, {"price", 45.51}, {"quantity", 9}, {"sku", "8690000000011.0"}})},
         "SELECT group_concat(id || '/' || quantity || '/' || image_url || '/' || sku) FROM products WHERE id LIKE '869%'",
         "8690000000011/9/https://cdn.example/f.png/8690000000011"},
        {"another price keeps the pulled form apart",
         "INSERT INTO products (id, name, price, quantity, created_at, updated_at) VALUES ('8690000000011', 'Fındık Ezmesi', 45.5, 3, 'x', 'x')",
         {change("product", "8690000000011.0", {{"name", "Fındık Ezmesi"}, {"price", 45.52}})},
         "SELECT COUNT(*) || '/' || (SELECT quantity FROM products WHERE id = '8690000000011') FROM products WHERE id LIKE '869%'", "2/3"},
        {"another name keeps the pulled form apart",
         "INSERT INTO products (id, name, price, quantity, created_at, updated_at) VALUES ('08690001', 'Su', 5, 3, 'x', 'x')",
         {change("product", "8690001", {{"name", "Soda"}, {"price", 5}})}, "SELECT COUNT(*) FROM products WHERE id LIKE '%8690001'", "2"},
        {"lost leading zero of an eight-digit code", "INSERT INTO products (id, name, price, quantity, created_at, updated_at) VALUES ('08690001', 'Su', 5, 3, 'x', 'x')",
         {change("product", "8690001", {{"name", "SU"}, {"price", 5}, {"quantity", 4}})},
         "SELECT group_concat(id || '=' || quantity) FROM products WHERE id LIKE '%8690001'", "08690001=4"},
        {"hazelnut escrow gets its warehouse", "",
         {change("warehouse_hazelnut_movement", "wm-1", {{"warehouse_id", "w-7"}, {"warehouse_name", "Ordu"}})},
         "SELECT name || '/' || capacity_kg FROM warehouses WHERE id = 'w-7'", "Ordu/50000.0"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // The item's distance from the start of the vector is its index, so the devices are m-0,
        // m-1 and so on. This needs the loop variable to be a reference; a copy would lie outside
        // the vector. Separate databases keep the rows and triggers of one setup away from the
        // other cases.
        Device& d = device(QStringLiteral("m-%1").arg(&item - cases.data()));
        // An empty setup starts with the terminating zero, so nothing is executed for it.
        if (*item.setup) d.sql().execute(QString::fromUtf8(item.setup));
        try {
            apply(d, item.changes);
        } catch (const std::exception& error) {
            // Records the failure and moves on, so one change that throws does not hide the
            // results of the later cases.
            ADD_FAILURE() << error.what();
            continue;
        }
        const auto rows = d.sql().rawQuery(QString::fromUtf8(item.query));
        // Unlike the failure above, this one ends the whole test, because front() below needs a
        // row.
        ASSERT_FALSE(rows.empty());
        // NULL is checked first so that it shows as "<null>" and cannot be taken for empty text;
        // the refused pictures depend on this difference.
        const QString value = rows.front().isNull(rows.front().name(0)) ? QStringLiteral("<null>") : rows.front().textOr(rows.front().name(0));
        EXPECT_EQ(value.toStdString(), item.expected);
    }
}

// A refusal is an exception whose text is the error code, and the exact code is compared. The
// payload case is written out by hand and has no operation, and it is still the payload that is
// reported.
TEST_F(SyncV4MaterializerTest, refusesWhatItCannotWrite) {
    struct Case {
        const char* name;
        Json change;
        const char* error;
    };
    const std::vector<Case> cases{
        {"unknown reset scope", change("system_reset", "r-1", {{"scope", "weird"}}), "unsupported_system_reset_scope"},
        {"refund deletion", change("refund", "rf-1", Json::object(), "DELETE"), "immutable_refund"},
        {"customer name not text", change("sale", "s-1", saleWith(Json::array(), {{"customer_id", "c-5"}, {"customer_name", 5}})),
         "invalid_customer_name"},
        {"payload not an object", Json{{"entity_type", "sale"}, {"entity_id", "s-1"}, {"payload", Json::array()}}, "invalid_change_payload"},
    };
    // One device serves all the refusals, so anything a refused change had left behind would show
    // in the count after the loop.
    Device& d = device();
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        try {
            apply(d, {item.change});
            // Reached only when apply() returned normally, which means that the change was
            // accepted.
            ADD_FAILURE() << "applied";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), item.error);
        }
    }
    // Two of the refused changes are for sale s-1, so a count of 0 shows that neither left a row.
    EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) AS n FROM sales")), 0);

    // A refused delete on a table that can neither mark nor deactivate reaches the caller.
    d.sql().execute(QStringLiteral("INSERT INTO cash_counts (id, date, created_at, updated_at) VALUES ('cc-1', 'd', 'x', 'x')"));
    // The trigger makes SQLite refuse the DELETE. For the warehouse above the materializer could
    // fall back on is_active; here the error has to come through, and the row must still be there
    // afterwards.
    d.sql().execute(QStringLiteral("CREATE TRIGGER keep_cc BEFORE DELETE ON cash_counts BEGIN SELECT RAISE(ABORT, 'in use'); END"));
    EXPECT_ANY_THROW(apply(d, {change("cash_count", "cc-1", Json::object(), "DELETE")}));
    EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) AS n FROM cash_counts")), 1);
}

// The balance must be worked out again from the ledger and not raised by the new amount.
TEST_F(SyncV4MaterializerTest, aNewLedgerRowRecalculatesItsCustomer) {
    Device& d = device();
    d.sql().execute(QStringLiteral("INSERT INTO customers (id, name, balance, created_at, updated_at) VALUES ('c-1', 'A', 0, 'x', 'x')"));
    // Puts in a balance that no ledger row explains. Adding the new debt of 40 to it would give
    // 43, which differs from the ledger's sum, so the wrong method is caught.
    d.sql().execute(QStringLiteral("UPDATE customers SET balance = 3 WHERE id = 'c-1'"));
    const int balances = apply(d, {change("financial_transaction", "ft-1",
                                          {{"type", "sale"}, {"customer_id", "c-1"}, {"amount", 40}, {"debt_amount", 40}, {"created_at", "t"}})});
    EXPECT_EQ(balances, 1);
    // The expected value is read from the ledger view and not written as a number, so the test
    // follows the view's own rule for the effect of a row. COALESCE turns the sum of no rows,
    // which is NULL, into 0.
    const double ledger = d.real(QStringLiteral("SELECT COALESCE(SUM(balance_effect), 0) FROM v_customer_ledger_effect WHERE customer_id = 'c-1'"));
    EXPECT_DOUBLE_EQ(d.real(QStringLiteral("SELECT balance FROM customers WHERE id = 'c-1'")), ledger);
}

}  // namespace
}  // namespace korvala::testing
