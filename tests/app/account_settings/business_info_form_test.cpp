/*
 * Checks the business info form without a window: how a stored place is matched to the province
 * list, what counts as an unsaved change, what is refused, and what a save writes and reports.
 * Most tests build Settings, open a form on them, edit a copy of initialFields() and pass that
 * copy back to hasUnsavedChanges(), validate(), savedCopy() or save(). City, district and logo are
 * kept in the form itself and change through its own calls, so they take effect even when the
 * fields passed are untouched. The tax ID helpers and the logo file functions are tested on their
 * own.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include "account_settings_fixture.h"
#include "domain/utils/business_tax_id.h"
#include "presentation/controllers/business_info_form.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

using testing::pngBytes;
using testing::runTask;
using testing::sampleProvinces;

// Starts from a record whose required name, owner and phone are filled, so a save is not refused
// for a reason the test is not about. The change runs last and can overwrite these values.
Settings storedWith(const std::function<void(Settings&)>& change) {
    Settings settings;
    settings.businessName = QStringLiteral("Çınar Market");
    settings.ownerName = QStringLiteral("Ayşe Yıldız");
    settings.businessPhone = QStringLiteral("0532 111 22 33");
    settings.businessType = QStringLiteral("Market");
    change(settings);
    return settings;
}

// Applies the list at once, as if it had loaded before the user did anything. Tests about a
// missing or late list build the form directly instead.
BusinessInfoForm formOf(const Settings& stored, BusinessInfoForm::Options options = {}) {
    BusinessInfoForm form(stored, std::move(options));
    form.applyProvinces(sampleProvinces());
    return form;
}

// Matching ignores case by Turkish rules and drops outer blanks: "ISPARTA" becomes "ısparta" in
// small letters, as does the listed "Isparta", so the listed spelling is shown. A name without a
// match is shown exactly as stored, because wiping it would lose data on the next save.
TEST(BusinessInfoFormCities, StoredNamesResolveAndUnknownOnesAreKept) {
    struct Case {
        const char* name;
        QString city;
        QString district;
        QString shownCity;
        QString shownDistrict;
        // Speaks of the city alone: Isparta with the unknown district Yalvaç still gives false.
        bool isCityUnlisted;
    };
    // A district means nothing without its city, so "Merkez" under an empty city is dropped, while
    // an unknown district under a known city stays.
    const Case cases[] = {
        {"capitals", QStringLiteral("ISPARTA"), QStringLiteral("EĞİRDİR"), QStringLiteral("Isparta"), QStringLiteral("Eğirdir"), false},
        {"small letters", QStringLiteral("istanbul"), QStringLiteral("üsküdar"), QStringLiteral("İstanbul"), QStringLiteral("Üsküdar"), false},
        // Turkish rules: a small i is no I, so this is not Isparta; kept, not wiped.
        {"small dotted i", QStringLiteral("isparta"), QStringLiteral("merkez"), QStringLiteral("isparta"), QStringLiteral("merkez"), true},
        {"dotted capital, blanks", QStringLiteral(" İSTANBUL "), QStringLiteral("kadıköy"), QStringLiteral("İstanbul"),
         QStringLiteral("Kadıköy"), false},
        // Turkish rules: a plain I is ı, so this is not İstanbul; kept, not wiped.
        {"dotless capital", QStringLiteral("ISTANBUL"), QStringLiteral("Kadıköy"), QStringLiteral("ISTANBUL"),
         QStringLiteral("Kadıköy"), true},
        {"unknown city with its district", QStringLiteral("Kuzey Kıbrıs"), QStringLiteral("Girne"),
         QStringLiteral("Kuzey Kıbrıs"), QStringLiteral("Girne"), true},
        {"unknown district of a known city", QStringLiteral("Isparta"), QStringLiteral("Yalvaç"), QStringLiteral("Isparta"),
         QStringLiteral("Yalvaç"), false},
        {"no city drops a district", QString(), QStringLiteral("Merkez"), QString(), QString(), false},
        {"blank city", QStringLiteral("   "), QString(), QString(), QString(), false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Only the place differs between cases; the rest of the record is the same.
        const BusinessInfoForm form = formOf(storedWith([&](Settings& s) {
            s.businessCity = item.city;
            s.businessDistrict = item.district;
        }));
        EXPECT_EQ(form.city(), item.shownCity);
        EXPECT_EQ(form.district(), item.shownDistrict);
        EXPECT_EQ(form.isCityUnlisted(), item.isCityUnlisted);
        // Opening is no change, and a save writes back what was shown.
        EXPECT_FALSE(form.hasUnsavedChanges(form.initialFields()));
        // For "ISPARTA" the save writes "Isparta": the listed spelling replaces the stored one
        // only when the user saves, and it does not make the form dirty before that.
        const Settings saved = form.savedCopy(form.initialFields());
        EXPECT_EQ(saved.businessCity, item.shownCity);
        EXPECT_EQ(saved.businessDistrict, item.shownDistrict);
    }
}

// Starts with a city that is not in the list, then moves to a listed one and to none, to show that
// a district never outlives the city it was chosen for.
TEST(BusinessInfoFormCities, ListInTurkishOrderAndChoicesClearTheDistrict) {
    BusinessInfoForm form = formOf(storedWith([](Settings& s) {
        s.businessCity = QStringLiteral("Kuzey Kıbrıs");
        s.businessDistrict = QStringLiteral("Girne");
    }));
    // Plain code point order would put Ç and İ after Z. Turkish order puts Çorum after Ankara and
    // the dotless Isparta before İstanbul.
    EXPECT_EQ(form.cityNames(), (QStringList{QStringLiteral("Ankara"), QStringLiteral("Çorum"), QStringLiteral("Isparta"),
                                             QStringLiteral("İstanbul"), QStringLiteral("Zonguldak")}));
    // An unlisted city has no known districts to offer, though its stored district "Girne" is
    // still held by the form.
    EXPECT_TRUE(form.districtOptions().isEmpty());

    form.chooseCity(QStringLiteral("Isparta"));
    // Choosing a city empties the district at once; otherwise "Girne" would be saved under
    // Isparta.
    EXPECT_EQ(form.district(), QString());
    // Unlike the cities, districts keep the order of the data: Merkez comes before Eğirdir.
    EXPECT_EQ(form.districtOptions(), (QStringList{QStringLiteral("Merkez"), QStringLiteral("Eğirdir")}));
    form.chooseDistrict(QStringLiteral("Eğirdir"));
    // The fields are untouched here, so the change is seen through the form's own city and
    // district.
    EXPECT_TRUE(form.hasUnsavedChanges(form.initialFields()));
    Settings saved = form.savedCopy(form.initialFields());
    EXPECT_EQ(saved.businessCity, QStringLiteral("Isparta"));
    EXPECT_EQ(saved.businessDistrict, QStringLiteral("Eğirdir"));

    // "Seçimi Temizle" is the empty choice: no city, no district.
    form.chooseCity(QString());
    EXPECT_TRUE(form.districtOptions().isEmpty());
    saved = form.savedCopy(form.initialFields());
    EXPECT_EQ(saved.businessCity, QString());
    EXPECT_EQ(saved.businessDistrict, QString());
}

// The list arrives apart from the form, so the form has to work before it comes and when it cannot
// be read.
TEST(BusinessInfoFormCities, WithoutTheListTheStoredPlaceStaysAndAChoiceMadeMeanwhileWins) {
    const Settings stored = storedWith([](Settings& s) {
        s.businessCity = QStringLiteral("ISPARTA");
        s.businessDistrict = QStringLiteral("merkez");
    });
    BusinessInfoForm unreadable(stored, {});
    // An empty optional stands for a list that could not be read. The names then stay unresolved,
    // and a save must write them back letter for letter, capitals included.
    unreadable.applyProvinces(std::nullopt);
    EXPECT_FALSE(unreadable.isCitiesLoaded());
    EXPECT_EQ(unreadable.savedCopy(unreadable.initialFields()).businessCity, QStringLiteral("ISPARTA"));
    EXPECT_EQ(unreadable.savedCopy(unreadable.initialFields()).businessDistrict, QStringLiteral("merkez"));

    BusinessInfoForm late(stored, {});
    // The choice comes before the list. When the list arrives, the form must not resolve the
    // stored "ISPARTA" again and so undo the user's clearing.
    late.chooseCity(QString());
    late.applyProvinces(sampleProvinces());
    EXPECT_EQ(late.city(), QString());
    EXPECT_TRUE(late.hasUnsavedChanges(late.initialFields()));
}

// Dirty means that a save would store something different in substance, not that a key was
// pressed: texts are compared without outer blanks, and a blank e-mail equals an absent one.
TEST(BusinessInfoFormFields, TheDirtyRule) {
    const Settings stored = storedWith([](Settings& s) {
        s.businessEmail = std::nullopt;
        // Written without blanks around the slash, so a comparison with the newly joined "Giresun
        // VD / 1234567890" would call an untouched form changed.
        s.businessTaxId = QStringLiteral("Giresun VD/1234567890");
        s.businessLogo = QStringLiteral("data:image/png;base64,AAAA");
    });
    struct Case {
        const char* name;
        // Plays the user's typing on a copy of the opened fields.
        std::function<void(BusinessInfoFields&)> type;
        bool isDirty;
    };
    const Case cases[] = {
        {"nothing", [](BusinessInfoFields&) {}, false},
        {"blanks around a name", [](BusinessInfoFields& f) { f.businessName = QStringLiteral("  Çınar Market "); }, false},
        {"a letter", [](BusinessInfoFields& f) { f.businessName += QStringLiteral("ı"); }, true},
        {"blanks in an absent e-mail", [](BusinessInfoFields& f) { f.email = QStringLiteral("  "); }, false},
        {"an e-mail", [](BusinessInfoFields& f) { f.email = QStringLiteral("a@b.co"); }, true},
        // Stored without blanks around its "/": the opened parts are no change.
        {"tax parts as opened", [](BusinessInfoFields& f) { f.taxOffice = QStringLiteral(" Giresun VD "); }, false},
        {"tax number", [](BusinessInfoFields& f) { f.taxNumber = QStringLiteral("1234567891"); }, true},
        {"tax office emptied", [](BusinessInfoFields& f) { f.taxOffice.clear(); }, true},
        {"receipt note line", [](BusinessInfoFields& f) { f.receiptNote += QStringLiteral("\nİyi günler"); }, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // A new form for each case, so that no edit carries over to the next.
        const BusinessInfoForm form = formOf(stored);
        BusinessInfoFields fields = form.initialFields();
        item.type(fields);
        EXPECT_EQ(form.hasUnsavedChanges(fields), item.isDirty);
    }
    BusinessInfoForm form = formOf(stored);
    // The logo is no part of the fields, so the same initialFields() gives first true and then
    // false. Setting the old value again makes the form clean: values are compared, no flag of
    // past edits is kept.
    form.removeLogo();
    EXPECT_TRUE(form.hasUnsavedChanges(form.initialFields()));
    form.setLogo(QStringLiteral("data:image/png;base64,AAAA"));
    EXPECT_FALSE(form.hasUnsavedChanges(form.initialFields()));
}

// validate() needs no form and reports each field by itself, so one call can return several
// errors.
TEST(BusinessInfoFormFields, RequiredFieldsAndTheEmailPattern) {
    BusinessInfoFields blank;
    blank.businessName = QStringLiteral("   ");
    // A tab counts as blank, just as spaces do, and the phone, never set here, counts as missing.
    blank.ownerName = QStringLiteral("\t");
    const BusinessInfoFieldErrors errors = BusinessInfoForm::validate(blank);
    EXPECT_EQ(errors.businessName, QStringLiteral("Gerekli alan"));
    EXPECT_EQ(errors.ownerName, QStringLiteral("Gerekli alan"));
    EXPECT_EQ(errors.phone, QStringLiteral("Gerekli alan"));
    // The e-mail is optional: no text is no error.
    EXPECT_EQ(errors.email, std::nullopt);

    struct Case {
        QString email;
        bool passes;
    };
    // The text is trimmed first and must then match as a whole. The part after the last dot needs
    // two characters, so "cinar.c" fails and "cinar.co" passes. Letters such as ş and ç are
    // allowed, and a good address on a second line does not rescue the text.
    const Case cases[] = {
        {QString(), true},
        {QStringLiteral("   "), true},
        {QStringLiteral("ayse@cinar.co"), true},
        {QStringLiteral("  ayse@cinar.co  "), true},
        {QStringLiteral("ayse@cinar.c"), false},
        {QStringLiteral("ayşe@çınar.com.tr"), true},
        {QStringLiteral("ayse@cinar"), false},
        {QStringLiteral("ayse@@cinar.co"), false},
        {QStringLiteral("ay se@cinar.co"), false},
        {QStringLiteral("ayse@cinar.co\nx@y.zz"), false},
        // A no-break space is a blank too.
        {QStringLiteral("ayse@cinar.c\u00A0o"), false},
        {QStringLiteral("@cinar.co"), false},
    };
    for (const Case& item : cases) {
        // The values are given by position, so this line depends on the order of members in
        // BusinessInfoFields: name, owner and phone come first, then the e-mail.
        BusinessInfoFields fields{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("1"), item.email, {}, {}, {}, {}};
        EXPECT_EQ(BusinessInfoForm::validate(fields).email.has_value(), !item.passes) << item.email.toStdString();
    }
}

// The tax number is optional here, but one typed is checked as the customer form checks it.
TEST(BusinessInfoFormFields, ATypedTaxNumberIsCheckedAsACustomersIs) {
    // The required fields are filled so that the tax number is the one thing under test.
    BusinessInfoFields fields;
    fields.businessName = QStringLiteral("Çınar");
    fields.ownerName = QStringLiteral("Ayşe");
    fields.phone = QStringLiteral("05321112233");
    // Digits are checked before length: "12ab34" is also too short but gets the message about
    // digits. Length then picks the rule, and 11 digits are read as a personal number with check
    // digits. In 10000000147 the first ten digits add up to 6, so the last digit 7 is wrong.
    const struct {
        const char* typed;
        std::optional<QString> error;
    } cases[] = {
        {"", std::nullopt},
        {"9876543210", std::nullopt},
        {"12ab34", QStringLiteral("Vergi no yalnızca rakamlardan oluşmalıdır")},
        {"12345", QStringLiteral("TC Kimlik No 11, Vergi No 10 haneli olmalıdır")},
        {"10000000147", QStringLiteral("Geçersiz TC Kimlik Numarası")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        fields.taxNumber = QString::fromLatin1(c.typed);
        EXPECT_EQ(BusinessInfoForm::validate(fields).taxNumber, c.error);
    }
}

// The copy starts from the stored settings and replaces what the form edits, so settings the form
// does not show must come through unchanged.
TEST(BusinessInfoFormFields, TheSavedCopy) {
    // A clock that stands still lets updatedAt be compared exactly. The form is given its address,
    // so the clock is declared first and outlives the form.
    const ManualClock clock(Timestamp::fromUtc(2026, 3, 1, 9, 30));
    const Settings stored = storedWith([](Settings& s) {
        s.businessEmail = QStringLiteral("eski@cinar.co");
        s.businessTaxId = QStringLiteral("Giresun VD/1234567890");
        // Not on this form; it is here to show that a save does not reset it to a default.
        s.printCopies = 3;
    });
    BusinessInfoForm::Options options;
    options.clock = &clock;
    BusinessInfoForm form = formOf(stored, options);

    // Untouched tax parts keep the stored text as written.
    EXPECT_EQ(form.savedCopy(form.initialFields()).businessTaxId, QStringLiteral("Giresun VD/1234567890"));

    BusinessInfoFields fields = form.initialFields();
    // Outer blanks go, inner ones stay: the address " Gazi Cd. No: 5\nMerkez \n" keeps its line
    // break in the middle and loses the one at the end.
    fields.businessName = QStringLiteral("  Çınar Şarküteri ");
    fields.email = QStringLiteral("  ");
    fields.taxOffice = QStringLiteral("  ");
    fields.taxNumber = QString();
    fields.address = QStringLiteral(" Gazi Cd. No: 5\nMerkez \n");
    form.removeLogo();
    const Settings saved = form.savedCopy(fields);
    EXPECT_EQ(saved.businessName, QStringLiteral("Çınar Şarküteri"));
    EXPECT_EQ(saved.businessEmail, std::nullopt);
    // With both tax parts blank nothing is left to join, so the value is absent and not a lone
    // slash.
    EXPECT_EQ(saved.businessTaxId, std::nullopt);
    EXPECT_EQ(saved.businessAddress, QStringLiteral("Gazi Cd. No: 5\nMerkez"));
    // A removed logo is stored as empty text, unlike the cleared e-mail and tax ID above, which
    // become absent.
    EXPECT_EQ(saved.businessLogo, QString());
    EXPECT_EQ(saved.businessType, QStringLiteral("Market"));
    EXPECT_EQ(saved.printCopies, 3);
    EXPECT_EQ(saved.updatedAt, clock.now());
}

// Office and number share one stored text. Splitting accepts any blanks around the slash, while
// joining writes exactly one on each side, so "Giresun VD/9876543210" comes back as "Giresun VD /
// 9876543210".
TEST(BusinessTaxId, SplitJoinAndTheNumberAlone) {
    struct Case {
        std::optional<QString> stored;
        QString office;
        QString number;
        QString joined;  // of the opened parts
        QString taxNumber;
    };
    // Text without a slash is read as a number. An office without a number therefore keeps its
    // slash, as in "Giresun VD /"; without it the office would be read back as the number. A
    // number alone needs none, so "/ 123" joins to "123".
    const Case cases[] = {
        {QStringLiteral("Giresun VD / 9876543210"), QStringLiteral("Giresun VD"), QStringLiteral("9876543210"),
         QStringLiteral("Giresun VD / 9876543210"), QStringLiteral("9876543210")},
        {QStringLiteral("Giresun VD/9876543210"), QStringLiteral("Giresun VD"), QStringLiteral("9876543210"),
         QStringLiteral("Giresun VD / 9876543210"), QStringLiteral("9876543210")},
        {QStringLiteral(" 9876543210 "), QString(), QStringLiteral("9876543210"), QStringLiteral("9876543210"),
         QStringLiteral("9876543210")},
        // An office named with a "/" splits at the last one.
        {QStringLiteral("Ankara/Çankaya VD / 123"), QStringLiteral("Ankara/Çankaya VD"), QStringLiteral("123"),
         QStringLiteral("Ankara/Çankaya VD / 123"), QStringLiteral("123")},
        {QStringLiteral("Giresun VD /"), QStringLiteral("Giresun VD"), QString(), QStringLiteral("Giresun VD /"), QString()},
        {QStringLiteral("/ 123"), QString(), QStringLiteral("123"), QStringLiteral("123"), QStringLiteral("123")},
        {std::nullopt, QString(), QString(), QString(), QString()},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.stored.value_or(QStringLiteral("<none>")).toStdString());
        const TaxOfficeAndNumber parts = splitBusinessTaxId(item.stored);
        EXPECT_EQ(parts.office, item.office);
        EXPECT_EQ(parts.number, item.number);
        // Takes the parts just split and not the stored text, so the tidied spacing is what is
        // compared.
        EXPECT_EQ(joinBusinessTaxId(parts.office, parts.number), item.joined);
        EXPECT_EQ(taxNumberOf(item.stored), item.taxNumber);
        // What is joined reads back as the same parts.
        EXPECT_EQ(splitBusinessTaxId(item.joined), parts);
    }
}

// For logo tests that need real files; file() and path() place them in a temporary folder.
class BusinessInfoLogoTest : public testing::TempDirTest {};

TEST_F(BusinessInfoLogoTest, SizeExtensionAndTheCopy) {
    // The limit is 3 * 1024 * 1024 = 3,145,728 bytes and is itself allowed; one byte more is
    // refused.
    EXPECT_EQ(BusinessInfoForm::checkPickedLogo(QStringLiteral("logo.png"), 3'145'728).refusal, std::nullopt);
    EXPECT_EQ(BusinessInfoForm::checkPickedLogo(QStringLiteral("logo.png"), 3'145'729).refusal,
              QStringLiteral("Logo en fazla 3 MB olabilir."));

    struct Case {
        QString name;
        QString extension;
    };
    // An extension is kept, in its own case, when one to five plain characters follow the last dot
    // of the file name: ".abcde" stays, ".abcdef" becomes ".png". Slashes, blanks and percent
    // signs also lead to ".png", since the result becomes part of a new file name. The dot in the
    // folder "a.b" does not count.
    const Case cases[] = {
        {QStringLiteral("logo.jpeg"), QStringLiteral(".jpeg")},
        {QStringLiteral("logo.WebP"), QStringLiteral(".WebP")},
        {QStringLiteral("logo"), QStringLiteral(".png")},
        {QStringLiteral(".png"), QStringLiteral(".png")},
        {QStringLiteral("logo.abcdef"), QStringLiteral(".png")},
        {QStringLiteral("logo.abcde"), QStringLiteral(".abcde")},
        {QStringLiteral("logo."), QStringLiteral(".png")},
        {QStringLiteral("logo.p/g"), QStringLiteral(".png")},
        {QStringLiteral("logo.p g"), QStringLiteral(".png")},
        {QStringLiteral("logo.j%2e"), QStringLiteral(".png")},
        {QStringLiteral("/tmp/a.b/logo"), QStringLiteral(".png")},
    };
    for (const Case& item : cases) EXPECT_EQ(BusinessInfoForm::logoExtension(item.name), item.extension) << item.name.toStdString();

    const QString source = file(QStringLiteral("Dükkân Logosu.png"));
    ASSERT_TRUE(testing::writeFile(source, pngBytes()));
    const QString folder = file(QStringLiteral("support"));
    // The test never creates the folder, so the copy has to. The last argument goes into the file
    // name, which lets the test know the name beforehand.
    const QString copy = BusinessInfoForm::copyPickedLogo(source, QStringLiteral(".png"), folder, 1'767'000'000'123);
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("business_logo_1767000000123.png"));
    // canonicalPath() resolves links, which matters where the temporary folder is itself reached
    // through one, and it is empty for a folder that does not exist.
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QDir(folder).canonicalPath());
    EXPECT_EQ(testing::readFile(copy), pngBytes());
    // A made-up extension never leads out of the folder.
    EXPECT_THROW(BusinessInfoForm::copyPickedLogo(source, QStringLiteral("/../../x"), folder, 1), AppError);
    // Joined to the name, the extension would give support/business_logo_1/../../x, which is "x"
    // beside the support folder. The exception alone would not prove that nothing was written
    // there.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("x"))));
}

// Two separate questions are asked of a logo value: whether it counts as a logo at all, and what
// the preview can draw from it. They may differ, as for a data URI that does not decode.
TEST_F(BusinessInfoLogoTest, DisplayableLogosAndTheirPreviews) {
    const QString kept = file(QStringLiteral("business_logo_1.png"));
    ASSERT_TRUE(testing::writeFile(kept, pngBytes()));
    const QString encoded = QString::fromLatin1(pngBytes().toBase64());
    using Kind = LogoPreviewSource::Kind;
    struct Case {
        const char* name;
        std::optional<QString> value;
        bool isDisplayable;
        Kind preview;
    };
    // A path counts only while a regular file is there: a deleted file and a folder are both
    // treated as no logo. An address counts by its form alone.
    const Case cases[] = {
        {"none", std::nullopt, false, Kind::placeholder},
        {"empty", QString(), false, Kind::placeholder},
        {"data URI", QStringLiteral("data:image/png;base64,") + encoded, true, Kind::bytes},
        // Counts as a logo (the delete badge shows) but draws the placeholder.
        {"data URI, nothing after its comma", QStringLiteral("data:image/png;base64,"), true, Kind::placeholder},
        {"data URI, no Base64", QStringLiteral("data:image/png;base64,@@@"), true, Kind::placeholder},
        {"address", QStringLiteral("https://cdn.example.test/logo.png"), true, Kind::address},
        {"file", kept, true, Kind::file},
        {"deleted file", file(QStringLiteral("business_logo_2.png")), false, Kind::placeholder},
        {"folder", path(), false, Kind::placeholder},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(BusinessInfoForm::hasDisplayableLogo(item.value), item.isDisplayable);
        const LogoPreviewSource preview = BusinessInfoForm::previewSourceOf(item.value);
        EXPECT_EQ(preview.kind, item.preview);
        // The bytes are compared only for this kind, since the others carry a path, an address or
        // nothing to draw.
        if (preview.kind == Kind::bytes) {
            EXPECT_EQ(preview.bytes, pngBytes());
        }
    }
    // Bare Base64 without the "data:" head is decoded as well.
    EXPECT_EQ(BusinessInfoForm::tryDecodeDataUri(encoded), pngBytes());
}

// The notice is chosen in a fixed order: a failed store outweighs everything, then a missing token
// gives the plain message, and only with a token does the result of the push matter.
TEST(BusinessInfoFormSave, EachNoticeByTokenAndPush) {
    struct Case {
        const char* name;
        bool isStored;
        bool hasToken;
        bool isPushed;
        QString notice;
    };
    // "no token, push reported fine" guards that order: without a token there was no push to speak
    // of, so the notice must not claim a sync.
    const Case cases[] = {
        {"pushed", true, true, true, QStringLiteral("İşletme bilgileri kaydedildi ve bulutla eşitlendi.")},
        {"push failed", true, true, false,
         QStringLiteral("İşletme bilgileri cihaza kaydedildi (çevrimdışı — bağlantı kurulunca eşitlenecek).")},
        {"no token", true, false, false, QStringLiteral("İşletme bilgileri güncellendi.")},
        {"no token, push reported fine", true, false, true, QStringLiteral("İşletme bilgileri güncellendi.")},
        {"not stored", false, true, true, QStringLiteral("İşletme bilgileri kaydedilemedi. Lütfen tekrar deneyin.")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Reset for each case, so a value left from the last one cannot hide a store that was not
        // called.
        std::optional<Settings> received;
        BusinessInfoForm::Options options;
        // The captures by reference hold because runTask() finishes the save before the loop's
        // locals go away.
        options.store = [&](Settings settings) -> QCoro::Task<bool> {
            received = settings;
            co_return item.isStored;
        };
        options.hasCloudToken = [&] { return item.hasToken; };
        options.lastPushSucceeded = [&] { return item.isPushed; };
        BusinessInfoForm form = formOf(storedWith([](Settings&) {}), options);
        BusinessInfoFields fields = form.initialFields();
        fields.ownerName = QStringLiteral(" Mehmet Öz ");
        const BusinessInfoSaveOutcome outcome = runTask(form.save(fields));
        EXPECT_EQ(outcome.isSaved, item.isStored);
        EXPECT_EQ(outcome.notice, item.notice);
        // The store is called in the failing case too; it is its answer that makes the save fail.
        ASSERT_TRUE(received);
        EXPECT_EQ(received->ownerName, QStringLiteral("Mehmet Öz"));
        // The flag must fall after success and failure alike, or the form would stay locked.
        EXPECT_FALSE(form.isSaving());
    }
}

// Two ways to fail: invalid input stops before the store is called, and an exception from the
// store ends as an ordinary outcome with a notice instead of reaching the caller.
TEST(BusinessInfoFormSave, AnInvalidFormOrAThrowingStore) {
    int stores = 0;
    BusinessInfoForm::Options options;
    options.store = [&](Settings) -> QCoro::Task<bool> {
        ++stores;
        throw AppError(AppErrorCode::io, QStringLiteral("disk I/O error"));
        // Never reached, but it makes the lambda a coroutine, so the exception travels in the task
        // and appears where the task is awaited.
        co_return true;
    };
    BusinessInfoForm form = formOf(storedWith([](Settings&) {}), options);
    BusinessInfoFields fields = form.initialFields();
    fields.phone = QStringLiteral("  ");
    BusinessInfoSaveOutcome outcome = runTask(form.save(fields));
    EXPECT_EQ(outcome.errors.phone, QStringLiteral("Gerekli alan"));
    EXPECT_EQ(outcome.notice, QStringLiteral("Lütfen zorunlu veya hatalı alanları kontrol edin."));
    // Counts calls, to prove that invalid input never got as far as the store.
    EXPECT_EQ(stores, 0);

    // The same form is used again with its valid opening values, so the refusal before must not
    // have left it in a saving state.
    outcome = runTask(form.save(form.initialFields()));
    EXPECT_EQ(stores, 1);
    EXPECT_FALSE(outcome.isSaved);
    EXPECT_EQ(outcome.notice, QStringLiteral("İşletme bilgileri kaydedilemedi. Lütfen tekrar deneyin."));
    EXPECT_FALSE(form.isSaving());
}

}  // namespace
}  // namespace korvala
