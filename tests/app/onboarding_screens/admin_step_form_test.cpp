/*
 * Checks the admin step of the onboarding in two parts: the rules for PIN, names and password on a
 * bare AdminStepForm, then a whole save through AdminStepSave. For the save, the fixture joins a
 * real controller and repositories to a fake cloud, and the hooks it passes record the gate calls
 * and status texts. Two flags steer the sign-in: signInWorks_ says how the next one goes,
 * isSignedIn_ what it led to. A successful save stays in the saving state until finish() is
 * called.
 */
#include <gtest/gtest.h>

#include "app/infrastructure/repositories/repository_fixture.h"
#include "domain/services/password_hash_service.h"
#include "infrastructure/network/api_account_cloud.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/repositories/sqlite_business_profile_repository.h"
#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "platform/shared_preferences.h"
#include "presentation/controllers/admin_step_form.h"
#include "presentation/controllers/onboarding_controller.h"
#include "support/fake_cloud/fake_registration.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// Passes the form's password rule, so a test that uses it sees errors from the other fields only.
const QString kStrongPassword = QStringLiteral("Çınar-Şifre42");

// Digits are picked out first and cut to the length afterwards: cutting " 12 ab-34x56 " to four
// characters first would leave only 12, not 1234. Only the digits 0 to 9 count; the Arabic-Indic
// ones in the last case are dropped, though Unicode classes them as digits.
TEST(AdminStepRules, PinInputsKeepOnlyDigitsUpToTheLength) {
    struct Case {
        const char* name;
        QString typed;
        int length;
        QString kept;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("4829"), 4, QStringLiteral("4829")},
        {"a letter", QStringLiteral("48a"), 4, QStringLiteral("48")},
        {"pasted with blanks and letters", QStringLiteral(" 12 ab-34x56 "), 4, QStringLiteral("1234")},
        {"same paste, six", QStringLiteral(" 12 ab-34x56 "), 6, QStringLiteral("123456")},
        {"too many digits", QStringLiteral("12345678"), 6, QStringLiteral("123456")},
        {"letters only", QStringLiteral("PIN"), 4, QString()},
        {"other digit systems", QStringLiteral("١٢٣٤"), 4, QString()},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(AdminStepForm::digitsOnly(item.typed, item.length), item.kept);
    }
    AdminStepForm form;
    EXPECT_EQ(form.setPin(QStringLiteral("9x8y7z6w5")), QStringLiteral("9876"));
    EXPECT_EQ(form.state().pin, QStringLiteral("9876"));
}

// A change of the length empties both inputs, in either direction. Keeping the texts would leave a
// four-digit PIN under a six-digit rule.
TEST(AdminStepRules, AChipChangeEmptiesBothPinInputsAndChangesTheLengthRule) {
    AdminStepForm form;
    form.setPin(QStringLiteral("1234"));
    form.setPinAgain(QStringLiteral("1234"));
    EXPECT_EQ(form.pinHint(), QStringLiteral("••••"));
    form.setPinLength(6);
    EXPECT_TRUE(form.state().pin.isEmpty());
    EXPECT_TRUE(form.state().pinAgain.isEmpty());
    EXPECT_EQ(form.pinHint(), QStringLiteral("••••••"));
    // Five digits fit into a six-digit input, so setPin keeps them and only validate() reports
    // them as too short. The second input is compared with the first, not with the length, so two
    // equal short PINs give one error and not two.
    form.setPin(QStringLiteral("12345"));
    form.setPinAgain(QStringLiteral("12345"));
    const AdminFields fields{QStringLiteral("Ali"), QStringLiteral("ali@x.test"), kStrongPassword};
    EXPECT_EQ(form.validate(fields).pin, QStringLiteral("6 haneli PIN girin"));
    EXPECT_FALSE(form.validate(fields).pinAgain);
    form.setPinLength(4);
    EXPECT_TRUE(form.state().pin.isEmpty());
    EXPECT_EQ(form.validate(fields).pin, QStringLiteral("PIN gerekli"));
}

// Both PINs have four digits, so the mismatch is the only thing left to report; 1243 holds the
// same digits as 1234, which shows that their order counts. Correcting the second input alone
// clears the error.
TEST(AdminStepRules, AMismatchShowsOnTheSecondInputOnly) {
    AdminStepForm form;
    form.setPin(QStringLiteral("1234"));
    form.setPinAgain(QStringLiteral("1243"));
    const AdminFieldErrors errors = form.validate({QStringLiteral("Ali"), QStringLiteral("ali"), kStrongPassword});
    EXPECT_FALSE(errors.pin);
    EXPECT_EQ(errors.pinAgain, QStringLiteral("PIN'ler eşleşmiyor"));
    form.setPinAgain(QStringLiteral("1234"));
    EXPECT_FALSE(form.validate({QStringLiteral("Ali"), QStringLiteral("ali"), kStrongPassword}).hasAny());
}

// The username's length is taken before trimming and its emptiness after it: " ab" has three
// characters and passes, "ab" has two and fails, and three blanks count as missing though they are
// long enough. "ıçş" counts as three characters, not as its six UTF-8 bytes.
TEST(AdminStepRules, NamesCheckedAsTypedAndTheResultTrimmed) {
    struct Case {
        const char* name;
        QString fullName;
        QString username;
        std::optional<QString> fullNameError;
        std::optional<QString> usernameError;
    };
    const Case cases[] = {
        {"two letters after a blank", QStringLiteral("Ali"), QStringLiteral(" ab"), std::nullopt, std::nullopt},
        {"two letters", QStringLiteral("Ali"), QStringLiteral("ab"), std::nullopt, QStringLiteral("En az 3 karakter olmalı")},
        {"three letters", QStringLiteral("Ali"), QStringLiteral("ıçş"), std::nullopt, std::nullopt},
        {"blank", QStringLiteral("  "), QStringLiteral("   "), QStringLiteral("Ad Soyad gerekli"), QStringLiteral("Kullanıcı adı gerekli")},
    };
    AdminStepForm form;
    form.setPin(QStringLiteral("1234"));
    form.setPinAgain(QStringLiteral("1234"));
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const AdminFieldErrors errors = form.validate({item.fullName, item.username, kStrongPassword});
        EXPECT_EQ(errors.fullName, item.fullNameError);
        EXPECT_EQ(errors.username, item.usernameError);
    }
    // The name and the username are trimmed, but the password is handed on as typed: blanks at its
    // ends belong to it, and a trimmed copy would be a different password.
    const AdminInfo admin = form.result({QStringLiteral("  Mehmet Işık "), QStringLiteral(" mehmet@cinar.test "), QStringLiteral(" Boş Şifre 1! ")});
    EXPECT_EQ(admin.adminFullName, QStringLiteral("Mehmet Işık"));
    EXPECT_EQ(admin.username, QStringLiteral("mehmet@cinar.test"));
    EXPECT_EQ(admin.pin, QStringLiteral("1234"));
    EXPECT_EQ(admin.password, QStringLiteral(" Boş Şifre 1! "));
}

// The save of the step over the real controller, the fake cloud's registration and real
// settings and profile repositories; sign-in and session are stand-ins.
class AdminStepSaveTest : public RepositoryTest {
protected:
    // The order matters: the base class goes first because gateway() and file() come from it, and
    // the cloud must listen before baseUrl() is read for the client.
    void SetUp() override {
        RepositoryTest::SetUp();
        ASSERT_TRUE(cloud_.listen());
        registration_ = std::make_unique<FakeRegistration>(cloud_);
        preferences_ = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
        settings_ = std::make_shared<SqliteSettingsRepository>(gateway());
        OnboardingController::Options options;
        options.cloud = std::make_shared<ApiAccountCloud>(std::make_shared<ApiClient>(cloud_.baseUrl(), std::chrono::milliseconds(1500)));
        // Doesn't throw when signInWorks_ is false but leaves the session missing, so the save has
        // to learn of the failure from isSignedIn and signInError and not from an exception.
        options.signIn = [this](QString, QString) -> QCoro::Task<> {
            ++signIns_;
            isSignedIn_ = signInWorks_;
            co_return;
        };
        options.companyId = [this]() -> std::optional<QString> {
            return isSignedIn_ ? std::optional<QString>(QStringLiteral("c-1")) : std::nullopt;
        };
        options.preferences = preferences_;
        options.profiles = std::make_shared<SqliteBusinessProfileRepository>(gateway());
        options.settings = settings_;
        options.hashes = std::make_shared<PasswordHashService>(1000);
        options.seedDemo = [](DemoSeedRequest) -> QCoro::Task<> { co_return; };
        options.seedStarterCatalog = [](std::optional<QString>) -> QCoro::Task<int> { co_return 0; };
        controller_ = std::make_shared<OnboardingController>(std::move(options));
        persistence_ = std::make_shared<OnboardingPersistence>(preferences_);
        AdminStepSave::Hooks hooks;
        hooks.controller = controller_;
        hooks.setGate = [this](bool isOpen) { gates_.append(isOpen); };
        hooks.isSignedIn = [this] { return isSignedIn_; };
        hooks.signInError = [this]() -> std::optional<QString> {
            return isSignedIn_ ? std::nullopt : std::optional<QString>(QStringLiteral("E-posta adresinizi doğrulayın."));
        };
        hooks.saveRecord = [this](const OnboardingState& record) { persistence_->saveState(record); };
        hooks.saveStep = [this](int step) { persistence_->saveStep(step); };
        hooks.markCompleted = [this] { return persistence_->markCompleted(); };
        saver_ = std::make_shared<AdminStepSave>(std::move(hooks));
        // Collects the status of each state reported, because the earlier texts are gone from
        // state() by the time the save returns.
        statuses_ = saver_->addListener([this](const AdminSaveState& state) { seen_.append(state.status); }, false);
    }
    // Objects go before what they use: the listener before the saver, the saver before this
    // fixture's hold on the controller, and the fake registration before the base class clears up.
    void TearDown() override {
        statuses_.cancel();
        saver_.reset();
        controller_.reset();
        registration_.reset();
        RepositoryTest::TearDown();
    }

    static OnboardingState record() {
        BusinessInfo business;
        business.businessName = QStringLiteral("Çınar");
        business.phone = QStringLiteral("05321112233");
        business.businessType = QStringLiteral("Market");
        return OnboardingState{}.withBusiness(business);
    }
    static AdminInfo admin() { return {QStringLiteral("Mehmet Işık"), QStringLiteral("mehmet@cinar.test"), QStringLiteral("4829"), kStrongPassword}; }

    FakeCloud cloud_;
    std::unique_ptr<FakeRegistration> registration_;
    std::shared_ptr<SharedPreferences> preferences_;
    std::shared_ptr<SqliteSettingsRepository> settings_;
    std::shared_ptr<OnboardingController> controller_;
    std::shared_ptr<OnboardingPersistence> persistence_;
    std::shared_ptr<AdminStepSave> saver_;
    ListenerSubscription statuses_;
    QStringList seen_;
    QList<bool> gates_;
    bool signInWorks_ = true;
    bool isSignedIn_ = false;
    int signIns_ = 0;
};

TEST_F(AdminStepSaveTest, SavesOnceWithTheGateOnAndTheStatusTexts) {
    // The task starts running when it is called, not when it is awaited, so isSaving is already
    // true on the next line though nobody has waited for it yet.
    QCoro::Task<AdminSaveOutcome> first = saver_->complete(record(), admin());
    // The first save waits on the cloud; a second one is ignored at once.
    EXPECT_TRUE(saver_->state().isSaving);
    EXPECT_EQ(runTask(saver_->complete(record(), admin())).kind, AdminSaveOutcome::Kind::ignored);
    const AdminSaveOutcome outcome = runTask(std::move(first));
    EXPECT_EQ(outcome.kind, AdminSaveOutcome::Kind::saved);
    EXPECT_EQ(outcome.message, QStringLiteral("Hesabınız ve işletme kurulumunuz hazır!"));
    EXPECT_EQ(registration_->registrations(), 1);
    EXPECT_EQ(gates_, QList<bool>{true});
    EXPECT_EQ(seen_.last(), QStringLiteral("Kurulum tamamlanıyor..."));
    EXPECT_TRUE(seen_.contains(QStringLiteral("Hesabınız oluşturuluyor...")));
    EXPECT_TRUE(seen_.contains(QStringLiteral("Kurulum modu uygulanıyor...")));
    // Still saving until the page has carried out the outcome.
    EXPECT_TRUE(saver_->state().isSaving);
    saver_->finish();
    EXPECT_FALSE(saver_->state().isSaving);
    EXPECT_EQ(preferences_->getInt(OnboardingKeys::step), 3);
    EXPECT_EQ(preferences_->getBool(OnboardingKeys::completed), true);
    // Reads back what the hooks stored: the username is there, but PIN and password are empty, so
    // the saved record carries neither secret.
    const OnboardingState saved = persistence_->loadState();
    EXPECT_EQ(saved.admin().username, QStringLiteral("mehmet@cinar.test"));
    EXPECT_TRUE(saved.admin().pin.isEmpty());
    EXPECT_TRUE(saved.admin().password.isEmpty());
}

// Both passes open the gate for the save. The refusal shuts it again only if nobody was signed in
// before, which gives {true, false}; with an existing session it stays open, which gives {true}.
TEST_F(AdminStepSaveTest, ARefusalClosesTheGateOnlyWithoutASession) {
    for (const bool isSignedInBefore : {false, true}) {
        SCOPED_TRACE(isSignedInBefore);
        gates_.clear();
        isSignedIn_ = isSignedInBefore;
        registration_->scriptNext(ScriptedResponse::json(422, R"({"error": {"message": "Bu e-posta zaten kayıtlı."}})"));
        const AdminSaveOutcome outcome = runTask(saver_->complete(record(), admin()));
        EXPECT_EQ(outcome.kind, AdminSaveOutcome::Kind::failed);
        EXPECT_EQ(outcome.message, QStringLiteral("Kayıt hatası: Bu e-posta zaten kayıtlı."));
        EXPECT_EQ(gates_, isSignedInBefore ? QList<bool>{true} : (QList<bool>{true, false}));
        EXPECT_EQ(signIns_, 0);
        EXPECT_FALSE(preferences_->contains(OnboardingKeys::completed));
        // The same saver runs the next pass, and complete() answers ignored while an earlier save
        // is unfinished.
        saver_->finish();
    }
}

// The business and the admin's data are already written when the sign-in fails, and the save
// doesn't roll them back: business name, PIN and username stay. The gate closes again, since no
// session came about.
TEST_F(AdminStepSaveTest, AFailedSignInLeadsToTheSignInFormAndKeepsWhatWasWritten) {
    signInWorks_ = false;
    const AdminSaveOutcome outcome = runTask(saver_->complete(record(), admin()));
    EXPECT_EQ(outcome.kind, AdminSaveOutcome::Kind::signInFailed);
    EXPECT_TRUE(outcome.message.endsWith(QStringLiteral("E-posta adresinizi doğrulayın.")));
    EXPECT_EQ(gates_, (QList<bool>{true, false}));
    EXPECT_EQ(signIns_, 1);
    EXPECT_EQ(settings_->getSettings().businessName, QStringLiteral("Çınar"));
    EXPECT_TRUE(settings_->getSettings().adminPinCode.has_value());
    EXPECT_EQ(preferences_->getString(QStringLiteral("admin_username")), QStringLiteral("mehmet@cinar.test"));
}

// The test drops its listener and its only reference to the saver while the request is still on
// its way. If the save didn't own the saver too, it would resume in a destroyed object once the
// cloud answers.
TEST_F(AdminStepSaveTest, TheSaveEndsEvenWhenNobodyWaitsForIt) {
    std::weak_ptr<AdminStepSave> watched = saver_;
    QCoro::Task<AdminSaveOutcome> running = saver_->complete(record(), admin());
    statuses_.cancel();
    saver_.reset();
    // The running save holds its saver.
    EXPECT_FALSE(watched.expired());
    const AdminSaveOutcome outcome = runTask(std::move(running));
    EXPECT_EQ(outcome.kind, AdminSaveOutcome::Kind::saved);
    EXPECT_EQ(preferences_->getBool(OnboardingKeys::completed), true);
}

}  // namespace
}  // namespace korvala::testing
