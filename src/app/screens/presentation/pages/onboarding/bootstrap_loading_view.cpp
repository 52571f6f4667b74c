#include "presentation/pages/onboarding/bootstrap_loading_view.h"

#include <QTimer>
#include <QVBoxLayout>

#include "platform/guarded_task_runner.h"
#include "presentation/controllers/first_sync_notifier.h"
#include "presentation/widgets/branded_splash_screen.h"

namespace korvala {

BootstrapLoadingView::BootstrapLoadingView(ProviderContainer& container, std::function<void()> onComplete, QWidget* parent)
    : QWidget(parent), onComplete_(std::move(onComplete)), notifier_(FirstSyncNotifier::create(container)) {
    setObjectName(QStringLiteral("bootstrapLoadingView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    splash_ = new BrandedSplashScreen(this);
    column->addWidget(splash_);
    connect(splash_, &BrandedSplashScreen::retryRequested, this, [this] { startSync(); });
    subscription_ = notifier_->addListener([this](const FirstSyncState& state) { render(state); });
}

BootstrapLoadingView::~BootstrapLoadingView() { subscription_.cancel(); }

void BootstrapLoadingView::render(const FirstSyncState& state) {
    BrandedSplashContent content;
    content.title = QStringLiteral("İlk kurulum hazırlanıyor");
    content.detail = state.status;
    if (!state.errorText) content.progress = state.progress / 100.0;
    content.errorText = state.errorText;
    content.hasRetry = state.errorText.has_value() && !state.isRunning;
    splash_->setContent(content);
}

void BootstrapLoadingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After the first frame is drawn.
    if (!std::exchange(isStarted_, true)) QTimer::singleShot(0, this, [this] { startSync(); });
}

void BootstrapLoadingView::startSync() {
    auto run = [](BootstrapLoadingView* view, std::shared_ptr<FirstSyncNotifier> notifier) -> QCoro::Task<> {
        QCoro::Task<bool> sync = notifier->startSync();
        const bool isDone = co_await GuardedTaskRunner::guarded(view, std::move(sync));
        if (isDone && view->onComplete_) view->onComplete_();
    };
    GuardedTaskRunner::start(this, run(this, notifier_), QStringLiteral("first sync"));
}

}  // namespace korvala
