/*
 * Drives the sign-up controller from a typed form to its outcome and checks what it leaves behind:
 * requests, sign-in, stored records, notices and navigation. A test gets a controller from the
 * fixture, scripts the registration service's next answer where the usual one will not do,
 * submits, and reads the state back. A run that passes its checks registers the shop and writes
 * its records, then either ends signed in on the home page or, if verification is asked for, at
 * the login form. The last class repeats the sign-up with the settings store moved to another
 * database.
 */
#include <gtest/gtest.h>

#include "providers/settings_providers.h"

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/repositories/core_next_settings_repository.h"
#include "infrastructure/network/api_exception.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/onboarding_controller.h"
#include "providers/core_next_providers.h"
#include "register_fixture.h"

namespace korvala {
namespace {

using testing::kOwnerPassword;
using testing::RegisterTest;
using testing::runTask;
using testing::ScriptedResponse;

using Errors = QMap<RegisterField, QString>;

// Spelled out here instead of being taken from the controller, so a change of wording there fails
// the test.
const QString kWelcome = QStringLiteral("Hoş geldiniz! Hesabınız hazır, hemen başlayabilirsiniz.");

// Adds nothing to the shared fixture but a suite name of its own.
class RegisterControllerTest : public RegisterTest {};

// Each row goes through the two static checks, and the failing ones also through a real submit, so
// the rules and the way the controller applies them cannot drift apart. Focus follows the order
// business name, owner, phone, e-mail, password: with a bad phone and a bad e-mail it lands on the
// phone.
TEST_F(RegisterControllerTest, ChecksEachInputAndFocusesTheFirstThatFails) {
    struct Case {
        const char* name;
        RegisterForm form;
        Errors errors;
        // Empty means that the form is valid.
        std::optional<RegisterField> focus;
    };
    const RegisterForm valid = filledForm();
    // Works on a copy, so a row differs from the valid form in just what it changes.
    const auto with = [&valid](const std::function<void(RegisterForm&)>& change) {
        RegisterForm form = valid;
        change(form);
        return form;
    };
    // Names, phone and e-mail count as missing when blank. An address is judged without its outer
    // blanks and needs a host with a dot. A phone may hold blanks, brackets and dashes, but a plus
    // only in front; seven digits are too few and ten are enough. A password is measured with its
    // blanks: " abc12 " has seven characters and fails, while two blanks on each side make nine
    // and pass.
    const std::vector<Case> cases{
        {"all empty",
         RegisterForm{},
         {{RegisterField::businessName, QStringLiteral("İşletme adı zorunludur")},
          {RegisterField::ownerName, QStringLiteral("Ad Soyad zorunludur")},
          {RegisterField::phone, QStringLiteral("Telefon zorunludur")},
          {RegisterField::email, QStringLiteral("E-posta zorunludur")},
          {RegisterField::password, QStringLiteral("Şifre zorunludur")}},
         RegisterField::businessName},
        {"blank phone and owner", with([](RegisterForm& f) { f.phone = f.ownerName = QStringLiteral("   "); }),
         {{RegisterField::ownerName, QStringLiteral("Ad Soyad zorunludur")}, {RegisterField::phone, QStringLiteral("Telefon zorunludur")}},
         RegisterField::ownerName},
        {"no at sign", with([](RegisterForm& f) { f.email = QStringLiteral("mehmet.cinar.test"); }),
         {{RegisterField::email, QStringLiteral("Geçerli bir e-posta girin")}}, RegisterField::email},
        {"at sign with nothing after it", with([](RegisterForm& f) { f.email = QStringLiteral("deneme@"); }),
         {{RegisterField::email, QStringLiteral("Geçerli bir e-posta girin")}}, RegisterField::email},
        {"host without a dot", with([](RegisterForm& f) { f.email = QStringLiteral("mehmet@cinar"); }),
         {{RegisterField::email, QStringLiteral("Geçerli bir e-posta girin")}}, RegisterField::email},
        {"two at signs and a blank", with([](RegisterForm& f) { f.email = QStringLiteral("meh met@@cinar.test"); }),
         {{RegisterField::email, QStringLiteral("Geçerli bir e-posta girin")}}, RegisterField::email},
        {"padded address", with([](RegisterForm& f) { f.email = QStringLiteral("  Mehmet@Cinar.TEST "); }), {}, std::nullopt},
        {"letters in the phone", with([](RegisterForm& f) { f.phone = QStringLiteral("12ab"); }),
         {{RegisterField::phone, QStringLiteral("Geçerli bir telefon numarası girin")}}, RegisterField::phone},
        {"too few digits", with([](RegisterForm& f) { f.phone = QStringLiteral("0532 111"); }),
         {{RegisterField::phone, QStringLiteral("Geçerli bir telefon numarası girin")}}, RegisterField::phone},
        {"plus inside the number", with([](RegisterForm& f) { f.phone = QStringLiteral("0532+1112233"); }),
         {{RegisterField::phone, QStringLiteral("Geçerli bir telefon numarası girin")}}, RegisterField::phone},
        {"bad phone and bad e-mail", with([](RegisterForm& f) { f.phone = QStringLiteral("12ab"); f.email = QStringLiteral("deneme@"); }),
         {{RegisterField::phone, QStringLiteral("Geçerli bir telefon numarası girin")},
          {RegisterField::email, QStringLiteral("Geçerli bir e-posta girin")}},
         RegisterField::phone},
        {"international phone", with([](RegisterForm& f) { f.phone = QStringLiteral("+90 (532) 111-22-33"); }), {}, std::nullopt},
        {"bare ten digits", with([](RegisterForm& f) { f.phone = QStringLiteral("5321112233"); }), {}, std::nullopt},
        {"eight blanks", with([](RegisterForm& f) { f.password = QStringLiteral("        "); }),
         {{RegisterField::password, QStringLiteral("Şifre en az 8 karakter olmalı ve harf ile rakam içermelidir.")}},
         RegisterField::password},
        {"letters only", with([](RegisterForm& f) { f.password = QStringLiteral("abcdefghij"); }),
         {{RegisterField::password, QStringLiteral("Şifre en az 8 karakter olmalı ve harf ile rakam içermelidir.")}},
         RegisterField::password},
        // Blanks count as typed.
        {"six padded to eight", with([](RegisterForm& f) { f.password = QStringLiteral(" abc12 "); }),
         {{RegisterField::password, QStringLiteral("Şifre en az 8 karakter olmalı ve harf ile rakam içermelidir.")}},
         RegisterField::password},
        {"six padded past eight", with([](RegisterForm& f) { f.password = QStringLiteral("  abc12  "); }), {}, std::nullopt},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Compares the whole map, so an extra error fails the row as surely as a missing one.
        EXPECT_EQ(RegisterController::checkForm(item.form), item.errors);
        EXPECT_EQ(RegisterController::firstInvalidField(item.form), item.focus);
        // A valid form stops here, because submitting it would register a shop and break the
        // request count below.
        if (!item.focus) continue;
        // The list belongs to the fixture and would still hold the focus of the row before.
        focused_.clear();
        controller();
        submitAccepted(item.form);
        EXPECT_EQ(controller_->state().fieldErrors, item.errors);
        EXPECT_EQ(focused_, QList<RegisterField>{*item.focus});
        // The count runs over all rows, so it also shows that no earlier one reached the service.
        EXPECT_EQ(registerRequests(), 0);
        EXPECT_FALSE(controller_->state().isBusy);
    }
}

TEST_F(RegisterControllerTest, WithoutTheConsentNothingIsSent) {
    controller();
    // Calls submit directly, as submitAccepted would give the consent first. The form is valid, so
    // the missing consent is the one reason to stop, and it is reported as a general message, not
    // under a field.
    runTask(controller_->submit(filledForm()));
    EXPECT_EQ(controller_->state().errorMessage, RegisterController::consentMissing);
    EXPECT_TRUE(controller_->state().fieldErrors.isEmpty());
    EXPECT_EQ(registerRequests(), 0);
    EXPECT_FALSE(isGateOpen());
}

TEST_F(RegisterControllerTest, SendsTheNineKeysWithTheEmailCleanedAndThePasswordAsTyped) {
    // Marketing has a switch of its own, apart from the consent that submitAccepted gives.
    controller().setMarketingOptIn(true);
    submitAccepted(filledForm(QStringLiteral("  Mehmet@Cinar.TEST ")));

    // Stops the test when nothing was sent, since front() on an empty list is undefined.
    ASSERT_EQ(registration_->bodies().size(), 1);
    const Json body = parseJson(registration_->bodies().front());
    QStringList keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.append(fromStd(it.key()));
    // The joined text fixes the order as well as the set of keys. That order is not alphabetical,
    // so Json has to keep its keys as they were added.
    EXPECT_EQ(keys.join(QLatin1Char(',')), QStringLiteral("company_name,name,email,password,phone,accept_terms,accept_privacy,"
                                                          "accept_kvkk,accept_marketing"));
    EXPECT_EQ(jsonString(body, "company_name"), QStringLiteral("Çınar Kuruyemiş"));
    EXPECT_EQ(jsonString(body, "name"), QStringLiteral("Mehmet Işık"));
    EXPECT_EQ(jsonString(body, "email"), QStringLiteral("mehmet@cinar.test"));
    EXPECT_EQ(jsonString(body, "password"), kOwnerPassword);
    // The phone keeps its blanks; of the typed texts, the e-mail is the one that changes on its
    // way out.
    EXPECT_EQ(jsonString(body, "phone"), QStringLiteral("0532 111 22 33"));
    for (const char* consent : {"accept_terms", "accept_privacy", "accept_kvkk", "accept_marketing"}) {
        // Compares with a JSON boolean, so the text "true" would not pass.
        EXPECT_EQ(body[consent], Json(true)) << consent;
    }
    EXPECT_FALSE(registration_->keys().front().isEmpty());

    // The account signs in with the cleaned address and the password as typed.
    EXPECT_TRUE(isSignedIn());
    EXPECT_EQ(preferences_->getString(QStringLiteral("admin_username")), QStringLiteral("mehmet@cinar.test"));
    ASSERT_TRUE(storedProfile());
    EXPECT_EQ(storedProfile()->email, QStringLiteral("mehmet@cinar.test"));
}

TEST_F(RegisterControllerTest, WithoutVerificationSignsInWritesTheShopSetsUpTheCatalogueAndGoesHome) {
    // Makes the service report that the starter catalogue is already there; the catalogue setup
    // below must receive that as true.
    registration_->setStarterCatalogSeeded(true);
    // Built before the sign-up, as the frame builds it: it must not keep showing the old record.
    const std::shared_ptr<SettingsNotifier> shown = container_->read(settingsNotifierProvider.notifier);
    controller();
    std::vector<std::string> events;
    // Notes at each change whether somebody is signed in at that moment. The final false leaves
    // out the call with the present value, which would otherwise put a "gate off" in front. The
    // subscription is kept in a variable so that the listener stays attached during the submit.
    ListenerSubscription gate = container_->read(pendingAuthPostFlowGateProvider.notifier)->addListener(
        [&](const bool& isOpen) { events.push_back(std::string(isOpen ? "gate on" : "gate off") + (isSignedIn() ? " signed in" : "")); },
        false);
    submitAccepted();

    // The gate must open before the sign-in and close after it; the reverse order would leave a
    // moment in which a signed-in user meets a closed gate while the sign-up is still at work.
    EXPECT_EQ(events, (std::vector<std::string>{"gate on", "gate off signed in"}));
    EXPECT_EQ(loginRequests(), 1);
    EXPECT_EQ(catalogSetups_, QList<bool>{true});
    // The company id is made during the registration, so it is looked up by address. The flag's
    // key contains it, which keeps the shops on one computer apart.
    const QString company = shops_->companyOf(QStringLiteral("mehmet@cinar.test"));
    EXPECT_EQ(preferences_->getBool(OnboardingController::seededFlagKey(company)), true);

    const std::optional<BusinessProfile> profile = storedProfile();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->name, QStringLiteral("Çınar Kuruyemiş"));
    EXPECT_EQ(profile->ownerName, QStringLiteral("Mehmet Işık"));
    EXPECT_EQ(profile->phone, QStringLiteral("0532 111 22 33"));
    // The form does not ask for these four: currency and tax handling get defaults, while tax
    // number and type stay empty.
    EXPECT_EQ(profile->currency, QStringLiteral("₺"));
    EXPECT_TRUE(profile->taxIncluded);
    EXPECT_EQ(profile->taxNumber, QString());
    EXPECT_EQ(profile->type, QString());
    // The same data must also be in the settings record, which is stored apart from the profile.
    const Settings settings = legacySettings();
    EXPECT_EQ(settings.businessName, QStringLiteral("Çınar Kuruyemiş"));
    EXPECT_EQ(settings.businessPhone, QStringLiteral("0532 111 22 33"));
    EXPECT_EQ(settings.ownerName, QStringLiteral("Mehmet Işık"));
    EXPECT_EQ(settings.businessEmail, QStringLiteral("mehmet@cinar.test"));
    EXPECT_EQ(settings.businessAddress, QString());
    // The sign-up sets no PIN, and an absent one differs from an empty text.
    EXPECT_FALSE(settings.adminPinCode.has_value());
    EXPECT_EQ(preferences_->getString(QStringLiteral("admin_full_name")), QStringLiteral("Mehmet Işık"));
    ASSERT_TRUE(shown->state().value());
    // Checks both the notifier that was built before the sign-up and the provider read now, so
    // neither may hold on to the old name.
    EXPECT_EQ(shown->state().value()->businessName, QStringLiteral("Çınar Kuruyemiş"));
    EXPECT_EQ(container_->read(settingsProvider)->businessName, QStringLiteral("Çınar Kuruyemiş"));

    ASSERT_EQ(shownNotices_.size(), 1);
    EXPECT_EQ(shownNotices_.front().text, kWelcome);
    EXPECT_EQ(shownNotices_.front().backgroundColor, QColor(0x11, 0x87, 0x5D));
    EXPECT_EQ(shownNotices_.front().duration, std::chrono::seconds(3));
    EXPECT_EQ(navigations_, QStringList{QStringLiteral("/")});
    // The key has done its work once the registration succeeds; left behind, it would tie a later
    // sign-up to this one.
    EXPECT_FALSE(preferences_->contains(RegisterController::registrationKeyKey));
}

// Both rows share one fixture, so whatever a row compares as a whole is cleared at its start. The
// zero login count holds over the two rows together.
TEST_F(RegisterControllerTest, VerificationRequiredWritesTheRecordsButNeitherSignsInNorSetsUpTheCatalogue) {
    struct Case {
        const char* name;
        Json answer;
        QString notice;
    };
    const std::vector<Case> cases{
        {"no message", Json{{"email_verification_required", true}},
         QStringLiteral("Hesabınız oluşturuldu. E-postanıza gönderilen doğrulama bağlantısını onaylayın.")},
        {"the cloud's message", Json{{"email_verification_required", true}, {"message", "Lütfen e-postanızı doğrulayın."}},
         QStringLiteral("Lütfen e-postanızı doğrulayın.")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        shownNotices_.clear();
        navigations_.clear();
        catalogSetups_.clear();
        // Without this the profile of the first row would satisfy the check in the second.
        db().execute(QStringLiteral("DELETE FROM business_profile"));
        // The status is a plain success: the account exists, and the flag in the body alone turns
        // the flow away from signing in.
        registration_->scriptNext(ScriptedResponse::json(201, dumpJsonBytes(item.answer)));
        controller();
        submitAccepted();
        EXPECT_EQ(loginRequests(), 0);
        EXPECT_FALSE(isSignedIn());
        EXPECT_TRUE(catalogSetups_.isEmpty());
        EXPECT_FALSE(isGateOpen());
        ASSERT_TRUE(storedProfile());
        EXPECT_EQ(legacySettings().businessName, QStringLiteral("Çınar Kuruyemiş"));
        EXPECT_EQ(preferences_->getString(QStringLiteral("admin_username")), QStringLiteral("mehmet@cinar.test"));
        ASSERT_EQ(shownNotices_.size(), 1);
        // The service's own message wins over the built-in text, which is the fallback when none
        // is sent.
        EXPECT_EQ(shownNotices_.front().text, item.notice);
        EXPECT_EQ(shownNotices_.front().backgroundColor, QColor(0x11, 0x87, 0x5D));
        // Leads to the login form instead of the home page, as the user still has to sign in after
        // confirming the address.
        EXPECT_EQ(navigations_, QStringList{QStringLiteral("/login/form")});
    }
}

// Covers refusals as well as successful answers with an unusable body. In all rows the controller
// must be free again, so the user can correct the form and submit once more.
TEST_F(RegisterControllerTest, AFailureShowsItsReasonAndKeepsTheForm) {
    struct Case {
        const char* name;
        ScriptedResponse answer;
        QString message;
        bool isRecordWritten;
    };
    // A refusal shows its message if that is a text, and otherwise the exception's text with the
    // status. A 201 answer must be an object, and its verification flag a real boolean. The last
    // row gets past both and fails on its message, which is read when the notice is due.
    const std::vector<Case> cases{
        {"refusal with a message", ScriptedResponse::json(409, R"({"message":"Bu e-posta zaten kayıtlı."})"),
         QStringLiteral("Kayıt tamamlanamadı: Bu e-posta zaten kayıtlı."), false},
        {"refusal that is not JSON", ScriptedResponse::json(502, "<html>Bad gateway</html>"),
         QStringLiteral("Kayıt tamamlanamadı: ApiException: HTTP Request failed with status code 502 (Status: 502)"), false},
        {"message that is not a text", ScriptedResponse::json(400, R"({"message":{"tr":"hata"}})"),
         QStringLiteral("Kayıt tamamlanamadı: ApiException: HTTP Request failed with status code 400 (Status: 400)"), false},
        {"answer that is a list", ScriptedResponse::json(201, "[]"), QStringLiteral("Kayıt tamamlanamadı: unexpected_answer"), false},
        {"verification flag as text", ScriptedResponse::json(201, R"({"email_verification_required":"true"})"),
         QStringLiteral("Kayıt tamamlanamadı: invalid_email_verification_required"), false},
        // Found only after the records: they stay written.
        {"notice that is a number", ScriptedResponse::json(201, R"({"email_verification_required":true,"message":42})"),
         QStringLiteral("Kayıt tamamlanamadı: invalid_message"), true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        shownNotices_.clear();
        navigations_.clear();
        // Leaves the table empty, so a profile found afterwards was written by this row.
        db().execute(QStringLiteral("DELETE FROM business_profile"));
        registration_->scriptNext(item.answer);
        controller();
        submitAccepted();
        EXPECT_EQ(controller_->state().errorMessage, item.message);
        EXPECT_FALSE(controller_->state().isBusy);
        EXPECT_EQ(storedProfile().has_value(), item.isRecordWritten);
        EXPECT_FALSE(isSignedIn());
        // The gate must be shut after a late failure too, not just after a refusal.
        EXPECT_FALSE(isGateOpen());
        EXPECT_TRUE(shownNotices_.isEmpty());
        EXPECT_TRUE(navigations_.isEmpty());
    }
}

// With nobody signed in, an open gate would hold back the next login, so a failure closes it. With
// a signed-in user the failed sign-up leaves the gate as it found it.
TEST_F(RegisterControllerTest, AFailureClosesTheGateOnlyWhenNobodyIsSignedIn) {
    const auto gate = container_->read(pendingAuthPostFlowGateProvider.notifier);
    // The order matters: the login of the second round stays in force, so the round without a user
    // has to come first.
    for (const bool isUserSignedIn : {false, true}) {
        SCOPED_TRACE(isUserSignedIn ? "signed in" : "nobody signed in");
        if (isUserSignedIn) runTask(notifier_->login(QStringLiteral("kasa@example.test"), testing::kPassword));
        ASSERT_EQ(isSignedIn(), isUserSignedIn);
        // Opened by hand before the submit, so the end state tells whether the failure closed it.
        gate->set(true);
        registration_->scriptNext(ScriptedResponse::json(409, R"({"message":"Bu e-posta zaten kayıtlı."})"));
        controller();
        submitAccepted();
        EXPECT_TRUE(controller_->state().errorMessage.has_value());
        EXPECT_EQ(isGateOpen(), isUserSignedIn);
    }
}

TEST_F(RegisterControllerTest, LeavingMidRequestStillCompletesEverythingSilently) {
    // Holds the answer back long enough for the controller to be let go while the request is still
    // open.
    registration_->delayAnswers(std::chrono::milliseconds(300));
    controller().setConsentAccepted(true);
    bool isDone = false;
    const auto finished = std::make_shared<QObject>();
    // The lambda is a coroutine, and its captures would die with the temporary closure at the
    // first suspension. Parameters are moved into the coroutine frame, so the controller is passed
    // as one and stays alive there after the test drops its own pointer. The flag is a reference
    // to a local, which is why the test must wait for it before returning.
    GuardedTaskRunner::start(finished.get(), [](std::shared_ptr<RegisterController> running, bool& done) -> QCoro::Task<> {
        co_await running->submit(RegisterTest::filledForm());
        done = true;
    }(controller_, isDone), QStringLiteral("test"));
    // The task has run up to its first suspension by now, so the request is under way; otherwise
    // the detach below would test nothing.
    ASSERT_TRUE(controller_->state().isBusy);
    // The screen goes, and nothing else holds the controller.
    controller_->detach();
    controller_.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return isDone; }, 60'000));

    // The account, the sign-in, the records and the catalogue setup are all completed, and the
    // gate is closed. What needs a screen, the notice and the navigation, is left out.
    EXPECT_EQ(registration_->registrations(), 1);
    EXPECT_TRUE(isSignedIn());
    EXPECT_TRUE(storedProfile().has_value());
    // The service was not told that a catalogue is there, so the setup receives false.
    EXPECT_EQ(catalogSetups_, QList<bool>{false});
    EXPECT_FALSE(isGateOpen());
    EXPECT_TRUE(shownNotices_.isEmpty());
    EXPECT_TRUE(navigations_.isEmpty());
}

// The key lets the service recognise a repeated request. It has to survive a timeout, where the
// outcome is unknown, and has to be replaced after an answer that settles the matter.
TEST_F(RegisterControllerTest, AnUnansweredRegistrationIsRetriedUnderItsKeyARefusedOneIsNot) {
    // The service takes 2500 ms while the client gives up after 300, so the shop gets registered
    // but the answer is lost.
    registration_->delayAnswers(std::chrono::milliseconds(2500));
    api_->setTimeLimit(std::chrono::milliseconds(300));
    controller();
    submitAccepted();
    EXPECT_EQ(controller_->state().errorMessage, RegisterController::failurePrefix + ApiException::timeout().toString());
    EXPECT_FALSE(isSignedIn());

    registration_->delayAnswers(std::chrono::milliseconds(0));
    api_->setTimeLimit(std::chrono::minutes(2));
    // Submits the same form on the same controller, as a user would by pressing the button again.
    submitAccepted();
    ASSERT_EQ(registration_->keys().size(), 2);
    EXPECT_EQ(registration_->keys()[0], registration_->keys()[1]);
    // Two requests but one registration: the equal key made the second one a repeat of the first.
    EXPECT_EQ(registration_->registrations(), 1);
    EXPECT_TRUE(isSignedIn());

    // A refusal registered nothing: the next attempt is a registration of its own.
    runTask(notifier_->logout(QStringLiteral("Çıkış")));
    registration_->scriptNext(ScriptedResponse::json(409, R"({"message":"Bu e-posta zaten kayıtlı."})"));
    controller();
    // The scripted refusal meets the first of these two submits; the second gets the usual answer.
    // They are the entries 2 and 3 in the list of keys.
    submitAccepted(filledForm(QStringLiteral("ayse@cinar.test")));
    submitAccepted(filledForm(QStringLiteral("ayse@cinar.test")));
    ASSERT_EQ(registration_->keys().size(), 4);
    EXPECT_NE(registration_->keys()[2], registration_->keys()[3]);
    // The key of the successful sign-up must not come back either.
    EXPECT_NE(registration_->keys()[1], registration_->keys()[3]);
}

// On a new computer the core engine serves the shop: the settings must land in its store,
// while the business profile stays on the legacy gateway.
class RegisterOnCoreEngineTest : public RegisterTest {
protected:
    std::vector<ProviderOverride> extraOverrides() override {
        // The database is opened before the override is built on it, and core_ keeps it so that
        // the test can read the same store.
        core_ = CoreAppDatabase::open(file(QStringLiteral("core_next.db")));
        return {coreNextSettingsRepositoryProvider.overrideWithValue(CoreNextSettingsRepository::fromCoreAppDatabase(*core_))};
    }
    // The base class goes first, because its container holds a repository on this database; the
    // database is released after its users.
    void TearDown() override {
        RegisterTest::TearDown();
        core_.reset();
    }
    std::shared_ptr<CoreAppDatabase> core_;
};

TEST_F(RegisterOnCoreEngineTest, SettingsGoToTheEnginesStoreAndTheProfileToTheLegacyOne) {
    // Read before the sign-up, to show afterwards that the legacy settings were left alone.
    const QString legacyName = legacySettings().businessName;
    controller();
    submitAccepted();
    // A new repository on the same database reads what was stored, independent of any state held
    // by the providers.
    const Settings core = CoreNextSettingsRepository::fromCoreAppDatabase(*core_)->getSettings();
    EXPECT_EQ(core.businessName, QStringLiteral("Çınar Kuruyemiş"));
    EXPECT_EQ(core.businessEmail, QStringLiteral("mehmet@cinar.test"));
    EXPECT_EQ(legacySettings().businessName, legacyName);
    // Gives the line above its force: had the legacy store held the new name from the start, an
    // unchanged name would prove nothing.
    EXPECT_NE(legacyName, QStringLiteral("Çınar Kuruyemiş"));
    ASSERT_TRUE(storedProfile());
    EXPECT_EQ(storedProfile()->name, QStringLiteral("Çınar Kuruyemiş"));
}

}  // namespace
}  // namespace korvala
