/*
 * Keeps the queue of notices as one state value: a method copies or rebuilds the state, edits that
 * and hands it to setState. Posting to an idle host, mounting, dismissing and a timer running out
 * all lead to showNext, which moves the front waiting notice on screen and starts its timer.
 * Timers are never cancelled; each carries the shownCount of its notice, and expire ignores one
 * whose count is no longer current.
 */
#include "presentation/widgets/app_notification_host.h"

#include <QDebug>
#include <QObject>
#include <QTimer>
#include <exception>

namespace korvala {

AppNotificationHost::AppNotificationHost(std::unique_ptr<NoticeTimer> timer)
    : StateNotifier(AppNotificationState{}), timer_(std::move(timer)) {}

AppNotificationHost::~AppNotificationHost() { *alive_ = false; }

AppNotificationHost& AppNotificationHost::instance() {
    static AppNotificationHost host(std::make_unique<QtNoticeTimer>());
    return host;
}

void AppNotificationHost::show(AppNotice notice) noexcept { instance().post(std::move(notice)); }

// Only the text is compared, so a notice with a known text but another colour or action counts as
// a duplicate.
bool AppNotificationHost::isDuplicate(const QString& text) const {
    const AppNotificationState& now = state();
    if (now.current && now.current->text == text) return true;
    for (const AppNotice& waiting : now.waiting) {
        if (waiting.text == text) return true;
    }
    return false;
}

void AppNotificationHost::post(AppNotice notice) noexcept {
    try {
        if (notice.text.isEmpty() || isDuplicate(notice.text)) return;
        AppNotificationState next = state();
        // With A, B, C, D waiting, posting E leaves B, C, D, E when mounted and A, B, C, D when
        // not.
        if (next.waiting.size() >= maxWaiting) {
            // Nobody sees the queue before the banner exists: the first ones are kept.
            if (!next.isMounted) return;
            next.waiting.pop_front();
        }
        next.waiting.push_back(std::move(notice));
        // Read before the move below empties next. While a notice is on screen the new one just
        // waits.
        const bool isIdle = next.isMounted && !next.current;
        setState(std::move(next));
        if (isIdle) showNext();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[AppNotificationHost] notice not shown:" << error.what();
    } catch (...) {
        qDebug().noquote() << "[AppNotificationHost] notice not shown";
    }
}

// Also ends the shown notice: with nothing waiting, current stays empty and the screen is cleared.
void AppNotificationHost::showNext() {
    // Built field by field rather than copied: the shown notice is dropped, never copied.
    const AppNotificationState& was = state();
    AppNotificationState next;
    next.shownCount = was.shownCount;
    next.waiting = was.waiting;
    next.isMounted = was.isMounted;
    if (next.isMounted && !next.waiting.empty()) {
        next.current.emplace(std::move(next.waiting.front()));
        next.waiting.pop_front();
        ++next.shownCount;
    }
    setState(std::move(next));
    // Read again from the state, because next has been moved from.
    const AppNotificationState& now = state();
    if (now.current && !now.current->isPersistent) {
        const std::uint64_t count = now.shownCount;
        std::weak_ptr<bool> alive = alive_;
        // The weak pointer fails to lock once alive_ is destroyed with the host, so the callback
        // then leaves this alone. If notice 7 is closed early and 8 shows, the timer of 7 still
        // fires but expire(7) finds 8 and returns.
        timer_->schedule(now.current->duration, [this, alive, count] {
            if (alive.lock()) expire(count);
        });
    }
}

void AppNotificationHost::expire(std::uint64_t shownCount) {
    // A notice dismissed early must not cut the next one's time short.
    if (!state().current || state().shownCount != shownCount) return;
    showNext();
}

void AppNotificationHost::mount() {
    if (state().isMounted) return;
    AppNotificationState next = state();
    next.isMounted = true;
    setState(std::move(next));
    showNext();
}

void AppNotificationHost::unmount() {
    if (!state().isMounted) return;
    AppNotificationState next = state();
    next.isMounted = false;
    if (next.current) {
        // With four already waiting this makes five, and the trim below drops the newest from the
        // back. After the next mount the notice runs its full duration again.
        next.waiting.push_front(std::move(*next.current));
        next.current.reset();
        // The count moves on, so the shown notice's timer finds nothing to end.
        ++next.shownCount;
    }
    while (next.waiting.size() > maxWaiting) next.waiting.pop_back();
    setState(std::move(next));
}

void AppNotificationHost::dismiss() {
    if (!state().current) return;
    showNext();
}

void AppNotificationHost::clear() {
    AppNotificationState next;
    // The mounted flag is kept, so the next post shows at once.
    next.isMounted = state().isMounted;
    // The count moves on, so the shown notice's timer finds nothing to end.
    next.shownCount = state().shownCount + 1;
    setState(std::move(next));
}

void AppNotificationHost::pressAction() {
    if (state().current) runAndDismiss(state().current->action);
}

void AppNotificationHost::pressSecondAction() {
    if (state().current) runAndDismiss(state().current->secondAction);
}

void AppNotificationHost::runAndDismiss(const std::optional<AppNoticeAction>& action) {
    // Only the callback outlives the notice: dismissing replaces it.
    std::function<void()> onPressed;
    if (action) onPressed = action->onPressed;
    // Dismissing comes first, so a handler can post the same text again without it being dropped
    // as a duplicate. A notice without a handler is still dismissed.
    dismiss();
    if (!onPressed) return;
    try {
        onPressed();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[AppNotificationHost] notice action failed:" << error.what();
    } catch (...) {
        qDebug().noquote() << "[AppNotificationHost] notice action failed";
    }
}

QtNoticeTimer::QtNoticeTimer() : context_(std::make_unique<QObject>()) {}

QtNoticeTimer::~QtNoticeTimer() = default;

void QtNoticeTimer::schedule(std::chrono::milliseconds delay, std::function<void()> expired) {
    QTimer::singleShot(delay, context_.get(), std::move(expired));
}

}  // namespace korvala
