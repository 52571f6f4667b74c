/*
 * Checks the core database schema against real SQLite: triggers, foreign keys, the upgrade of
 * older files, and the repairs made by ensureProjections. Tests either open a new file or let
 * CoreAppDatabase::open upgrade one written by writeCoreFixture, then inspect rows and
 * sqlite_master. Since opening already runs the repairs, a test that adds damaged rows afterwards
 * must call ensureProjections again or reopen the file to see them handled.
 */
#include "core_database_test_support.h"
#include "core_fixture_files.h"
#include "core_next/infrastructure/database/core_schema_definitions.h"
#include "platform/errors.h"

namespace korvala::testing {
namespace {

// Adds a shortcut for tests that start from an empty current schema; those that need older or
// pre-filled content prepare the file themselves before opening it.
class CoreSchemaTest : public CoreDatabaseTest {
protected:
    std::shared_ptr<CoreAppDatabase> openFresh() { return CoreAppDatabase::open(file(QStringLiteral("core.db"))); }
};

TEST_F(CoreSchemaTest, OutboxTriggerTakesTheLargestKnownRevision) {
    auto database = openFresh();
    SqliteConnection& db = *database->targetDb();
    // The three settings compete as revision sources. The non-numeric legacy cursor must neither
    // raise an error nor win over the valid 12.
    db.exec(QStringLiteral(
        "INSERT INTO app_settings (key, value, updated_at) VALUES ('sync_pull_cursor', '12', 1), "
        "('legacy_sync_pull_cursor', 'not a number', 1), ('sync_catalog_reset_revision', '30', 1);"
        "INSERT INTO sync_entity_versions VALUES ('customer', 'c1', 17, '{}');"));
    struct Case {
        const char* entityType;
        const char* entityId;
        // Zero means that no revision was given, which is what makes the trigger look one up.
        int inserted;
        // The base_revision expected after the insert. With 0 given, customer c1 has 17 from its
        // entity row against a cursor of 12, so 17 is stored; product p1 has no entity row and
        // takes 30 from the reset over 12.
        int stored;
    };
    const Case cases[] = {
        {"customer", "c1", 0, 17},  // entity revision beats the cursor
        {"customer", "c1", 5, 5},   // a revision given on insert is kept
        {"customer", "c2", 0, 12},  // the cursor; the catalog reset does not apply
        {"product", "p1", 0, 30},   // products also honour the catalog reset
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row);
        // The counter gives every case its own event id (e0, e1 and so on), so the lookup below
        // reads exactly the row just inserted.
        const QString eventId = QStringLiteral("e%1").arg(row++);
        db.execute(QStringLiteral("INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, "
                                  "base_revision, client_timestamp) VALUES (?, ?, ?, 'UPSERT', '{}', ?, 1)"),
                   {eventId, QString::fromLatin1(c.entityType), QString::fromLatin1(c.entityId), c.inserted});
        EXPECT_EQ(db.queryInt64(QStringLiteral("SELECT base_revision FROM sync_events WHERE event_id = ?"), {eventId}),
                  c.stored);
    }
}

// Covers the three outcomes of deleting a referenced row: refused, link set to NULL, or dependents
// deleted too. The order matters: the refusals must be tried while sale s1 and its item still
// exist, because deleting the sale at the end removes what blocks the product.
TEST_F(CoreSchemaTest, DeleteActionsOfTheForeignKeys) {
    auto database = openFresh();
    SqliteConnection& db = *database->targetDb();
    // Each parent gets the reference that its check needs: p1 is held by sale item i1, c1 by
    // ledger entry l1, c2 only by sale s1, and category cat only by p1. Product p2 is already
    // marked deleted but still owns barcode 870.
    db.exec(QStringLiteral(
        "INSERT INTO categories (id, name, updated_at) VALUES ('cat', 'Kuruyemiş', 1);"
        "INSERT INTO products (id, barcode, name, category_id, price_cents, updated_at) VALUES ('p1', '869', 'Fındık', 'cat', 100, 1);"
        "INSERT INTO products (id, barcode, name, price_cents, is_deleted, updated_at) VALUES ('p2', '870', 'Eski', 100, 1, 1);"
        "INSERT INTO customers (id, name, updated_at) VALUES ('c1', 'Ayşe', 1), ('c2', 'Ali', 1);"
        "INSERT INTO sales (id, receipt_no, customer_id, subtotal_cents, total_cents, paid_cents, created_at) "
        "  VALUES ('s1', 'R1', 'c2', 100, 100, 100, 1);"
        "INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, vat_rate, total_cents) "
        "  VALUES ('i1', 's1', 'p1', '869', 'Fındık', 100, 1, 100);"
        "INSERT INTO sale_payments (id, sale_id, payment_type, amount_cents, created_at) VALUES ('sp1', 's1', 'cash', 100, 1);"
        "INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, balance_after_cents, description, created_at) "
        "  VALUES ('l1', 'c1', 'DEBIT', 100, -100, '', 1);"));

    // Sold products and customers with ledger entries cannot be removed, which keeps the sales and
    // account history resolvable.
    EXPECT_THROW(db.exec(QStringLiteral("DELETE FROM products WHERE id = 'p1'")), SqliteError);
    EXPECT_THROW(db.exec(QStringLiteral("DELETE FROM customers WHERE id = 'c1'")), SqliteError);
    // Barcode uniqueness also counts rows with is_deleted = 1, so a new product cannot reuse 870
    // while p2 is still in the table.
    EXPECT_THROW(db.exec(QStringLiteral(
                     "INSERT INTO products (id, barcode, name, price_cents, updated_at) VALUES ('p3', '870', 'Yeni', 1, 1)")),
                 SqliteError);
    // Losing its category must not remove the product; only the link is cleared.
    db.exec(QStringLiteral("DELETE FROM categories WHERE id = 'cat'"));
    EXPECT_TRUE(db.queryOne(QStringLiteral("SELECT category_id FROM products WHERE id = 'p1'"))->isNull(QStringLiteral("category_id")));
    // Customer c2 has no ledger entries, so the delete is allowed, and the sale stays behind
    // without a customer.
    db.exec(QStringLiteral("DELETE FROM customers WHERE id = 'c2'"));
    EXPECT_TRUE(db.queryOne(QStringLiteral("SELECT customer_id FROM sales WHERE id = 's1'"))->isNull(QStringLiteral("customer_id")));
    // Items and payments belong to their sale and go with it, so the sum of both counts drops to
    // zero.
    db.exec(QStringLiteral("DELETE FROM sales WHERE id = 's1'"));
    EXPECT_EQ(db.queryInt64(QStringLiteral("SELECT (SELECT COUNT(*) FROM sale_items) + (SELECT COUNT(*) FROM sale_payments)")), 0);
}

TEST_F(CoreSchemaTest, LadderKeepsRowsAndConvertsOldShapes) {
    const QString dbPath = file(QStringLiteral("core.db"));
    writeCoreFixture(dbPath, 1);
    {
        SqliteConnection old(dbPath);
        // Written through a plain connection, so nothing upgrades the file before these rows are
        // in. The description column is added without NOT NULL so that l3 can carry a NULL into
        // the rebuild. The block ends the connection before the file is opened again.
        old.exec(QStringLiteral(
            "INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, client_timestamp) VALUES "
            "('e2', 'PRODUCT', 'p', 'UPSERT', '{}', 1), ('e3', 'CUSTOMER', 'c', 'UPSERT', '{}', 1), "
            "('e4', 'Order', 'o', 'UPSERT', '{}', 1);"
            "ALTER TABLE ledger_entries ADD COLUMN description TEXT;"
            "INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, description, created_at) "
            "  VALUES ('l3', 'c1', 'DEBIT', 50, NULL, 3);"));
    }
    auto database = CoreAppDatabase::open(dbPath);
    SqliteConnection& db = *database->targetDb();
    QStringList types;
    for (const SqliteRow& row : db.query(QStringLiteral("SELECT entity_type FROM sync_events ORDER BY event_id"))) {
        types << row.textOr(QStringLiteral("entity_type"));
    }
    // Ordered by event id, with the fixture's own "SALE" row first. Known upper-case types are
    // lowered, while "Order" is not one of them and stays exactly as written.
    EXPECT_EQ(types, (QStringList{"sale", "product", "customer", "Order"}));
    // Every ledger row survives the rebuild, a NULL description included.
    EXPECT_EQ(db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM ledger_entries WHERE description = '' AND balance_after_cents = 0")), 3);
    // The cached balance is recomputed from the ledger, with debt as a negative number: debits
    // 1000 + 50 less the payment of 400 leave 650 owed, stored as -650. The fixture's stale 0 must
    // not survive.
    EXPECT_EQ(db.queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = 'c1'")), -650);
}

TEST_F(CoreSchemaTest, PaymentIntentsOfVersion7AreRebuiltOnce) {
    const QString dbPath = file(QStringLiteral("core.db"));
    writeCoreFixture(dbPath, 7);
    auto database = CoreAppDatabase::open(dbPath);
    SqliteConnection& db = *database->targetDb();
    // typeof() reports how SQLite stores the value, so a timestamp left as an integer would be
    // caught even though it shows the same digits.
    const auto row = db.queryOne(QStringLiteral(
        "SELECT amount, amount_cents, currency, created_at, typeof(created_at) AS kind FROM terminal_payment_intents"));
    // Stops the test here if the row was lost, since the lines below dereference it.
    ASSERT_TRUE(row);
    EXPECT_DOUBLE_EQ(row->realOr(QStringLiteral("amount"), 0), 12.5);
    EXPECT_EQ(row->int64(QStringLiteral("amount_cents")), 1250);
    EXPECT_EQ(row->text(QStringLiteral("currency")), QStringLiteral("EUR"));
    EXPECT_EQ(row->text(QStringLiteral("created_at")), QStringLiteral("1700000000123"));
    EXPECT_EQ(row->text(QStringLiteral("kind")), QStringLiteral("text"));

    // The version-9 shape is left alone on later opens.
    const auto shape = db.queryText(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'terminal_payment_intents'"));
    // The non-numeric timestamps 'a' and 'b' fit only the rebuilt text columns. This second row
    // also reveals a repeated rebuild that drops data, as the count must end at 2.
    db.exec(QStringLiteral("INSERT INTO terminal_payment_intents (id, idempotency_key, terminal_transaction_id, state, "
                           "context_type, created_at, updated_at) VALUES ('t2', 'k2', 'tx2', 'new', 'sale', 'a', 'b')"));
    CoreSchemaDefinitions::ensureProjections(db);
    // Comparing the stored CREATE statement shows that the table definition was not touched by the
    // second run.
    EXPECT_EQ(db.queryText(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'terminal_payment_intents'")), shape);
    EXPECT_EQ(db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM terminal_payment_intents")), 2);
}

TEST_F(CoreSchemaTest, SoldQuantityBackfillRunsWhileNoProductHasSales) {
    auto database = openFresh();
    SqliteConnection& db = *database->targetDb();
    // For the weighed product, 250 counts as grams and 0.5 as kilograms: 0.25 + 0.5 = 0.75. For
    // the piece product the plain quantities add up, 3 + 2 = 5, and the 7 on the REFUND sale is
    // left out.
    db.exec(QStringLiteral(
        "INSERT INTO products (id, barcode, name, price_cents, unit, sale_type, updated_at) VALUES "
        "('w', '1', 'Fındık', 100, 'kg', 'weighed', 1), ('p', '2', 'Defter', 100, 'piece', 'piece', 1);"
        "INSERT INTO sales (id, receipt_no, subtotal_cents, total_cents, paid_cents, status, created_at) VALUES "
        "('s1', 'R1', 1, 1, 1, 'completed', 1), ('s2', 'R2', 1, 1, 1, 'REFUND', 1);"
        "INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, quantity, vat_rate, total_cents) VALUES "
        "('i1', 's1', 'w', '1', 'Fındık', 1, 250, 1, 1), ('i2', 's1', 'w', '1', 'Fındık', 1, 0.5, 1, 1),"
        "('i3', 's1', 'p', '2', 'Defter', 1, 3, 1, 1), ('i4', 's1', 'p', '2', 'Defter', 1, 2, 1, 1),"
        "('i5', 's2', 'p', '2', 'Defter', 1, 7, 1, 1);"));
    CoreSchemaDefinitions::ensureProjections(db);
    // The fallback of -1 can never equal an expected total, so a NULL quantity fails the check
    // instead of passing as a number.
    EXPECT_DOUBLE_EQ(db.queryOne(QStringLiteral("SELECT sold_quantity FROM products WHERE id = 'w'"))->realOr(QStringLiteral("sold_quantity"), -1), 0.75);
    EXPECT_DOUBLE_EQ(db.queryOne(QStringLiteral("SELECT sold_quantity FROM products WHERE id = 'p'"))->realOr(QStringLiteral("sold_quantity"), -1), 5.0);

    // Recomputing would bring this back to 5. It must stay 1, because once products carry sold
    // quantities the backfill no longer runs and later values are preserved.
    db.exec(QStringLiteral("UPDATE products SET sold_quantity = 1 WHERE id = 'p'"));
    CoreSchemaDefinitions::ensureProjections(db);
    EXPECT_DOUBLE_EQ(db.queryOne(QStringLiteral("SELECT sold_quantity FROM products WHERE id = 'p'"))->realOr(QStringLiteral("sold_quantity"), -1), 1.0);
}

TEST_F(CoreSchemaTest, OutboxRepairAtOpen) {
    auto database = openFresh();
    SqliteConnection& db = *database->targetDb();
    // Event "other" is inserted with 7 and zeroed afterwards, because the insert trigger would
    // replace a 0 straight away and leave nothing to repair. The three events differ in state,
    // error text and revision, so each shows a separate rule.
    db.exec(QStringLiteral(
        "INSERT INTO app_settings (key, value, updated_at) VALUES ('sync_pull_cursor', '40', 1);"
        "INSERT INTO products (id, barcode, name, price_cents, updated_at) VALUES ('p1', '1', 'A', 1, 1), ('p2', '2', 'B', 1, 1);"
        "INSERT INTO sync_entity_versions VALUES ('product', 'p1', 55, '{\"x\":1}');"
        "INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, base_revision, client_timestamp, "
        "  sync_state, attempts, last_error) VALUES "
        "('stale', 'sale', 's', 'UPSERT', '{}', 3, 1, 'REJECTED', 4, 'stale_before_operational_reset'),"
        "('fresh', 'sale', 't', 'UPSERT', '{}', 60, 1, 'REJECTED', 2, 'Stale revision'),"
        "('other', 'sale', 'u', 'UPSERT', '{}', 7, 1, 'CONFLICT', 1, 'conflict');"
        "UPDATE sync_events SET base_revision = 0 WHERE event_id = 'other';"));
    CoreSchemaDefinitions::ensureProjections(db);

    // An existing revision is kept even though the cursor is lower; p2 has no row yet and gets one
    // at the cursor value, 40.
    EXPECT_EQ(db.queryInt64(QStringLiteral("SELECT revision FROM sync_entity_versions WHERE entity_id = 'p1'")), 55);
    EXPECT_EQ(db.queryInt64(QStringLiteral("SELECT revision FROM sync_entity_versions WHERE entity_id = 'p2'")), 40);
    const auto stale = db.queryOne(QStringLiteral("SELECT * FROM sync_events WHERE event_id = 'stale'"));
    // A stale rejection is queued again as if new: attempts and error are cleared, and its
    // revision rises from 3 to 40 so that it is no longer behind the cursor.
    EXPECT_EQ(stale->text(QStringLiteral("sync_state")), QStringLiteral("PENDING"));
    EXPECT_EQ(stale->int64(QStringLiteral("base_revision")), 40);
    EXPECT_EQ(stale->int64(QStringLiteral("attempts")), 0);
    EXPECT_TRUE(stale->isNull(QStringLiteral("last_error")));
    // Revisions are only raised: 60 is already ahead of the cursor, so it is not pulled down to
    // 40.
    EXPECT_EQ(db.queryInt64(QStringLiteral("SELECT base_revision FROM sync_events WHERE event_id = 'fresh'")), 60);
    const auto other = db.queryOne(QStringLiteral("SELECT * FROM sync_events WHERE event_id = 'other'"));
    // The missing revision is filled in, but a conflict is not a stale rejection, so the event
    // keeps its state and is not queued again.
    EXPECT_EQ(other->int64(QStringLiteral("base_revision")), 40);
    EXPECT_EQ(other->text(QStringLiteral("sync_state")), QStringLiteral("CONFLICT"));
}

TEST_F(CoreSchemaTest, SaleTypeRepairAtOpen) {
    const QString dbPath = file(QStringLiteral("core.db"));
    // The first open only builds the schema. The products are then added through a plain
    // connection, so the second open is the one that has to repair them.
    CoreAppDatabase::open(dbPath)->close();
    // Product a qualifies by its unit, adet; b by a packet word that needs Turkish case handling
    // for the dotted İ; c by PK standing as its own word. Product d has no such sign, and in e the
    // letters Pk merely begin a longer word, so both stay weighed.
    SqliteConnection(dbPath).exec(QStringLiteral(
        "INSERT INTO products (id, barcode, name, price_cents, unit, sale_type, updated_at) VALUES "
        "('a', '1', 'Çay', 1, 'adet', 'weighed', 1), ('b', '2', 'Fındık PAKETİ', 1, 'kg', 'weighed', 1),"
        "('c', '3', 'Kuru Üzüm 5 PK', 1, 'kg', 'weighed', 1), ('d', '4', 'İç Fındık', 1, 'kg', 'weighed', 1),"
        "('e', '5', 'Pkfiyat', 1, 'kg', 'weighed', 1)"));
    auto database = CoreAppDatabase::open(dbPath);
    QStringList piece;
    for (const SqliteRow& row : database->targetDb()->query(QStringLiteral("SELECT id FROM products WHERE sale_type = 'piece' ORDER BY id"))) {
        piece << row.textOr(QStringLiteral("id"));
    }
    EXPECT_EQ(piece, (QStringList{"a", "b", "c"}));
}

// ensureProjections runs at every open, so on a database that is already in order it must leave
// both definitions and data as they were.
TEST_F(CoreSchemaTest, ProjectionsTwiceChangeNothing) {
    const QString dbPath = file(QStringLiteral("core.db"));
    writeCoreFixture(dbPath, 3);
    auto database = CoreAppDatabase::open(dbPath);
    SqliteConnection& db = *database->targetDb();
    // Flattens the schema objects and the rows of three tables that the repairs can write to into
    // one list, so that a single comparison covers them. It captures the connection by reference
    // and reads the current state at each call.
    const auto dump = [&db] {
        QStringList lines;
        for (const SqliteRow& row : db.query(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"))) {
            lines << row.textOr(QStringLiteral("name")) + row.textOr(QStringLiteral("sql"));
        }
        for (const QString& table : {QStringLiteral("sync_events"), QStringLiteral("products"), QStringLiteral("sync_entity_versions")}) {
            for (const SqliteRow& row : db.query(QStringLiteral("SELECT * FROM ") + table)) {
                // NULL becomes a visible word, so a change between NULL and an empty string still
                // shows up as a difference.
                for (int i = 0; i < row.size(); ++i) lines << row.text(row.name(i)).value_or(QStringLiteral("NULL"));
            }
        }
        return lines;
    };
    const QStringList before = dump();
    CoreSchemaDefinitions::ensureProjections(db);
    EXPECT_EQ(dump(), before);
}

// The helpers separate three cases: text that is not a plain identifier throws ArgumentError, a
// missing table is skipped silently, and a missing column in an existing table still surfaces as
// SqliteError.
TEST_F(CoreSchemaTest, SafeHelpersRefuseAnythingButIdentifiers) {
    auto database = openFresh();
    SqliteConnection& db = *database->targetDb();
    EXPECT_THROW(coreSafeAddColumn(db, QStringLiteral("products; DROP TABLE sales"), QStringLiteral("x TEXT")), ArgumentError);
    EXPECT_THROW(coreSafeCreateIndex(db, QStringLiteral("idx"), QStringLiteral("products"), QStringLiteral("name); DROP TABLE sales; --")),
                 ArgumentError);
    // There is no expectation macro here because returning normally is the check; an exception
    // would fail the test.
    coreSafeAddColumn(db, QStringLiteral("no_such_table"), QStringLiteral("x TEXT"));
    coreSafeCreateIndex(db, QStringLiteral("idx_none"), QStringLiteral("no_such_table"), QStringLiteral("x"));
    EXPECT_THROW(coreSafeCreateIndex(db, QStringLiteral("idx_bad"), QStringLiteral("products"), QStringLiteral("no_column")),
                 SqliteError);
    // Both rejected strings carried a DROP TABLE sales, so the table still being there shows that
    // neither reached SQLite.
    EXPECT_TRUE(coreTableExists(db, QStringLiteral("sales")));
}

}  // namespace
}  // namespace korvala::testing
