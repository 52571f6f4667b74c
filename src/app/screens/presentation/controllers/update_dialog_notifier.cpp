/*
 * Takes an offered update through download and installation, publishing a phase and message at
 * each stage. `install` is the entry point: it refuses repeated starts and turns exceptions into
 * the failed phase, while `downloadAndInstall` does the steps in order. Both await under
 * `context_`, so disposing the notifier ends them as cancelled. The progress callback isn't
 * covered by that guard and checks the shared `alive_` flag instead.
 */
#include "presentation/controllers/update_dialog_notifier.h"

#include "infrastructure/services/release_manager_service.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"

namespace korvala {

namespace {

// Builds the state from scratch, so progress falls back to 0 of 0 unless the caller passes it on.
UpdateDialogState stateOf(UpdateDialogState::Phase phase, const QString& message, qint64 received = 0,
                          qint64 total = 0) {
    UpdateDialogState state;
    state.phase = phase;
    state.message = message;
    state.received = received;
    state.total = total;
    return state;
}

// Errors of the app's own kind bring their own user text; others get the general install message,
// even when the download was what failed.
QString messageOf(const std::exception& error) {
    if (const auto* known = dynamic_cast<const AppError*>(&error)) return known->userMessage();
    return UpdateDialogNotifier::kInstallFailed;
}

}  // namespace

UpdateDialogNotifier::UpdateDialogNotifier(std::shared_ptr<ReleaseManagerService> releases, UpdateInfo offer)
    : StateNotifier(UpdateDialogState{}), releases_(std::move(releases)), offer_(std::move(offer)) {}

QCoro::Task<> UpdateDialogNotifier::install() {
    // The failed phase is let through on purpose: that is how a retry works.
    if (state().isBusy() || state().phase == UpdateDialogState::Phase::started || !releases_) co_return;
    if (offer_.downloadUrl.isEmpty()) {
        setState(stateOf(UpdateDialogState::Phase::failed, kNoAddress));
        co_return;
    }
    try {
        co_await GuardedTaskRunner::guarded(context_.get(), downloadAndInstall());
    } catch (const StateError& stopped) {
        // The notifier has been disposed, so no state may be set.
        if (stopped.errorCode() == AppErrorCode::cancelled) co_return;
        setState(stateOf(UpdateDialogState::Phase::failed, messageOf(stopped)));
    } catch (const std::exception& error) {
        setState(stateOf(UpdateDialogState::Phase::failed, messageOf(error)));
    }
}

QCoro::Task<> UpdateDialogNotifier::downloadAndInstall() {
    setState(stateOf(UpdateDialogState::Phase::downloading, kDownloading));
    QObject* context = context_.get();
    // The download may outlive the notifier; its progress then reaches nothing.
    std::weak_ptr<bool> alive = alive_;
    QCoro::Task<QString> download = releases_->downloadUpdate(offer_, [this, alive](qint64 received, qint64 total) {
        const std::shared_ptr<bool> isAlive = alive.lock();
        if (!isAlive || !*isAlive) return;
        // A negative total becomes 0, the mark for an unknown size: (2048, -1) is published as
        // 2048 of 0.
        setState(stateOf(UpdateDialogState::Phase::downloading, kDownloading, received, std::max<qint64>(total, 0)));
    });
    const QString path = co_await GuardedTaskRunner::guarded(context, std::move(download));
    // Carries the last progress over, so the figures don't drop to zero when installing begins.
    setState(stateOf(UpdateDialogState::Phase::installing, kInstalling, state().received, state().total));
    QCoro::Task<InstallResult> installing = releases_->installUpdate(path, offer_.sha256, offer_.signature);
    const InstallResult result = co_await GuardedTaskRunner::guarded(context, std::move(installing));
    switch (result) {
        case InstallResult::success:
            setState(stateOf(UpdateDialogState::Phase::started, kStarted));
            co_return;
        case InstallResult::openFileFailed:
            setState(stateOf(UpdateDialogState::Phase::failed, kInstallFailed));
            co_return;
    }
}

// The flag is lowered before the context goes, so a late progress call returns before it reaches
// `setState`.
void UpdateDialogNotifier::dispose() {
    *alive_ = false;
    context_.reset();
    StateNotifier::dispose();
}

}  // namespace korvala
