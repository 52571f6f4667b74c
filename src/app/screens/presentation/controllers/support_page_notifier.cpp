/*
 * Runs the support page: it loads the ticket list and sends the form, publishing each step as a
 * new state. Requests go through the controller under a guard tied to `context_`, with a 60 second
 * limit. A generation number decides which list answer may still be shown, and `isSubmitting`
 * locks the form while a ticket is being sent. A created ticket triggers a reload and moves the
 * page to the list tab. `dispose` drops the context, which cancels pending awaits.
 */
#include "presentation/controllers/support_page_notifier.h"

#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/notice_sink.h"
#include "presentation/controllers/support_controller.h"

namespace korvala {

SupportPageNotifier::SupportPageNotifier(std::shared_ptr<SupportController> controller, std::function<void(AppNotice)> notify)
    : StateNotifier(SupportPageState{}), controller_(std::move(controller)), notify_(std::move(notify)) {}

// `remove` deletes the marker wherever it occurs, and trimming then drops the blank left behind:
// "ApiException: no route" becomes "no route".
QString SupportPageNotifier::failureText(const std::exception& error) {
    return userMessageOf(error).remove(QStringLiteral("ApiException:")).trimmed();
}

// Edits a copy and publishes it in one step, so listeners don't see a half-made change. After
// disposal the change is not even run.
void SupportPageNotifier::update(const std::function<void(SupportPageState&)>& change) {
    if (isDisposed()) return;
    SupportPageState next = state();
    change(next);
    setState(std::move(next));
}

void SupportPageNotifier::reloadTickets() {
    if (!context_) return;
    // Each request takes its own number. With two quick reloads the first holds 1 and the second
    // 2, so the first answer finds `generation_` at 2 and is dropped.
    const std::uint64_t generation = ++generation_;
    update([](SupportPageState& next) {
        next.listPhase = SupportListPhase::loading;
        next.tickets.clear();
    });
    GuardedTaskRunner::start(context_.get(), loadTickets(generation), QStringLiteral("[SupportPage]"));
}

QCoro::Task<> SupportPageNotifier::loadTickets(std::uint64_t generation) {
    // The coroutine holds its own reference, so the controller stays alive while the request runs.
    const std::shared_ptr<SupportController> controller = controller_;
    std::vector<SupportTicket> tickets;
    bool isFailed = false;
    try {
        QCoro::Task<std::vector<SupportTicket>> read =
            GuardedTaskRunner::guarded(context_.get(), controller->getTickets(), requestLimit);
        tickets = co_await std::move(read);
    } catch (const std::exception& error) {
        // Cancelled means the page is gone. Rethrowing skips the lines below, which read members.
        if (errorCodeOf(error) == AppErrorCode::cancelled) throw;
        qDebug().noquote() << "[SupportPage] tickets not read:" << userMessageOf(error);
        isFailed = true;
    }
    // An outdated answer, good or bad, leaves the list alone and isn't counted in
    // `finishedLoads_`.
    if (generation != generation_) co_return;
    ++finishedLoads_;
    update([&](SupportPageState& next) {
        next.listPhase = isFailed ? SupportListPhase::failed : SupportListPhase::loaded;
        next.tickets = std::move(tickets);
    });
}

void SupportPageNotifier::chooseCategory(const QString& code) {
    // The choices stay fixed during a submit, so the form keeps showing what was sent.
    if (state().isSubmitting) return;
    update([&](SupportPageState& next) { next.category = code; });
}

void SupportPageNotifier::choosePriority(const QString& code) {
    if (state().isSubmitting) return;
    update([&](SupportPageState& next) { next.priority = code; });
}

void SupportPageNotifier::showTab(SupportPageState::Tab tab) {
    update([&](SupportPageState& next) { next.tab = tab; });
}

QCoro::Task<bool> SupportPageNotifier::submitTicket(QString subject, QString description) {
    // Nothing suspends between this check and setting `isSubmitting`, so a second press on the
    // main thread is refused.
    if (isDisposed() || state().isSubmitting) co_return false;
    const SupportFormErrors errors = validateSupportTicketForm(subject, description);
    // Stored even when there are no errors, which clears the messages of the previous attempt.
    update([&](SupportPageState& next) { next.formErrors = errors; });
    if (!errors.isValid()) co_return false;
    update([](SupportPageState& next) { next.isSubmitting = true; });
    const std::shared_ptr<SupportController> controller = controller_;
    bool isCreated = false;
    try {
        QCoro::Task<SupportTicket> sending = GuardedTaskRunner::guarded(
            context_.get(),
            controller->createTicket(description.trimmed(), state().category, state().priority, subject.trimmed()),
            requestLimit);
        co_await std::move(sending);
        isCreated = true;
    } catch (const std::exception& error) {
        if (errorCodeOf(error) == AppErrorCode::cancelled) throw;
        notify(kSendFailed + failureText(error), PosFixedColors::dangerRed);
    }
    if (isCreated) {
        notify(kSent, PosFixedColors::brandGreen);
        reloadTickets();
        update([](SupportPageState& next) { next.tab = SupportPageState::Tab::myTickets; });
    }
    // Reached after success and after an ordinary failure, so the form unlocks for another try; a
    // cancelled submit has already left by the rethrow.
    update([](SupportPageState& next) { next.isSubmitting = false; });
    co_return isCreated;
}

void SupportPageNotifier::notify(const QString& text, const QColor& background) const {
    postNotice(notify_, text, background);
}

void SupportPageNotifier::dispose() {
    // The context goes first: pending awaits end as cancelled, and `reloadTickets` takes the null
    // pointer as a sign to do nothing.
    context_.reset();
    StateNotifier::dispose();
}

}  // namespace korvala
