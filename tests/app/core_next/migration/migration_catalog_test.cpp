/*
 * Copies seeded users, categories, customers and products from a legacy database into an empty
 * core database and checks the rows that arrive. Each test writes the legacy side with raw SQL or
 * seeding helpers, calls migrate(), then reads the core side with coreRow, coreCount or a
 * repository. Both databases last for one test, so cases looped inside a test share them and must
 * undo or clear what they changed. Passing false to migrate() runs the narrower scope without
 * users and categories, so the tests on those two use the full run.
 */
#include <gtest/gtest.h>

#include "core_next/infrastructure/repositories/core_next_user_repository.h"
#include "domain/services/password_hash_service.h"
#include "migration_fixture.h"

namespace korvala {
namespace {

class MigrationCatalogTest : public testing::MigrationTest {
protected:
    // A nullopt user name or PIN is stored as SQL NULL, not as empty text. Name, role and
    // timestamps are fixed, so u2 gets the name "Ad u2".
    void addUser(const QString& id, const std::optional<QString>& username, const QString& email,
                 const QString& passwordHash, const std::optional<QString>& pinHash) {
        legacy(QStringLiteral("INSERT INTO users (id, name, email, password_hash, role, username, pin_hash, created_at, "
                              "updated_at) VALUES (?, ?, ?, ?, 'cashier', ?, ?, '2026-01-02T09:00:00.000', "
                              "'2026-01-02T09:00:00.000')"),
               {id, QStringLiteral("Ad ") + id, email, passwordHash, username ? SqliteValue(*username) : SqliteValue(),
                pinHash ? SqliteValue(*pinHash) : SqliteValue()});
    }
    // Inserts a plain product first and then overwrites one column at a time. QVariantMap iterates
    // in key order, so the updates do not follow the order in which a test lists its columns.
    void addLegacyProduct(const QString& id, const QVariantMap& columns) {
        addProduct(id, QStringLiteral("Ürün ") + id);
        for (auto it = columns.begin(); it != columns.end(); ++it) {
            // The value starts as NULL and stays so for a null variant. Doubles and ints are bound
            // as numbers, so 12.5 arrives as a real and 299 as an integer; other types go in as
            // text.
            SqliteValue value;
            if (it.value().typeId() == QMetaType::Double) value = it.value().toDouble();
            else if (it.value().typeId() == QMetaType::Int) value = static_cast<std::int64_t>(it.value().toInt());
            else if (!it.value().isNull()) value = it.value().toString();
            // A column name cannot be bound as a parameter, so the key is spliced into the SQL and
            // must be a literal column name. The value and the id are bound.
            legacy(QStringLiteral("UPDATE products SET %1 = ? WHERE id = ?").arg(it.key()), {value, id});
        }
    }
    // One service makes the seeded hashes and later verifies the migrated ones, so both ends work
    // with the same setting.
    const PasswordHashService hashes_{1000};
};

TEST_F(MigrationCatalogTest, EachHashKeepsItsOwnColumnAndTheUserSignsInWithThePassword) {
    const QString password = hashes_.hashPassword(QStringLiteral("Parola-123"));
    const QString pin = hashes_.hashPin(QStringLiteral("4321"));
    addUser(QStringLiteral("u1"), QStringLiteral("kasiyer"), QStringLiteral("k@dukkan.tr"), password, pin);
    // With no user name, the trimmed email takes its place in the core row, and the missing PIN
    // must stay NULL.
    addUser(QStringLiteral("u2"), std::nullopt, QStringLiteral("  sahip@dukkan.tr "), password, std::nullopt);
    // This user repeats the name of u1 under another email. The run must go on without it instead
    // of failing.
    addUser(QStringLiteral("u3"), QStringLiteral("kasiyer"), QStringLiteral("ikinci@dukkan.tr"), password, std::nullopt);

    const MigrationReport report = migrate();
    ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(report.userCount, 3);  // the clashing user name counts but is not written
    EXPECT_EQ(coreCount(QStringLiteral("users")), 2);

    const SqliteRow u1 = coreRow(QStringLiteral("users"), QStringLiteral("u1"));
    EXPECT_EQ(u1.textOr("password_hash"), password);
    EXPECT_EQ(u1.textOr("pin_hash"), pin);
    const SqliteRow u2 = coreRow(QStringLiteral("users"), QStringLiteral("u2"));
    EXPECT_EQ(u2.textOr("username"), "sahip@dukkan.tr");
    EXPECT_EQ(u2.textOr("display_name"), "Ad u2");
    EXPECT_TRUE(u2.isNull("pin_hash")) << "a password hash became a PIN hash";
    // The legacy text carries no zone and is read as local time. Building the expected value with
    // fromLocal keeps the check independent of the zone of the machine.
    EXPECT_EQ(u2.int64Or("created_at", 0), Timestamp::fromLocal(2026, 1, 2, 9, 0, 0).epochMilliseconds());

    // Signing in goes through the repository, from login name to user id to stored hash, so a hash
    // that was copied but cannot be found by name would still fail here.
    CoreNextUserRepository users(CoreNextRepositoryContext::fromCoreAppDatabase(*core_));
    for (const char* login : {"kasiyer", "sahip@dukkan.tr"}) {
        SCOPED_TRACE(login);
        const auto user = users.findByUsername(QString::fromUtf8(login));
        ASSERT_TRUE(user.has_value());
        const auto stored = users.getPasswordHash(user->id);
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(hashes_.verifyPassword(QStringLiteral("Parola-123"), *stored).isValid);
        // The wrong password shows that the verifier does tell hashes apart, so the success above
        // means something.
        EXPECT_FALSE(hashes_.verifyPassword(QStringLiteral("yanlış"), *stored).isValid);
    }
    EXPECT_TRUE(hashes_.verifyPin(QStringLiteral("4321"), u1.textOr("pin_hash")).isValid);
}

TEST_F(MigrationCatalogTest, CategoriesComeFromTheTableOrFromTheProductsWords) {
    // The legacy file has no categories table here, so the words on the products are the source.
    // The second product has the same word with blanks around it.
    addLegacyProduct(QStringLiteral("p1"), {{"category", "Kuru Gıda"}});
    addLegacyProduct(QStringLiteral("p2"), {{"category", "  Kuru Gıda "}});
    addLegacyProduct(QStringLiteral("p3"), {{"category", "İçecek"}});
    {
        SCOPED_TRACE("distinct words of the products");
        const MigrationReport report = migrate();
        ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
        // The count follows the three raw spellings, while only two rows are stored.
        EXPECT_EQ(report.categoryCount, 3);
        EXPECT_EQ(coreCount(QStringLiteral("categories")), 2);
        // The id is built from the word: "cat-", then the name in lower case with the blank turned
        // into an underscore, so "Kuru Gıda" gives cat-kuru_gıda.
        EXPECT_EQ(coreRow(QStringLiteral("categories"), QStringLiteral("cat-kuru_gıda")).textOr("name"), "Kuru Gıda");
        EXPECT_EQ(coreRow(QStringLiteral("products"), QStringLiteral("p1")).textOr("category_id"), "cat-kuru_gıda");
        // The padded word is not matched to the category, so this product arrives without one.
        // That is no error.
        EXPECT_TRUE(coreRow(QStringLiteral("products"), QStringLiteral("p2")).isNull("category_id"));
    }
}

TEST_F(MigrationCatalogTest, ACategoriesTableWinsAndUpsertsItsRows) {
    legacy(QStringLiteral("CREATE TABLE categories (id TEXT, name TEXT, color_hex TEXT, sort_order REAL)"));
    // Only k1 has both an id and a name. The row with an empty name and the row with a NULL id are
    // skipped without failing the run, which is why the count is 1.
    legacy(QStringLiteral("INSERT INTO categories VALUES ('k1', 'Süt', '#fff', 2.7), ('k2', '', NULL, 0), (NULL, 'Boş', NULL, 0)"));
    addLegacyProduct(QStringLiteral("p1"), {{"category", "Süt"}});
    addLegacyProduct(QStringLiteral("p2"), {{"category", "Kuru Gıda"}});
    const MigrationReport report = migrate();
    ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(report.categoryCount, 1);
    const SqliteRow category = coreRow(QStringLiteral("categories"), QStringLiteral("k1"));
    EXPECT_EQ(category.textOr("color_hex"), "#fff");
    // The real sort order is cut, not rounded: 2.7 becomes 2.
    EXPECT_EQ(category.int64Or("sort_order", -1), 2);
    EXPECT_EQ(coreRow(QStringLiteral("products"), QStringLiteral("p1")).textOr("category_id"), "k1");
    // Once the table exists, a product word it does not list creates no category, and the product
    // is left without a link.
    EXPECT_TRUE(coreRow(QStringLiteral("products"), QStringLiteral("p2")).isNull("category_id"));
}

TEST_F(MigrationCatalogTest, EveryBalanceIsProvenAgainstItsLedgerToTheKurus) {
    addCustomer(QStringLiteral("c1"), QStringLiteral("Ayşe"));
    addCustomer(QStringLiteral("c2"), QStringLiteral("Mehmet"));
    // A sale of 100 with 30 paid leaves 70 owed. Debt is negative in customers.balance, so the
    // triggers bring c1 to -70, which arrives as -7000.
    posting(QStringLiteral("f1"), QStringLiteral("sale"), QStringLiteral("c1"), 100, 30, 70,
            QStringLiteral("2026-03-01T10:00:00.000"), {}, QStringLiteral("veresiye"));
    {
        SCOPED_TRACE("balance kept by the ledger's own triggers");
        const MigrationReport report = migrate(false);
        ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
        EXPECT_EQ(coreRow(QStringLiteral("customers"), QStringLiteral("c1")).int64Or("balance_cents", 0), -7000);
    }
    // balance is the wrong figure written for the case, kept is the right one put back afterwards,
    // and expected is a part of the error message that must appear.
    struct Case {
        const char* name;
        const char* id;
        double balance;
        double kept;
        const char* expected;
    };
    // The first case is off by a single kuruş, -6999 against -7000. The second shows that a
    // customer without postings is held to a sum of zero, so a balance of 5.00 fails as 500
    // against 0.
    const Case cases[] = {
        {"one kuruş off", "c1", -69.99, -70,
         "Bad state: MÜŞTERİ BAKİYE SAPMASI TESPİT EDİLDİ! Müşteri: c1 (Ayşe) için customers.balance (-6999 kuruş) ile "
         "v_customer_ledger_effect defter toplamı (-7000 kuruş) uyuşmuyor! Finansal bütünlük ve adli kural gereği "
         "migrasyon güvenli biçimde durduruldu."},
        {"no ledger rows at all", "c2", 5.0, 0, "(500 kuruş) ile v_customer_ledger_effect defter toplamı (0 kuruş)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QString::fromLatin1(c.id);
        legacy(QStringLiteral("UPDATE customers SET balance = ? WHERE id = ?"), {c.balance, id});
        // The successful run above has already filled the core file, so a rolled back run is
        // recognised by an unchanged count, not by zero.
        const std::int64_t before = migratedRowCount();
        const MigrationReport report = migrate(false);
        EXPECT_FALSE(report.isSuccess);
        EXPECT_TRUE(report.errorMessage.value_or(QString()).contains(QString::fromUtf8(c.expected)))
            << report.errorMessage.value_or(QString()).toStdString();
        EXPECT_EQ(migratedRowCount(), before);
        // Without this, c1 would still be wrong when the case for c2 runs, and two customers would
        // fail the proof at once.
        legacy(QStringLiteral("UPDATE customers SET balance = ? WHERE id = ?"), {c.kept, id});
    }
}

TEST_F(MigrationCatalogTest, StaleShadowBalancesAreListedNeverFatal) {
    addCustomer(QStringLiteral("c1"), QStringLiteral("Ayşe"));
    addCustomer(QStringLiteral("c2"), QStringLiteral("Can"));
    addCustomer(QStringLiteral("c3"), QStringLiteral("Ece"));
    legacy(QStringLiteral("DROP VIEW v_customer_ledger_effect"));  // no view, no proof: only the shadow is compared
    // The balance gives 1250 and the shadow column holds 1249, so the reported difference is
    // shadow minus balance, -1. The row for c2 gives 300 - 0 = 300.
    legacy(QStringLiteral("UPDATE customers SET balance = 12.50, balance_minor = 1249 WHERE id = 'c1'"));
    legacy(QStringLiteral("UPDATE customers SET balance = 0, balance_minor = 300 WHERE id = 'c2'"));
    legacy(QStringLiteral("UPDATE customers SET balance = 4.00, balance_minor = 400, credit_limit = 250.5 WHERE id = 'c3'"));
    const MigrationReport report = migrate(false);
    ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
    // The comparison covers order and length, so c3, whose two figures agree at 400, must not be
    // listed. The core rows below take the balance and not the shadow.
    EXPECT_EQ(report.customerDiscrepancies,
              (std::vector<CustomerDiscrepancy>{{QStringLiteral("c1"), 1250, 1249, -1}, {QStringLiteral("c2"), 0, 300, 300}}));
    EXPECT_EQ(coreRow(QStringLiteral("customers"), QStringLiteral("c1")).int64Or("balance_cents", 0), 1250);
    // The fallback of -1 keeps a missing value from passing as the expected 0.
    EXPECT_EQ(coreRow(QStringLiteral("customers"), QStringLiteral("c2")).int64Or("balance_cents", -1), 0);
    EXPECT_EQ(coreRow(QStringLiteral("customers"), QStringLiteral("c3")).int64Or("credit_limit_cents", 0), 25050);
}

TEST_F(MigrationCatalogTest, BlankCustomerIdsBecomeTheWalkInCustomer) {
    // An id of three blanks is a real value to the legacy table. It lands on the same core id as
    // the walk-in row, so two legacy rows are counted and one is stored.
    legacy(QStringLiteral("INSERT INTO customers (id, name, created_at, updated_at) VALUES ('   ', 'İkinci peşin', "
                          "'2026-01-01', '2026-01-01')"));
    const MigrationReport report = migrate(false);
    ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(report.customerCount, 2);  // the file's own walk-in row and this one
    EXPECT_EQ(coreCount(QStringLiteral("customers"), QStringLiteral("id = 'customer-pesin-default'")), 1);
}

TEST_F(MigrationCatalogTest, ProductsTakeTheirKeysPricesAndDefaults) {
    // The barcode is left out, so the trimmed sku must step in as the key of the core product.
    addLegacyProduct(QStringLiteral("p1"), {{"sku", "  SKU-1 "}, {"price", 12.5}, {"purchase_price", 7.25}});
    addLegacyProduct(QStringLiteral("p2"), {{"price", 3.0}, {"price_minor", 299}, {"vat", 10}, {"sale_type", "weighed"}});
    // A vat of NULL must arrive as the default rate of 20, while p2 keeps its own 10.
    legacy(QStringLiteral("UPDATE products SET vat = NULL WHERE id = 'p1'"));
    const MigrationReport report = migrate(false);
    ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(report.productCount, 2);

    const SqliteRow p1 = coreRow(QStringLiteral("products"), QStringLiteral("p1"));
    EXPECT_EQ(p1.textOr("barcode"), "SKU-1");
    // The shadow column's default 0 beside a real price is no price at all.
    EXPECT_EQ(p1.int64Or("price_cents", 0), 1250);
    EXPECT_EQ(p1.int64Or("cost_price_cents", 0), 725);
    EXPECT_EQ(p1.int64Or("vat_rate", 0), 20);
    // The test gives no threshold, unit or stock for p1. These are the values a product seeded
    // without them must arrive with.
    EXPECT_DOUBLE_EQ(p1.realOr("critical_threshold", 0), 5.0);
    EXPECT_EQ(p1.textOr("unit"), "piece");
    EXPECT_DOUBLE_EQ(p1.realOr("stock_quantity", 0), 10.0);

    const SqliteRow p2 = coreRow(QStringLiteral("products"), QStringLiteral("p2"));
    EXPECT_EQ(p2.textOr("barcode"), "p2");  // no barcode, no sku: the id is the key
    // A filled price_minor wins over price: 299 is kept, although 3.0 would give 300.
    EXPECT_EQ(p2.int64Or("price_cents", 0), 299);
    EXPECT_EQ(p2.int64Or("vat_rate", 0), 10);
    // The unit follows sale_type: "weighed" turns into kg, while p1, which sets none, gets piece.
    EXPECT_EQ(p2.textOr("unit"), "kg");
}

TEST_F(MigrationCatalogTest, ConstraintBreachesNameTheTableAndTheLegacyRecord) {
    struct Case {
        const char* name;
        // Each case seeds its own rows. The lambda captures this to reach the protected helpers of
        // the fixture.
        std::function<void()> arrange;
        bool fullScope;
        const char* expected;
    };
    const Case cases[] = {
        {"two products with one barcode key",
         [this] {
             // "AYNI" and "AYNI " are different texts in the legacy file but the same key once
             // trimmed, so the clash appears only while p2 is being written.
             addLegacyProduct(QStringLiteral("p1"), {{"sku", "AYNI"}});
             addLegacyProduct(QStringLiteral("p2"), {{"sku", "AYNI "}});
         },
         false, "Bad state: Eski veri aktarılamadı: products tablosuna eski kayıt p2 yazılamadı (aynı değer başka bir kayıtta kullanılıyor)."},
        {"a category id naming no category",
         [this] {
             // The column is added here and stays for the rest of the test. A further case that
             // added it again would fail with a duplicate column.
             legacy(QStringLiteral("ALTER TABLE products ADD COLUMN category_id TEXT"));
             addLegacyProduct(QStringLiteral("p9"), {{"category_id", "yok"}});
         },
         false, "Bad state: Eski veri aktarılamadı: products tablosuna eski kayıt p9 yazılamadı (bağlı olduğu kayıt aktarılmadı)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Products left over from the case before would breach the constraint again and hide the
        // one under test.
        legacy(QStringLiteral("DELETE FROM products"));
        c.arrange();
        const MigrationReport report = migrate(c.fullScope);
        EXPECT_FALSE(report.isSuccess);
        EXPECT_EQ(report.errorMessage.value_or(QString()), QString::fromUtf8(c.expected));
        // No run in this test succeeds, so the core file must still be without migrated rows after
        // each case.
        EXPECT_EQ(migratedRowCount(), 0);
    }
}

}  // namespace
}  // namespace korvala
