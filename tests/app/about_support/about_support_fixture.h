#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <memory>
#include <vector>

#include "infrastructure/network/api_client.h"
#include "infrastructure/repositories/portal_repository.h"
#include "infrastructure/services/release_manager_service.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/about_controller.h"
#include "presentation/controllers/support_controller.h"
#include "presentation/controllers/update_offer_notifier.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/update_dialog.h"
#include "providers/about_support_providers.h"
#include "providers/upkeep_providers.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/fake_cloud/fake_upkeep_service.h"
#include "support/posted_calls.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace korvala::testing {

// The fake cloud with its upkeep endpoints, a client signed in to it, the real release
// service and portal, and the controllers over them as the providers build them; notices are
// recorded. `client()` answers within `clientLimit()`.
class AboutSupportTest : public TempDirTest {
protected:
    static inline const QString kDevice = QStringLiteral("device-7f3a");
    static inline const QString kRunning = QStringLiteral("1.5.0+40");

    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_TRUE(cloud_.listen());
        client_ = std::make_shared<ApiClient>(cloud_.baseUrl(), clientLimit());
        token_ = cloud_.issueToken();
        client_->setJwtToken(token_);
        ReleaseManagerOptions options;
        options.updatesFolder = path() + QStringLiteral("/updates");
        releases_ = std::make_shared<ReleaseManagerService>(client_, options);
        portal_ = std::make_shared<PortalRepository>(client_);
        int serial = 0;
        support_ = std::make_shared<SupportController>(portal_, [serial]() mutable {
            return QStringLiteral("key-%1").arg(++serial);
        });
    }
    void TearDown() override {
        closeDialogs();
        support_.reset();
        releases_.reset();
        TempDirTest::TearDown();
    }

    virtual std::chrono::milliseconds clientLimit() const { return std::chrono::seconds(5); }

    AboutControllerServices aboutServices() {
        AboutControllerServices services;
        services.releases = [this] { return releases_; };
        services.appVersion = [] { return kRunning; };
        services.deviceId = [] { return kDevice; };
        services.companyId = [] { return std::optional<QString>(FakeCloud::kCompanyId); };
        services.storedAccessToken = [this] { return std::optional<QString>(token_); };
        services.clientAccessToken = [this] { return client_->jwtToken(); };
        services.presentDialog = &showUpdateDialog;
        return services;
    }

    void offerRelease(const QString& version) {
        upkeep_.latestRelease() = Json{{"version", toStd(version)}, {"notes", "Hızlı kasa"},
                                       {"download_url", "https://127.0.0.1:1/korvala_setup.exe"},
                                       {"sha256", ""}, {"signature", ""}, {"forced", false}};
    }

    std::function<void(AppNotice)> recordNotices() {
        return [this](AppNotice notice) { notices_.push_back(notice); };
    }

    // A container whose screens find these controllers and this offer holder.
    std::unique_ptr<ProviderContainer> pageContainer(std::shared_ptr<AboutController> about,
                                                     std::shared_ptr<UpdateOfferNotifier> offers = {}) {
        std::vector<ProviderOverride> overrides;
        overrides.push_back(aboutControllerProvider.overrideWithValue(std::move(about)));
        overrides.push_back(supportControllerProvider.overrideWithValue(support_));
        if (!offers) offers = std::make_shared<UpdateOfferNotifier>(nullptr, nullptr);
        overrides.push_back(updateOfferProvider.notifier.overrideWithValue(std::move(offers)));
        return std::make_unique<ProviderContainer>(std::move(overrides));
    }

public:
    template <class T>
    static T* shownDialog(const QString& name = {}) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (!dialog || !dialog->isVisible()) continue;
            if (auto* typed = dynamic_cast<T*>(dialog); typed && (name.isEmpty() || dialog->objectName() == name)) return typed;
        }
        return nullptr;
    }
    static void closeDialogs() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->done(QDialog::Rejected);
        }
        QApplication::processEvents();
    }
    static void settle() {
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
    }

protected:
    FakeCloud cloud_;
    FakeUpkeepService upkeep_{cloud_};
    std::shared_ptr<ApiClient> client_;
    QString token_;
    std::shared_ptr<ReleaseManagerService> releases_;
    std::shared_ptr<PortalRepository> portal_;
    std::shared_ptr<SupportController> support_;
    std::vector<AppNotice> notices_;
};

}  // namespace korvala::testing
