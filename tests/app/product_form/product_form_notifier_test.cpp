/*
 * Checks the product form's rules at two levels. The plain tests feed hand-built products, states
 * and texts to ProductFormNotifier's static functions and the product_form helpers, with no
 * database behind them. The TEST_P cases drive a notifier over a real container and read the
 * outcome back from the repositories, the audit log, the telemetry file or the disk. Saves and
 * category picks are tasks, so runTask finishes them before anything is checked. gtest builds a
 * new fixture for each test, which is why the first generated UUID ends in 1 wherever one is
 * expected.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "app/product_form/product_form_fixture.h"
#include "infrastructure/services/audit_service.h"
#include "providers/audit_backup_repository_providers.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

using Field = ProductFormField;

// Flattens a whole opening state into one line, so a single comparison covers it. The texts come
// in their stored order: name, price, purchase price, quantity, minimum stock, VAT, barcode,
// grams; then unit key, unit, sale type, category and picture. An absent category or picture
// prints as "-".
QString initialText(const ProductFormState& s) {
    QStringList texts;
    for (const QString& text : s.texts) texts.append(text);
    return texts.join(u'|') + u' ' + s.unitKey + u' ' + s.unit + u' ' + s.saleType + u' ' +
           s.selectedCategory.value_or(QStringLiteral("-")) + u' ' + s.imageUrl.value_or(QStringLiteral("-"));
}

// Joins the messages that are set, in a fixed order, so an expected text also proves that the
// other fields raised nothing. A valid form gives an empty string.
QString errorsText(const ProductFormErrors& e) {
    QStringList parts;
    // Tests for presence, not for content: a message that is set but empty would still show, as
    // "vat=".
    const auto add = [&parts](const char* name, const std::optional<QString>& message) {
        if (message) parts.append(QString::fromLatin1(name) + u'=' + *message);
    };
    add("name", e.name);
    add("category", e.category);
    add("price", e.price);
    add("stock", e.stock);
    add("vat", e.vat);
    add("grams", e.minimumWeight);
    return parts.join(u';');
}

// The least that passes validation: the empty form plus a name, a price and a category. Extras
// stay closed and stock stays blank, so a case that changes one thing shows the error of that one
// thing.
ProductFormState validState() {
    ProductFormState s = ProductFormNotifier::initialState(std::nullopt);
    s.texts[std::size_t(Field::name)] = QStringLiteral("Çay");
    s.texts[std::size_t(Field::price)] = QStringLiteral("42,50");
    s.selectedCategory = QStringLiteral("İçecek");
    return s;
}

// Writes straight into the state. The notifier's own setText, used by the backend tests below,
// takes no part here.
void setText(ProductFormState& s, Field field, const QString& text) { s.texts[std::size_t(field)] = text; }

// The barcode field shows the product's id unless that id is a UUID, and an id such as 01234 keeps
// its leading zero. A zero price prints as "0,00", while a purchase price that was never set
// leaves its field empty.
TEST(ProductFormRulesTest, InitialValuesFollowTheProduct) {
    ProductEntity uuidProduct;
    uuidProduct.id = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
    uuidProduct.name = QStringLiteral("Simit");
    uuidProduct.price = 12.5;
    uuidProduct.quantity = 12;
    uuidProduct.vat = 10;
    uuidProduct.category = QStringLiteral("Fırın");
    uuidProduct.imageUrl.emplace(QStringLiteral("/resimler/simit.png"));
    // The fractional amounts show the formats apart: 210.4 opens as "210,40" because money takes
    // two decimals, while the quantity 2.5 opens as "2,5". For a kilogram product the default
    // minimum stock reads "5,0" instead of "5".
    ProductEntity weighed;
    weighed.id = QStringLiteral("01234");
    weighed.name = QStringLiteral("Fındık");
    weighed.price = 300;
    weighed.purchasePrice = 210.4;
    weighed.quantity = 2.5;
    weighed.saleType = QStringLiteral("weighed");
    weighed.unit = QStringLiteral("kg");
    weighed.minimumWeightGrams = 50;
    // Keeps the sale type "weighed" from the copy, so the expected "piece" shows that the unit
    // decides how the product opens. The minimum stock then reads "5", as for any other piece.
    ProductEntity pack = weighed;
    pack.name = QStringLiteral("Fındık Paket");
    pack.unit = QStringLiteral("paket");
    ProductEntity untracked;
    untracked.id = QStringLiteral("8690000000017");
    untracked.name = QStringLiteral("Poşet");
    // A null unit opens as "adet" with the key piece_adet.
    untracked.unit = QString();
    // A quantity other than zero, so that the empty stock field can come only from trackStock
    // being false.
    untracked.quantity = 7;
    untracked.trackStock = false;
    ProductEntity litre = untracked;
    litre.unit = QStringLiteral("lt");

    const struct {
        const char* name;
        std::optional<ProductEntity> product;
        QString expected;
    } cases[] = {
        {"no product", std::nullopt, "||||5|1||20 piece_adet adet piece - -"},
        {"a UUID id leaves the barcode empty", uuidProduct,
         "Simit|12,50||12|5|10||20 piece_adet adet piece Fırın /resimler/simit.png"},
        {"a weighed product in kilograms", weighed,
         "Fındık|300,00|210,40|2,5|5,0|1|01234|50 weighed_kg kg weighed Genel -"},
        {"a pack name opens as pieces in its unit", pack,
         "Fındık Paket|300,00|210,40|2,5|5|1|01234|50 piece_paket paket piece Genel -"},
        {"untracked stock shows an empty field", untracked,
         "Poşet|0,00|||5|1|8690000000017|20 piece_adet adet piece Genel -"},
        {"a known unit keeps its key", litre, "Poşet|0,00|||5|1|8690000000017|20 piece_lt lt piece Genel -"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(initialText(ProductFormNotifier::initialState(c.product)), c.expected) << c.name;
    }
}

// VAT and grams are checked only while the extras are open, and grams only for weighed goods;
// name, category, price and stock are checked either way. The ceiling is inclusive: 10000000
// passes.
TEST(ProductFormRulesTest, ValidationWithTheExtrasOpenAndClosed) {
    using Change = std::function<void(ProductFormState&)>;
    // Sets the key and the sale type together because these states are written by hand; in the
    // running form selectUnit changes both.
    const auto weighed = [](ProductFormState& s) {
        s.unitKey = QStringLiteral("weighed_kg");
        s.saleType = QStringLiteral("weighed");
    };
    const struct {
        const char* name;
        Change change;
        QString expected;
    } cases[] = {
        {"a valid form", [](ProductFormState&) {}, ""},
        {"a blank name", [](ProductFormState& s) { setText(s, Field::name, QStringLiteral("   ")); },
         "name=Lütfen ürün adı giriniz."},
        {"no category", [](ProductFormState& s) { s.selectedCategory.reset(); }, "category=Lütfen bir kategori seçiniz."},
        {"no price", [](ProductFormState& s) { setText(s, Field::price, QStringLiteral(" ")); }, "price=Fiyat giriniz."},
        {"grouped thousands", [](ProductFormState& s) { setText(s, Field::price, QStringLiteral("1.234,50")); },
         "price=Geçerli fiyat giriniz."},
        {"a dot as the mark", [](ProductFormState& s) { setText(s, Field::price, QStringLiteral("12.5")); }, ""},
        {"a price past the shop's ceiling", [](ProductFormState& s) { setText(s, Field::price, QStringLiteral("99999999999")); },
         "price=Fiyat en fazla ₺10.000.000,00 olabilir."},
        {"the ceiling itself", [](ProductFormState& s) { setText(s, Field::price, QStringLiteral("10000000")); }, ""},
        {"a negative stock", [](ProductFormState& s) { setText(s, Field::quantity, QStringLiteral("-3")); },
         "stock=Geçerli stok giriniz."},
        {"a stock of two marks", [](ProductFormState& s) { setText(s, Field::quantity, QStringLiteral("2,5,1")); },
         "stock=Geçerli stok giriniz."},
        {"closed extras take the defaults",
         [&](ProductFormState& s) {
             // Both texts are blank here and would be refused with the extras open. Closed, they
             // raise nothing, so a user who never opened the extras is not stopped by fields out
             // of sight.
             weighed(s);
             setText(s, Field::vat, QString());
             setText(s, Field::minimumWeight, QString());
         },
         ""},
        {"open extras refuse an empty rate",
         [](ProductFormState& s) {
             // A blank rate gets the message "KDV", while one that is typed but unusable gets
             // "Sayı". Spaces alone count as blank.
             s.showExtras = true;
             setText(s, Field::vat, QStringLiteral(" "));
         },
         "vat=KDV"},
        {"a rate with a fraction",
         [](ProductFormState& s) {
             // Rates are whole percentages: 8.5 is refused even though the dot is a valid decimal
             // mark in a price.
             s.showExtras = true;
             setText(s, Field::vat, QStringLiteral("8.5"));
         },
         "vat=Sayı"},
        {"a rate above a hundred",
         [](ProductFormState& s) {
             s.showExtras = true;
             setText(s, Field::vat, QStringLiteral("101"));
         },
         "vat=Sayı"},
        {"a rate of a hundred",
         [](ProductFormState& s) {
             // With the 101 of the case before, this fixes the upper bound: 100 is the last rate
             // accepted.
             s.showExtras = true;
             setText(s, Field::vat, QStringLiteral("100"));
         },
         ""},
        {"open extras refuse no grams for weighed goods",
         [&](ProductFormState& s) {
             weighed(s);
             s.showExtras = true;
             setText(s, Field::minimumWeight, QString());
         },
         "grams=Geçerli minimum gram giriniz."},
        {"zero grams",
         [&](ProductFormState& s) {
             weighed(s);
             s.showExtras = true;
             setText(s, Field::minimumWeight, QStringLiteral("0"));
         },
         "grams=Geçerli minimum gram giriniz."},
        {"grams do not count for pieces",
         [](ProductFormState& s) {
             // validState() sells by the piece, so blank grams pass even with the extras open.
             s.showExtras = true;
             setText(s, Field::minimumWeight, QString());
         },
         ""},
    };
    for (const auto& c : cases) {
        // A new valid state for each case; a shared one would carry the errors of earlier changes
        // into later rows.
        ProductFormState state = validState();
        c.change(state);
        EXPECT_EQ(errorsText(ProductFormNotifier::validate(state)), c.expected) << c.name;
    }
}

// Either mark starts the fraction, but not both in one text, so "1.234,50" is no amount. Digits
// past the second round half up: "0,005" is half a kurus and becomes 1, "0,004" becomes 0,
// "19,999" becomes 2000. Zero and nullopt differ: "0,004" is an amount of nothing, while "", "."
// and "-5" are no amount at all.
TEST(ProductFormRulesTest, TypedAmountsReadToTheKurus) {
    const struct {
        QString text;
        std::optional<std::int64_t> kurus;
    } cases[] = {
        {"12,5", 1250},   {"12.5", 1250},        {" 7. ", 700},         {",5", 50},
        {"0,005", 1},     {"0,004", 0},          {"19,999", 2000},      {"1.234,50", std::nullopt},
        {"", std::nullopt}, {".", std::nullopt}, {"12a", std::nullopt}, {"-5", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(product_form::parseKurus(c.text), c.kurus) << c.text.toStdString();
}

TEST(ProductFormRulesTest, FieldFiltersKeepWhatTheFieldTakes) {
    // leadingDecimal stops at the first character that cannot continue the number: the second
    // comma ends "12,5,3" at "12,5", and the letter ends "2a5" at "2", dropping the 5 behind it.
    EXPECT_EQ(product_form::leadingDecimal(QStringLiteral("12,5,3")), QStringLiteral("12,5"));
    EXPECT_EQ(product_form::leadingDecimal(QStringLiteral("2a5")), QStringLiteral("2"));
    // decimalDigits removes foreign characters wherever they stand and reads on, so the sign in
    // front and the letters behind both go. digitsOnly below removes the decimal mark as well.
    EXPECT_EQ(product_form::decimalDigits(QStringLiteral("₺12,5 TL")), QStringLiteral("12,5"));
    EXPECT_EQ(product_form::digitsOnly(QStringLiteral("%18.")), QStringLiteral("18"));
}

TEST(ProductFormRulesTest, CategoryPillsAndPickerTexts) {
    const std::vector<QString> six{"Genel", "Gıda", "İçecek", "Fırın", "Süt", "Temizlik"};
    std::vector<QString> seven = six;
    seven.push_back(QStringLiteral("Şarküteri"));
    // By name in Turkish order, the chosen one among them: the same places at every opening.
    const std::vector<QString> sixInOrder{"Fırın", "Genel", "Gıda", "İçecek", "Süt", "Temizlik"};
    // Up to six categories all get a pill, so the choice makes no difference to the result.
    EXPECT_EQ(product_form::categoryPills(six, std::nullopt), sixInOrder);
    for (const QString& chosen : six) EXPECT_EQ(product_form::categoryPills(six, chosen), sixInOrder) << chosen.toStdString();
    // The button's text changes once there are more categories than pills: six still offer just a
    // new one, seven also offer the whole list.
    EXPECT_EQ(product_form::categoryPickerButtonText(six), QStringLiteral("Yeni Kategori"));
    EXPECT_EQ(product_form::categoryPickerButtonText(seven), QStringLiteral("Tümü / Yeni"));
    // Şarküteri stands seventh in the list. It gets a pill here because it is chosen, making
    // seven; with Gıda chosen below, the first six remain and it is left out.
    EXPECT_EQ(product_form::categoryPills(seven, QStringLiteral("Şarküteri")),
              (std::vector<QString>{"Fırın", "Genel", "Gıda", "İçecek", "Süt", "Şarküteri", "Temizlik"}));
    EXPECT_EQ(product_form::categoryPills(seven, QStringLiteral("Gıda")),
              (std::vector<QString>{"Fırın", "Genel", "Gıda", "İçecek", "Süt", "Temizlik"}));

    // The search text is trimmed and compared under Turkish case, where ı and i are different
    // letters: "ı" finds Gıda and Fırın but not İçecek or Temizlik. Matches keep the list's order,
    // unlike the sorted pills.
    EXPECT_EQ(product_form::pickerMatches(seven, QStringLiteral(" ı ")), (std::vector<QString>{"Gıda", "Fırın"}));
    EXPECT_EQ(product_form::pickerMatches(seven, QStringLiteral("İÇ")), (std::vector<QString>{"İçecek"}));
    EXPECT_EQ(product_form::pickerAddLabel(seven, QStringLiteral("GENEL")), std::nullopt);
    EXPECT_EQ(product_form::pickerAddLabel(seven, QStringLiteral("GIDA")), std::nullopt);
    // The label trims the ends but keeps the inner spaces as typed. They are collapsed later, when
    // choosePickedCategory stores the name.
    EXPECT_EQ(product_form::pickerAddLabel(seven, QStringLiteral("  kuru   yemiş ")),
              QStringLiteral("\"kuru   yemiş\" kategorisini ekle"));
    EXPECT_EQ(product_form::pickerAddLabel(seven, QStringLiteral("   ")), std::nullopt);
}

// Needs a temporary folder and no container, so these cases run once and not per backend.
class ProductImageTargetTest : public TempDirTest {};

// Slashes, backslashes and colons become "_" and leading dots are dropped: "../../etc/passwd"
// turns into ".._.._etc_passwd" and then "_.._etc_passwd". An id that leaves no usable name is
// refused. Windows device names get a "_" in front, judged by the part before the dot and in
// either case, as with "lpt9.x". The extension comes from the picked file, or is ".jpg" if it has
// none.
TEST_F(ProductImageTargetTest, OutsideIdsNameACopyInsideTheFolderOrNothing) {
    const QString folder = QDir(path()).filePath(QStringLiteral("product_images"));
    const struct {
        QString id;
        QString picked;
        QString expected;  // empty: refused
    } cases[] = {
        {"8690000000017", "/tmp/elma.png", "8690000000017.png"},
        {"8690000000017", "/tmp/elma", "8690000000017.jpg"},
        {"../../etc/passwd", "/tmp/a.png", "_.._etc_passwd.png"},
        {"..\\..\\x", "/tmp/a.png", "_.._x.png"},
        {"C:\\temp\\x", "/tmp/a.png", "C__temp_x.png"},
        {"..", "/tmp/a.png", ""},
        {":", "/tmp/a.png", ""},
        {"/", "/tmp/a.png", ""},
        {"CON", "/tmp/a.png", "_CON.png"},
        {"nul", "/tmp/a.png", "_nul.png"},
        {"COM1", "/tmp/a", "_COM1.jpg"},
        {"lpt9.x", "/tmp/a.png", "_lpt9.x.png"},
    };
    for (const auto& c : cases) {
        // One table serves both outcomes. A refused row that returns a path fails, since its empty
        // name points at the folder itself; an accepted row that throws fails in the catch, where
        // its expected name is not empty.
        try {
            const QString target = product_form::productImageTarget(path(), c.id, c.picked);
            EXPECT_EQ(target, QDir(folder).filePath(c.expected)) << c.id.toStdString();
        } catch (const StateError& error) {
            EXPECT_TRUE(c.expected.isEmpty()) << c.id.toStdString();
            EXPECT_EQ(error.message(), QStringLiteral("Ürün görseli kaydedilemedi."));
        }
    }
}

// Adds nothing to the fixture but gives these tests a suite name of their own, to which the
// instantiation at the end ties the backends.
class ProductFormNotifierTest : public ProductFormTest {};

// Builds the entity without saving it, which keeps the rules for texts and defaults apart from
// storage.
TEST_P(ProductFormNotifierTest, TheEntityBuiltOnSave) {
    ProductEntity uuidProduct = shelfProduct(QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301"), QStringLiteral("Simit"), 10);
    // These four values have no text field in the form. An edit has to carry them over from the
    // opened product, or saving would wipe them.
    uuidProduct.description = QStringLiteral("Susamlı");
    uuidProduct.brand = QStringLiteral("Fırıncı");
    uuidProduct.shelfCode = QStringLiteral("R3");
    uuidProduct.origin = QStringLiteral("ALMANYA");

    const auto added = form();
    added->setText(Field::name, QStringLiteral("  Çay  "));
    added->setText(Field::price, QStringLiteral("12,5"));
    // The barcode is trimmed and loses its leading zero: thirteen digits become the twelve of
    // 869000012345, which is then the product's id.
    added->setText(Field::barcode, QStringLiteral(" 0869000012345 "));
    // With an empty list there is no rate to look up, so VAT stays at the form's default of 1.
    added->selectCategory(QStringLiteral("İçecek"), {});
    ProductEntity entity = added->buildEntity();
    EXPECT_EQ(entity.id, QStringLiteral("869000012345"));
    EXPECT_EQ(entity.name, QStringLiteral("Çay"));
    EXPECT_EQ(entity.price, 12.5);
    EXPECT_EQ(entity.purchasePrice, 0.0);
    EXPECT_EQ(entity.vat, 1);
    EXPECT_EQ(entity.minimumWeightGrams, 20);
    EXPECT_EQ(entity.minStock, 5.0);
    // A blank quantity means that stock is not tracked, with zero as the stored amount. Typing
    // "2,5" further down turns tracking on.
    EXPECT_FALSE(entity.trackStock);
    EXPECT_EQ(entity.quantity, 0.0);
    EXPECT_EQ(entity.origin, QStringLiteral("TÜRKİYE"));

    added->setText(Field::barcode, QString());
    added->setText(Field::price, QStringLiteral("12.5"));
    added->selectUnit(QStringLiteral("weighed_kg"));
    added->setText(Field::quantity, QStringLiteral("2,5"));
    entity = added->buildEntity();
    // With the barcode cleared, the id comes from the UUID source. It is the first one handed out,
    // so the build above, which had a barcode, used none.
    EXPECT_EQ(entity.id, QStringLiteral("00000000-0000-4000-8000-000000000001"));
    EXPECT_EQ(entity.price, 12.5);
    EXPECT_EQ(entity.unit, QStringLiteral("kg"));
    EXPECT_EQ(entity.saleType, QStringLiteral("weighed"));
    EXPECT_EQ(entity.quantity, 2.5);
    EXPECT_TRUE(entity.trackStock);

    // The barcode field opens empty for a UUID id. An edit must then keep the old id; taking a new
    // one, as an added product does, would leave the stored product behind.
    const auto edited = form(true, uuidProduct);
    edited->setText(Field::quantity, QString());
    entity = edited->buildEntity();
    EXPECT_EQ(entity.id, uuidProduct.id);
    EXPECT_EQ(entity.quantity, 0.0);
    EXPECT_FALSE(entity.trackStock);
    EXPECT_EQ(entity.vat, 10);
    EXPECT_EQ(entity.description, QStringLiteral("Susamlı"));
    EXPECT_EQ(entity.brand, QStringLiteral("Fırıncı"));
    EXPECT_EQ(entity.shelfCode, QStringLiteral("R3"));
    EXPECT_EQ(entity.origin, QStringLiteral("ALMANYA"));
}

// Opening a product and unfolding the extras change nothing that would be saved, so neither sets
// the mark.
TEST_P(ProductFormNotifierTest, TheDirtyMarkCountsOnlyTheUsersChanges) {
    const auto edited = form(true, shelfProduct(QStringLiteral("8690000000017"), QStringLiteral("Ayran"), 15));
    EXPECT_FALSE(edited->state().isDirty);
    edited->setShowExtras(true);
    EXPECT_FALSE(edited->state().isDirty);
    // Clearing the picture counts as a change even though shelfProduct has none: the user's action
    // sets the mark, not a comparison of values.
    const std::vector<std::function<void(ProductFormNotifier&)>> changes{
        [](ProductFormNotifier& f) { f.setText(Field::name, QStringLiteral("Ayran 1L")); },
        [](ProductFormNotifier& f) { f.selectUnit(QStringLiteral("piece_lt")); },
        [](ProductFormNotifier& f) { f.pickVatRate(20); },
        [](ProductFormNotifier& f) { f.selectCategory(QStringLiteral("Süt"), {}); },
        [](ProductFormNotifier& f) { f.setImageUrl(std::nullopt); },
        [](ProductFormNotifier& f) { f.applyScan(QStringLiteral("0869000012345")); },
        [](ProductFormNotifier& f) { f.generateInternalBarcode(); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // A new form for each change, since the mark set by the first one would hide a later one
        // that fails to set it.
        const auto fresh = form(true, shelfProduct(QStringLiteral("8690000000017"), QStringLiteral("Ayran"), 15));
        changes[i](*fresh);
        EXPECT_TRUE(fresh->state().isDirty) << "change " << i;
    }
}

TEST_P(ProductFormNotifierTest, AScanAndTheInternalBarcodeFillTheBarcode) {
    const auto added = form();
    // The scan returns the same shortened code that it writes into the field, and it opens the
    // extras.
    EXPECT_EQ(added->applyScan(QStringLiteral("0869000012345")), QStringLiteral("869000012345"));
    EXPECT_EQ(added->state().text(Field::barcode), QStringLiteral("869000012345"));
    EXPECT_TRUE(added->state().showExtras);

    // The clock must be set before the call because the code is made from it: 5 microseconds ends
    // the first twelve digits as 200000000005. Of the thirteenth digit only its presence is
    // checked.
    clock_.set(Timestamp::fromMicroseconds(5));
    added->generateInternalBarcode();
    const QString code = added->state().text(Field::barcode);
    EXPECT_EQ(code.left(12), QStringLiteral("200000000005"));
    EXPECT_EQ(code.size(), 13);
}

TEST_P(ProductFormNotifierTest, ASaveStoresTheProductAndItsCategoryRate) {
    std::vector<AuditEvent> audited;
    // The listener has to be in place before the first save, or its event would be missed. The
    // audit_logs query below checks the stored row separately.
    container().read(auditServiceProvider)->setListener([&](const AuditEvent& event) { audited.push_back(event); });
    const auto added = form();
    added->setText(Field::name, QStringLiteral("Çay"));
    added->setText(Field::price, QStringLiteral("42,5"));
    added->setText(Field::quantity, QStringLiteral("30"));
    added->setText(Field::barcode, QStringLiteral("8690000000017"));
    added->selectCategory(QStringLiteral("İçecek"), {});

    const ProductFormNotifier::SaveOutcome outcome = runTask(added->save());
    EXPECT_EQ(outcome.kind, ProductFormNotifier::SaveOutcome::Kind::saved);
    EXPECT_EQ(outcome.notice, QStringLiteral("Çay eklendi."));
    EXPECT_FALSE(added->state().isSaving);
    const std::optional<ProductEntity> product = stored(QStringLiteral("8690000000017"));
    ASSERT_TRUE(product);
    EXPECT_EQ(product->priceCents(), 4250);
    EXPECT_EQ(product->quantity, 30.0);
    EXPECT_EQ(product->category, QStringLiteral("İçecek"));
    ASSERT_EQ(audited.size(), 1u);
    EXPECT_EQ(audited[0].eventType, QStringLiteral("product_created"));
    EXPECT_EQ(db().query(QStringLiteral("SELECT id FROM audit_logs WHERE action = 'product_created'")).size(), 1u);
    // The save also records the category with the form's rate, here the default of 1, although the
    // user never opened the VAT field.
    EXPECT_EQ(storedVatCategories(), QStringLiteral(R"([{"name":"İçecek","rate":1}])"));

    // The same barcode again is refused; nothing more is stored or audited.
    const auto again = form();
    again->setText(Field::name, QStringLiteral("Başka Çay"));
    again->setText(Field::price, QStringLiteral("10"));
    again->setText(Field::barcode, QStringLiteral("8690000000017"));
    again->selectCategory(QStringLiteral("İçecek"), {});
    // A refused save comes back as an outcome of kind failed and not as an exception. isSaving is
    // cleared and the typed texts stay, so the user can correct the barcode and try again.
    const ProductFormNotifier::SaveOutcome refused = runTask(again->save());
    EXPECT_EQ(refused.kind, ProductFormNotifier::SaveOutcome::Kind::failed);
    EXPECT_EQ(refused.notice, QStringLiteral("Ürün eklenemedi. Barkod başka bir ürüne ait olabilir."));
    EXPECT_FALSE(again->state().isSaving);
    EXPECT_EQ(again->state().text(Field::name), QStringLiteral("Başka Çay"));
    EXPECT_EQ(stored(QStringLiteral("8690000000017"))->name, QStringLiteral("Çay"));
    EXPECT_EQ(products()->count(), 1);
    EXPECT_EQ(audited.size(), 1u);
    // One record in total: the refusal is reported once, and the successful save before it left
    // none in this context.
    EXPECT_EQ(telemetry(QStringLiteral("product_form_save")), QStringList{QStringLiteral("error")});
}

TEST_P(ProductFormNotifierTest, AnEditMovesTheProductToItsNewBarcode) {
    products()->create(shelfProduct(QStringLiteral("8690000000017"), QStringLiteral("Ayran"), 15));
    // The form is opened on the stored product, whose id tells the save which row to move when the
    // barcode changes.
    const auto edited = form(true, stored(QStringLiteral("8690000000017")));
    edited->setText(Field::barcode, QStringLiteral("8690000000024"));
    edited->setText(Field::price, QStringLiteral("17,25"));
    const ProductFormNotifier::SaveOutcome outcome = runTask(edited->save());
    EXPECT_EQ(outcome.notice, QStringLiteral("Ayran güncellendi."));
    // The product moves and is not copied: the old id finds nothing, and the new one carries the
    // stock of 12 along.
    EXPECT_FALSE(stored(QStringLiteral("8690000000017")));
    const std::optional<ProductEntity> moved = stored(QStringLiteral("8690000000024"));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->priceCents(), 1725);
    EXPECT_EQ(moved->quantity, 12.0);
    // The price went from 15 to 17,25, which leaves one price_changed row beside the change of id.
    EXPECT_EQ(db().query(QStringLiteral("SELECT id FROM audit_logs WHERE action = 'price_changed'")).size(), 1u);

    // An edit route opened without a product stores nothing.
    const auto orphan = form(true, std::nullopt);
    // Every required field is filled, so the failure comes from the missing product and not from
    // validation. The count of 1 below is the moved Ayran.
    orphan->setText(Field::name, QStringLiteral("Kefir"));
    orphan->setText(Field::price, QStringLiteral("20"));
    orphan->setText(Field::barcode, QStringLiteral("8690000000031"));
    orphan->selectCategory(QStringLiteral("Süt"), {});
    EXPECT_EQ(runTask(orphan->save()).notice, QStringLiteral("Kefir güncellenemedi. Bilgileri kontrol edin."));
    EXPECT_EQ(products()->count(), 1);
}

// The form's default rate of 1 stays when the list gives a null rate, no rate or no such category.
// A rate picked by the user wins over the list.
TEST_P(ProductFormNotifierTest, ChoosingACategoryFillsItsRateUnlessTheUserChoseOne) {
    storeVatCategories(QStringLiteral(R"([{"name":"İçecek","rate":10},{"name":"Gıda","rate":null},)"
                                      R"({"name":"Temizlik"},{"name":"ısıtıcı","rate":20},7])"));
    const std::vector<Json> list = product_form::parseVatCategories(
        container().read(settingsNotifierProvider.notifier)->state().value()->vatCategories);
    // The stored text has five elements; the bare 7 is not an object and is skipped. Those without
    // a usable rate are kept.
    ASSERT_EQ(list.size(), 4u);
    const struct {
        const char* name;
        QString category;
        std::optional<int> pickedFirst;
        QString vat;
    } cases[] = {
        {"a set rate", QStringLiteral("İçecek"), std::nullopt, QStringLiteral("10")},
        {"the Turkish capitals of a set rate", QStringLiteral("İÇECEK"), std::nullopt, QStringLiteral("10")},
        {"a dotless capital I", QStringLiteral("ISITICI"), std::nullopt, QStringLiteral("20")},
        {"a rate the user picked first", QStringLiteral("İçecek"), 20, QStringLiteral("20")},
        {"a null rate", QStringLiteral("Gıda"), std::nullopt, QStringLiteral("1")},
        {"an element without a rate", QStringLiteral("Temizlik"), std::nullopt, QStringLiteral("1")},
        {"a category the list lacks", QStringLiteral("Fırın"), std::nullopt, QStringLiteral("1")},
    };
    for (const auto& c : cases) {
        const auto added = form();
        // The pick must come before the category. Afterwards it would simply overwrite the 10 from
        // the list and prove nothing about which one wins.
        if (c.pickedFirst) added->pickVatRate(*c.pickedFirst);
        added->selectCategory(c.category, list);
        EXPECT_EQ(added->state().text(Field::vat), c.vat) << c.name;
        // selectCategory keeps the spelling it is given, so "İÇECEK" stays in capitals although it
        // matched "İçecek". Only choosePickedCategory, tested next, changes a name to its
        // canonical form.
        EXPECT_EQ(added->state().selectedCategory, c.category) << c.name;
    }
}

TEST_P(ProductFormNotifierTest, ThePickedNameIsCanonicalAndAddedOnceUnderTurkishCase) {
    storeVatCategories(QStringLiteral(R"([{"name":"Gıda","rate":8}])"));
    const std::vector<QString> pool{QStringLiteral("Genel"), QStringLiteral("Gıda")};
    const std::vector<Json> list = product_form::parseVatCategories(storedVatCategories());

    const auto form1 = form();
    // GIDA matches the pool's Gıda, so the form takes that spelling and its rate of 8, and the
    // stored list is left as it was.
    runTask(form1->choosePickedCategory(QStringLiteral("GIDA"), pool, list));
    EXPECT_EQ(form1->state().selectedCategory, QStringLiteral("Gıda"));
    EXPECT_EQ(form1->state().text(Field::vat), QStringLiteral("8"));
    EXPECT_EQ(storedVatCategories(), QStringLiteral(R"([{"name":"Gıda","rate":8}])"));

    const auto form2 = form();
    // A new name is trimmed, its inner spaces are collapsed and each word is capitalised by
    // Turkish rules, giving "Kuru Yemiş". It is written to the settings at once, without a save of
    // the product.
    runTask(form2->choosePickedCategory(QStringLiteral("  kuru   YEMİŞ "), pool, list));
    EXPECT_EQ(form2->state().selectedCategory, QStringLiteral("Kuru Yemiş"));
    EXPECT_EQ(storedVatCategories(), QStringLiteral(R"([{"name":"Gıda","rate":8},{"name":"Kuru Yemiş","rate":1}])"));
    EXPECT_TRUE(std::ranges::count(*container().read(categoryPoolProvider), QStringLiteral("Kuru Yemiş")) == 1);

    // A name the settings hold under other capitals is not added again.
    const auto form3 = form();
    form3->typeVat(QString());
    // The pool and the list passed in both lack the name, so the stored settings are all that can
    // reveal the duplicate.
    runTask(form3->choosePickedCategory(QStringLiteral("KURU yemiş"), {QStringLiteral("Genel")}, {}));
    EXPECT_EQ(storedVatCategories(), QStringLiteral(R"([{"name":"Gıda","rate":8},{"name":"Kuru Yemiş","rate":1}])"));

    // Nothing chosen, nothing written.
    const auto form4 = form();
    runTask(form4->choosePickedCategory(QStringLiteral("   "), pool, list));
    EXPECT_FALSE(form4->state().selectedCategory);
}

// The rate is matched to its category by trimmed name under Turkish case. In the second row the
// odd spacing must survive, which proves that nothing was written: a rewrite would come out
// compact, as in the other rows.
TEST_P(ProductFormNotifierTest, ASaveWritesKeepsOrAddsTheCategoryRate) {
    const struct {
        const char* name;
        QString stored;
        QString category;
        QString vat;
        QString expected;
    } cases[] = {
        {"a changed rate is rewritten, other keys kept", R"([{"name":"İçecek","rate":10,"renk":"mavi"}])",
         QStringLiteral("İçecek"), QStringLiteral("20"), R"([{"name":"İçecek","rate":20,"renk":"mavi"}])"},
        {"the same rate writes nothing", R"([ {"name": " İçecek ", "rate": 20} ])", QStringLiteral("İÇECEK"),
         QStringLiteral("20"), R"([ {"name": " İçecek ", "rate": 20} ])"},
        {"a missing category is appended", R"([{"name":"Gıda","rate":1}])", QStringLiteral("Fırın"),
         QStringLiteral("10"), R"([{"name":"Gıda","rate":1},{"name":"Fırın","rate":10}])"},
        {"a list that is not JSON is replaced", "{", QStringLiteral("Gıda"), QStringLiteral("1"),
         R"([{"name":"Gıda","rate":1}])"},
    };
    int number = 0;
    for (const auto& c : cases) {
        // Replaces the list left by the previous case; the products saved so far stay, and the
        // number gives each one its own name.
        storeVatCategories(c.stored);
        const auto added = form();
        added->setText(Field::name, QStringLiteral("Ürün %1").arg(++number));
        added->setText(Field::price, QStringLiteral("5"));
        added->setShowExtras(true);
        added->selectCategory(c.category, {});
        // Typed after the category is chosen and with the extras open, so this is the rate that is
        // validated and saved.
        added->typeVat(c.vat);
        EXPECT_EQ(runTask(added->save()).kind, ProductFormNotifier::SaveOutcome::Kind::saved) << c.name;
        EXPECT_EQ(storedVatCategories(), c.expected) << c.name;
    }
}

// Text that does not parse gives an empty list and one warning for each read, so two reads leave
// two records. Valid JSON that is not an array, and an empty setting, give an empty list without a
// warning.
TEST_P(ProductFormNotifierTest, AnUnreadableListIsAWarningOnEveryRead) {
    EXPECT_TRUE(product_form::parseVatCategories(QStringLiteral("{")).empty());
    EXPECT_TRUE(product_form::parseVatCategories(QStringLiteral("{")).empty());
    EXPECT_TRUE(product_form::parseVatCategories(QStringLiteral(R"({"name":"Gıda"})")).empty());
    EXPECT_TRUE(product_form::parseVatCategories(QString()).empty());
    EXPECT_EQ(telemetry(QStringLiteral("product_form_vat_parse")), (QStringList{"warning", "warning"}));
}

TEST_P(ProductFormNotifierTest, APickedPictureIsCopiedUnderTheProductsId) {
    const QString support = file(QStringLiteral("support"));
    const QString picked = file(QStringLiteral("elma.png"));
    ASSERT_TRUE(writeFile(picked, QByteArrayLiteral("png bytes")));
    const auto edited = form(true, shelfProduct(QStringLiteral("8690000000017"), QStringLiteral("Elma"), 3));
    // The copy takes its name from the product's id and its extension from the picked file, so
    // elma.png becomes 8690000000017.png.
    const QString target = edited->storePickedImage(picked, support);
    EXPECT_EQ(target, QDir(support).filePath(QStringLiteral("product_images/8690000000017.png")));
    EXPECT_EQ(readFile(target), QByteArrayLiteral("png bytes"));
    // Same picked path, new content: the second pick has to replace the existing copy and not keep
    // the old bytes.
    ASSERT_TRUE(writeFile(picked, QByteArrayLiteral("new bytes")));
    EXPECT_EQ(readFile(edited->storePickedImage(picked, support)), QByteArrayLiteral("new bytes"));

    // A new product without a barcode has no id yet, so its copy is named by a UUID. The edits
    // above had an id and used none.
    const auto added = form();
    EXPECT_EQ(QFileInfo(added->storePickedImage(picked, support)).fileName(),
              QStringLiteral("00000000-0000-4000-8000-000000000001.png"));

    // A pick that cannot be read leaves the earlier copy as it was.
    EXPECT_THROW(edited->storePickedImage(file(QStringLiteral("yok.png")), support), StateError);
    EXPECT_EQ(readFile(target), QByteArrayLiteral("new bytes"));
    // One file for the edited product and one for the added one. The failed pick left no partial
    // copy behind.
    EXPECT_EQ(QDir(QDir(support).filePath(QStringLiteral("product_images"))).entryList(QDir::Files).size(), 2);

    // An id of ".." leaves no usable file name, so the notifier passes on the same StateError as
    // the table of targets above.
    const auto hostile = form(true, shelfProduct(QStringLiteral(".."), QStringLiteral("Kötü"), 3));
    EXPECT_THROW(hostile->storePickedImage(picked, support), StateError);
}

// Runs each TEST_P above twice, on the legacy and on the core file, so both must give the same
// texts, ids and messages. listBackendName puts the backend into the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, ProductFormNotifierTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
