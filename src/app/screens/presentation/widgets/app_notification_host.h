#pragma once

#include <QColor>
#include <QString>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/state_notifier.h"

class QObject;

namespace korvala {

struct AppNoticeAction {
    QString label;
    std::function<void()> onPressed;
    std::optional<QColor> textColor;
};

// One banner notice. Green #11875D success, red #DC2626 errors, blue information, amber
// warnings (PosFixedColors); no colour gives the neutral dark banner.
struct AppNotice {
    QString text;
    std::optional<QColor> backgroundColor;
    bool isFloating = true;
    std::chrono::milliseconds duration{4000};
    // Stays until closed or its action is pressed.
    bool isPersistent = false;
    std::optional<AppNoticeAction> action;
    // A second choice beside `action`, shown before it.
    std::optional<AppNoticeAction> secondAction;
};

// Calls back once after a delay; the host ignores calls meant for a notice already gone.
class NoticeTimer {
public:
    virtual ~NoticeTimer() = default;
    virtual void schedule(std::chrono::milliseconds delay, std::function<void()> expired) = 0;
};

struct AppNotificationState {
    // The notice on screen; none while nothing is shown or no banner is mounted.
    std::optional<AppNotice> current;
    // Grows by one for each notice put on screen, so a banner can tell a new one apart.
    std::uint64_t shownCount = 0;
    std::deque<AppNotice> waiting;
    bool isMounted = false;
};

// The application-wide notice queue behind the banner. One notice shows at a time, each for
// its own time; later ones wait in order. A notice whose text is on screen or already
// waiting is dropped. While a banner is mounted at most 4 wait and a fifth pushes out the
// oldest waiting one; before any banner is mounted 4 are kept and later ones are dropped.
//
// show() returns at once and never throws, so a screen may call it while closing or after it
// is gone; an action's handler that throws is logged. Main thread.
class AppNotificationHost final : public StateNotifier<AppNotificationState> {
public:
    static constexpr std::size_t maxWaiting = 4;

    explicit AppNotificationHost(std::unique_ptr<NoticeTimer> timer);
    ~AppNotificationHost() override;

    // The process-wide host the banner of the root mounts on, with Qt timers.
    static AppNotificationHost& instance();
    // instance().post(notice).
    static void show(AppNotice notice) noexcept;

    void post(AppNotice notice) noexcept;
    // The banner is there: the first kept notice shows. Unmounting puts the shown one back
    // at the front of the queue.
    void mount();
    void unmount();
    // The shown notice ends (its close control); the next one shows.
    void dismiss();
    // Drops the shown and the waiting notices: their actions belong to an application that ends.
    void clear();
    // Runs the shown notice's action, then dismisses it.
    void pressAction();
    // The same for the second action.
    void pressSecondAction();

private:
    bool isDuplicate(const QString& text) const;
    void showNext();
    void expire(std::uint64_t shownCount);
    void runAndDismiss(const std::optional<AppNoticeAction>& action);

    const std::unique_ptr<NoticeTimer> timer_;
    // Timer calls made after the host ended do nothing.
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Qt single-shot timers tied to a context object: nothing fires once it is gone.
class QtNoticeTimer final : public NoticeTimer {
public:
    QtNoticeTimer();
    ~QtNoticeTimer() override;
    void schedule(std::chrono::milliseconds delay, std::function<void()> expired) override;

private:
    std::unique_ptr<QObject> context_;
};

}  // namespace korvala
