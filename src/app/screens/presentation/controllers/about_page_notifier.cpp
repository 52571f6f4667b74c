/*
 * Drives the about page's state: whether a check or a report is running, and which update message
 * is shown. User actions start coroutines that set a busy flag, await the controller through
 * GuardedTaskRunner and then clear the flag. Offers that arrive from the offers notifier go
 * through showOffer, which gives way to the page's own check. Check results land in the state,
 * while report results go out as notices. Disposal resets context_, and the error handlers test it
 * before they touch the page again.
 */
#include "presentation/controllers/about_page_notifier.h"

#include "config/theme/pos_color_palette.h"
#include "infrastructure/services/update_info.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/about_controller.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/notice_sink.h"
#include "presentation/controllers/update_offer_notifier.h"

namespace korvala {

namespace {

bool isCancelled(const std::exception& error) {
    return errorCodeOf(error) == AppErrorCode::cancelled;
}

}  // namespace

AboutPageNotifier::AboutPageNotifier(std::shared_ptr<AboutController> controller, Options options)
    : StateNotifier(AboutPageState{}), controller_(std::move(controller)), options_(std::move(options)) {
    if (options_.offers) {
        offerSubscription_ = options_.offers->addListener([this](const UpdateInfo& offer) { showOffer(offer); });
    }
}

// Covers destruction without a prior dispose(); after one, cancel() simply runs a second time.
AboutPageNotifier::~AboutPageNotifier() { offerSubscription_.cancel(); }

QString AboutPageNotifier::offerMessage(const QString& version) {
    return QStringLiteral("Yeni sürüm hazır: %1").arg(version);
}

// Failure is tested first, so a failed check is never reported as up to date. An empty result
// means an update is available: runCheck takes the missing text as its cue to open the dialog.
AboutPageNotifier::CheckMessage AboutPageNotifier::messageFor(const UpdateInfo& offer) {
    if (offer.isCheckFailed) return {offer.failureMessage.isEmpty() ? kCheckFailed : offer.failureMessage, true};
    if (!offer.isUpdateAvailable) return {kUpToDate, false};
    return {};
}

void AboutPageNotifier::showOffer(const UpdateInfo& offer) {
    // A check of the page's own speaks for itself; its message stays until the next one.
    if (!offer.isUpdateAvailable || state().isChecking || state().updateMessage) return;
    setState(with([&](AboutPageState& next) {
        next.updateMessage = offerMessage(offer.version);
        next.isUpdateMessageError = false;
    }));
}

// Changes a copy of the current state, so fields the callback leaves alone keep their values. A
// check and a report can therefore overlap without resetting each other's flag.
AboutPageState AboutPageNotifier::with(const std::function<void(AboutPageState&)>& change) const {
    AboutPageState next = state();
    change(next);
    return next;
}

QCoro::Task<> AboutPageNotifier::checkForUpdate() {
    // A second tap during a check returns at once. The flag is set before the first await, so no
    // other call on the main thread can slip in between.
    if (isDisposed() || state().isChecking) co_return;
    setState(with([](AboutPageState& next) {
        next.isChecking = true;
        next.updateMessage.reset();
        next.isUpdateMessageError = false;
    }));
    // A page gone meanwhile ends this with the cancelled error, before anything below runs.
    QCoro::Task<CheckMessage> check = runCheck();
    const CheckMessage message = co_await std::move(check);
    setState(with([&](AboutPageState& next) {
        next.isChecking = false;
        // Empty after an update dialog, which leaves the line free for a later offer through
        // showOffer.
        next.updateMessage = message.text;
        next.isUpdateMessageError = message.isError;
    }));
}

QCoro::Task<AboutPageNotifier::CheckMessage> AboutPageNotifier::runCheck() {
    // A copy: the controller must outlive the awaits even if the page lets go of it.
    const std::shared_ptr<AboutController> controller = controller_;
    CheckMessage message;
    try {
        QCoro::Task<UpdateInfo> checking = GuardedTaskRunner::guarded(context_.get(), controller->checkForUpdate());
        const UpdateInfo offer = co_await std::move(checking);
        message = messageFor(offer);
        if (!message.text) {
            // Asked for only now, after the check has finished, so the dialog gets the parent that
            // is current at that moment. It may be null.
            QWidget* const context = options_.dialogContext ? options_.dialogContext() : nullptr;
            QCoro::Task<bool> dialog =
                GuardedTaskRunner::guarded(context_.get(), controller->presentReleaseUpdateDialog(context, offer));
            // The result is dropped, as the page shows the same thing whether or not an
            // installation was started. The check counts as running until the dialog's task ends.
            co_await std::move(dialog);
        }
    } catch (const std::exception& error) {
        // Cancellation and a disposed page are passed on to the caller; other errors become the
        // message shown on the page.
        if (isCancelled(error) || !context_) throw;
        message = {kCheckThrew + userMessageOf(error), true};
    }
    co_return message;
}

QCoro::Task<> AboutPageNotifier::sendDiagnosticReport() {
    // Guarded by its own flag, so a report can be sent while an update check is still running.
    if (isDisposed() || state().isSending) co_return;
    setState(with([](AboutPageState& next) { next.isSending = true; }));
    const std::shared_ptr<AboutController> controller = controller_;
    try {
        QCoro::Task<bool> sending = GuardedTaskRunner::guarded(context_.get(), controller->sendDiagnosticReport());
        const bool isAccepted = co_await std::move(sending);
        // False covers both a reporter that is off and a report that wasn't accepted, so both give
        // the amber notice. Red is kept for exceptions.
        notify(isAccepted ? kReportSent : kReportOff, isAccepted ? PosFixedColors::brandGreen : PosFixedColors::warningAmber);
    } catch (const std::exception& error) {
        if (isCancelled(error) || !context_) throw;
        notify(kReportFailed + userMessageOf(error), PosFixedColors::dangerRed);
    }
    // Reached after success and after a reported error alike, so the page can send again. A
    // rethrown error skips it, because the page is then gone or the work was cancelled.
    setState(with([](AboutPageState& next) { next.isSending = false; }));
}

void AboutPageNotifier::notify(const QString& text, const QColor& background) const {
    postNotice(options_.notify, text, background);
}

void AboutPageNotifier::dispose() {
    // The subscription and the context go before the base class is disposed, so no offer reaches
    // showOffer and resumed handlers find context_ empty.
    offerSubscription_.cancel();
    context_.reset();
    StateNotifier::dispose();
}

}  // namespace korvala
