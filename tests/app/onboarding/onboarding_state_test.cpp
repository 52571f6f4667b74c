/*
 * Checks that the onboarding record survives its JSON text and the preferences file. One builder
 * supplies a filled record; the tests turn it into text and back, feed a table of broken, partial
 * and older texts to the same reader, then store it through one preferences object and load it
 * through another on the same path. Two rules run through these checks: the PIN and password are
 * absent from what is saved, and a text with a part or field of the wrong type yields the default
 * record as a whole, not a half-filled one.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "platform/json.h"
#include "platform/shared_preferences.h"
#include "presentation/controllers/onboarding_state.h"

namespace korvala {
namespace {

// The values differ from the defaults where a default could hide a loss: the currency is € and not
// ₺, taxIncluded is false and not true, the mode is standard and not demo. A field dropped on the
// way through JSON would fall back to its default and fail the comparison.
OnboardingState filledRecord() {
    BusinessInfo business;
    business.businessName = QStringLiteral("Çınar Şarküteri");
    business.ownerName = QStringLiteral("Ayşe Öztürk");
    business.phone = QStringLiteral("0532 111 22 33");
    business.email = QStringLiteral("info@cinar.test");
    business.taxNumber = QStringLiteral("1234567890");
    business.city = QStringLiteral("İzmir");
    business.district = QStringLiteral("Karşıyaka");
    business.currency = QStringLiteral("€");
    business.taxIncluded = false;
    business.businessType = QStringLiteral("Kuruyemişçi");
    business.logoPath = QStringLiteral("/tmp/logo.png");
    AdminInfo admin{QStringLiteral("Mehmet Işık"), QStringLiteral("mehmet@cinar.test"), QStringLiteral("482916"),
                    QStringLiteral("Gizli*Şifre9")};
    return OnboardingState{}.withBusiness(business).withAdmin(admin).withInitialData({SetupMode::standard});
}

TEST(OnboardingStateJson, RoundTripKeepsEverythingButTheSecrets) {
    const OnboardingState record = filledRecord();
    const QString saved = record.toJson();

    // The raw text is searched because the reader ignores a PIN or password it finds. Empty fields
    // after reading would therefore not prove that the secrets were left out of the text.
    EXPECT_FALSE(saved.contains(QStringLiteral("482916"))) << qPrintable(saved);
    EXPECT_FALSE(saved.contains(QStringLiteral("Gizli*Şifre9"))) << qPrintable(saved);

    const OnboardingState back = OnboardingState::fromJson(saved);
    EXPECT_EQ(back.business(), record.business());
    EXPECT_EQ(back.settings(), record.settings());
    EXPECT_EQ(back.initialData().mode, SetupMode::standard);
    // The admin part is compared field by field: the two secrets come back empty, so comparing it
    // as a whole with the original would fail.
    EXPECT_EQ(back.admin().adminFullName, record.admin().adminFullName);
    EXPECT_EQ(back.admin().username, record.admin().username);
    EXPECT_TRUE(back.admin().pin.isEmpty());
    EXPECT_TRUE(back.admin().password.isEmpty());
}

TEST(OnboardingStateJson, CopiesCarryTheOtherParts) {
    const OnboardingState record = filledRecord();
    BusinessInfo other;
    other.businessName = QStringLiteral("Yeni");
    // withBusiness is called on a const record and returns a new one, so the parts that were not
    // replaced can be compared with the untouched source.
    const OnboardingState copy = record.withBusiness(other);
    EXPECT_EQ(copy.admin(), record.admin());
    EXPECT_EQ(copy.settings(), record.settings());
    EXPECT_EQ(copy.initialData(), record.initialData());
    EXPECT_EQ(copy.business().businessName, QStringLiteral("Yeni"));
}

// One row of the reader table: the name labels a failure, the text is what gets read, and the
// check receives the resulting record.
struct ReaderCase {
    const char* name;
    const char* json;
    std::function<void(const OnboardingState&)> check;
};

// Equality with a fresh record also catches leftovers. With a number as the phone, the valid name
// "Ada" beside it must be gone too.
void expectDefault(const OnboardingState& state) { EXPECT_EQ(state, OnboardingState{}); }

TEST(OnboardingStateJson, ReaderTable) {
    // A wrong type is treated differently from null or a missing key. A list as the business
    // discards even the valid username next to it, whereas null parts and null fields just take
    // their defaults. Without a mode text, the older switches decide: catalogue on and customer
    // off gives standard, both on or both absent gives demo.
    const std::vector<ReaderCase> cases{
        {"not json", "{business:", expectDefault},
        {"top level list", "[]", expectDefault},
        {"empty object", "{}", expectDefault},
        {"null parts", R"({"business":null,"admin":null,"settings":null,"initialData":null})", expectDefault},
        {"business is a list", R"({"business":[],"admin":{"username":"a@b.test"}})", expectDefault},
        {"settings is text", R"({"settings":"x","admin":{"username":"a@b.test"}})", expectDefault},
        {"phone is a number", R"({"business":{"businessName":"Ada","phone":5321112233}})", expectDefault},
        {"taxIncluded is text", R"({"business":{"businessName":"Ada","taxIncluded":"true"}})", expectDefault},
        {"mode is a number", R"({"business":{"businessName":"Ada"},"initialData":{"mode":1}})", expectDefault},
        {"null fields take defaults",
         R"({"business":{"businessName":"Ada","currency":null,"taxIncluded":null,"logoPath":null},
             "settings":{"defaultVat":null,"autoBackup":null}})",
         [](const OnboardingState& s) {
             // The name is kept while its null neighbours fall back, so null does not reject the
             // record the way the text "true" for taxIncluded does.
             EXPECT_EQ(s.business().businessName, QStringLiteral("Ada"));
             EXPECT_EQ(s.business().currency, QStringLiteral("₺"));
             EXPECT_TRUE(s.business().taxIncluded);
             EXPECT_FALSE(s.business().logoPath.has_value());
             EXPECT_EQ(s.settings(), InitialSettings{});
         }},
        {"integer vat reads as real", R"({"settings":{"defaultVat":10}})",
         [](const OnboardingState& s) { EXPECT_DOUBLE_EQ(s.settings().defaultVat, 10.0); }},
        {"mode standard", R"({"initialData":{"mode":"standard"}})",
         [](const OnboardingState& s) { EXPECT_EQ(s.initialData().mode, SetupMode::standard); }},
        {"unknown mode is demo", R"({"initialData":{"mode":"full","installDemoCatalog":false}})",
         [](const OnboardingState& s) { EXPECT_EQ(s.initialData().mode, SetupMode::demo); }},
        {"old switches, catalogue without customer",
         R"({"initialData":{"installDemoCatalog":true,"keepDemoCustomer":false}})",
         [](const OnboardingState& s) { EXPECT_EQ(s.initialData().mode, SetupMode::standard); }},
        {"old switches absent", R"({"initialData":{}})",
         [](const OnboardingState& s) { EXPECT_EQ(s.initialData().mode, SetupMode::demo); }},
        {"old switches both on", R"({"initialData":{"installDemoCatalog":true,"keepDemoCustomer":true}})",
         [](const OnboardingState& s) { EXPECT_EQ(s.initialData().mode, SetupMode::demo); }},
        {"secrets in an old record are ignored", R"({"admin":{"username":"a@b.test","pin":"1234","password":"x"}})",
         [](const OnboardingState& s) {
             // The username is still read although the secrets beside it are dropped, so an older
             // record keeps its usable part.
             EXPECT_EQ(s.admin().username, QStringLiteral("a@b.test"));
             EXPECT_TRUE(s.admin().pin.isEmpty());
             EXPECT_TRUE(s.admin().password.isEmpty());
         }},
    };
    for (const ReaderCase& c : cases) {
        // The rows share one test, so the trace is what tells which row a failed expectation
        // belongs to.
        SCOPED_TRACE(c.name);
        c.check(OnboardingState::fromJson(QString::fromUtf8(c.json)));
    }
}

TEST(OnboardingStateJson, ModeTexts) {
    // The two functions give different spellings. The bare name is the one the reader accepts as
    // "mode"; the other carries the type as a prefix.
    EXPECT_EQ(setupModeText(SetupMode::demo), QStringLiteral("SetupMode.demo"));
    EXPECT_EQ(setupModeName(SetupMode::standard), QStringLiteral("standard"));
}

TEST(OnboardingPersistenceTest, ThreeKeysSurviveAReload) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("shared_preferences.json"));
    auto prefs = std::make_shared<SharedPreferences>(path);
    OnboardingPersistence persistence(prefs);
    // The directory is new and holds no file yet, so this is the first-start case: nothing stored
    // reads as the default record.
    EXPECT_EQ(persistence.loadState(), OnboardingState{});

    persistence.saveState(filledRecord());
    persistence.saveStep(3);
    EXPECT_TRUE(persistence.markCompleted());

    // The first preferences object is still alive here, so the values must have reached the file
    // during the save calls and not in its destructor.
    auto reopened = std::make_shared<SharedPreferences>(path);
    OnboardingPersistence again(reopened);
    EXPECT_EQ(again.loadState().business(), filledRecord().business());
    EXPECT_TRUE(again.loadState().admin().pin.isEmpty());
    EXPECT_EQ(reopened->getInt(OnboardingKeys::step), 3);
    EXPECT_EQ(reopened->getBool(OnboardingKeys::completed), true);

    // A stored text of the wrong shape goes through the same rule as in the table: loading gives
    // the default record and not an error.
    reopened->setString(OnboardingKeys::state, QStringLiteral("{\"business\":[]}"));
    EXPECT_EQ(again.loadState(), OnboardingState{});
}

}  // namespace
}  // namespace korvala
