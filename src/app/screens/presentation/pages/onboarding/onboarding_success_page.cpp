#include "presentation/pages/onboarding/onboarding_success_page.h"

#include <QVBoxLayout>

#include "config/router.h"
#include "infrastructure/services/version_checker.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/onboarding_state.h"
#include "presentation/pages/onboarding/steps/step3_success.h"
#include "providers/shared_preferences_providers.h"

namespace korvala {

OnboardingSuccessPage::OnboardingSuccessPage(ProviderContainer& container, Router& router, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("onboardingSuccessPage"));
    setProperty("posRole", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    Router* const target = &router;
    success_ = new Step3Success([target] { target->go(QStringLiteral("/onboarding/bootstrap")); }, this);
    column->addWidget(success_);
    const OnboardingPersistence persistence(container.read(sharedPreferencesProvider));
    QString version;
    try {
        version = VersionChecker().getAppVersion().trimmed();
    } catch (const std::exception&) {
        // The row then shows "—".
    }
    success_->setRecord(persistence.loadState(), version);
}

}  // namespace korvala
