#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "app/infrastructure/network/outbox_test_support.h"
#include "app/infrastructure/repositories/repository_fixture.h"
#include "domain/repositories/i_business_profile_repository.h"
#include "infrastructure/repositories/sqlite_business_profile_repository.h"
#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "platform/state/provider_container.h"
#include "providers/database_providers.h"
#include "providers/network_providers.h"
#include "providers/settings_providers.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// The real repositories over a fresh legacy file; the company push is a recorded stand-in
// whose answer each case chooses.
class SettingsNotifierTest : public RepositoryTest {
protected:
    void SetUp() override {
        RepositoryTest::SetUp();
        settings_ = std::make_shared<SqliteSettingsRepository>(gateway());
        profiles_ = std::make_shared<SqliteBusinessProfileRepository>(gateway());
        preferences_ = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
    }
    // Loads before it returns, so the state already reflects the row; a test that needs a bad row
    // must damage it first. The callbacks capture the fixture, which outlives the notifier held by
    // a test body.
    std::shared_ptr<SettingsNotifier> makeNotifier() {
        SettingsNotifier::Options options;
        options.settings = settings_;
        options.profiles = profiles_;
        options.preferences = preferences_;
        // pushAnswer_ is read when a push is made, not when the notifier is built, so a case can
        // change the answer in between.
        options.pushCompany = [this]() -> QCoro::Task<bool> { return answerPush(&pushes_, pushAnswer_); };
        options.afterSave = [this] { ++refreshes_; };
        auto notifier = std::make_shared<SettingsNotifier>(std::move(options));
        notifier->loadSettings();
        return notifier;
    }
    // The parameters are copied into the coroutine's frame, so it does not depend on the lambda
    // that called it.
    static QCoro::Task<bool> answerPush(int* count, bool answer) {
        ++*count;
        co_return answer;
    }
    bool isDirty() const { return preferences_->getBool(SettingsNotifier::dirtyKey).value_or(false); }
    // Makes every write of the settings row fail as a full disk would.
    void failSettingsWrites() {
        // RAISE(ABORT) undoes the failing statement and reports an error. Reads still work, so the
        // state can be compared afterwards.
        db().execute(QStringLiteral("CREATE TRIGGER no_settings_update BEFORE UPDATE ON settings "
                                    "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    }

    std::shared_ptr<SqliteSettingsRepository> settings_;
    std::shared_ptr<SqliteBusinessProfileRepository> profiles_;
    std::shared_ptr<SharedPreferences> preferences_;
    int pushes_ = 0;
    bool pushAnswer_ = true;
    int refreshes_ = 0;
};

TEST_F(SettingsNotifierTest, ChangedFieldsDecideFlagProfileRowAndPush) {
    struct Case {
        const char* name;
        std::function<void(Settings&)> edit;
        bool pushAnswer;
        bool isIdentity;
        bool outcome;
    };
    // The receipt copies case has a refusing push and still expects a good outcome, because
    // without an identity change no push is made. The phone case does push, is refused and expects
    // false. Setting the e-mail to an empty QString must not count as an identity change.
    const std::vector<Case> cases{
        {"VAT categories only", [](Settings& s) { s.vatCategories = R"([{"name":"Gıda","rate":1}])"; }, true, false, true},
        {"receipt copies only", [](Settings& s) { s.printCopies = 2; }, false, false, true},
        {"no e-mail as empty text", [](Settings& s) { s.businessEmail = QString(); }, false, false, true},
        {"business name", [](Settings& s) { s.businessName = "Çınar Şarküteri"; }, true, true, true},
        {"phone, push refused", [](Settings& s) { s.businessPhone = "0532 111 22 33"; }, false, true, false},
        {"tax number", [](Settings& s) { s.businessTaxId = "1234567890"; }, true, true, true},
        {"logo", [](Settings& s) { s.businessLogo = "https://cdn.example.test/l.png"; }, true, true, true},
        {"owner", [](Settings& s) { s.ownerName = "Ayşe Yılmaz"; }, true, true, true},
        {"city and district", [](Settings& s) { s.businessCity = "İzmir"; s.businessDistrict = "Bornova"; }, true, true,
         true},
        {"business type", [](Settings& s) { s.businessType = "Market"; }, true, true, true},
        {"currency", [](Settings& s) { s.currency = "TL"; }, true, true, true},
        {"address", [](Settings& s) { s.businessAddress = "Atatürk Cd. No: 5"; }, true, true, true},
    };
    std::shared_ptr<SettingsNotifier> notifier = makeNotifier();
    ASSERT_TRUE(notifier->state().value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One notifier serves the whole table, so the traces of the previous case are wiped; with
        // the profile row deleted, a row found below was written by this case. The settings
        // themselves carry over, and each edit applies to the latest state.
        preferences_->remove(SettingsNotifier::dirtyKey);
        db().execute(QStringLiteral("DELETE FROM business_profile"));
        pushes_ = 0;
        pushAnswer_ = c.pushAnswer;
        const int refreshesBefore = refreshes_;
        const Settings changed = notifier->state().value()->copyWith(c.edit);

        // True even when the push is refused: the result speaks for the local save, and the push
        // is reported separately.
        EXPECT_TRUE(runTask(notifier->updateSettings(changed)));

        EXPECT_EQ(isDirty(), c.isIdentity);
        EXPECT_EQ(pushes_, c.isIdentity ? 1 : 0);
        EXPECT_EQ(notifier->lastCompanyPushSucceeded(), c.outcome);
        const std::optional<BusinessProfile> row = profiles_->getProfile();
        ASSERT_EQ(row.has_value(), c.isIdentity);
        if (row) {
            EXPECT_EQ(row->name, changed.businessName);
            EXPECT_EQ(row->phone, changed.businessPhone);
            EXPECT_EQ(row->taxNumber, changed.businessTaxId);
            EXPECT_EQ(row->logoPath, changed.businessLogo);
            EXPECT_EQ(row->city, changed.businessCity);
            EXPECT_EQ(row->currency, changed.currency);
        }
        // The state is what the store holds now, and one-off readers were told.
        ASSERT_TRUE(notifier->state().value());
        EXPECT_EQ(notifier->state().value()->businessName, settings_->getSettings().businessName);
        EXPECT_EQ(notifier->state().value()->vatCategories, changed.vatCategories);
        EXPECT_EQ(notifier->state().value()->printCopies, changed.printCopies);
        EXPECT_EQ(refreshes_, refreshesBefore + 1);
    }
}

TEST_F(SettingsNotifierTest, AFailedSaveKeepsTheShownRecordAndReturnsFalse) {
    std::shared_ptr<SettingsNotifier> notifier = makeNotifier();
    const Settings before = *notifier->state().value();
    failSettingsWrites();
    DebugLines lines;
    const bool saved = runTask(notifier->updateSettings(before.copyWith([](Settings& s) { s.businessName = "Yeni"; })));
    EXPECT_FALSE(saved);
    ASSERT_TRUE(notifier->state().value());
    EXPECT_EQ(*notifier->state().value(), before);
    // When the settings row cannot be written, the save must leave no other trace: no push, no
    // flag, no profile row and no refresh.
    EXPECT_EQ(pushes_, 0);
    EXPECT_FALSE(isDirty());
    EXPECT_FALSE(profiles_->getProfile());
    EXPECT_EQ(refreshes_, 0);
    EXPECT_EQ(lines.matching(QStringLiteral("[SettingsNotifier] updateSettings failed: ")).size(), 1);
}

TEST_F(SettingsNotifierTest, AnUnreadableRowIsAnErrorWithoutValueAndASaveThenFailsIntoAnError) {
    // The text is not a date, so the row cannot be read. It is damaged before makeNotifier(),
    // which does the loading.
    db().execute(QStringLiteral("UPDATE settings SET created_at = 'gestern'"));
    std::shared_ptr<SettingsNotifier> notifier = makeNotifier();
    EXPECT_TRUE(notifier->state().hasError());
    EXPECT_FALSE(notifier->state().latest());
    EXPECT_FALSE(notifier->state().errorMessage().isEmpty());

    // There is no earlier record to fall back on, so a failed save must leave an error, unlike the
    // test above where the old record stays shown.
    failSettingsWrites();
    EXPECT_FALSE(runTask(notifier->updateSettings(Settings{})));
    EXPECT_TRUE(notifier->state().hasError());
    EXPECT_FALSE(notifier->state().latest());
}

TEST_F(SettingsNotifierTest, AProfileRowThatCannotBeWrittenFailsTheSaveButTheStateFollowsTheStore) {
    std::shared_ptr<SettingsNotifier> notifier = makeNotifier();
    // Here the settings row is stored and the profile row fails. The save returns false and
    // nothing is pushed, but the state shows the new name because that is what the settings table
    // now holds.
    db().execute(QStringLiteral("CREATE TRIGGER no_profile BEFORE INSERT ON business_profile "
                                "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    const Settings changed = notifier->state().value()->copyWith([](Settings& s) { s.businessName = "Kuzey Bakkal"; });
    EXPECT_FALSE(runTask(notifier->updateSettings(changed)));
    EXPECT_EQ(pushes_, 0);
    EXPECT_EQ(notifier->state().value()->businessName, QStringLiteral("Kuzey Bakkal"));
    // Still marked, so the next sync pass takes the profile up.
    EXPECT_TRUE(isDirty());
}

QByteArray pngBytes() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The providers as the application wires them, against the fake cloud.
class SettingsProvidersTest : public RepositoryTest {
protected:
    void SetUp() override {
        RepositoryTest::SetUp();
        ASSERT_TRUE(cloud_.listen());
        client_ = std::make_shared<ApiClient>(cloud_.baseUrl(), std::chrono::seconds(20));
        preferences_ = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
        // The local variable hides the method of the same name even in its own initializer, hence
        // this->.
        DbGateway* gateway = &this->gateway();
        // The base fixture keeps ownership of the gateway, so the shared_ptr gets a deleter that
        // does nothing. Preferences and client are shared with the test, which can then read the
        // flag and set the sign-in token.
        container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            sharedPreferencesProvider.overrideWithValue(preferences_),
            apiClientProvider.overrideWithValue(client_),
            dbGatewayProvider.overrideWithValue(std::shared_ptr<DbGateway>(gateway, [](DbGateway*) {})),
        });
    }
    void TearDown() override {
        // The container refers to the gateway without owning it, so it goes first, while the base
        // fixture still has the gateway.
        container_.reset();
        RepositoryTest::TearDown();
    }
    // Asks the container on each call, so it sees a notifier rebuilt after an invalidation. It
    // dereferences the value and therefore needs a readable row.
    Settings current() { return *container_->read(settingsNotifierProvider.state)->value(); }

    FakeCloud cloud_;
    std::shared_ptr<ApiClient> client_;
    std::shared_ptr<SharedPreferences> preferences_;
    std::unique_ptr<ProviderContainer> container_;
};

TEST_F(SettingsProvidersTest, ALocalLogoReachesTheCloudOnlyAsAnUploadedAddress) {
    client_->setJwtToken(cloud_.issueToken());
    ASSERT_TRUE(writeFile(file(QStringLiteral("logo.png")), pngBytes()));
    const std::shared_ptr<SettingsNotifier> notifier = container_->read(settingsNotifierProvider.notifier);
    const Settings changed = current().copyWith([&](Settings& s) {
        s.businessName = "Güneş Market";
        s.businessLogo = file(QStringLiteral("logo.png"));
    });
    EXPECT_TRUE(runTask(notifier->updateSettings(changed)));
    EXPECT_TRUE(notifier->lastCompanyPushSucceeded());
    // The local file must be uploaded once; the PATCH then carries an https address, neither the
    // local path nor the image inlined as data.
    ASSERT_EQ(cloud_.uploadedLogos().size(), 1);
    const QList<HttpRequestRecord> patches = cloud_.requestsTo("PATCH", QStringLiteral("/api/v1/company"));
    ASSERT_EQ(patches.size(), 1);
    const Json body = parseJson(patches.first().body);
    EXPECT_EQ(jsonString(body, "name"), QStringLiteral("Güneş Market"));
    EXPECT_TRUE(jsonString(body, "logo_url").startsWith(QStringLiteral("https://")));
    EXPECT_FALSE(patches.first().body.contains("data:image"));
    // The cloud accepted: nothing left to push.
    EXPECT_FALSE(preferences_->getBool(SettingsNotifier::dirtyKey).value_or(true));
}

TEST_F(SettingsProvidersTest, WithoutASignInThePushFailsAndTheChangeStaysMarked) {
    const std::shared_ptr<SettingsNotifier> notifier = container_->read(settingsNotifierProvider.notifier);
    // The local save succeeds without a sign-in. The push fails without a PATCH reaching the
    // cloud, and the flag keeps the change for later.
    EXPECT_TRUE(runTask(notifier->updateSettings(current().copyWith([](Settings& s) { s.ownerName = "Mehmet Öz"; }))));
    EXPECT_FALSE(notifier->lastCompanyPushSucceeded());
    EXPECT_TRUE(preferences_->getBool(SettingsNotifier::dirtyKey).value_or(false));
    EXPECT_TRUE(cloud_.requestsTo("PATCH", QStringLiteral("/api/v1/company")).isEmpty());
}

TEST_F(SettingsProvidersTest, ASaveRefreshesTheOneOffReadAndInvalidationReadsAgain) {
    EXPECT_EQ(container_->read(settingsProvider)->printCopies, 1);
    const std::shared_ptr<SettingsNotifier> notifier = container_->read(settingsNotifierProvider.notifier);
    // The save has to renew settingsProvider as well; otherwise the read below would still give
    // the 1 read above.
    EXPECT_TRUE(runTask(notifier->updateSettings(current().copyWith([](Settings& s) { s.printCopies = 3; }))));
    EXPECT_EQ(container_->read(settingsProvider)->printCopies, 3);
    EXPECT_EQ(current().printCopies, 3);

    // Another writer (a restore) changes the row; invalidation gives a notifier that read it.
    db().execute(QStringLiteral("UPDATE settings SET print_copies = 4"));
    // An update made directly in SQL does not reach the loaded state: the notifier keeps 3 until
    // it is invalidated, and its successor loads 4.
    EXPECT_EQ(current().printCopies, 3);
    container_->invalidate(settingsNotifierProvider.notifier);
    EXPECT_EQ(current().printCopies, 4);
    container_->invalidate(settingsProvider);
    EXPECT_EQ(container_->read(settingsProvider)->printCopies, 4);
}

TEST_F(SettingsProvidersTest, AnUnreadableRowFailsTheOneOffReadUntilItIsMended) {
    db().execute(QStringLiteral("UPDATE settings SET created_at = 'gestern'"));
    // The same bad row surfaces in two ways: the one-off read throws, while the notifier turns it
    // into an error state.
    EXPECT_THROW(container_->read(settingsProvider), std::exception);
    EXPECT_TRUE(container_->read(settingsNotifierProvider.state)->hasError());
    db().execute(QStringLiteral("UPDATE settings SET created_at = '2026-01-01T10:00:00.000'"));
    // Nothing is invalidated in between, so a failed read must not be kept: this one has to go to
    // the database again.
    EXPECT_NO_THROW(container_->read(settingsProvider));
}

}  // namespace
}  // namespace korvala::testing
