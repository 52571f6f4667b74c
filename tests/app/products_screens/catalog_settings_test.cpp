/*
 * Tests the catalogue settings without their page: first the plain rules for dialog input, list
 * order, deletion and access, then the controller over both backends. The controller tests share
 * one path: seed() stores products and the VAT list, entries() merges the two, planEdit() or
 * planDelete() turns an entry into a plan, and the controller carries it out. Results are checked
 * in the stored JSON, in the products and in the audit events. A plan refers to positions in the
 * list it was made from, so the list is read again after a successful write.
 */
#include <gtest/gtest.h>

#include "app/products_screens/products_screens_fixture.h"
#include "domain/models/auth_user.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/services/audit_service.h"
#include "presentation/controllers/catalog_settings_controller.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/products_page_services.h"

namespace korvala::testing {
namespace {

using namespace catalog_settings;

TEST(CatalogSettingsRulesTest, DialogChecksAndCanonicalNames) {
    struct Case {
        const char* name;
        const char* rate;
        // An empty optional means that no error is expected for that field.
        std::optional<QString> nameError;
        std::optional<QString> rateError;
        std::optional<QString> canonical;
        // Empty when no rate was typed and also when a check failed, so the errors are what tell
        // the two apart.
        std::optional<int> parsedRate;
    };
    // An empty rate is valid and means none. Both ends of 0 to 100 are accepted, while a sign or a
    // decimal point is refused even where the value would fit, as with +5. One error empties both
    // results: a blank name with rate 20 gives no rate either. Names follow Turkish case rules, so
    // İ becomes i and a leading ı becomes I.
    const std::vector<Case> cases{
        {"  süt   ÜRÜNLERİ ", "", {}, {}, QStringLiteral("Süt Ürünleri"), {}},
        {"ıslak MENDİL", " 18 ", {}, {}, QStringLiteral("Islak Mendil"), 18},
        {"Meyve", "0", {}, {}, QStringLiteral("Meyve"), 0},
        {"Meyve", "100", {}, {}, QStringLiteral("Meyve"), 100},
        {"Meyve", "101", {}, kRateInvalid, {}, {}},
        {"Meyve", "-1", {}, kRateInvalid, {}, {}},
        {"Meyve", "12.5", {}, kRateInvalid, {}, {}},
        {"Meyve", "+5", {}, kRateInvalid, {}, {}},
        {"   ", "20", kNameRequired, {}, {}, {}},
        {"", "abc", kNameRequired, kRateInvalid, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.rate);
        // The table holds UTF-8 bytes, so both texts are converted before the check.
        const DialogResult result = validate({QString::fromUtf8(c.name), QString::fromUtf8(c.rate)});
        EXPECT_EQ(result.nameError, c.nameError);
        EXPECT_EQ(result.rateError, c.rateError);
        EXPECT_EQ(result.name, c.canonical);
        EXPECT_EQ(result.rate, c.parsedRate);
    }
}

TEST(CatalogSettingsRulesTest, TheListInTurkishLowerCaseCharacterOrderWithInferredEntries) {
    // Mixes usable and odd entries: a rate given as text, one with a fraction, one missing, one
    // that is no number, an entry without a name and an element that is not an object.
    const QString stored = QStringLiteral(
        R"([{"name":"Zeytin","rate":1},{"name":"ÇAY","rate":"20"},{"name":"İçecek","rate":20.9},{"name":"Ağda"},)"
        R"({"name":"Ilık","rate":"x"},{"rate":8},"stray"])");
    // çay and zeytin match stored names once case is ignored and add nothing. gıda and GIDA fold
    // into one entry under the first spelling. Six stored objects and three new names make the
    // nine entries below; "stray" is dropped.
    const std::vector<Json> entries = buildEntries(stored, {QStringLiteral("çay"), QStringLiteral("Şeker"),
                                                            QStringLiteral("zeytin"), QStringLiteral("Ürün"),
                                                            QStringLiteral("gıda"), QStringLiteral("GIDA")});
    QStringList names;
    QStringList rates;
    for (const Json& entry : entries) {
        names << tileTitle(entry);
        rates << tileRate(entry);
    }
    // Sorted by the code of the lower-case letters, not by the Turkish alphabet: z, then ç, ü, ı
    // and ş. The nameless entry sorts as an empty name and so comes first, although its tile is
    // titled Kategori.
    EXPECT_EQ(names, (QStringList{"Kategori", "Ağda", "gıda", "İçecek", "Zeytin", "ÇAY", "Ürün", "Ilık", "Şeker"}));
    // The rates stand in the order of the names: the text "20" and the number 20.9 both show as
    // 20, while "x" counts as no rate.
    EXPECT_EQ(rates, (QStringList{"KDV %8", "KDV tanımlanmamış", "KDV tanımlanmamış", "KDV %20", "KDV %1", "KDV %20",
                                  "KDV tanımlanmamış", "KDV tanımlanmamış", "KDV tanımlanmamış"}));
    // Entry 2 is gıda, known only from the products. Entry 4 is Zeytin, which was stored and does
    // not carry the key at all.
    EXPECT_EQ(entries[2].value("inferred", false), true);
    EXPECT_FALSE(entries[4].contains("inferred"));
    EXPECT_TRUE(buildEntries(std::nullopt, {}).empty());
    // A missing list and text that cannot be parsed both give an empty result instead of an error.
    EXPECT_TRUE(buildEntries(QStringLiteral("{not json"), {}).empty());
}

TEST(CatalogSettingsRulesTest, TheDefaultCategoryInAnySpellingCannotBeDeleted) {
    const std::vector<Json> entries = buildEntries(
        QStringLiteral(R"([{"name":"Genel"},{"name":"GENEL"},{"name":"  genel "},{"name":""},{"name":"GENELX"}])"), {});
    // Counted because the loop alone would also pass over an empty list.
    int deletable = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(nameOf(entries[i]).toStdString());
        const std::optional<DeletePlan> plan = planDelete(entries, i);
        // Case and outer spaces do not matter for the default name, and the entry with an empty
        // name gets no plan either. GENELX only begins like it, so it can go.
        EXPECT_EQ(plan.has_value(), nameOf(entries[i]).trimmed() == u"GENELX");
        if (plan) ++deletable;
    }
    EXPECT_EQ(deletable, 1);
    EXPECT_EQ(deleteQuestion(QStringLiteral("Meyve")),
              "\"Meyve\" kategorisi silinecek. Bu kategorideki ürünler \"Genel\" kategorisine taşınacak ve ürünlerin "
              "mevcut KDV oranları korunacaktır.");
}

TEST(CatalogSettingsRulesTest, OnlyTheOwnerOrAHolderOfTheCodeOpensThePage) {
    struct Case {
        const char* name;
        UserRole role;
        QStringList permissions;
        bool opens;
    };
    // The role alone decides for the owner, who gets in with an unrelated permission. The cashier
    // and the sysadmin both depend on holding inventory:adjust.
    const std::vector<Case> cases{
        {"cashier with the role's defaults", UserRole::cashier, {}, false},
        {"cashier holding the code", UserRole::cashier, {"inventory:adjust"}, true},
        {"sysadmin without the code", UserRole::sysadmin, {"settings:view"}, false},
        {"sysadmin holding the code", UserRole::sysadmin, {"inventory:adjust"}, true},
        {"owner", UserRole::owner, {"sales:view"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AuthUser user;
        user.id = QStringLiteral("u1");
        user.role = c.role;
        user.permissions = c.permissions;
        EXPECT_EQ(mayOpen(&user), c.opens);
    }
    // With no user there is nobody to allow.
    EXPECT_FALSE(mayOpen(nullptr));
}

// Base for the controller tests: it seeds products and categories, builds the merged list and
// compares products afterwards.
class CatalogSettingsTest : public ProductsScreensTest {
protected:
    // Serves both as seed and as expected result, so a case can state a product before and after
    // in the same form.
    struct Stored {
        const char* id;
        const char* category;
        std::optional<int> vat;
    };

    void seed(const QString& vatList, const std::vector<Stored>& items) {
        for (const Stored& item : items) {
            products()->create(inCategory(QString::fromUtf8(item.id), QString::fromUtf8(item.category), item.vat));
        }
        storeVatCategories(vatList);
        // Listing comes last, so it runs over the products and the VAT list just stored.
        pageList();
    }
    std::vector<Json> entries() {
        // The settings value is dereferenced directly, so the settings must have loaded; the tests
        // call this after seed().
        return buildEntries(container().read(settingsNotifierProvider.notifier)->state().value()->vatCategories,
                            products()->getCategories());
    }
    std::optional<std::size_t> indexOf(const std::vector<Json>& list, const QString& name) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            // The spelling must match exactly: SÜT ÜRÜNLERİ is not found as Süt Ürünleri.
            if (nameOf(list[i]) == name) return i;
        }
        return std::nullopt;
    }
    // Every call makes a new controller over the current container, so it also works after a case
    // has replaced that container.
    CatalogSettingsController controller() { return CatalogSettingsController(catalogSettingsServices(container())); }
    void expectProducts(const std::vector<Stored>& expected) {
        for (const Stored& item : expected) {
            SCOPED_TRACE(item.id);
            const std::optional<ProductEntity> found = stored(QString::fromUtf8(item.id));
            // In a helper, ASSERT leaves only the helper: the remaining products are skipped, but
            // the calling test goes on.
            ASSERT_TRUE(found);
            EXPECT_EQ(found->category, QString::fromUtf8(item.category));
            EXPECT_EQ(found->vat, item.vat);
        }
    }
};

TEST_P(CatalogSettingsTest, SavesMoveTheProductsTheirCaseAsksFor) {
    struct Case {
        const char* name;
        QString vatList;
        std::vector<Stored> before;
        // Empty: adding.
        QString edited;
        QString typedName;
        QString typedRate;
        QString storedAfter;
        std::vector<Stored> after;
    };
    // Products follow a changed rate or a new name, not a new spelling alone. Meyve (1) renamed to
    // Sebze with 8 typed moves M1 and sets it to 8, while S1, already in Sebze, keeps 10. Without
    // a typed rate M1 moves but keeps 1, and the list stores null. Adding sebze finds the existing
    // Sebze, so its rate goes from 10 to 1 and S1 with it. The inferred kuruyemiş gets a rate of
    // 10, and its product takes both the rate and the new spelling.
    const std::vector<Case> cases{
        {"a new spelling of the same name moves nothing",
         R"([{"name":"SÜT ÜRÜNLERİ","rate":1}])", {{"S1", "SÜT ÜRÜNLERİ", 8}}, "SÜT ÜRÜNLERİ", "süt ÜRÜNLERİ", "1",
         R"([{"name":"Süt Ürünleri","rate":1}])", {{"S1", "SÜT ÜRÜNLERİ", 8}}},
        {"Meyve renamed Sebze merges, the typed rate differs from Meyve's",
         R"([{"name":"Meyve","rate":1},{"name":"Sebze","rate":10}])", {{"M1", "Meyve", 1}, {"S1", "Sebze", 10}},
         "Meyve", "Sebze", "8", R"([{"name":"Sebze","rate":8}])", {{"M1", "Sebze", 8}, {"S1", "Sebze", 10}}},
        {"Meyve renamed Sebze without a rate keeps the products' rates",
         R"([{"name":"Meyve","rate":1},{"name":"Sebze","rate":10}])", {{"M1", "Meyve", 1}, {"S1", "Sebze", 10}},
         "Meyve", "Sebze", "", R"([{"name":"Sebze","rate":null}])", {{"M1", "Sebze", 1}, {"S1", "Sebze", 10}}},
        {"adding sebze with rate 1 acts on Sebze", R"([{"name":"Sebze","rate":10}])", {{"S1", "Sebze", 10}}, "",
         "sebze", "1", R"([{"name":"Sebze","rate":1}])", {{"S1", "Sebze", 1}}},
        {"adding sebze without a rate changes no product", R"([{"name":"Sebze","rate":10}])", {{"S1", "Sebze", 10}}, "",
         "sebze", "", R"([{"name":"Sebze","rate":null}])", {{"S1", "Sebze", 10}}},
        {"a cleared rate leaves the rates", R"([{"name":"Meyve","rate":1}])", {{"M1", "Meyve", 1}}, "Meyve", "Meyve", "",
         R"([{"name":"Meyve","rate":null}])", {{"M1", "Meyve", 1}}},
        {"editing an inferred entry stores it", R"([])", {{"K1", "kuruyemiş", 8}}, "kuruyemiş", "Kuruyemiş", "10",
         R"([{"name":"Kuruyemiş","rate":10}])", {{"K1", "Kuruyemiş", 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on an empty catalogue of the same file.
        container_.reset();
        // The old container is already gone, so none of its providers keeps products that these
        // statements delete. The core backend has its stock movements cleared as well, before the
        // products.
        if (isCore()) activeDb().execute(QStringLiteral("DELETE FROM stock_movements"));
        activeDb().execute(QStringLiteral("DELETE FROM products"));
        container_ = makeContainer();
        seed(c.vatList, c.before);
        const std::vector<Json> list = entries();
        // No index means that planEdit() adds a category instead of editing one.
        const std::optional<std::size_t> original = c.edited.isEmpty() ? std::nullopt : indexOf(list, c.edited);
        // Without this check, a name missing from the list would quietly turn an edit case into an
        // adding case.
        ASSERT_EQ(original.has_value(), !c.edited.isEmpty());
        // The typed text passes the dialog's own check first, so the plan receives the canonical
        // name: sebze arrives as Sebze.
        const DialogResult typed = validate({c.typedName, c.typedRate});
        ASSERT_TRUE(typed.isValid());
        const CatalogSettingsController::Outcome outcome =
            runTask(controller().save(planEdit(list, original, *typed.name, typed.rate)));
        EXPECT_TRUE(outcome.isSaved);
        // The notice quotes the canonical name, not the text as typed.
        EXPECT_EQ(outcome.notice, QLatin1Char('"') + *typed.name + QStringLiteral("\" kategorisi kaydedildi."));
        EXPECT_EQ(parseJson(storedVatCategories()), parseJson(c.storedAfter));
        expectProducts(c.after);
    }
}

TEST_P(CatalogSettingsTest, DeletingMovesToGenelAndKeepsTheOtherEntriesInferredOnesToo) {
    // Only Sebze is in the VAT list, so Kuruyemiş and Bakliyat are inferred from their products.
    seed(R"([{"name":"Sebze","rate":10}])", {{"K1", "Kuruyemiş", 8}, {"B1", "Bakliyat", 1}, {"S1", "Sebze", 10}});
    const std::vector<Json> list = entries();
    const std::optional<DeletePlan> plan = planDelete(list, *indexOf(list, QStringLiteral("Kuruyemiş")));
    ASSERT_TRUE(plan);
    const CatalogSettingsController::Outcome outcome = runTask(controller().remove(*plan));
    EXPECT_TRUE(outcome.isSaved);
    EXPECT_EQ(outcome.notice, "\"Kuruyemiş\" kategorisi silindi ve ürünler \"Genel\" kategorisine taşındı.");
    // K1 changes its category but keeps its rate of 8, and the other two products are untouched.
    expectProducts({{"K1", "Genel", 8}, {"B1", "Bakliyat", 1}, {"S1", "Sebze", 10}});
    // The rest of the list is written out whole, so Bakliyat is now stored with a null rate and
    // its inferred mark. Genel is not added to the list, although K1 has just moved there.
    EXPECT_EQ(parseJson(storedVatCategories()),
              parseJson(QStringLiteral(R"([{"name":"Bakliyat","rate":null,"inferred":true},{"name":"Sebze","rate":10}])")));
    // The category names follow on the next list without another write.
    pageList();
    // Genel appears here because K1 now carries it, and Kuruyemiş is gone because no product does.
    EXPECT_EQ(*container().read(productCategoriesProvider),
              (std::vector<QString>{QStringLiteral("Bakliyat"), QStringLiteral("Genel"), QStringLiteral("Sebze")}));
}

TEST_P(CatalogSettingsTest, AFailedSettingsWriteLeavesTheProductsWhereTheyWere) {
    // M2 has the same category in another spelling, so both spellings are shown to stay put.
    seed(R"([{"name":"Meyve","rate":1},{"name":"Sebze","rate":10}])", {{"M1", "Meyve", 1}, {"M2", "MEYVE", 1}});
    std::vector<AuditEvent> audited;
    container().read(auditServiceProvider)->setListener([&](const AuditEvent& event) { audited.push_back(event); });
    const QString before = storedVatCategories();
    // The two backends keep their settings in tables of different names. The refusal starts after
    // seeding, since seeding writes there itself.
    refuseWrites(isCore() ? QStringLiteral("app_settings") : QStringLiteral("settings"));
    // One list serves both plans, because neither write succeeds and the stored state stays as it
    // was.
    const std::vector<Json> list = entries();

    const CatalogSettingsController::Outcome saved =
        runTask(controller().save(planEdit(list, indexOf(list, QStringLiteral("Meyve")), QStringLiteral("Sebze"), 8)));
    EXPECT_FALSE(saved.isSaved);
    EXPECT_EQ(saved.notice, "Kategori ayarları kaydedilemedi.");
    const CatalogSettingsController::Outcome removed =
        runTask(controller().remove(*planDelete(list, *indexOf(list, QStringLiteral("Meyve")))));
    EXPECT_FALSE(removed.isSaved);
    EXPECT_EQ(removed.notice, "Kategori silinirken ayarlar kaydedilemedi.");

    // Both plans would have moved products, one to Sebze and the other to Genel. A failed settings
    // write must leave no product moved ahead of the list.
    expectProducts({{"M1", "Meyve", 1}, {"M2", "MEYVE", 1}});
    EXPECT_EQ(storedVatCategories(), before);
    // An event would claim a change that did not happen.
    EXPECT_TRUE(audited.empty());
}

TEST_P(CatalogSettingsTest, ASaveIsAuditedAsTheAuditCentreWritesIt) {
    // There are no products, so the entries come from the VAT list alone.
    seed(R"([{"name":"Meyve","rate":1}])", {});
    std::vector<AuditEvent> audited;
    container().read(auditServiceProvider)->setListener([&](const AuditEvent& event) { audited.push_back(event); });
    std::vector<Json> list = entries();
    runTask(controller().save(planEdit(list, std::nullopt, QStringLiteral("Çay"), 20)));
    // Read again because Çay has been added; the second plan needs the list as it is now.
    list = entries();
    runTask(controller().save(planEdit(list, indexOf(list, QStringLiteral("Meyve")), QStringLiteral("Meyve"), 8)));
    // One event for each save. The check is an ASSERT because the lines below index into the
    // vector.
    ASSERT_EQ(audited.size(), 2u);
    EXPECT_EQ(audited[0].entityType, "product_category");
    EXPECT_EQ(audited[0].eventType, "category_created");
    EXPECT_EQ(audited[0].entityId, "Çay");
    // A new category has nothing before it, so the old value is absent rather than empty.
    EXPECT_FALSE(audited[0].oldValue);
    EXPECT_EQ(parseJson(*audited[0].newValue), parseJson(QStringLiteral(R"({"name":"Çay","rate":20})")));
    EXPECT_EQ(audited[1].eventType, "category_updated");
    // The old value shows the rate from before the save, 1, though 8 is stored by now.
    EXPECT_EQ(parseJson(*audited[1].oldValue), parseJson(QStringLiteral(R"({"name":"Meyve","rate":1})")));
    EXPECT_EQ(audited[1].notes, "Kategori ve varsayılan KDV ayarı değiştirildi.");
}

INSTANTIATE_TEST_SUITE_P(Engines, CatalogSettingsTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
