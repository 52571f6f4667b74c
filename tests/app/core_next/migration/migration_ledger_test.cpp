/*
 * Seeds a legacy database with financial movements and refunds, runs the migration, and reads the
 * resulting core rows back. Each test fills the legacy side through fixture helpers or raw SQL,
 * calls migrate(), then checks the returned report before it looks at ledger_entries,
 * cash_transactions, audit_events, sales or sale_items. Failures are expected in the report as
 * isSuccess and errorMessage, not as exceptions. Where one test migrates repeatedly, both
 * databases live on between runs, so it has to clear legacy movements beforehand and core rows
 * afterwards.
 */
#include <gtest/gtest.h>

#include "core_next/infrastructure/database/ledger_balance_rule.h"
#include "migration_fixture.h"

namespace korvala {
namespace {

// Fixture in which customer c1 exists before each test body, so movements that name c1 refer to a
// real legacy row.
class MigrationLedgerTest : public testing::MigrationTest {
protected:
    void SetUp() override {
        // The base setup has to run first, because addCustomer writes to the legacy database.
        MigrationTest::SetUp();
        addCustomer(QStringLiteral("c1"), QStringLiteral("Ayşe"));
    }
    // Lets a case table clear the ledger between cases; the balance trigger still runs.
    void clearLedger() {
        // The trigger has to go before the DELETE on its table. IF EXISTS matters because the case
        // table calls this helper once per case, and after the first call the trigger may already
        // be gone.
        legacy(QStringLiteral("DROP TRIGGER IF EXISTS trg_ft_block_delete"));
        legacy(QStringLiteral("DELETE FROM financial_transactions"));
    }
};

// Replays one customer's history and checks the running balance after each entry. Debt is
// negative: f1 leaves 70 unpaid and takes the balance to -7000, the f2 payment brings it back to
// 0, the f5 refund lifts it to 1500, and f6 adds 30 of debt, which gives 1500 - 3000 = -1500.
// Movements settled in full on the spot, f3 and f4, are entered with their amount but leave the
// balance alone.
TEST_F(MigrationLedgerTest, RunningBalancesTagsAndTombstonesFollowTheLegacyOrder) {
    // Pads the hour to two digits, so at(9) gives "2026-03-01T09:00:00.000" and the texts sort in
    // time order.
    const auto at = [](int hour) { return QStringLiteral("2026-03-01T%1:00:00.000").arg(hour, 2, 10, QLatin1Char('0')); };
    posting("f1", "sale", "c1", 100, 30, 70, at(10), {}, "veresiye");
    posting("f2", "payment", "c1", 70, 70, 0, at(11));
    posting("f3", "sale", "c1", 50, 50, 0, at(12));
    // f5 is inserted before f4 with the same timestamp. The expected balance of 0 on f4 holds only
    // if f4 is replayed first; after f5 it would read 1500.
    posting("f5", "refund", "c1", 15, 0, 0, at(13));
    posting("f4", "refund", "c1", 20, 20, 0, at(13));
    // The description already carries an [ft:...] tag. The partly paid sale f1 gets a tag with its
    // total, paid and debt appended, whereas this text has to come through unchanged, without a
    // second tag.
    legacy(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, debt_amount, "
                          "description, payment_method, created_at) VALUES ('f6', 'sale', 'c1', 40, 10, 30, "
                          "'Not [ft:total=1]', 'veresiye', ?)"),
           {at(14)});
    // The customer gitmis does not exist, so the row can be inserted only while SQLite is not
    // enforcing foreign keys. Enforcement is switched back on before the migration runs.
    legacy(QStringLiteral("PRAGMA foreign_keys = OFF"));
    legacy(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, created_at, is_deleted) "
                          "VALUES ('f7', 'sale', 'gitmis', 9, ?, 1)"),
           {at(9)});
    legacy(QStringLiteral("PRAGMA foreign_keys = ON"));

    const MigrationReport report = migrate();
    ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
    // Six of the seven movements count, because the deleted f7 becomes an audit event instead of a
    // ledger entry.
    EXPECT_EQ(report.ledgerEntryCount, 6);

    // One core ledger row as it should look after migration, with amounts in kuruş.
    struct Expected {
        const char* id;
        const char* type;
        std::int64_t amount;
        std::int64_t balance;
        const char* description;
    };
    // The amount is the part that moves the debt when a sale is partly paid: f1 is entered as 7000
    // and not 10000, f6 as 3000 and not 4000. A fully paid sale keeps its whole amount under its
    // own type, SALE_PAID.
    const Expected expected[] = {
        {"f1", "SALE", 7000, -7000, "Eski Finansal Hareket [ft:total=10000,paid=3000,debt=7000]"},
        {"f2", "PAYMENT", 7000, 0, "Eski Finansal Hareket"},
        {"f3", "SALE_PAID", 5000, 0, "Eski Finansal Hareket"},
        {"f4", "REFUND_CASH", 2000, 0, "Eski Finansal Hareket"},
        {"f5", "REFUND", 1500, 1500, "Eski Finansal Hareket"},
        {"f6", "SALE", 3000, -1500, "Not [ft:total=1]"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        const SqliteRow row = coreRow(QStringLiteral("ledger_entries"), QString::fromLatin1(e.id));
        EXPECT_EQ(row.textOr("entry_type"), e.type);
        EXPECT_EQ(row.int64Or("amount_cents", 0), e.amount);
        EXPECT_EQ(row.int64Or("balance_after_cents", 0), e.balance);
        EXPECT_EQ(row.textOr("description"), QString::fromUtf8(e.description));
    }
    // A deleted movement survives as an audit event whose id is derived from the movement's id.
    // Its JSON still names the customer, although that customer is in neither database.
    const SqliteRow tombstone = coreRow(QStringLiteral("audit_events"), QStringLiteral("financial-tombstone-f7"));
    EXPECT_EQ(tombstone.textOr("event_type"), "FINANCIAL_TOMBSTONE_IMPORTED");
    EXPECT_EQ(parseJson(tombstone.textOr("new_value")).at("customer_id"), "gitmis");
    EXPECT_EQ(coreCount(QStringLiteral("ledger_entries"), QStringLiteral("id = 'f7'")), 0);
    // Ties the two sources of the balance together: what the rule computes for c1 must equal the
    // balance stored on the migrated customer row.
    EXPECT_EQ(LedgerBalanceRule::computeLedgerBalanceCents(core(), QStringLiteral("c1")),
              coreRow(QStringLiteral("customers"), QStringLiteral("c1")).int64Or("balance_cents", 0));
}

// A customer-less movement lands where the core checkout books it: cash in the drawer, card on
// the sale's card payment. One that fits nowhere is left out and reported; the run goes on.
TEST_F(MigrationLedgerTest, ACustomerLessMovementIsBookedAsTheCheckoutWouldOrLeftOutWithItsReason) {
    // The cases below refer to these two sales: s1 is paid in cash and s2 by card, so a card
    // movement can be matched to a card payment on s2 but not on s1.
    saleRow(QStringLiteral("s1"), 25, 25);
    saleRow(QStringLiteral("s2"), 42.35, 42.35, QStringLiteral("card"));
    // One movement scenario with its outcome: booked when both skipped and error are null, left
    // out when skipped is set, and a failed run when error is set.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* skipped;  // the reason a1 is left out with; none: it is booked
        const char* error;    // none: the run succeeds
    };
    // A sale must name a migrated sale, so "yok" is refused, while the refund with reference
    // "iade-1" is booked although no sale has that id. "karma kart" contains "kart" but is not
    // treated as a card payment. An amount of 0.004 lira is 0.4 kuruş, which rounds to zero and
    // cannot be booked. The last case differs from the others: a movement that names an unknown
    // customer fails the whole run instead of being skipped.
    const Case cases[] = {
        {"cash sale and refund",
         [this] {
             posting("a1", "sale", {}, 25, 25, 0, "2026-03-01T10:00:00.000", "s1");
             posting("a2", "refund", {}, 5, 5, 0, "2026-03-01T11:00:00.000", "iade-1", "nakit");
         },
         nullptr, nullptr},
        {"card sale", [this] { posting("a1", "sale", {}, 42.35, 42.35, 0, "2026-03-01T10:00:00.000", "s2", "card"); },
         nullptr, nullptr},
        {"card sale of a sale paid in cash",
         [this] { posting("a1", "sale", {}, 25, 25, 0, "2026-03-01T10:00:00.000", "s1", "card"); },
         "anonymous_card_payment_missing", nullptr},
        {"mixed payment", [this] { posting("a1", "sale", {}, 25, 25, 0, "2026-03-01T10:00:00.000", "s1", "karma kart"); },
         "invalid_anonymous_cash_movement", nullptr},
        {"part paid", [this] { posting("a1", "sale", {}, 25, 20, 5, "2026-03-01T10:00:00.000", "s1"); },
         "invalid_anonymous_cash_movement", nullptr},
        {"zero kuruş", [this] { posting("a1", "sale", {}, 0.004, 0.004, 0, "2026-03-01T10:00:00.000", "s1"); },
         "invalid_anonymous_cash_movement", nullptr},
        {"sale of no migrated sale", [this] { posting("a1", "sale", {}, 25, 25, 0, "2026-03-01T10:00:00.000", "yok"); },
         "GEÇERSİZ MÜŞTERİSİZ SATIŞ REFERANSI: yok", nullptr},
        {"sale without reference", [this] { posting("a1", "sale", {}, 25, 25, 0); },
         "GEÇERSİZ MÜŞTERİSİZ SATIŞ REFERANSI: null", nullptr},
        {"refund without reference", [this] { posting("a1", "refund", {}, 5, 5, 0); },
         "anonymous_refund_reference_required", nullptr},
        {"posting of a customer never migrated",
         [this] {
             // Lets the payment refer to a customer that was never inserted.
             legacy(QStringLiteral("PRAGMA foreign_keys = OFF"));
             posting("a1", "payment", "gitmis", 5, 5, 0);
             legacy(QStringLiteral("PRAGMA foreign_keys = ON"));
         },
         nullptr, "Bad state: financial_customer_missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the ids a1 and a2, so the previous case's movements must be gone before
        // the new ones are inserted.
        clearLedger();
        c.arrange();
        const MigrationReport report = migrate();
        if (c.error) {
            EXPECT_FALSE(report.isSuccess);
            EXPECT_EQ(report.errorMessage.value_or(QString()), QString::fromUtf8(c.error));
            // Skips the core cleanup at the end of the loop. The one case with an error is the
            // last in the table, so no later run meets what it leaves behind; a case added after
            // it would.
            continue;
        }
        ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
        // Copied into a std::string so that the comparison below looks at the text and not at
        // pointers. The name selects the branch: a booked case that is not called "card sale" is
        // checked as the cash sale with its refund.
        const std::string name = c.name;
        if (c.skipped) {
            // An ASSERT, because the next lines index element 0 and an empty list must end the
            // test first.
            ASSERT_EQ(report.skippedMovements.size(), 1u);
            EXPECT_EQ(report.skippedMovements[0].transactionId, QStringLiteral("a1"));
            EXPECT_EQ(report.skippedMovements[0].reason, QString::fromUtf8(c.skipped));
            EXPECT_EQ(coreCount(QStringLiteral("cash_transactions"), QStringLiteral("id = 'a1'")), 0);
            const SqliteRow kept = coreRow(QStringLiteral("audit_events"), QStringLiteral("financial-skipped-a1"));
            EXPECT_EQ(kept.textOr("event_type"), "ANONYMOUS_MOVEMENT_SKIPPED");
            EXPECT_EQ(kept.textOr("notes"), QString::fromUtf8(c.skipped));
            EXPECT_EQ(parseJson(kept.textOr("new_value")).at("id"), "a1");
        } else if (name == "card sale") {
            EXPECT_TRUE(report.skippedMovements.empty());
            EXPECT_EQ(report.cashMovementCount, 0);
            EXPECT_EQ(coreCount(QStringLiteral("cash_transactions")), 0) << "card money never enters the drawer";
            // The sale's own card payment already covers the 42.35 lira. A sum of 4235 shows that
            // importing the movement did not add the money a second time.
            EXPECT_EQ(core().queryInt64(QStringLiteral("SELECT SUM(amount_cents) FROM sale_payments "
                                                       "WHERE sale_id = 's2' AND payment_type = 'creditCard'")),
                      4235);
            EXPECT_EQ(coreRow(QStringLiteral("audit_events"), QStringLiteral("financial-import-a1")).textOr("event_type"),
                      "ANONYMOUS_CARD_IMPORTED");
        } else {
            EXPECT_TRUE(report.skippedMovements.empty());
            // Both the sale and the refund reach the drawer, as an inflow and an outflow.
            EXPECT_EQ(report.cashMovementCount, 2);
            const SqliteRow inflow = coreRow(QStringLiteral("cash_transactions"), QStringLiteral("a1"));
            EXPECT_EQ(inflow.textOr("type"), "INFLOW");
            EXPECT_EQ(inflow.textOr("category"), "SALE");
            EXPECT_EQ(inflow.int64Or("amount_cents", 0), 2500);
            EXPECT_EQ(inflow.textOr("description"), "sale (s1)");
            EXPECT_EQ(coreRow(QStringLiteral("cash_transactions"), QStringLiteral("a2")).textOr("type"), "OUTFLOW");
            EXPECT_EQ(coreRow(QStringLiteral("audit_events"), QStringLiteral("financial-import-a2")).textOr("event_type"),
                      "ANONYMOUS_CASH_IMPORTED");
        }
        // The next case migrates into the same core file.
        core().exec(QStringLiteral("DELETE FROM app_settings WHERE key = 'tenant_id';"
                                   "DELETE FROM cash_transactions; DELETE FROM audit_events;"));
    }
}

// Fixture that creates sales through the sales service instead of raw inserts, so that a return
// can be made against them.
class MigrationRefundTest : public testing::MigrationTest {
protected:
    // Sells the items for cash. The paid amount is passed in separately and not summed from the
    // items, so callers must keep the two in step, as in 50 + 30 = 80.
    SaleEntity sell(std::vector<SaleItemInput> items, double paid) {
        SalesService::CreateSaleRequest request;
        request.items = std::move(items);
        request.paymentMethod = QStringLiteral("cash");
        request.paidAmount = paid;
        return salesService_->createSale(request);
    }
};

// Refunds arrive in core as sales with a negative total, under the refund's own id. One with
// recorded items brings just those items; one without any is replayed with the lines of the sale
// it refers to.
TEST_F(MigrationRefundTest, RefundsReplayWithTheirItemsOrAsTheWholeSale) {
    addProduct(QStringLiteral("a"), QStringLiteral("Kazak"), 50, 10);
    addProduct(QStringLiteral("b"), QStringLiteral("Atkı"), 30, 10);
    const SaleEntity sale = sell({line("a", 1, 50), line("b", 1, 30)}, 80);
    SaleItemInput back;
    // The sale item's id is built from the sale id, the product id and a trailing 1 for the first
    // line.
    back.saleItemId = QStringLiteral("item-%1-a-1").arg(sale.id);
    back.saleQuantity = 1;
    salesService_->returnItems({back}, QStringLiteral("Beden olmadı"), QStringLiteral("cash"), sale.id);
    // Read while refunds holds a single row. Once refund-whole is inserted below, this query would
    // no longer identify one refund.
    const QString withItems = db().queryText(QStringLiteral("SELECT id FROM refunds")).value_or(QString());
    ASSERT_FALSE(withItems.isEmpty());

    const SaleEntity second = sell({line("a", 1, 50), line("b", 2, 30)}, 110);
    // Inserted directly, so no refund_items rows belong to it. The amount of 110 is the full price
    // of the second sale, 50 + 2 * 30.
    legacy(QStringLiteral("INSERT INTO refunds (id, sale_id, amount, refund_method, reason, created_at) "
                          "VALUES ('refund-whole', ?, 110, 'cash', 'Tümü', '2026-03-10T12:00:00.000')"),
           {second.id});

    const MigrationReport report = migrate();
    ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
    const SqliteRow partial = coreRow(QStringLiteral("sales"), withItems);
    EXPECT_EQ(partial.textOr("status"), "REFUND");
    EXPECT_EQ(partial.int64Or("total_cents", 0), -5000);
    EXPECT_EQ(coreCount(QStringLiteral("sale_items"), QStringLiteral("sale_id = '%1'").arg(withItems)), 1);
    EXPECT_EQ(coreRow(QStringLiteral("sales"), QStringLiteral("refund-whole")).int64Or("total_cents", 0), -11000);
    // Both lines of the second sale are copied, since the refund has none of its own.
    EXPECT_EQ(coreCount(QStringLiteral("sale_items"), QStringLiteral("sale_id = 'refund-whole'")), 2);
}

// A refund without item rows is replayed as the whole sale, but a missing refund_items table is an
// error: the run cannot tell which of the two kinds a refund is.
TEST_F(MigrationRefundTest, RefundsWithoutAnItemTableStopTheRun) {
    saleRow(QStringLiteral("s1"), 10, 10);
    legacy(QStringLiteral("INSERT INTO refunds (id, sale_id, amount, refund_method, reason, created_at) "
                          "VALUES ('r1', 's1', 10, 'cash', 'x', '2026-03-10T12:00:00.000')"));
    // With enforcement on, SQLite deletes a table's rows implicitly before dropping it and checks
    // foreign keys while doing so.
    legacy(QStringLiteral("PRAGMA foreign_keys = OFF"));
    legacy(QStringLiteral("DROP TABLE refund_items"));
    const MigrationReport report = migrate();
    EXPECT_FALSE(report.isSuccess);
    EXPECT_EQ(report.errorMessage.value_or(QString()), "Bad state: refund_items_missing");
}

}  // namespace
}  // namespace korvala
