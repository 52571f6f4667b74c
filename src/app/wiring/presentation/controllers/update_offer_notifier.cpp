#include "presentation/controllers/update_offer_notifier.h"

#include "infrastructure/services/release_manager_service.h"
#include "platform/guarded_task_runner.h"

namespace korvala {

namespace {

const QString kTag = QStringLiteral("[UpdateOffer]");

}  // namespace

UpdateOfferNotifier::UpdateOfferNotifier(std::shared_ptr<ReleaseManagerService> releases,
                                         std::function<UpdateCheckInputs()> inputs)
    : StateNotifier(UpdateInfo::noUpdate()), releases_(std::move(releases)), inputs_(std::move(inputs)) {
    timer_.setInterval(checkInterval);
    QObject::connect(&timer_, &QTimer::timeout, context_.get(), [this] { startCheck(); });
}

void UpdateOfferNotifier::start() {
    timer_.start();
    QTimer::singleShot(firstCheckDelay, context_.get(), [this] { startCheck(); });
}

void UpdateOfferNotifier::onResume() { startCheck(); }

void UpdateOfferNotifier::startCheck() {
    if (!context_ || isDisposed()) return;
    GuardedTaskRunner::start(context_.get(), checkNow(), kTag);
}

QCoro::Task<> UpdateOfferNotifier::checkNow() {
    if (isChecking_ || !releases_ || isDisposed()) co_return;
    isChecking_ = true;
    const UpdateCheckInputs inputs = inputs_ ? inputs_() : UpdateCheckInputs{};
    QCoro::Task<UpdateInfo> check =
        releases_->checkForUpdates(inputs.companyId, inputs.currentVersion, inputs.deviceIdentity, inputs.accessToken);
    const UpdateInfo info = co_await GuardedTaskRunner::guarded(context_.get(), std::move(check));
    isChecking_ = false;
    lastCheck_ = info;
    if (!info.isCheckFailed) setState(info);
}

void UpdateOfferNotifier::dispose() {
    timer_.stop();
    context_.reset();
    StateNotifier::dispose();
}

}  // namespace korvala
