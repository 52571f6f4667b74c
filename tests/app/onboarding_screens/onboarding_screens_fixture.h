/*
 * Puts the onboarding pages on a provider container whose cloud, preferences, token store and
 * database are the ones the sign-in set-up made. The controller is built through an override that
 * takes its cloud and preferences from the same container, so pages, controller and test body work
 * on shared state. A test moves with goTo and waitForLocation, and reads the outcome from
 * preferences_ or from shownNotices, which empties the queue it reads. The base set-up has to run
 * first, because the overrides dereference its members.
 */
#pragma once

#include <QCoro/QCoroTimer>
#include <QTimer>
#include <utility>

#include "app/sign_in_screens/sign_in_fixture.h"
#include "domain/services/password_hash_service.h"
#include "infrastructure/repositories/sqlite_business_profile_repository.h"
#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "presentation/controllers/onboarding_controller.h"
#include "providers/database_providers.h"
#include "providers/onboarding_providers.h"
#include "support/fake_cloud/fake_registration.h"
#include "support/posted_calls.h"

namespace korvala::testing {

// The sign-in screens' set-up (real session over the fake cloud) with the cloud's
// registration, the legacy file behind the repository providers, and a controller that signs
// in through the real session; its first sync fails while `bootstrapFailures_` holds texts.
class OnboardingScreensTest : public SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        registration_ = std::make_unique<FakeRegistration>(cloud_);
        container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            apiClientProvider.overrideWithValue(borrowed(*api_)),
            sharedPreferencesProvider.overrideWithValue(borrowed(*preferences_)),
            secureTokenStorageProvider.overrideWithValue(borrowed(*secrets_)),
            authUserRepositoryProvider.overrideWithValue(users_),
            authServiceProvider.overrideWithValue(borrowed(*auth_)),
            dbGatewayProvider.overrideWithValue(borrowed<DbGateway>(*gateway_)),
            onboardingControllerProvider.overrideWith([this](Ref& ref) { return makeController(ref); }),
        });
        // The notifier belongs to a container, so it is read again from the one just built; a
        // pointer from an earlier container would watch the wrong session.
        notifier_ = container_->read(authNotifierProvider.notifier);
        AppNotificationHost::instance().mount();
        // The host is one instance for the whole program. Draining it here keeps notices left by
        // an earlier test out of this test's counts.
        shownNotices();
    }
    void TearDown() override {
        shownNotices();
        AppNotificationHost::instance().unmount();
        SignInTest::TearDown();
        registration_.reset();
    }

    // The callbacks hold references to the container and to the fixture, so the controller must
    // not run them once either is gone.
    std::shared_ptr<OnboardingController> makeController(Ref& ref) {
        ProviderContainer& container = ref.container();
        OnboardingController::Options options;
        options.cloud = ref.watch(accountCloudProvider);
        options.preferences = ref.watch(sharedPreferencesProvider);
        options.profiles = std::make_shared<SqliteBusinessProfileRepository>(*gateway_);
        options.settings = std::make_shared<SqliteSettingsRepository>(*gateway_);
        options.hashes = std::make_shared<const PasswordHashService>(1000);
        // Name and password come in by value, so the coroutine owns them while the login is
        // suspended.
        options.signIn = [&container](QString username, QString password) -> QCoro::Task<> {
            co_await container.read(authNotifierProvider.notifier)->login(std::move(username), std::move(password));
        };
        // The user is read at each call and not when the controller is made, so a company that
        // arrives with the sign-in is seen. Without a user the answer is nullopt.
        options.companyId = [&container]() -> std::optional<QString> {
            const std::shared_ptr<const AuthUser> user = container.read(currentUserProvider);
            return user ? user->companyId : std::nullopt;
        };
        options.seedDemo = [](DemoSeedRequest) -> QCoro::Task<> { co_return; };
        options.seedStarterCatalog = [](std::optional<QString>) -> QCoro::Task<int> { co_return 0; };
        // Each run reports 10, leaves the event loop running for 400 ms and then either throws or
        // reports 100. A run takes one text off the list: with a single text the first run fails
        // and a retry succeeds. The list is looked at after the pause, so a text added during the
        // pause still counts.
        options.runBootstrap = [this](OnboardingController::Progress progress) -> QCoro::Task<> {
            progress(10, QStringLiteral("Yetkili ilk senkronizasyon başlatılıyor..."));
            QTimer pause;
            pause.setSingleShot(true);
            pause.start(400);
            co_await pause;
            if (!bootstrapFailures_.isEmpty()) throw AppError(bootstrapFailures_.takeFirst());
            progress(100, QStringLiteral("Tüm veriler güvenli olarak eşitlendi"));
        };
        return std::make_shared<OnboardingController>(std::move(options));
    }

    // Every notice put up since the last call, with its colour; the queue is left empty.
    QList<std::pair<QString, QColor>> shownNotices() {
        QList<std::pair<QString, QColor>> shown;
        AppNotificationHost& host = AppNotificationHost::instance();
        while (host.state().current) {
            // A notice without a colour of its own is listed with an invalid QColor.
            shown.append({host.state().current->text, host.state().current->backgroundColor.value_or(QColor())});
            host.dismiss();
        }
        return shown;
    }

    QWidget* goTo(const QString& location) {
        router_->go(location);
        QApplication::processEvents();
        return router_->currentPage();
    }
    bool waitForLocation(const QString& location, int milliseconds = 60'000) {
        return QTest::qWaitFor([&] { return router_->location() == location; }, milliseconds);
    }
    bool gate() { return container_->read(pendingAuthPostFlowGateProvider.notifier)->state(); }
    void setGate(bool isOpen) { container_->read(pendingAuthPostFlowGateProvider.notifier)->set(isOpen); }

    // Saves the window at the three sizes the wizard is checked at.
    void saveAtSizes(const QString& name) {
        // The sizes go into the file name, as in onboarding_splash_390x844. The window is left at
        // 1280 by 800, so a test that depends on another size must resize it afterwards.
        for (const QSize& size : {QSize(390, 844), QSize(900, 700), QSize(1280, 800)}) {
            root_->resize(size);
            QApplication::processEvents();
            QTest::qWait(20);
            EXPECT_TRUE(saveScreen(QStringLiteral("%1_%2x%3").arg(name).arg(size.width()).arg(size.height())));
        }
    }

    std::unique_ptr<FakeRegistration> registration_;
    QStringList bootstrapFailures_;
};

// Typed character by character; QTest::keyClicks takes ASCII only.
inline void typeText(QWidget* widget, const QString& text) {
    // The key code says nothing here; the character travels in the event's text. One event is sent
    // per UTF-16 unit, which suits the Turkish letters, each being a single unit.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A null root counts as not found. The failure is recorded without ending the test, and the caller
// then holds a null pointer.
template <class T>
T* child(QWidget* root, const char* name) {
    T* found = root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
}

}  // namespace korvala::testing
