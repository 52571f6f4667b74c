/*
 * Checks how legacy sales, their payments and their items arrive in the core database. Tests write
 * legacy rows, call migrate(), and compare core rows and report counts. Passing false to migrate()
 * leaves sale items out, so the tests about sales and payments use it, and the item test runs both
 * ways to show the difference. Impossible amounts and reused receipt numbers must fail the run
 * with a message that names the sale and leave no migrated sales behind.
 */
#include <gtest/gtest.h>

#include "migration_fixture.h"

namespace korvala {
namespace {

// Fixture with a writer for legacy sale items and a reader for core payments.
class MigrationSalesTest : public testing::MigrationTest {
protected:
    // Neither the sale nor the product has to exist, provided the caller has switched foreign keys
    // off. The stored name is "Eski " plus the product id, which later shows up as the name of a
    // placeholder product.
    void item(const QString& id, const QString& sale, const QString& product, double quantity, double unitPrice,
              double subtotal) {
        legacy(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, product_name, quantity, unit_price, "
                              "subtotal, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, '2026-03-01T10:00:00.000')"),
               {id, sale, product, QStringLiteral("Eski ") + product, quantity, unitPrice, subtotal});
    }
    // Returns the payments sorted by id, so expected lists must be in that order too:
    // "s1-pay-legacy-debt" comes before "s1-pay-legacy-paid".
    std::vector<std::tuple<QString, QString, std::int64_t, QString>> payments(const QString& sale) {
        std::vector<std::tuple<QString, QString, std::int64_t, QString>> rows;
        for (const SqliteRow& row : core().query(
                 QStringLiteral("SELECT * FROM sale_payments WHERE sale_id = ? ORDER BY id"), {sale})) {
            rows.emplace_back(row.textOr("id"), row.textOr("payment_type"), row.int64Or("amount_cents", 0),
                              row.textOr("reference_note"));
        }
        return rows;
    }
};

// Old sales carry a single payment word. The paid part becomes one payment whose type depends on
// what the trimmed, lower-cased word contains, and the unpaid rest becomes an onAccount payment.
TEST_F(MigrationSalesTest, PaymentsAreDerivedFromThePaymentWordInContainmentOrder) {
    struct Case {
        const char* id;
        double total;
        double paid;
        const char* word;
        std::vector<std::tuple<QString, QString, std::int64_t, QString>> expected;
    };
    // For s1, 100 - 40 leaves 6000 kuruş of debt beside 4000 in cash. "Karma kart" contains both
    // "karma" and "kart" and must become mixed, so "karma" has to be tested first. A part that is
    // zero produces no row: s5 has just the debt and s6 has no payments at all.
    const Case cases[] = {
        {"s1", 100, 40, "Nakit",
         {{"s1-pay-legacy-debt", "onAccount", 6000, "Eski Satış Vadeli Borç"},
          {"s1-pay-legacy-paid", "cash", 4000, "Eski Satış Aktarımı (nakit)"}}},
        {"s2", 50, 50, " KART ile ", {{"s2-pay-legacy-paid", "creditCard", 5000, "Eski Satış Aktarımı (kart ile)"}}},
        {"s3", 50, 50, "Karma kart",
         {{"s3-pay-legacy-paid", "mixed", 5000, "Eski Karma Satış (Tarihsel Parçalı Kırılım Bilinmiyor: karma kart)"}}},
        {"s4", 20, 20, "havale", {{"s4-pay-legacy-paid", "bankTransfer", 2000, "Eski Satış Aktarımı (havale)"}}},
        {"s5", 20, 0, "veresiye", {{"s5-pay-legacy-debt", "onAccount", 2000, "Eski Satış Vadeli Borç"}}},
        {"s6", 0, 0, "cash", {}},
    };
    for (const Case& c : cases) saleRow(QString::fromLatin1(c.id), c.total, c.paid, QString::fromUtf8(c.word));
    const MigrationReport report = migrate(false);
    ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(report.saleCount, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(payments(QString::fromLatin1(c.id)), c.expected);
    }
    const SqliteRow s1 = coreRow(QStringLiteral("sales"), QStringLiteral("s1"));
    EXPECT_EQ(s1.int64Or("debt_cents", 0), 6000);
    EXPECT_EQ(s1.textOr("status"), "completed");  // written as stored, not upper-cased
    EXPECT_EQ(s1.textOr("receipt_no"), "R-s1");
    // The legacy text is read as local time, and the expected value is built from local time as
    // well, so the check does not depend on the machine's time zone.
    EXPECT_EQ(s1.int64Or("created_at", 0), Timestamp::fromLocal(2026, 3, 1, 10, 0, 0).epochMilliseconds());
}

// When the legacy file has its own payment rows, they are taken over as they are, and the sale's
// word "mixed" is not used to derive a payment.
TEST_F(MigrationSalesTest, KeptPaymentRowsKeepTheSplit) {
    saleRow(QStringLiteral("s1"), 100, 100, QStringLiteral("mixed"));
    legacy(QStringLiteral("CREATE TABLE sale_payments (id TEXT, sale_id TEXT, payment_type TEXT, amount REAL, amount_minor INTEGER)"));
    // The second row has neither an id nor a lira amount. Its id is formed from the sale and the
    // payment type, and its 4000 kuruş come from amount_minor because amount is 0.
    legacy(QStringLiteral("INSERT INTO sale_payments VALUES ('pa', 's1', 'cash', 60, 6000), (NULL, 's1', 'creditCard', 0, 4000)"));
    const MigrationReport report = migrate(false);
    ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(payments(QStringLiteral("s1")),
              (std::vector<std::tuple<QString, QString, std::int64_t, QString>>{
                  {"pa", "cash", 6000, ""}, {"s1-pay-creditCard", "creditCard", 4000, ""}}));
}

// A total or paid amount below zero, or more paid than the total, stops the run. Just the exact
// status "REFUND" permits negative amounts.
TEST_F(MigrationSalesTest, AmountsThatCannotBeRightStopTheRun) {
    struct Case {
        const char* name;
        double total;
        double paid;
        const char* status;
        const char* error;  // none: the sale is written
    };
    // The fourth case has a negative total and a negative paid amount, and the message speaks of
    // the total, so the total is checked first.
    const Case cases[] = {
        {"negative total", -10, 0, "completed",
         "Bad state: GEÇMİŞ SATIŞ MUTABAKAT HATASI: Satış s1 için toplam tutar (-1000 kuruş) negatif olamaz."},
        {"negative paid", 10, -1, "completed",
         "Bad state: GEÇMİŞ SATIŞ MUTABAKAT HATASI: Satış s1 için tahsilat tutarı (-100 kuruş) negatif olamaz."},
        {"paid above total", 10, 12.5, "completed",
         "Bad state: GEÇMİŞ SATIŞ MUTABAKAT HATASI: Satış s1 için tahsilat tutarı (1250 kuruş) toplam tutarı (1000 "
         "kuruş) aşamaz."},
        {"lower-case refund is no exemption", -10, -10, "refund",
         "Bad state: GEÇMİŞ SATIŞ MUTABAKAT HATASI: Satış s1 için toplam tutar (-1000 kuruş) negatif olamaz."},
        {"a refund row keeps its negative amounts", -10, -10, "REFUND", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case inserts s1 again, so the previous row must go. The core side needs no reset,
        // because a failing case leaves no sales there and the one that succeeds comes last.
        legacy(QStringLiteral("DELETE FROM sales"));
        saleRow(QStringLiteral("s1"), c.total, c.paid, QStringLiteral("cash"), {}, QString::fromLatin1(c.status));
        const MigrationReport report = migrate(false);
        if (c.error) {
            EXPECT_FALSE(report.isSuccess);
            EXPECT_EQ(report.errorMessage.value_or(QString()), QString::fromUtf8(c.error));
            EXPECT_EQ(coreCount(QStringLiteral("sales")), 0);
        } else {
            ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
            EXPECT_EQ(coreRow(QStringLiteral("sales"), QStringLiteral("s1")).int64Or("total_cents", 0), -1000);
        }
    }
}

// An item must point at a product in core even if the legacy product is gone. A lost product gets
// a deleted, inactive placeholder under its old id, and items that name no product share a common
// one.
TEST_F(MigrationSalesTest, ItemsKeepAProductThroughHiddenPlaceholders) {
    addProduct(QStringLiteral("p1"), QStringLiteral("Çay"), 12.5);
    // The legacy sku is what arrives as the item's barcode in core.
    legacy(QStringLiteral("UPDATE products SET sku = 'BAR-1' WHERE id = 'p1'"));
    addCustomer(QStringLiteral("c1"), QStringLiteral("Ayşe"));
    saleRow(QStringLiteral("s1"), 37.5, 37.5, QStringLiteral("cash"), QStringLiteral("c1"));
    legacy(QStringLiteral("PRAGMA foreign_keys = OFF"));  // rows whose customer and products are gone
    saleRow(QStringLiteral("s2"), 5, 5, QStringLiteral("cash"), QStringLiteral("gitmis-musteri"));
    item(QStringLiteral("i1"), QStringLiteral("s1"), QStringLiteral("p1"), 2, 12.5, 25);
    item(QStringLiteral("i2"), QStringLiteral("s1"), QStringLiteral("silinmis"), 1, 12.5, 12.5);
    item(QStringLiteral("i3"), QStringLiteral("s2"), QString(), 1, 2.5, 2.5);
    item(QStringLiteral("i4"), QStringLiteral("s2"), QString(), 1, 2.5, 2.5);
    // This item belongs to a sale that does not exist and is dropped, which is why four of the
    // five items are counted below.
    item(QStringLiteral("i5"), QStringLiteral("yok"), QStringLiteral("p1"), 1, 1, 1);
    legacy(QStringLiteral("PRAGMA foreign_keys = ON"));

    {
        SCOPED_TRACE("without full scope");
        const MigrationReport report = migrate(false);
        ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
        EXPECT_EQ(report.saleItemCount, 0);
        EXPECT_EQ(coreCount(QStringLiteral("sale_items")), 0);
        EXPECT_EQ(coreCount(QStringLiteral("sales")), 2);
    }
    // Returns core to a state in which the same legacy data can be migrated again. Payments go
    // before sales, and sales before products and customers, so no remaining row points at a
    // deleted one. The default cash customer is kept.
    core().exec(QStringLiteral("DELETE FROM sale_payments; DELETE FROM sales; DELETE FROM products; DELETE FROM customers "
                               "WHERE id != 'customer-pesin-default'; DELETE FROM app_settings"));
    const MigrationReport report = migrate();
    ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(report.saleItemCount, 4);

    const SqliteRow i1 = coreRow(QStringLiteral("sale_items"), QStringLiteral("i1"));
    EXPECT_EQ(i1.textOr("barcode"), "BAR-1");
    EXPECT_EQ(i1.int64Or("unit_price_cents", 0), 1250);  // not the shadow column's default 0
    EXPECT_EQ(i1.int64Or("total_cents", 0), 2500);
    // The item's barcode and the placeholder product's barcode differ on purpose in the
    // expectations: BC- plus the id on the item, ORPHAN- plus the id on the product.
    EXPECT_EQ(coreRow(QStringLiteral("sale_items"), QStringLiteral("i2")).textOr("barcode"), "BC-silinmis");
    const SqliteRow placeholder = coreRow(QStringLiteral("products"), QStringLiteral("silinmis"));
    EXPECT_EQ(placeholder.textOr("barcode"), "ORPHAN-silinmis");
    EXPECT_EQ(placeholder.textOr("name"), "Eski silinmis");
    EXPECT_EQ(placeholder.int64Or("is_deleted", 0), 1);
    // The fallback of 1 is the opposite of the expected value, so a missing row or column cannot
    // pass as inactive.
    EXPECT_EQ(placeholder.int64Or("is_active", 1), 0);
    EXPECT_EQ(coreCount(QStringLiteral("sale_items"), QStringLiteral("product_id = 'p-legacy-orphaned'")), 2);
    EXPECT_EQ(coreRow(QStringLiteral("sales"), QStringLiteral("s1")).textOr("customer_id"), "c1");
    // The sale is kept although its customer is gone; the dangling id is replaced by null.
    EXPECT_TRUE(coreRow(QStringLiteral("sales"), QStringLiteral("s2")).isNull("customer_id"));
}

// The failure surfaces at s2, the second sale to use R-1. The count of 0 at the end shows that s1,
// which was acceptable by itself, is not kept either.
TEST_F(MigrationSalesTest, AReceiptNumberUsedTwiceNamesTheSale) {
    saleRow(QStringLiteral("s1"), 10, 10);
    saleRow(QStringLiteral("s2"), 0, 0);
    legacy(QStringLiteral("UPDATE sales SET receipt_no = 'R-1'"));
    const MigrationReport report = migrate(false);
    EXPECT_FALSE(report.isSuccess);
    EXPECT_EQ(report.errorMessage.value_or(QString()),
              "Bad state: Eski veri aktarılamadı: sales tablosuna eski kayıt s2 yazılamadı (fiş numarası veya işlem "
              "anahtarı başka bir satışta kullanılıyor).");
    EXPECT_EQ(migratedRowCount(), 0);
}

}  // namespace
}  // namespace korvala
