/*
 * Checks the logic of the onboarding's business step without any widget. It covers the company
 * details fetched from the cloud, the province table read from a JSON file, and the texts the user
 * types. The first two may fail; they then yield no value, and the form still has to work. The
 * typed texts are judged by validate() and handed on by submit(), together with the choices set on
 * the form. A fake cloud, the shipped cities file and broken files in a temporary folder serve as
 * sources.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "debug_capture.h"
#include "infrastructure/network/api_account_cloud.h"
#include "infrastructure/network/api_client.h"
#include "presentation/controllers/business_step_form.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

const QString kCitiesFile = korvala::testing::testsPath(QStringLiteral("../assets/data/cities.json"));

// Puts the given list under TR, behind a DE entry with no cities, so a parser that takes the first
// country instead of looking for the code finds nothing.
QByteArray provinces(const char* cities) {
    return QByteArray(R"({"countries": [{"code": "DE", "cities": []}, {"code": "TR", "cities": )") + cities + "}]}";
}

// The take-over is all or nothing: one field of the wrong type, such as a phone sent as the number
// 5321112233, rejects the whole answer even with a good name. A null city is no such error and
// becomes an empty text, while a null, blank or absent name does reject.
TEST(BusinessStepRules, CompanyIsTakenOverOnlyWithANameAndTextFields) {
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        std::optional<QString> businessName;
    };
    const Case cases[] = {
        {"full answer", 200, R"({"name": " Çınar Ltd ", "owner_name": "Ayşe", "type": "Şarküteri", "city": null})",
         QStringLiteral(" Çınar Ltd ")},
        {"blank name", 200, R"({"name": "   ", "owner_name": "Ayşe"})", std::nullopt},
        {"no name", 200, R"({"owner_name": "Ayşe"})", std::nullopt},
        {"null name", 200, R"({"name": null})", std::nullopt},
        {"error status", 404, R"({"name": "Çınar"})", std::nullopt},
        {"a list", 200, R"([{"name": "Çınar"}])", std::nullopt},
        {"not JSON", 200, "<html>", std::nullopt},
        {"name a number", 200, R"({"name": 42})", std::nullopt},
        {"phone a number", 200, R"({"name": "Çınar", "phone": 5321112233})", std::nullopt},
        {"type an object", 200, R"({"name": "Çınar", "type": {"label": "Market"}})", std::nullopt},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const std::optional<BusinessInfo> taken = companyTakeOver(item.status, item.body);
        ASSERT_EQ(taken.has_value(), item.businessName.has_value());
        if (taken) {
            // The name is tested for being blank but handed on as it came, with the blanks around
            // " Çınar Ltd ".
            EXPECT_EQ(taken->businessName, *item.businessName);
        }
    }
    const BusinessInfo full = *companyTakeOver(200, cases[0].body);
    // A type no tile shows is kept as it came; the rest takes the defaults.
    EXPECT_EQ(full.businessType, QStringLiteral("Şarküteri"));
    EXPECT_EQ(full.ownerName, QStringLiteral("Ayşe"));
    EXPECT_TRUE(full.city.isEmpty());
    EXPECT_EQ(full.currency, QStringLiteral("₺"));
    EXPECT_TRUE(full.taxIncluded);
    EXPECT_FALSE(full.logoPath.has_value());
}

TEST(BusinessStepRules, CompanyLookUpFailuresLeadToTheForm) {
    FakeCloud cloud;
    ASSERT_TRUE(cloud.listen());
    auto api = std::make_shared<ApiClient>(cloud.baseUrl(), std::chrono::milliseconds(1500));
    api->setJwtToken(cloud.issueToken());
    cloud.company()["name"] = "Fındık Evi";
    const std::optional<BusinessInfo> taken = runTask(fetchCompanyTakeOver(std::make_shared<ApiAccountCloud>(api)));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->businessName, QStringLiteral("Fındık Evi"));

    cloud.setCompanyNull(true);
    EXPECT_FALSE(runTask(fetchCompanyTakeOver(std::make_shared<ApiAccountCloud>(api))));
    cloud.setCompanyNull(false);
    // Nobody signed in: 401.
    auto anonymous = std::make_shared<ApiClient>(cloud.baseUrl(), std::chrono::milliseconds(1500));
    EXPECT_FALSE(runTask(fetchCompanyTakeOver(std::make_shared<ApiAccountCloud>(anonymous))));
    // The body of this 500 answer holds a usable name, so only the status can be the reason for
    // the empty result.
    cloud.route("GET", QStringLiteral("/api/v1/company"),
                [](const HttpRequestRecord&) { return std::optional(ScriptedResponse::json(500, R"({"name": "x"})")); });
    EXPECT_FALSE(runTask(fetchCompanyTakeOver(std::make_shared<ApiAccountCloud>(api))));
    // No connection at all.
    auto offline = std::make_shared<ApiClient>(QStringLiteral("http://127.0.0.1:1/api/v1"), std::chrono::milliseconds(1500));
    // Nothing is expected to listen on port 1, so the request fails without any HTTP status; that
    // too must end as no value and not as an exception.
    EXPECT_FALSE(runTask(fetchCompanyTakeOver(std::make_shared<ApiAccountCloud>(offline))));
}

// Names sort by the value of their characters, not by the Turkish alphabet: Ç (U+00C7), İ (U+0130)
// and Ş (U+015E) all lie above Z (U+005A), so Çorum follows Zonguldak.
TEST(BusinessStepRules, ProvincesSortByCodeValuesAndAChoiceEmptiesTheDistrict) {
    const std::optional<ProvinceTable> table = ProvinceTable::parse(provinces(R"([
        {"name": "Zonguldak", "districts": ["Ereğli", "Alaplı"]},
        {"name": "Çorum", "districts": ["Sungurlu", "İskilip"]},
        {"name": "İzmir", "districts": ["Ödemiş", "Bornova", "Çeşme"]},
        {"name": "Adana", "districts": ["Seyhan"]},
        {"name": "Şırnak", "districts": ["Cizre"]},
        {"name": "Ordu", "districts": ["Ünye"]},
        {"name": "Adana", "districts": ["Ceyhan", "Kozan"]}])"));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->names, (QStringList{QStringLiteral("Adana"), QStringLiteral("Ordu"), QStringLiteral("Zonguldak"),
                                         QStringLiteral("Çorum"), QStringLiteral("İzmir"), QStringLiteral("Şırnak")}));
    // A later province of the same name replaces the earlier one.
    EXPECT_EQ(table->districts.at(QStringLiteral("Adana")), (QStringList{QStringLiteral("Ceyhan"), QStringLiteral("Kozan")}));

    BusinessInfo saved;
    saved.city = QStringLiteral("İzmir");
    saved.district = QStringLiteral("Bornova");
    // The form is built before it has a table, with the saved choice in place. applyProvinces()
    // must then fill the district list without emptying the saved district, unlike
    // onCityChanged(), which empties it.
    BusinessStepForm form(saved, {});
    EXPECT_EQ(form.provinceHint(), QStringLiteral("Yükleniyor..."));
    form.applyProvinces(table);
    EXPECT_EQ(form.provinceHint(), QStringLiteral("İl seçin"));
    // The saved province's districts in the file's order; the saved district stays.
    EXPECT_EQ(form.state().districtNames,
              (QStringList{QStringLiteral("Ödemiş"), QStringLiteral("Bornova"), QStringLiteral("Çeşme")}));
    EXPECT_EQ(form.state().business.district, QStringLiteral("Bornova"));

    form.onCityChanged(QStringLiteral("Çorum"));
    EXPECT_EQ(form.state().business.city, QStringLiteral("Çorum"));
    EXPECT_TRUE(form.state().business.district.isEmpty());
    EXPECT_EQ(form.state().districtNames, (QStringList{QStringLiteral("Sungurlu"), QStringLiteral("İskilip")}));
    form.setDistrict(QStringLiteral("İskilip"));
    // No choice leaves the district as it is. A name missing from the table, such as Atlantis
    // below, does count as a choice and empties both the district and the list.
    form.onCityChanged(std::nullopt);
    EXPECT_EQ(form.state().business.district, QStringLiteral("İskilip"));
    form.onCityChanged(QStringLiteral("Atlantis"));
    EXPECT_TRUE(form.state().business.district.isEmpty());
    EXPECT_TRUE(form.state().districtNames.isEmpty());
    BusinessStepForm blank({}, {});
    EXPECT_EQ(blank.districtHint(), QStringLiteral("Önce il seçin"));
    // This form never got a table: the hint depends on whether a province is chosen, not on
    // whether its districts are known.
    blank.onCityChanged(QStringLiteral("Ordu"));
    EXPECT_EQ(blank.districtHint(), QStringLiteral("İlçe seçin"));
}

TEST(BusinessStepRules, TheShippedProvinceFileLoadsInCodeOrder) {
    const std::optional<ProvinceTable> table = ProvinceTable::load(kCitiesFile);
    ASSERT_TRUE(table);
    // Türkiye has 81 provinces, and a repeated name would merge into one entry, so the count shows
    // that none is lost or doubled.
    EXPECT_EQ(table->names.size(), 81);
    QStringList sorted = table->names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(table->names, sorted);
    EXPECT_EQ(table->names.last(), QStringLiteral("Şırnak"));
    EXPECT_FALSE(table->districts.at(QStringLiteral("Giresun")).isEmpty());
}

class BadProvinceFile : public TempDirTest {};

// Each of these faults costs the whole table, even one bad district beside a good one ("Ünye", 5).
// load() then writes a debug line and returns nothing instead of throwing, and the step stays
// usable: there is no province to pick, but submit() doesn't ask for one.
TEST_F(BadProvinceFile, LeavesADebugLineAnEmptyListAndAFormThatCompletes) {
    struct Case {
        const char* name;
        std::optional<QByteArray> content;  // none: no file
    };
    const Case cases[] = {
        {"missing", std::nullopt},
        {"not JSON", QByteArray("{countries: [")},
        {"no TR", QByteArray(R"({"countries": [{"code": "DE", "cities": [{"name": "Bayern", "districts": []}]}]})")},
        {"countries an object", QByteArray(R"({"countries": {"TR": []}})")},
        {"a list at the top", QByteArray(R"([1, 2])")},
        {"districts a text", provinces(R"([{"name": "Ordu", "districts": "Ünye"}])")},
        {"name a number", provinces(R"([{"name": 52, "districts": ["Ünye"]}])")},
        {"a district a number", provinces(R"([{"name": "Ordu", "districts": ["Ünye", 5]}])")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const QString path = file(QString::fromLatin1(item.name).replace(QLatin1Char(' '), QLatin1Char('_')) + ".json");
        if (item.content) {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(*item.content);
        }
        std::optional<ProvinceTable> table;
        {
            // The inner block ends the capture right after load(), so the former message handler
            // is back for the checks that follow.
            const DebugCapture debug;
            table = ProvinceTable::load(path);
            EXPECT_TRUE(debug.contains(QStringLiteral("Şehir verisi yüklenemedi: "))) << debug.captured().join('\n').toStdString();
        }
        EXPECT_FALSE(table);
        BusinessInfo typed;
        typed.businessType = QStringLiteral("Market");
        BusinessStepForm form(typed, {});
        form.applyProvinces(table);
        EXPECT_TRUE(form.state().provinceNames.isEmpty());
        EXPECT_EQ(form.provinceHint(), QStringLiteral("Yükleniyor..."));
        const BusinessSubmit outcome =
            form.submit({QStringLiteral("Ordu Market"), QStringLiteral("Ali"), QStringLiteral("05321112233"), QStringLiteral("4810392756"), {}});
        ASSERT_TRUE(outcome.business);
        EXPECT_TRUE(outcome.business->city.isEmpty());
        EXPECT_TRUE(outcome.business->district.isEmpty());
    }
}

// validate() needs no form object and judges the typed texts alone. Each row compares the whole
// error set, so an extra error on another field fails too. The phone is measured in characters
// after trimming: "0532 11 22" passes with eight digits and two blanks, while eight digits between
// outer blanks fail.
TEST(BusinessStepRules, ChecksOfASubmission) {
    struct Case {
        const char* name;
        BusinessFields fields;
        BusinessFieldErrors errors;
    };
    const BusinessFields valid{QStringLiteral("Korva"), QStringLiteral("Ali"), QStringLiteral("0532111223"), QStringLiteral("4810392756"), {}};
    // Changes one field in a copy of the valid fields, so an error can only come from that field.
    auto with = [&](auto change) {
        BusinessFields fields = valid;
        change(fields);
        return fields;
    };
    BusinessFieldErrors phoneInvalid;
    phoneInvalid.phone = QStringLiteral("Geçerli bir numara girin");
    BusinessFieldErrors phoneMissing;
    phoneMissing.phone = QStringLiteral("Telefon gerekli");
    // Takes precedence over the length text: 12ab34 is also too short, yet gets this one.
    BusinessFieldErrors taxLetters;
    taxLetters.taxNumber = QStringLiteral("Vergi no yalnızca rakamlardan oluşmalıdır");
    BusinessFieldErrors taxLength;
    taxLength.taxNumber = QStringLiteral("TC Kimlik No 11, Vergi No 10 haneli olmalıdır");
    // In a TC identity number the last digit equals the sum of the first ten, modulo 10. For
    // 10000000146 that is 1 + 1 + 4 = 6, so it passes; 10000000147 ends in 7 and fails. Blanks,
    // inner ones included, are removed before the check.
    BusinessFieldErrors taxIdentity;
    taxIdentity.taxNumber = QStringLiteral("Geçersiz TC Kimlik Numarası");
    // An empty e-mail is no error, so the all-blank form gives four errors and not five.
    BusinessFieldErrors everything{QStringLiteral("İşletme adı gerekli"), QStringLiteral("Yetkili adı gerekli"),
                                   QStringLiteral("Telefon gerekli"), QStringLiteral("Vergi no gerekli (fişe yazılır)")};
    const Case cases[] = {
        {"ten characters", valid, {}},
        {"inner blanks count", with([](BusinessFields& f) { f.phone = QStringLiteral("0532 11 22"); }), {}},
        {"outer blanks do not", with([](BusinessFields& f) { f.phone = QStringLiteral("   05321122   "); }), phoneInvalid},
        {"eight characters", with([](BusinessFields& f) { f.phone = QStringLiteral("05321122"); }), phoneInvalid},
        {"nine characters", with([](BusinessFields& f) { f.phone = QStringLiteral("053211223"); }), phoneInvalid},
        {"blank phone", with([](BusinessFields& f) { f.phone = QStringLiteral("   "); }), phoneMissing},
        {"an e-mail without an at sign is not checked here",
         with([](BusinessFields& f) { f.email = QStringLiteral("yok"); }), {}},
        {"letters in the tax number", with([](BusinessFields& f) { f.taxNumber = QStringLiteral("12ab34"); }), taxLetters},
        {"a tax number of six digits", with([](BusinessFields& f) { f.taxNumber = QStringLiteral("123456"); }), taxLength},
        {"eleven digits failing the identity rule", with([](BusinessFields& f) { f.taxNumber = QStringLiteral("10000000147"); }),
         taxIdentity},
        {"eleven digits passing it, spaced", with([](BusinessFields& f) { f.taxNumber = QStringLiteral(" 100 000 001 46 "); }),
         {}},
        {"all blank", BusinessFields{QStringLiteral(" "), {}, {}, QStringLiteral("\t"), {}}, everything},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(BusinessStepForm::validate(item.fields), item.errors);
    }
}

// A missing type is reported through isTypeMissing and not through the field errors, and it blocks
// the result although all texts are valid. The same form and texts pass once a type is set, so a
// refused submit can simply be repeated.
TEST(BusinessStepRules, NoTypeGivesTheNoticeAndAPassedFormGivesTrimmedTexts) {
    BusinessStepForm form({}, {});
    const BusinessFields typed{QStringLiteral("  Çınar Kuruyemiş  "), QStringLiteral(" Ayşe Öztürk "), QStringLiteral(" 0532 111 22 33 "),
                               QStringLiteral(" 4810392756 "), QStringLiteral(" ayse@cinar.test ")};
    const BusinessSubmit untyped = form.submit(typed);
    EXPECT_TRUE(untyped.isTypeMissing);
    EXPECT_FALSE(untyped.business);
    EXPECT_FALSE(untyped.errors.hasAny());

    form.setBusinessType(QStringLiteral("Kuruyemişçi"));
    form.setMode(SetupMode::standard);
    form.setCurrency(QStringLiteral("€"));
    form.setTaxIncluded(false);
    const BusinessSubmit passed = form.submit(typed);
    ASSERT_TRUE(passed.business);
    EXPECT_FALSE(passed.isTypeMissing);
    EXPECT_EQ(passed.business->businessName, QStringLiteral("Çınar Kuruyemiş"));
    EXPECT_EQ(passed.business->ownerName, QStringLiteral("Ayşe Öztürk"));
    // Only the ends are trimmed; the blanks between the digits stay as typed.
    EXPECT_EQ(passed.business->phone, QStringLiteral("0532 111 22 33"));
    EXPECT_EQ(passed.business->taxNumber, QStringLiteral("4810392756"));
    EXPECT_EQ(passed.business->email, QStringLiteral("ayse@cinar.test"));
    EXPECT_EQ(passed.business->businessType, QStringLiteral("Kuruyemişçi"));
    EXPECT_EQ(passed.business->currency, QStringLiteral("€"));
    EXPECT_FALSE(passed.business->taxIncluded);
    EXPECT_EQ(passed.setup.mode, SetupMode::standard);
}

}  // namespace
}  // namespace korvala::testing
