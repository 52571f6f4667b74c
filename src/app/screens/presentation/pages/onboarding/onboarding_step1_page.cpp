#include "presentation/pages/onboarding/onboarding_step1_page.h"

#include <QVBoxLayout>

#include "config/router.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/business_step_form.h"
#include "presentation/pages/onboarding/steps/step1_business_info.h"
#include "presentation/widgets/pos_spinner.h"
#include "config/theme/pos_color_palette.h"
#include "providers/network_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala {

OnboardingStep1Page::OnboardingStep1Page(ProviderContainer& container, Router& router, QWidget* parent, QString citiesPath)
    : QWidget(parent), router_(router), citiesPath_(std::move(citiesPath)) {
    setObjectName(QStringLiteral("onboardingStep1Page"));
    setProperty("posRole", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    spinner_ = new PosSpinner(PosFixedColors::brandGreen, 36, this);
    spinner_->setObjectName(QStringLiteral("loadingIndicator"));
    column->addWidget(spinner_, 0, Qt::AlignCenter);

    persistence_ = std::make_shared<OnboardingPersistence>(container.read(sharedPreferencesProvider));
    record_ = persistence_->loadState();
    auto load = [](OnboardingStep1Page* page, std::shared_ptr<IAccountCloud> cloud) -> QCoro::Task<> {
        QCoro::Task<std::optional<BusinessInfo>> fetch = fetchCompanyTakeOver(std::move(cloud));
        const std::optional<BusinessInfo> company = co_await GuardedTaskRunner::guarded(page, std::move(fetch));
        if (!company) {
            page->showForm();
            co_return;
        }
        // The cloud knows the shop: its business replaces the typed one, the rest stays.
        page->record_ = page->record_.withBusiness(*company);
        page->persistence_->saveState(page->record_);
        page->persistence_->saveStep(2);
        page->router_.go(QStringLiteral("/onboarding/admin"));
    };
    GuardedTaskRunner::start(this, load(this, container.read(accountCloudProvider)), QStringLiteral("onboarding business"));
}

OnboardingStep1Page::~OnboardingStep1Page() = default;

void OnboardingStep1Page::showForm() {
    spinner_->hide();
    form_ = new Step1BusinessInfo(
        record_.business(), record_.initialData(),
        [this](const BusinessInfo& business, const InitialDataSetup& setup) { onComplete(business, setup); },
        [this] { router_.go(QStringLiteral("/onboarding")); }, this, citiesPath_);
    layout()->addWidget(form_);
    form_->show();
}

void OnboardingStep1Page::onComplete(const BusinessInfo& business, const InitialDataSetup& setup) {
    record_ = record_.withBusiness(business).withInitialData(setup);
    persistence_->saveState(record_);
    persistence_->saveStep(2);
    router_.go(QStringLiteral("/onboarding/admin"));
}

}  // namespace korvala
