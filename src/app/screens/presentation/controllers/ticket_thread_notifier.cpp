/*
 * Loads one ticket's messages and sends replies to it, publishing both as state. `load` numbers
 * its requests so that only the newest answer is shown, and a sent reply calls `load` again to
 * fetch the thread with the new message. Closing the thread stops state changes but not the work:
 * `reply` keeps the notifier, and with it `context_`, alive until the sending ends.
 */
#include "presentation/controllers/ticket_thread_notifier.h"

#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/notice_sink.h"
#include "presentation/controllers/support_controller.h"

namespace korvala {

TicketThreadNotifier::TicketThreadNotifier(std::shared_ptr<SupportController> controller, SupportTicket ticket,
                                           std::function<void(AppNotice)> notify)
    : StateNotifier(TicketThreadState{}),
      controller_(std::move(controller)),
      ticket_(std::move(ticket)),
      notify_(std::move(notify)) {}

void TicketThreadNotifier::update(const std::function<void(TicketThreadState&)>& change) {
    if (isDisposed()) return;
    TicketThreadState next = state();
    change(next);
    setState(std::move(next));
}

void TicketThreadNotifier::load() {
    if (isDisposed()) return;
    // Makes older requests stale: a slow answer numbered 1 is ignored once this has reached 2.
    const std::uint64_t generation = ++generation_;
    update([](TicketThreadState& next) {
        next.phase = SupportListPhase::loading;
        next.messages.clear();
    });
    GuardedTaskRunner::start(context_.get(), loadMessages(generation), QStringLiteral("[TicketThread]"));
}

QCoro::Task<> TicketThreadNotifier::loadMessages(std::uint64_t generation) {
    const std::shared_ptr<SupportController> controller = controller_;
    std::vector<TicketMessage> messages;
    bool isFailed = false;
    try {
        QCoro::Task<std::vector<TicketMessage>> read = GuardedTaskRunner::guarded(
            context_.get(), controller->getTicketMessages(ticket_.id), SupportPageNotifier::requestLimit);
        messages = co_await std::move(read);
    } catch (const std::exception& error) {
        // Cancelled means the context, and so the notifier, was destroyed; the rethrow keeps the
        // code below from touching members.
        if (errorCodeOf(error) == AppErrorCode::cancelled) throw;
        qDebug().noquote() << "[TicketThread] messages not read:" << userMessageOf(error);
        isFailed = true;
    }
    // After a mere `dispose` the load can still pass here and be counted, but `update` then
    // changes nothing.
    if (generation != generation_) co_return;
    ++finishedLoads_;
    update([&](TicketThreadState& next) {
        next.phase = isFailed ? SupportListPhase::failed : SupportListPhase::loaded;
        next.messages = std::move(messages);
    });
}

QCoro::Task<bool> TicketThreadNotifier::reply(QString text) {
    const QString trimmed = text.trimmed();
    // Blank text counts as empty because it was trimmed first. The closed check reads the ticket
    // as handed to the constructor, so a status changed in the cloud later isn't seen here.
    if (trimmed.isEmpty() || isClosed() || state().isSending) co_return false;
    // Held to the end, so a thread closed meanwhile still hears how its reply went.
    const std::shared_ptr<TicketThreadNotifier> self = shared_from_this();
    update([](TicketThreadState& next) { next.isSending = true; });
    bool isSent = false;
    try {
        QCoro::Task<> sending = GuardedTaskRunner::guarded(context_.get(), controller_->replyTicket(ticket_.id, trimmed),
                                                           SupportPageNotifier::requestLimit);
        co_await std::move(sending);
        isSent = true;
    } catch (const std::exception& error) {
        // Goes through `notify_` and not the state, so it still works after disposal. Cancellation
        // isn't singled out, since `self` keeps the context from being destroyed during the await.
        postNotice(notify_, kReplyFailed + userMessageOf(error), PosFixedColors::dangerRed);
    }
    update([](TicketThreadState& next) { next.isSending = false; });
    // The messages are read anew instead of adding the text locally. On a disposed thread both
    // this and the `update` above return at once.
    if (isSent) load();
    co_return isSent;
}

void TicketThreadNotifier::dispose() {
    // The context stays: a reply on its way ends by itself and tells its failure.
    StateNotifier::dispose();
}

}  // namespace korvala
