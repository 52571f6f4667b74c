/*
 * Gives register tests a working controller over a real session and the fake cloud. SetUp() starts
 * the sign-in fixture, adds the registration and shop endpoints, then builds a provider container
 * whose overrides point at the fixture's own services. A test calls controller() first and
 * submitAccepted() after it; what the controller asks of its screen lands in the lists at the end
 * of the class, while the request counters and stored-data readers show what reached the cloud and
 * the database.
 */
#pragma once

#include <QTest>
#include <memory>
#include <vector>

#include "app/sign_in_screens/sign_in_fixture.h"
#include "infrastructure/repositories/sqlite_business_profile_repository.h"
#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "presentation/controllers/register_controller.h"
#include "providers/database_providers.h"
#include "providers/event_providers.h"
#include "support/fake_cloud/fake_bootstrap.h"
#include "support/fake_cloud/fake_registration.h"

namespace korvala::testing {

// Starts with two spaces and ends with one, so trimming it anywhere on the way would yield a
// different password.
inline const QString kOwnerPassword = QStringLiteral("  Çınar-Parola 7 ");

// The sign-in fixture's real session over the fake cloud, with the registration endpoint and
// what a registered shop finds there, and the legacy file behind the container's gateway.
// Controllers made here record what they ask of their screen.
class RegisterTest : public SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        registration_ = std::make_unique<FakeRegistration>(cloud_);
        shops_ = std::make_unique<FakeBootstrap>(cloud_, *registration_);
        buildContainer();
    }
    void TearDown() override {
        // Users go before what they use: the controller took its services from the container, and
        // the container was handed objects of the sign-in fixture, so both must be gone before
        // SignInTest::TearDown().
        controller_.reset();
        notifier_.reset();
        container_.reset();
        shops_.reset();
        registration_.reset();
        SignInTest::TearDown();
    }

    // Asked for on each buildContainer() call. The first comes from SetUp(), not a constructor, so
    // a derived fixture's override is already in effect.
    virtual std::vector<ProviderOverride> extraOverrides() { return {}; }

    void buildContainer() {
        // Makes a repeated call possible: the old notifier and container are released before their
        // successors exist. A controller made earlier keeps its old services, so call controller()
        // again after a rebuild.
        notifier_.reset();
        container_.reset();
        std::vector<ProviderOverride> overrides{
            apiClientProvider.overrideWithValue(borrowed(*api_)),
            sharedPreferencesProvider.overrideWithValue(borrowed(*preferences_)),
            secureTokenStorageProvider.overrideWithValue(borrowed(*secrets_)),
            authUserRepositoryProvider.overrideWithValue(users_),
            authServiceProvider.overrideWithValue(borrowed(*auth_)),
            databaseManagerProvider.overrideWithValue(borrowed(*manager_)),
            eventPublisherProvider.overrideWithValue(borrowed(events_)),
            dbGatewayProvider.overrideWithValue(std::shared_ptr<DbGateway>(borrowed(*gateway_))),
        };
        for (ProviderOverride& extra : extraOverrides()) overrides.push_back(std::move(extra));
        container_ = std::make_unique<ProviderContainer>(std::move(overrides));
        notifier_ = container_->read(authNotifierProvider.notifier);
    }

    // A controller on the container's services whose catalogue set-up is counted, attached to
    // a recording screen.
    RegisterController& controller() {
        RegisterController::Options options = RegisterController::optionsFrom(*container_);
        // Copied before the option is replaced, since the wrapper would otherwise end up calling
        // itself.
        const auto realSetup = options.completeCatalogSetup;
        options.completeCatalogSetup = [this, realSetup](bool seeded) -> QCoro::Task<> {
            // Recorded before the await, so a set-up that throws is counted too.
            catalogSetups_.append(seeded);
            co_await realSetup(seeded);
        };
        controller_ = std::make_shared<RegisterController>(std::move(options));
        RegisterController::Screen screen;
        screen.focusField = [this](RegisterField field) { focused_.append(field); };
        screen.notify = [this](AppNotice notice) { shownNotices_.append(notice); };
        screen.navigate = [this](QString location) { navigations_.append(location); };
        controller_->attach(std::move(screen));
        return *controller_;
    }

    static RegisterForm filledForm(const QString& email = QStringLiteral("mehmet@cinar.test")) {
        return RegisterForm{QStringLiteral("  Çınar Kuruyemiş "), QStringLiteral(" Mehmet Işık"), QStringLiteral(" 0532 111 22 33 "),
                            email, kOwnerPassword};
    }
    // Needs an earlier controller() call, because controller_ is null until then.
    void submitAccepted(const RegisterForm& form = filledForm()) {
        controller_->setConsentAccepted(true);
        runTask(controller_->submit(form));
    }

    bool isGateOpen() const { return container_->read(pendingAuthPostFlowGateProvider.notifier)->state(); }
    bool isSignedIn() const { return *container_->read(isAuthenticatedProvider); }
    int registerRequests() const { return cloud_.requestsTo("POST", QStringLiteral("/api/v1/auth/register")).size(); }
    int loginRequests() const { return cloud_.requestsTo("POST", QStringLiteral("/api/v1/auth/login")).size(); }
    std::optional<BusinessProfile> storedProfile() { return SqliteBusinessProfileRepository(*gateway_).getProfile(); }
    Settings legacySettings() { return SqliteSettingsRepository(*gateway_).getSettings(); }

    std::unique_ptr<FakeRegistration> registration_;
    std::unique_ptr<FakeBootstrap> shops_;
    std::shared_ptr<RegisterController> controller_;
    // These four lists are not emptied by controller(); a second controller in the same test
    // appends to the first one's entries.
    QList<bool> catalogSetups_;
    QList<RegisterField> focused_;
    QList<AppNotice> shownNotices_;
    QStringList navigations_;
};

}  // namespace korvala::testing
