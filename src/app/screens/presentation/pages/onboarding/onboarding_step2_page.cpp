#include "presentation/pages/onboarding/onboarding_step2_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/admin_step_form.h"
#include "presentation/pages/onboarding/steps/step2_admin_account.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_spinner.h"
#include "providers/shared_preferences_providers.h"

namespace korvala {

namespace {

void notify(const QString& text, const QColor& colour, std::chrono::milliseconds duration) {
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = colour;
    notice.duration = duration;
    AppNotificationHost::show(std::move(notice));
}

}  // namespace

OnboardingStep2Page::OnboardingStep2Page(ProviderContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), router_(router) {
    setObjectName(QStringLiteral("onboardingStep2Page"));
    setProperty("posRole", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    persistence_ = std::make_shared<OnboardingPersistence>(container.read(sharedPreferencesProvider));
    record_ = persistence_->loadState();
    saver_ = AdminStepSave::create(container, persistence_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    form_ = new Step2AdminAccount(
        record_.admin(), [this](const AdminInfo& admin) { onComplete(admin); },
        [this] { router_.go(QStringLiteral("/onboarding/business")); }, this);
    column->addWidget(form_);
    progress_ = new QWidget(this);
    progress_->setObjectName(QStringLiteral("savingView"));
    auto* progressColumn = new QVBoxLayout(progress_);
    progressColumn->addStretch(1);
    progressColumn->addWidget(new PosSpinner(PosFixedColors::brandGreen, 40, progress_), 0, Qt::AlignHCenter);
    status_ = new QLabel(progress_);
    status_->setObjectName(QStringLiteral("savingStatus"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);
    QFont statusFont = status_->font();
    statusFont.setPointSize(15);
    statusFont.setWeight(QFont::DemiBold);
    status_->setFont(statusFont);
    progressColumn->addSpacing(16);
    progressColumn->addWidget(status_);
    progressColumn->addStretch(1);
    column->addWidget(progress_);
    subscription_ = saver_->addListener([this](const AdminSaveState& state) { render(state); });
}

OnboardingStep2Page::~OnboardingStep2Page() { subscription_.cancel(); }

QString OnboardingStep2Page::statusText() const { return status_->text(); }

void OnboardingStep2Page::render(const AdminSaveState& state) {
    status_->setText(state.status);
    progress_->setVisible(state.isSaving);
    form_->setVisible(!state.isSaving);
    if (state.isSaving) progress_->setFocus();
}

void OnboardingStep2Page::onComplete(const AdminInfo& admin) {
    auto save = [](OnboardingStep2Page* page, std::shared_ptr<AdminStepSave> saver, OnboardingState record,
                   AdminInfo typed) -> QCoro::Task<> {
        QCoro::Task<AdminSaveOutcome> running = saver->complete(std::move(record), std::move(typed));
        // A page gone mid-save ends here: the save itself runs on, with no notice or navigation.
        const AdminSaveOutcome outcome = co_await GuardedTaskRunner::guarded(page, std::move(running));
        switch (outcome.kind) {
            case AdminSaveOutcome::Kind::ignored:
                co_return;
            case AdminSaveOutcome::Kind::saved:
                notify(outcome.message, PosFixedColors::brandGreen, std::chrono::seconds(2));
                page->router_.go(QStringLiteral("/onboarding/success"));
                break;
            case AdminSaveOutcome::Kind::signInFailed:
                notify(outcome.message, PosFixedColors::dangerRed, std::chrono::seconds(6));
                page->router_.go(QStringLiteral("/login/form"));
                break;
            case AdminSaveOutcome::Kind::failed:
                notify(outcome.message, PosFixedColors::dangerRed, std::chrono::seconds(4));
                break;
        }
        saver->finish();
    };
    GuardedTaskRunner::start(this, save(this, saver_, record_, admin), QStringLiteral("onboarding admin"));
}

}  // namespace korvala
