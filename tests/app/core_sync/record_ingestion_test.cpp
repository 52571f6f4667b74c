/*
 * Feeds single pulled records through ingestion and checks the rows they become. The tests send a
 * change with a chosen revision, read back named columns as "column=value" strings and do the same
 * after later revisions or a delete. They pin down the defaults for sparse payloads, the
 * conversion of amounts to cents, what a partial revision leaves alone, and the side effects on
 * other tables, namely ledger entries, customer balances and placeholder parents.
 */
#include <gtest/gtest.h>

#include "app/core_sync/ingestion_test_support.h"

namespace korvala::testing {
namespace {

using namespace core_next;

class RecordIngestionTest : public IngestionTest {};

// Each case sends a payload with most fields left out, compares the row, then sends a delete for
// the same id and compares again. Types differ in what a delete does: the warehouse row stays as
// it was, plans and instalments are kept as cancelled with is_deleted=1, and the other types lose
// their row.
TEST_F(RecordIngestionTest, EachRecordTypeTakesItsDefaultsAndItsDelete) {
    struct Case {
        const char* name;
        QString type;
        QString table;
        Json payload;
        // The values in expected and afterDelete follow the order of these columns; a row that is
        // gone reads as the single entry "missing".
        QStringList columns;
        QStringList expected;
        QStringList afterDelete;
    };
    const QString created = QStringLiteral("2025-03-10T09:00:00.000Z");
    // The same moment is needed in two forms, because warehouses and invoices store the creation
    // time as ISO text while cash expenses store epoch milliseconds.
    const std::int64_t createdMs = Timestamp::fromUtc(2025, 3, 10, 9).epochMilliseconds();
    const QString ms = QString::number(createdMs);
    // Some expected values are derived. An escrow's net is gross less tare, 1000 - 20 = 980, and
    // the remainder starts at the net. The invoice total stays a decimal rounded to two places,
    // 0.125 to 0.13, and an unreadable VAT becomes 0. An expense of 49.995 rounds to 5000 cents,
    // and a count of 950 against 1000 expected gives -5000 cents. An instalment count of 0 is
    // raised to 1, and an instalment without a plan gets the plan id "plan-orphan-" followed by
    // its own id.
    for (const Case& entry : std::vector<Case>{
             {"warehouse", "warehouse", "warehouses", {{"is_active", false}}, {"name", "capacity_kg", "is_active", "created_at"},
              {"name=Merkez Depo", "capacity_kg=50000", "is_active=0", "created_at=" + created}, {"name=Merkez Depo", "capacity_kg=50000", "is_active=0", "created_at=" + created}},
             {"movement", "warehouse_hazelnut_movement", "warehouse_hazelnut_movements", {{"net_kg", 12.5}},
              {"warehouse_id", "movement_type", "quantity_kg", "average_rendiment_after"},
              {"warehouse_id=wh-main", "movement_type=ESCROW_IN", "quantity_kg=12.5", "average_rendiment_after=50"}, {"missing"}},
             {"escrow", "customer_hazelnut_escrow", "customer_hazelnut_escrow", {{"customer_id", "c1"}, {"gross_kg", 1000}, {"tare_kg", 20}},
              {"warehouse_id", "net_kg", "remaining_kg", "status"}, {"warehouse_id=wh-main", "net_kg=980", "remaining_kg=980", "status=active"},
              {"missing"}},
             {"invoice", "gib_invoice", "gib_invoices", {{"recipient_json", {{"vkn", "123"}}}, {"total_amount", 0.125}, {"total_vat", "x"}},
              {"recipient_json", "items_json", "total_amount", "total_vat", "invoice_type", "status", "created_at"},
              {"recipient_json={\"vkn\":\"123\"}", "items_json=[]", "total_amount=0.13", "total_vat=0", "invoice_type=SATIS",
               "status=draft", "created_at=" + created},
              {"missing"}},
             {"expense", "cash_expense", "cash_expenses", {{"amount", 49.995}}, {"amount_cents", "category", "created_at"},
              {"amount_cents=5000", "category=Genel", "created_at=" + ms}, {"missing"}},
             {"count", "cash_count", "cash_counts", {{"counted_cash", 950}, {"expected_cash", 1000}},
              {"expected_amount_cents", "actual_amount_cents", "difference_cents"},
              {"expected_amount_cents=100000", "actual_amount_cents=95000", "difference_cents=-5000"}, {"missing"}},
             {"plan", "customer_installment_plan", "customer_installment_plans", {{"installment_count", 0}, {"total_amount", 300}},
              {"customer_id", "installment_count", "total_amount_cents", "status", "is_deleted"},
              {"customer_id=walkin-customer", "installment_count=1", "total_amount_cents=30000", "status=active", "is_deleted=0"},
              {"customer_id=walkin-customer", "installment_count=1", "total_amount_cents=30000", "status=cancelled", "is_deleted=1"}},
             {"instalment", "customer_installment", "customer_installments", {{"customer_id", "c5"}, {"amount_cents", 2500}},
              {"plan_id", "customer_id", "installment_no", "amount_cents", "status", "is_deleted"},
              {"plan_id=plan-orphan-x1", "customer_id=c5", "installment_no=1", "amount_cents=2500", "status=pending", "is_deleted=0"},
              {"plan_id=plan-orphan-x1", "customer_id=c5", "installment_no=1", "amount_cents=2500", "status=cancelled", "is_deleted=1"}},
         }) {
        SCOPED_TRACE(entry.name);
        pull({change(10, entry.type, QStringLiteral("x1"), entry.payload)});
        EXPECT_EQ(row(entry.table, QStringLiteral("x1"), entry.columns), entry.expected);
        // The delete carries an empty payload, so whatever the row shows afterwards comes from
        // what was stored before. Its revision is above the first one, as a change that replaces
        // another has to be.
        pull({change(11, entry.type, QStringLiteral("x1"), Json::object(), kOtherDevice, QStringLiteral("DELETE"))});
        EXPECT_EQ(row(entry.table, QStringLiteral("x1"), entry.columns), entry.afterDelete);
        // Clearing the versions and settings lets the next case use revisions 10 and 11 again as
        // if nothing had been pulled.
        db().exec(QStringLiteral("DELETE FROM sync_entity_versions; DELETE FROM app_settings;"));
    }
}

// The first revision has no tare, so its net equals the gross 500. The second carries only the
// remainder and the status; filling the absent fields with the defaults of a new record would move
// the escrow from w2 to wh-main and lose the receipt number.
TEST_F(RecordIngestionTest, AnEscrowRevisionKeepsWhatItDoesNotCarry) {
    pull({change(1, QStringLiteral("customer_hazelnut_escrow"), QStringLiteral("e1"),
                 {{"customer_id", "c1"}, {"warehouse_id", "w2"}, {"gross_kg", 500}, {"sack_count", 10}, {"receipt_no", "F-1"}})});
    pull({change(2, QStringLiteral("customer_hazelnut_escrow"), QStringLiteral("e1"), {{"remaining_kg", 120}, {"status", "partial"}})});
    EXPECT_EQ(row(QStringLiteral("customer_hazelnut_escrow"), QStringLiteral("e1"),
                  {"customer_id", "warehouse_id", "gross_kg", "sack_count", "net_kg", "remaining_kg", "status", "receipt_no"}),
              (QStringList{"customer_id=c1", "warehouse_id=w2", "gross_kg=500", "sack_count=10", "net_kg=500", "remaining_kg=120",
                           "status=partial", "receipt_no=F-1"}));
}

// A price cut on account writes one ledger entry whose id is "ft-hpc-" plus the cut's id. That
// fixed id is what makes the credit happen once and lets the delete find the entry again.
TEST_F(RecordIngestionTest, APriceCutOnAccountIsCreditedOnceAndTakenBackWithTheCut) {
    addCustomer(QStringLiteral("c1"), 0);
    // The debt goes straight into the ledger while the customer's stored balance stays 0. The
    // balances expected below therefore hold only if ingestion recomputes them from the ledger
    // entries.
    db().exec(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, balance_after_cents, description, "
                             "created_at) VALUES ('debt', 'c1', 'DEBIT', 200000, 0, 'x', 1)"));
    const Json cut{{"customer_id", "c1"}, {"escrow_id", "e1"}, {"cut_kg", 100}, {"total_amount", 1234.56}};
    pull({change(1, QStringLiteral("hazelnut_price_cut"), QStringLiteral("hc1"), cut)});
    Json revised = cut;
    // The revised total of 2000 must not reach the ledger: the entry keeps the 123456 cents of the
    // first pull and no second one is added.
    revised["total_amount"] = 2000.0;
    pull({change(2, QStringLiteral("hazelnut_price_cut"), QStringLiteral("hc1"), revised)});
    EXPECT_EQ(row(QStringLiteral("ledger_entries"), QStringLiteral("ft-hpc-hc1"), {"entry_type", "amount_cents", "description", "reference_sale_id"}),
              (QStringList{"entry_type=COLLECTION", "amount_cents=123456", "description=Fındık Fiyat Kesimi (100.0 kg)", "reference_sale_id=hc1"}));
    // Debits count as negative and collections as positive: -200000 + 123456 = -76544 cents.
    EXPECT_EQ(balance(QStringLiteral("c1")), -200000 + 123456);
    pull({change(3, QStringLiteral("hazelnut_price_cut"), QStringLiteral("hc1"), Json::object(), kOtherDevice, QStringLiteral("DELETE"))});
    EXPECT_EQ(row(QStringLiteral("ledger_entries"), QStringLiteral("ft-hpc-hc1"), {"id"}), QStringList{"missing"});
    // With the credit gone only the debit is left, so the balance returns to the full debt.
    EXPECT_EQ(balance(QStringLiteral("c1")), -200000);

    // Three cuts that must not be credited: one settled by offsetting debt, one that names its own
    // financial transaction, and one with a total of zero. The case name doubles as the cut's id,
    // so each case looks for its own ledger entry.
    for (const auto& [name, payload] : std::vector<std::pair<const char*, Json>>{
             {"offset", {{"customer_id", "c1"}, {"total_amount", 10}, {"settlement_type", "OFFSET_DEBT"}}},
             {"own transaction", {{"customer_id", "c1"}, {"total_amount", 10}, {"financial_transaction_id", "ft-9"}}},
             {"nothing to credit", {{"customer_id", "c1"}, {"total_amount", 0}}}}) {
        pull({change(4, QStringLiteral("hazelnut_price_cut"), QString::fromLatin1(name), payload)});
        EXPECT_EQ(row(QStringLiteral("ledger_entries"), QStringLiteral("ft-hpc-") + name, {"id"}), QStringList{"missing"}) << name;
    }
    // The customer is unknown here, so ingestion creates one with a placeholder name built from
    // the id. The total of 1 becomes a balance of 100 cents.
    pull({change(5, QStringLiteral("hazelnut_price_cut"), QStringLiteral("hc2"), {{"customer_id", "c-new"}, {"total_amount", 1}, {"cut_kg", 12.5}})});
    EXPECT_EQ(row(QStringLiteral("customers"), QStringLiteral("c-new"), {"name", "balance_cents"}), (QStringList{"name=Müşteri (c-new)", "balance_cents=100"}));
    EXPECT_EQ(row(QStringLiteral("ledger_entries"), QStringLiteral("ft-hpc-hc2"), {"description"}), QStringList{"description=Fındık Fiyat Kesimi (12.5 kg)"});
}

// Changes may arrive child first. The instalment then creates a placeholder plan with a total of
// 0, and the real plan must fill in that row without harming the instalment that already points to
// it.
TEST_F(RecordIngestionTest, AnInstalmentBeforeItsPlanStaysWhenThePlanArrives) {
    // This amount comes as the decimal 150.0 and is stored as 15000 cents, whereas a payload with
    // amount_cents is taken as it is.
    pull({change(1, QStringLiteral("customer_installment"), QStringLiteral("i1"),
                 {{"plan_id", "plan-1"}, {"customer_id", "c1"}, {"installment_no", 2}, {"amount", 150.0}})});
    EXPECT_EQ(row(QStringLiteral("customer_installment_plans"), QStringLiteral("plan-1"), {"total_amount_cents", "status"}),
              (QStringList{"total_amount_cents=0", "status=active"}));
    pull({change(2, QStringLiteral("customer_installment_plan"), QStringLiteral("plan-1"),
                 {{"customer_id", "c1"}, {"total_amount_cents", 45000}, {"installment_count", 3}, {"description", "Buzdolabı"}})});
    // The plan is sent a second time with a new status, so both the update of the placeholder and
    // the update of a real plan are run before the instalment is checked.
    pull({change(3, QStringLiteral("customer_installment_plan"), QStringLiteral("plan-1"),
                 {{"customer_id", "c1"}, {"total_amount_cents", 45000}, {"installment_count", 3}, {"status", "completed"}})});
    EXPECT_EQ(row(QStringLiteral("customer_installment_plans"), QStringLiteral("plan-1"), {"total_amount_cents", "installment_count", "status"}),
              (QStringList{"total_amount_cents=45000", "installment_count=3", "status=completed"}));
    // A plan write that removed and recreated its row along with its instalments would show up
    // here as "missing".
    EXPECT_EQ(row(QStringLiteral("customer_installments"), QStringLiteral("i1"), {"plan_id", "installment_no", "amount_cents"}),
              (QStringList{"plan_id=plan-1", "installment_no=2", "amount_cents=15000"}));
}

}  // namespace
}  // namespace korvala::testing
