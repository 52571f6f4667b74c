/*
 * Runs the onboarding controller against a fake cloud over HTTP and real local repositories,
 * covering registration, sign-in, local writes, catalogue seeding and the first sync. A save
 * registers first and touches the local profile and settings after the cloud has accepted, so a
 * refused registration must leave them empty. The registration key kept in the preferences ties a
 * retry to its earlier attempt, and several tests follow its life. Sign-in, seeders and sync are
 * lambdas that record their calls and fail when a fixture flag says so.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include "app/infrastructure/repositories/repository_fixture.h"
#include "domain/services/password_hash_service.h"
#include "infrastructure/network/api_account_cloud.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/network/api_exception.h"
#include "infrastructure/repositories/sqlite_business_profile_repository.h"
#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "domain/models/auth_user.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "providers/auth_providers.h"
#include "providers/database_providers.h"
#include "providers/network_providers.h"
#include "providers/onboarding_providers.h"
#include "providers/settings_repository_providers.h"
#include "providers/shared_preferences_providers.h"
#include "presentation/controllers/onboarding_controller.h"
#include "support/fake_cloud/fake_registration.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

const QString kPin = QStringLiteral("4829");
const QString kPassword = QStringLiteral("Gizli*Şifre9");
// The surrounding spaces are deliberate: the seeder receives the id as it stands, while the
// preference flag and the product ids are expected with the trimmed "company-7".
const QString kCompany = QStringLiteral(" company-7 ");

// The real settings and profile repositories over a fresh legacy file, the fake cloud's
// registration, and recording stand-ins for the sign-in and the two seeders.
class OnboardingSaveTest : public RepositoryTest {
protected:
    // The cloud has to listen before its base URL goes to the client. The 1500 ms limit is the
    // client's timeout, which the unanswered-registration test exceeds with a 2500 ms delay;
    // change the two together. If listen() fails, the fatal assertion keeps the test body from
    // running.
    void SetUp() override {
        RepositoryTest::SetUp();
        ASSERT_TRUE(cloud_.listen());
        registration_ = std::make_unique<FakeRegistration>(cloud_);
        api_ = std::make_shared<ApiClient>(cloud_.baseUrl(), std::chrono::milliseconds(1500));
        preferences_ = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
        settings_ = std::make_shared<SqliteSettingsRepository>(gateway());
        profiles_ = std::make_shared<SqliteBusinessProfileRepository>(gateway());
        hashes_ = std::make_shared<PasswordHashService>(1000);
    }
    void TearDown() override {
        // The controller goes first because it shares the client and its callbacks point back to
        // this fixture. The base class tears down last, as the repositories were built on its
        // gateway.
        controller_.reset();
        api_.reset();
        registration_.reset();
        RepositoryTest::TearDown();
    }

    OnboardingController& controller() {
        // Built on first use and kept for the whole test, so repeated saves go through the same
        // controller, as a retry in the wizard would. The callbacks read the fixture's flags when
        // they are called, so a test can change a flag between two saves.
        if (controller_) return *controller_;
        OnboardingController::Options options;
        options.cloud = std::make_shared<ApiAccountCloud>(api_);
        options.signIn = [this](QString username, QString password) -> QCoro::Task<> {
            signIns_.append(username + QLatin1Char('|') + password);
            // A failed sign-in is modelled as a normal return that leaves nobody signed in, not as
            // an exception; the controller notices it through the missing company id.
            signedIn_ = signInWorks_;
            // Makes the lambda a coroutine, which the Task return type needs since nothing is
            // awaited here.
            co_return;
        };
        // The company is known just after sign-in, so code that asks for it too early gets
        // nothing.
        options.companyId = [this]() -> std::optional<QString> {
            return signedIn_ ? std::optional<QString>(kCompany) : std::nullopt;
        };
        options.preferences = preferences_;
        options.profiles = profiles_;
        options.settings = settings_;
        options.hashes = hashes_;
        options.seedDemo = [this](DemoSeedRequest request) -> QCoro::Task<> {
            demoSeeds_.append(request);
            co_return;
        };
        options.seedStarterCatalog = [this](std::optional<QString> companyId) -> QCoro::Task<int> {
            // Recorded before the possible throw, so a failing seed still counts as one call.
            starterSeeds_.append(companyId.value_or(QStringLiteral("<none>")));
            if (seedFails_) throw AppError(QStringLiteral("disk full"));
            co_return starterCreates_;
        };
        options.sync.waitUntilSynced = [this]() -> QCoro::Task<> {
            // Counted before the failure, which lets a test prove that the wait was tried.
            ++syncWaits_;
            if (syncFails_) throw AppError(QStringLiteral("Senkronizasyon zaman aşımı"));
            co_return;
        };
        options.sync.triggerSync = [this] { ++syncTriggers_; };
        options.sync.invalidateSynced = [this](const QString& kind) {
            // Throws before recording, so a failed refresh leaves the list empty.
            if (invalidateFails_) throw AppError(QStringLiteral("refresh failed"));
            invalidated_.append(kind);
        };
        options.runBootstrap = [this](OnboardingController::Progress progress) -> QCoro::Task<> {
            // Reports 40 before it may fail, so a test can see that earlier progress gets through
            // and that 100 is not reported after a failure.
            progress(40.0, QStringLiteral("Ürünler indiriliyor"));
            if (bootstrapFails_) throw AppError(QStringLiteral("Sunucuya ulaşılamadı"));
            progress(100.0, QStringLiteral("Hazır"));
            co_return;
        };
        controller_ = std::make_unique<OnboardingController>(std::move(options));
        return *controller_;
    }

    // A complete wizard state in which every step is filled in; tests vary the setup mode alone.
    // Each with-call's result feeds the next, so the chain needs no named intermediate state. The
    // admin's e-mail also serves as the sign-in name.
    static OnboardingState record(SetupMode mode = SetupMode::standard) {
        BusinessInfo business;
        business.businessName = QStringLiteral("Çınar Kuruyemiş");
        business.ownerName = QStringLiteral("Ayşe Öztürk");
        business.phone = QStringLiteral("05321112233");
        business.city = QStringLiteral("Giresun");
        business.district = QStringLiteral("Bulancak");
        business.businessType = QStringLiteral("Fındıkçı");
        AdminInfo admin{QStringLiteral("Mehmet Işık"), QStringLiteral("mehmet@cinar.test"), kPin, kPassword};
        return OnboardingState{}.withBusiness(business).withAdmin(admin).withInitialData({mode});
    }

    // Runs the coroutine to its end and returns the recovery codes. Status texts are appended and
    // not cleared, so a test that saves twice would see both runs in statuses_.
    QStringList save(const OnboardingState& state = record()) {
        return runTask(controller().saveOnboardingData([this](const QString& text) { statuses_.append(text); }, state));
    }
    // The message of the failed save.
    QString saveFailure(const OnboardingState& state = record()) {
        // Catches the common base class, so network and application errors are both turned into
        // text. A save that succeeds gives a marker that matches no expected message, which makes
        // an unexpected success fail the comparison.
        try {
            save(state);
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("<no failure>");
    }
    // Covers the places a save writes to or triggers: user preferences, profile, PIN and both
    // seeders. It leaves out the registration key, which may rightly remain after an unanswered
    // attempt.
    void expectNothingLocal() {
        EXPECT_FALSE(preferences_->contains(QStringLiteral("admin_username")));
        EXPECT_FALSE(profiles_->getProfile().has_value());
        EXPECT_FALSE(settings_->getSettings().adminPinCode.has_value());
        EXPECT_TRUE(demoSeeds_.isEmpty());
        EXPECT_TRUE(starterSeeds_.isEmpty());
    }

    // Declared before registration_, which is built on it, because members are destroyed in
    // reverse order.
    FakeCloud cloud_;
    std::unique_ptr<FakeRegistration> registration_;
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<SharedPreferences> preferences_;
    std::shared_ptr<SqliteSettingsRepository> settings_;
    std::shared_ptr<SqliteBusinessProfileRepository> profiles_;
    std::shared_ptr<PasswordHashService> hashes_;
    std::unique_ptr<OnboardingController> controller_;
    bool signInWorks_ = true;
    // Set by the sign-in callback, or directly by tests of steps that run without a sign-in.
    bool signedIn_ = false;
    QStringList signIns_;
    QStringList statuses_;
    QList<DemoSeedRequest> demoSeeds_;
    QStringList starterSeeds_;
    // The number of products the starter seeder claims to have created; zero means there is
    // nothing to upload.
    int starterCreates_ = 12;
    bool seedFails_ = false;
    bool syncFails_ = false;
    bool invalidateFails_ = false;
    int syncWaits_ = 0;
    int syncTriggers_ = 0;
    QStringList invalidated_;
    bool bootstrapFails_ = false;
};

TEST_F(OnboardingSaveTest, RegistersSignsInAndWritesTheShop) {
    const QStringList codes = save();

    EXPECT_EQ(codes, FakeRegistration::codes());
    ASSERT_EQ(registration_->bodies().size(), 1);
    const Json body = parseJson(registration_->bodies().front());
    QStringList keys;
    // Joins the keys in the order they are met, so the check covers their order as well as their
    // names. It relies on Json keeping members in written order, since the expected list isn't
    // alphabetical.
    for (auto it = body.begin(); it != body.end(); ++it) keys.append(fromStd(it.key()));
    EXPECT_EQ(keys.join(QLatin1Char(',')),
              QStringLiteral("company_name,name,email,password,phone,tax_number,city,district,address,"
                             "accept_terms,accept_privacy,accept_kvkk,accept_marketing"));
    // The missing tax number is sent as empty text, because the key belongs to the request, but is
    // left unset in the local profile and settings below.
    EXPECT_EQ(jsonString(body, "tax_number"), QString());
    // Put together from the district and the city, district first: "Bulancak" and "Giresun" give
    // "Bulancak, Giresun".
    EXPECT_EQ(jsonString(body, "address"), QStringLiteral("Bulancak, Giresun"));
    EXPECT_EQ(jsonString(body, "password"), kPassword);
    EXPECT_FALSE(body["accept_marketing"].get<bool>());
    // The e-mail and password just registered are used for the sign-in, once.
    EXPECT_EQ(signIns_, QStringList{QStringLiteral("mehmet@cinar.test|") + kPassword});
    EXPECT_EQ(statuses_, (QStringList{QStringLiteral("Hesabınız oluşturuluyor..."), QStringLiteral("Yerel ayarlar kaydediliyor..."),
                                      QStringLiteral("Kurulum modu uygulanıyor...")}));
    EXPECT_FALSE(controller().isLoading());

    EXPECT_EQ(preferences_->getString(QStringLiteral("admin_username")), QStringLiteral("mehmet@cinar.test"));
    EXPECT_EQ(preferences_->getString(QStringLiteral("admin_full_name")), QStringLiteral("Mehmet Işık"));
    const std::optional<BusinessProfile> profile = profiles_->getProfile();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->name, QStringLiteral("Çınar Kuruyemiş"));
    EXPECT_EQ(profile->type, QStringLiteral("Fındıkçı"));
    // The admin's e-mail belongs to the account and must not turn up as the shop's own address.
    EXPECT_FALSE(profile->email.has_value());
    EXPECT_FALSE(profile->taxNumber.has_value());

    const Settings settings = settings_->getSettings();
    EXPECT_EQ(settings.businessAddress, QStringLiteral("Bulancak, Giresun"));
    EXPECT_FALSE(settings.businessTaxId.has_value());
    EXPECT_FALSE(settings.businessEmail.has_value());
    ASSERT_TRUE(settings.adminPinCode.has_value());
    // The stored value can't be compared with a fixed text, so the hash service itself confirms
    // that it matches the PIN.
    EXPECT_TRUE(hashes_->verifyPin(kPin, *settings.adminPinCode).isValid);
    // Four digits allow just 10,000 PINs, so a bare SHA-256 digest could be matched by trying them
    // all; the stored value must be something else.
    const QString plainDigest = QString::fromLatin1(QCryptographicHash::hash(kPin.toUtf8(), QCryptographicHash::Sha256).toHex());
    EXPECT_NE(*settings.adminPinCode, plainDigest);
    EXPECT_FALSE(settings.adminPinCode->contains(kPin));

    // Standard mode, catalogue not created by the cloud: the local starter catalogue.
    EXPECT_EQ(starterSeeds_, QStringList{kCompany});
    EXPECT_TRUE(demoSeeds_.isEmpty());
    // The flag records a catalogue made by the cloud, so local seeding leaves it unset. The
    // registration key is gone because the save was completed.
    EXPECT_FALSE(preferences_->contains(OnboardingController::seededFlagKey(kCompany)));
    EXPECT_FALSE(preferences_->contains(OnboardingController::registrationKeyKey));

    // Neither secret reaches the preferences file.
    QFile saved(preferences_->filePath());
    // Reads the file from disk rather than the object, so what was really written is checked.
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    EXPECT_FALSE(text.contains(kPassword));
    EXPECT_FALSE(text.contains(kPin));
}

TEST_F(OnboardingSaveTest, WrongNumberOfRecoveryCodesWritesNothingAndSignsNobodyIn) {
    // 9 and 11 sit on either side of ten and 0 is the empty list, so both a missing and a surplus
    // code are covered.
    for (const int count : {0, 9, 11}) {
        SCOPED_TRACE(count);
        Json codes = Json::array();
        for (int i = 0; i < count; ++i) codes.push_back("K-" + std::to_string(i));
        // Status 201 on purpose: the cloud reports success, so the refusal has to come from the
        // controller's own count of the codes.
        registration_->scriptNext(ScriptedResponse::json(201, dumpJsonBytes(Json{{"recovery_codes", codes}})));
        EXPECT_EQ(saveFailure(), QStringLiteral("Kurtarma kodları oluşturulamadı. Kayıt güvenle tamamlanamadı."));
        EXPECT_TRUE(signIns_.isEmpty());
        expectNothingLocal();
        EXPECT_FALSE(controller().isLoading());
    }
}

TEST_F(OnboardingSaveTest, RefusalsGiveTheCloudsReason) {
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QString expected;
    };
    // Just the text at error.message is shown to the user. A top-level "message" or an "error"
    // that is plain text gives the general message, and a body that isn't JSON is reported as
    // "invalid_json" whatever its status.
    const std::vector<Case> cases{
        {"error message", 409, R"({"error":{"message":"Bu e-posta zaten kayıtlı."}})", QStringLiteral("Bu e-posta zaten kayıtlı.")},
        {"top-level message only", 400, R"({"message":"Geçersiz istek"})", QStringLiteral("Sunucu kayıt hatası.")},
        {"error is text", 400, R"({"error":"bad"})", QStringLiteral("Sunucu kayıt hatası.")},
        {"not json", 502, "<html>Bad gateway</html>", QStringLiteral("invalid_json")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registration_->scriptNext(ScriptedResponse::json(c.status, c.body));
        EXPECT_EQ(saveFailure(), c.expected);
        EXPECT_TRUE(signIns_.isEmpty());
        expectNothingLocal();
    }
}

TEST_F(OnboardingSaveTest, SetupModesAndTheCloudsCatalogue) {
    struct Case {
        const char* name;
        SetupMode mode;
        Json seeded;
        bool signInWorks;
        int starterSeeds;
        int demoSeeds;
        bool demoToldSeeded;
        bool flagSet;
    };
    // The first case holds the JSON text "true", which must not pass for the boolean, so the local
    // catalogue is still seeded. With a real true the starter seeder is skipped, and the flag is
    // set if a company is signed in. Demo mode runs its own seeder either way and is told whether
    // the cloud has already created the catalogue.
    const std::vector<Case> cases{
        {"standard, seeded text is not seeded", SetupMode::standard, "true", true, 1, 0, false, false},
        {"standard, seeded", SetupMode::standard, true, true, 0, 0, false, true},
        {"standard, seeded, sign-in failed", SetupMode::standard, true, false, 0, 0, false, false},
        {"demo, not seeded", SetupMode::demo, false, true, 0, 1, false, false},
        {"demo, seeded", SetupMode::demo, true, true, 0, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The controller and preferences are shared by all cases, so a flag set by one would
        // otherwise satisfy the next.
        preferences_->clear();
        starterSeeds_.clear();
        demoSeeds_.clear();
        signedIn_ = false;
        signInWorks_ = c.signInWorks;
        // Taken as Json rather than bool so that a case can send a value of the wrong type.
        registration_->setStarterCatalogSeeded(c.seeded);
        save(record(c.mode));
        EXPECT_EQ(starterSeeds_.size(), c.starterSeeds);
        ASSERT_EQ(demoSeeds_.size(), c.demoSeeds);
        if (c.demoSeeds) {
            // Reached just when one request was recorded; front() on an empty list is not allowed.
            EXPECT_EQ(demoSeeds_.front().catalogSeededByCloud, c.demoToldSeeded);
            EXPECT_EQ(demoSeeds_.front().businessType, QStringLiteral("Fındıkçı"));
        }
        EXPECT_EQ(preferences_->getBool(QStringLiteral("starter_catalog_seeded_v1_company-7")).value_or(false), c.flagSet);
    }
}

TEST_F(OnboardingSaveTest, RetryAfterAFailurePartWayRegistersOnce) {
    // Lets the registration succeed and then aborts the first update of the settings, which leaves
    // the save half done: the cloud knows the shop but the local file is incomplete.
    db().execute(QStringLiteral("CREATE TRIGGER no_settings_update BEFORE UPDATE ON settings "
                                "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    EXPECT_NE(saveFailure(), QStringLiteral("<no failure>"));
    EXPECT_FALSE(controller().isLoading());
    // The key must outlast the failure, or the retry would look like a new shop to the cloud.
    EXPECT_TRUE(preferences_->contains(OnboardingController::registrationKeyKey));

    db().execute(QStringLiteral("DROP TRIGGER no_settings_update"));
    EXPECT_EQ(save(), FakeRegistration::codes());

    // Two requests reached the cloud with the same non-empty key, and it counted one registration;
    // the retry still got the recovery codes.
    ASSERT_EQ(registration_->keys().size(), 2);
    EXPECT_FALSE(registration_->keys().front().isEmpty());
    EXPECT_EQ(registration_->keys().front(), registration_->keys().back());
    EXPECT_EQ(registration_->registrations(), 1);
    EXPECT_FALSE(preferences_->contains(OnboardingController::registrationKeyKey));

    // A new wizard run after a completed save is a new registration.
    save();
    EXPECT_EQ(registration_->registrations(), 2);
}

TEST_F(OnboardingSaveTest, RefusedRegistrationLetsTheCorrectedRetryRegister) {
    // A definite refusal ends the attempt, so its key is dropped. Reusing it would tie the
    // corrected data to the refused request. The scripted answer registers nobody, so the count is
    // 1 after the second save.
    registration_->scriptNext(ScriptedResponse::json(409, R"({"error":{"message":"Bu e-posta zaten kayıtlı."}})"));
    EXPECT_EQ(saveFailure(), QStringLiteral("Bu e-posta zaten kayıtlı."));
    save();
    ASSERT_EQ(registration_->keys().size(), 2);
    EXPECT_NE(registration_->keys().front(), registration_->keys().back());
    EXPECT_EQ(registration_->registrations(), 1);
}

TEST_F(OnboardingSaveTest, UnansweredRegistrationKeepsItsKeyForTheRetry) {
    // The cloud registers the shop, but its answer comes after the client gave up.
    registration_->delayAnswers(std::chrono::milliseconds(2500));
    EXPECT_EQ(saveFailure(), ApiException::timeout().message());
    expectNothingLocal();
    EXPECT_TRUE(preferences_->contains(OnboardingController::registrationKeyKey));

    registration_->delayAnswers(std::chrono::milliseconds(0));
    // The repeated key brings back the codes of the first registration instead of creating a
    // second one.
    EXPECT_EQ(save(), FakeRegistration::codes());
    ASSERT_EQ(registration_->keys().size(), 2);
    EXPECT_EQ(registration_->keys().front(), registration_->keys().back());
    EXPECT_EQ(registration_->registrations(), 1);
}

TEST_F(OnboardingSaveTest, CatalogueAfterAQuickSignUp) {
    struct Case {
        const char* name;
        bool seededByCloud;
        bool signedIn;
        int creates;
        bool syncFails;
        bool seedFails;
        bool invalidateFails;
        int starterSeeds;
        int triggers;
        bool flagSet;
        bool refreshed;
    };
    // Seeding leads to a sync pass just when it created something: 12 products trigger one, 0
    // trigger none, though the product view is refreshed in both cases. A failed wait doesn't stop
    // the seeding. A failed seed skips both the pass and the refresh, while a failed refresh comes
    // with the pass already requested. With the cloud's catalogue nothing is seeded, and without a
    // company there is no flag to set.
    const std::vector<Case> cases{
        {"seed creates products", false, true, 12, false, false, false, 1, 1, false, true},
        {"nothing created: no pass", false, true, 0, false, false, false, 1, 0, false, true},
        {"sync wait fails, seeding goes on", false, true, 12, true, false, false, 1, 1, false, true},
        {"cloud seeded: flag only", true, true, 12, false, false, false, 0, 0, true, true},
        {"cloud seeded, nobody signed in", true, false, 12, false, false, false, 0, 0, false, true},
        {"seed fails: absorbed", false, true, 12, false, true, false, 1, 0, false, false},
        {"refresh fails: absorbed", false, true, 12, false, false, true, 1, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preferences_->clear();
        starterSeeds_.clear();
        invalidated_.clear();
        syncWaits_ = syncTriggers_ = 0;
        // Set by hand, because this path starts after the sign-up and makes no sign-in call
        // itself.
        signedIn_ = c.signedIn;
        starterCreates_ = c.creates;
        syncFails_ = c.syncFails;
        seedFails_ = c.seedFails;
        invalidateFails_ = c.invalidateFails;
        // The account already exists at this point, so failures of the wait, the seed or the
        // refresh must not reach the caller.
        EXPECT_NO_THROW(runTask(controller().completePostSignupCatalogSetup(c.seededByCloud)));
        // The wait is made once in each case, even when the cloud has created the catalogue, as
        // its products arrive through that sync.
        EXPECT_EQ(syncWaits_, 1);
        EXPECT_EQ(starterSeeds_.size(), c.starterSeeds);
        EXPECT_EQ(syncTriggers_, c.triggers);
        EXPECT_EQ(preferences_->getBool(QStringLiteral("starter_catalog_seeded_v1_company-7")).value_or(false), c.flagSet);
        EXPECT_EQ(invalidated_, c.refreshed ? QStringList{QStringLiteral("product")} : QStringList{});
    }
}

TEST_F(OnboardingSaveTest, FirstSyncPassesProgressAndFailure) {
    QList<double> seen;
    // Takes seen by reference, so it must not outlive this test; runTask finishes before that.
    const auto progress = [&seen](double percent, const QString&) { seen.append(percent); };
    EXPECT_NO_THROW(runTask(controller().performBootstrapSync(progress)));
    EXPECT_EQ(seen, (QList<double>{40.0, 100.0}));

    bootstrapFails_ = true;
    seen.clear();
    // Caught by hand rather than with EXPECT_THROW so that the message can be checked too. Unlike
    // the catalogue step, the first sync passes its failure on to the caller.
    try {
        runTask(controller().performBootstrapSync(progress));
        ADD_FAILURE() << "the failed sync was reported as success";
    } catch (const AppError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Sunucuya ulaşılamadı"));
    }
    EXPECT_EQ(seen, QList<double>{40.0});
}

// The provider's wiring: until the sync scheduler lands the wait is deferred; the signed-in
// user's company gets its flag, and the starter catalogue lands in the shop's own file.
TEST_F(OnboardingSaveTest, ProviderWiresTheSignedInCompany) {
    // The company id comes from this user through currentUserProvider, not from the fixture's
    // companyId callback.
    AuthUser user;
    user.companyId = kCompany;
    // The fixture owns the database manager, so the shared pointer gets a deleter that does
    // nothing; otherwise the manager would be deleted twice. The container is local and so is gone
    // before the fixture tears down. Providers not listed here keep their real wiring.
    ProviderContainer container(std::vector<ProviderOverride>{
        apiClientProvider.overrideWithValue(api_),
        sharedPreferencesProvider.overrideWithValue(preferences_),
        businessProfileRepositoryProvider.overrideWithValue(profiles_),
        settingsRepositoryProvider.overrideWithValue(settings_),
        currentUserProvider.overrideWithValue(std::make_shared<const AuthUser>(user)),
        databaseManagerProvider.overrideWithValue(std::shared_ptr<DatabaseManager>(manager_.get(), [](DatabaseManager*) {})),
    });
    const std::shared_ptr<OnboardingController> wired = container.read(onboardingControllerProvider);
    ASSERT_TRUE(wired);
    EXPECT_NO_THROW(runTask(wired->completePostSignupCatalogSetup(true)));
    // Compared with true directly, so a missing flag fails as well as a false one.
    EXPECT_EQ(preferences_->getBool(QStringLiteral("starter_catalog_seeded_v1_company-7")), true);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM products")), 0) << "the cloud's copy comes by sync";

    // Removes what the first half left behind, so the second starts as for a shop whose catalogue
    // the cloud did not create.
    preferences_->remove(QStringLiteral("starter_catalog_seeded_v1_company-7"));
    EXPECT_NO_THROW(runTask(wired->completePostSignupCatalogSetup(false)));
    // The products are written by the real seeder this time, with ids that begin with the trimmed
    // company id.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM products WHERE id LIKE 'company-7:svc-%'")), 7);
}

}  // namespace
}  // namespace korvala::testing
