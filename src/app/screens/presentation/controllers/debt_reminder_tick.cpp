/*
 * Drives the periodic debt reminder check from a timer and leaves a log record when a check cannot
 * start or fails. Both the timer and start() launch tick() through the guarded runner, and
 * isRunning_ lets one check through at a time. Within a tick the order is settings, switch,
 * session, then the service, which gets a callback for storing the time of the last run.
 */
#include "presentation/controllers/debt_reminder_tick.h"

#include <QDebug>
#include <QPointer>

#include "infrastructure/services/debt_reminder_run_log.h"
#include "infrastructure/services/debt_reminder_service.h"
#include "platform/guarded_task_runner.h"

namespace korvala {

namespace {

// Logs a run with all three counts at zero. A missing log is accepted, and a failed write goes to
// the debug output only, so logging cannot break the tick.
void record(const std::shared_ptr<DebtReminderRunLog>& runLog, DebtReminderRunStatus status,
            std::optional<QString> detail = std::nullopt) {
    if (!runLog) return;
    try {
        runLog->record(runLog->now(status, 0, 0, 0, std::move(detail)));
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("⚠️ Borç hatırlatma çalışma kaydı yazılamadı: ") +
                                  QString::fromUtf8(error.what());
    }
}

// A free coroutine taking its arguments by value: they live in its own frame, whatever becomes of
// the lambda that called it. Of the settings only the last run is passed on.
QCoro::Task<> storeStamp(std::function<QCoro::Task<bool>(std::optional<Timestamp>)> store, Settings stamped) {
    if (store) co_await store(stamped.autoDebtReminderLastRun);
}

}  // namespace

DebtReminderTick::DebtReminderTick(Collaborators collaborators, QObject* parent)
    : QObject(parent), c_(std::move(collaborators)) {
    timer_.setInterval(kInterval);
    connect(&timer_, &QTimer::timeout, this,
            [this] { GuardedTaskRunner::start(this, tick(), QStringLiteral("[DebtReminderTick]")); });
}

void DebtReminderTick::start() {
    timer_.start();
    GuardedTaskRunner::start(this, tick(), QStringLiteral("[DebtReminderTick]"));
}

QCoro::Task<> DebtReminderTick::tick() {
    if (isRunning_) co_return;
    isRunning_ = true;
    // The object may be destroyed while the service is awaited; this pointer then turns null.
    const QPointer<DebtReminderTick> alive(this);
    // A copy in the coroutine frame, so the lines after the await need no member of the object.
    const Collaborators c = c_;
    std::optional<QString> failure;
    try {
        std::optional<Settings> settings;
        try {
            settings = c.settings();
        } catch (const std::exception& error) {
            record(c.runLog, DebtReminderRunStatus::error,
                   QStringLiteral("Ayarlar yüklenemedi: ") + QString::fromUtf8(error.what()));
        }
        // Empty settings mean the failure was already recorded above, and all three branches are
        // skipped.
        if (settings && !settings->smsAutoDebtReminderEnabled) {
            record(c.runLog, DebtReminderRunStatus::disabled);
        } else if (settings && !(c.isSignedIn && c.isSignedIn())) {
            record(c.runLog, DebtReminderRunStatus::noSession);
        } else if (settings) {
            const std::shared_ptr<DebtReminderService> service = c.service();
            const auto store = c.storeLastRun;
            // Made before the await: GCC 12 destroys a capturing lambda built inside an awaited
            // expression twice.
            DebtReminderService::SettingsUpdate stamp = [store](Settings stamped) { return storeStamp(store, stamped); };
            co_await service->runAutoDebtReminderCheck(std::move(stamp), *settings);
        }
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        qDebug().noquote() << QStringLiteral("Borç hatırlatma kontrolü tamamlanamadı: ") + *failure;
        record(c.runLog, DebtReminderRunStatus::error, failure);
    }
    // Reached after success and after a caught failure alike; without it every later tick would
    // return at once.
    if (alive) isRunning_ = false;
}

}  // namespace korvala
