/*
 * Picks customers with a due debt, reminds them by WhatsApp, SMS or both, and logs each attempt.
 * runAutoDebtReminderCheck is the automatic path: it passes the on/off, time and once-a-day gates,
 * selects debtors, sends to them one after another through sendBulkReminders, then records the run
 * and stamps the settings. sendReminderToCustomer is the step that splits one customer over the
 * channels. The sending methods are coroutines, so the service can be destroyed while they wait;
 * they hold a QPointer to it and test that before touching members again.
 */
#include "infrastructure/services/debt_reminder_service.h"

#include <QDateTime>
#include <QDebug>
#include <QPointer>
#include <cmath>

#include "domain/notifications/sms_template_vars.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_sms_log_repository.h"
#include "domain/services/sms_service.h"
#include "infrastructure/network/whatsapp_notification_outbox.h"
#include "infrastructure/repositories/sms_log_repository.h"
#include "infrastructure/services/debt_reminder_run_log.h"
#include "platform/guarded_task_runner.h"
#include "platform/uuid.h"

namespace korvala {

namespace {

constexpr std::int64_t kDayMicros = 86'400'000'000;
constexpr std::chrono::seconds kSendTimeLimit{60};
const QString kReminderKey = QStringLiteral("balance_reminder");

// Counts full 24-hour spans, not calendar days, and cuts the rest: from yesterday 18:00 to today
// 17:00 is 0 days, and 47 hours is 1.
int wholeDaysBetween(const Timestamp& from, const Timestamp& to) {
    return static_cast<int>((to.microseconds() - from.microseconds()) / kDayMicros);
}

bool hasDigit(const QString& phone) {
    return std::any_of(phone.begin(), phone.end(),
                       [](QChar character) { return character >= u'0' && character <= u'9'; });
}

bool isSameLocalDay(const Timestamp& first, const Timestamp& second) {
    return first.toLocalDate() == second.toLocalDate();
}

// Builds the log row for both channels. The event type is the same for each, so the channel shows
// in the id prefix: "wa_" or "wa_fail_" for WhatsApp, a bare UUID for SMS.
SmsLogEntry reminderRow(QString id, const CustomerEntity& customer, QString message, SmsLogStatus status,
                        std::optional<QString> error, const Timestamp& now) {
    SmsLogEntry row;
    row.id = std::move(id);
    row.phone = customer.phone;
    row.eventType = kReminderKey;
    row.message = std::move(message);
    row.status = status;
    row.createdAt = now;
    row.errorMessage = std::move(error);
    return row;
}

}  // namespace

DebtReminderService::DebtReminderService(Collaborators collaborators) : c_(std::move(collaborators)) {}

// The start minute is inside the window and the end minute is outside. Both are clamped to one
// day, 0 to 1439.
bool DebtReminderService::isWithinSendWindow(const Settings& settings, const Timestamp& localTime) {
    const int start = std::clamp(settings.autoDebtReminderStartMinute, 0, 1439);
    const int end = std::clamp(settings.autoDebtReminderEndMinute, 0, 1439);
    const QTime time = QDateTime::fromMSecsSinceEpoch(localTime.epochMilliseconds()).time();
    const int minute = time.hour() * 60 + time.minute();
    // Equal limits mean the whole day, not an empty window.
    if (start == end) return true;
    if (start < end) return start <= minute && minute < end;
    // The window crosses midnight here. With 22:00 to 06:00 (1320 to 360), 23:00 is 1380 and
    // passes the first test, 05:00 is 300 and passes the second, and 06:00 fails both.
    return minute >= start || minute < end;
}

// Pads both parts to two digits: 545 minutes gives "09:05".
QString DebtReminderService::hhmm(int minutes) {
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString DebtReminderService::describeWhatsappError(const QString& error) {
    QString text = error;
    // Drops the 11-character prefix first, so the codes below match with or without it. An error
    // that is no known code is returned as its remaining text.
    if (text.startsWith(QLatin1String("Bad state: "))) text.remove(0, 11);
    if (text == QLatin1String("whatsapp_not_connected") || text == QLatin1String("whatsapp_not_configured")) {
        return QStringLiteral("WhatsApp numarası bağlı değil");
    }
    if (text == QLatin1String("whatsapp_channel_disabled"))
        return QStringLiteral("WhatsApp bildirim kanalı sunucuda kapalı");
    if (text == QLatin1String("recipient_invalid")) return QStringLiteral("Telefon numarası geçersiz");
    return text;
}

// A version 5 UUID is derived from its input, so the same customer on the same local date gets the
// same id however often the check runs. The next day gives a new one.
QString DebtReminderService::automaticEventId(const QString& customerId, const Timestamp& at) {
    return uuidV5(uuidUrlNamespace(), QStringLiteral("balance-reminder/") + customerId + u'/' + at.toLocalDate());
}

void DebtReminderService::recordRun(DebtReminderRunStatus status, int eligible, int sent, int failed,
                                    std::optional<QString> detail) const {
    // The run log is optional, and a failure to write it is only printed: bookkeeping must not
    // stop the reminders or replace their result.
    if (!c_.runLog) return;
    try {
        c_.runLog->record(c_.runLog->now(status, eligible, sent, failed, std::move(detail)));
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("⚠️ Borç hatırlatma çalışma kaydı yazılamadı: ") +
                                  QString::fromUtf8(error.what());
    }
}

std::vector<CustomerEntity> DebtReminderService::getEligibleDebtors(const Settings& settings) const {
    const Timestamp now = c_.clock->now();
    // The reminder rows are read once and matched in memory: one query per debtor scans the
    // table once per debtor.
    std::optional<std::map<QString, Timestamp>> reminded;
    std::vector<CustomerEntity> due;
    for (CustomerEntity& customer : c_.customers->findAll()) {
        // Debts are negative balances, so this drops customers who owe a cent or less, as well as
        // those whose phone holds no digit or whose balance is not finite.
        if (!hasDigit(customer.phone) || !std::isfinite(customer.balance) || customer.balance >= -0.01) continue;
        // The minimum itself qualifies: with a minimum of 50, a balance of -50 stays and -49.99 is
        // skipped.
        if (std::abs(customer.balance) < settings.smsAutoDebtReminderMinAmount) continue;
        if (settings.smsAutoDebtReminderDays > 0) {
            // With an age limit set, a debt of unknown age is not due. With the limit at 0 the
            // date is not looked at.
            if (!customer.oldestDebtDate) continue;
            if (wholeDaysBetween(*customer.oldestDebtDate, now) < settings.smsAutoDebtReminderDays) continue;
        }
        if (settings.autoDebtReminderRepeatDays >= 1) {
            // Loaded when the first customer reaches this test, so no query runs if the earlier
            // filters remove everyone or the repeat rule is off.
            if (!reminded) reminded = c_.smsLogs->getLastReminderDates();
            // The lookup goes through reminderDigits rather than the phone text as typed, so the
            // key has the form the log repository uses. A number without an entry counts as not
            // yet reminded.
            const auto last = reminded->find(SmsLogRepository::reminderDigits(customer.phone));
            if (last != reminded->end() && wholeDaysBetween(last->second, now) < settings.autoDebtReminderRepeatDays) {
                continue;
            }
        }
        due.push_back(std::move(customer));
    }
    return due;
}

void DebtReminderService::logWhatsappFailure(const CustomerEntity& customer, const QString& reason) const {
    // A random id gives each failed attempt its own row, where the queued row further down takes
    // its id from the event.
    c_.smsLogs->insertLog(reminderRow(QStringLiteral("wa_fail_") + uuidV4(), customer,
                                      QStringLiteral("Bakiye hatırlatması gönderilemedi (") + customer.name + u')',
                                      SmsLogStatus::failed, reason, c_.clock->now()));
}

// Returns true once the message is handed over, directly or to the outbox; that is not proof of
// delivery. The arguments are taken by value because the coroutine outlives the call expression
// that starts it.
QCoro::Task<bool> DebtReminderService::remindOnWhatsApp(CustomerEntity customer, Settings settings, QString eventId,
                                                        std::optional<QString> readyText, QString company) {
    const TemplateVariables variables = SmsTemplateVars::forBalanceReminder(
        {settings.businessName, settings.currency}, customer.name, std::abs(customer.balance), *c_.clock);
    // A ready text replaces the template altogether, though a blank one is still refused below.
    const std::optional<QString> text =
        readyText ? readyText : resolver_.resolveWhatsApp(NotificationEventKey::balanceReminder, settings, variables);
    if (!text || text->trimmed().isEmpty()) {
        logWhatsappFailure(customer, QStringLiteral("WhatsApp bakiye hatırlatma şablonu kapalı veya boş"));
        co_return false;
    }
    Json record{{"client_event_id", toStd(eventId)},
                {"event_key", toStd(kReminderKey)},
                {"recipient", toStd(customer.phone)},
                {"parameters", Json::array({toStd(customer.name), toStd(variables.valueOr(QStringLiteral("balance"))),
                                            toStd(settings.businessName)})},
                {"fallback_body", toStd(*text)}};
    // The company is added only when known, so a record made without one has no such key.
    if (!company.isEmpty()) record["_reminder_company"] = toStd(company);
    const QPointer<DebtReminderService> alive(this);
    std::optional<QString> failure;
    bool isSentDirectly = false;
    try {
        isSentDirectly =
            co_await GuardedTaskRunner::guarded(this, c_.outbox->sendSingleDirectly(record), kSendTimeLimit);
        // The outbox is the fallback for a direct send that returns false. A direct send that
        // throws skips it and is logged as a failure.
        if (!isSentDirectly) co_await GuardedTaskRunner::guarded(this, c_.outbox->enqueue(record), kSendTimeLimit);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // The reason was carried out of the catch block so that this test comes before any use of c_:
    // the service may have been destroyed during the wait.
    if (!alive) co_return false;
    if (failure) {
        qDebug().noquote() << QStringLiteral("⚠️ DebtReminderService WhatsApp gönderim hatası: ") + *failure;
        logWhatsappFailure(customer, describeWhatsappError(*failure));
        co_return false;
    }
    // Both routes are logged as queued, and the error field carries a note telling the server's
    // queue from this device's queue.
    c_.smsLogs->insertLog(
        reminderRow(QStringLiteral("wa_") + eventId, customer, *text, SmsLogStatus::queued,
                    isSentDirectly ? QStringLiteral("Sunucu kuyruğuna alındı") : QStringLiteral("Cihaz kuyruğunda"),
                    c_.clock->now()));
    co_return true;
}

QCoro::Task<bool> DebtReminderService::remindBySms(CustomerEntity customer, Settings settings) {
    const TemplateVariables variables = SmsTemplateVars::forBalanceReminder(
        {settings.businessName, settings.currency}, customer.name, std::abs(customer.balance), *c_.clock);
    const std::optional<QString> text = resolver_.resolveSms(settings, variables);
    // Unlike the WhatsApp path, a missing or blank template ends here without a log row.
    if (!text || text->trimmed().isEmpty()) co_return false;
    const QPointer<DebtReminderService> alive(this);
    const QString id = uuidV4();
    // The pending row is written before sending, so the attempt is on record during the wait. If
    // the service is destroyed meanwhile, the row stays pending, as the update below is skipped.
    c_.smsLogs->insertLog(reminderRow(id, customer, *text, SmsLogStatus::pending, std::nullopt, c_.clock->now()));
    bool isSent = false;
    try {
        // Without an SMS service the right side is not evaluated; isSent stays false and the row
        // ends as failed.
        isSent = c_.sms && co_await c_.sms->sendSms(customer.phone, *text);
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("⚠️ DebtReminderService SMS gönderim hatası: ") +
                                  QString::fromUtf8(error.what());
    }
    if (!alive) co_return isSent;
    if (isSent) {
        c_.smsLogs->updateStatus(id, SmsLogStatus::sent, std::nullopt, c_.clock->now());
    } else {
        c_.smsLogs->updateStatus(id, SmsLogStatus::failed, QStringLiteral("SMS iletim hatası"));
    }
    co_return isSent;
}

QCoro::Task<DebtReminderOutcome> DebtReminderService::sendReminderToCustomer(
    std::optional<QString> channel, CustomerEntity customer, Settings settings, bool isAutomatic,
    std::optional<QString> eventId, std::optional<QString> readyText, QString company) {
    // An explicit channel wins over the settings. A value other than "whatsapp", "sms" or "both"
    // sends nothing and leaves both results unsuccessful.
    const QString chosen = channel.value_or(settings.autoDebtReminderChannel);
    DebtReminderOutcome outcome;
    if (chosen == QLatin1String("whatsapp") || chosen == QLatin1String("both")) {
        // A given event id comes first. Otherwise an automatic reminder uses the per-day id, while
        // a manual one gets a random id and so counts as a new event each time.
        const QString id = eventId.value_or(isAutomatic ? automaticEventId(customer.id, c_.clock->now()) : uuidV4());
        const QPointer<DebtReminderService> alive(this);
        outcome.waSuccess = co_await remindOnWhatsApp(customer, settings, id, readyText, company);
        if (!alive) co_return outcome;
    }
    if (chosen == QLatin1String("sms") || chosen == QLatin1String("both")) {
        // With "both", SMS goes out whatever WhatsApp returned; it is a second channel, not a
        // fallback.
        outcome.smsSuccess = co_await remindBySms(customer, settings);
    }
    co_return outcome;
}

QCoro::Task<DebtReminderResult> DebtReminderService::sendBulkReminders(std::vector<CustomerEntity> customers,
                                                                       Settings settings,
                                                                       std::function<bool()> shouldStop,
                                                                       QString company) {
    const QPointer<DebtReminderService> alive(this);
    DebtReminderResult result;
    result.total = static_cast<int>(customers.size());
    for (std::size_t index = 0; index < customers.size(); ++index) {
        // A sign-out or another company stops the run: its customers are not theirs.
        const bool isOtherSession = !company.isEmpty() && (!c_.currentCompany || c_.currentCompany() != company);
        // Tested before each customer, so a reminder already under way is finished first. An empty
        // company switches the session test off.
        if ((shouldStop && shouldStop()) || isOtherSession) {
            // Counts the current customer too: stopping at index 4 of 10 defers 6.
            result.deferred = static_cast<int>(customers.size() - index);
            break;
        }
        try {
            const DebtReminderOutcome outcome = co_await sendReminderToCustomer(
                std::nullopt, customers[index], settings, true, std::nullopt, std::nullopt, company);
            if (!alive) co_return result;
            // The channels are counted apart, but failed rises only when neither worked. Three
            // customers reached on both give smsSent 3, waSent 3 and failed 0.
            if (outcome.smsSuccess) ++result.smsSent;
            if (outcome.waSuccess) ++result.waSent;
            if (!outcome.smsSuccess && !outcome.waSuccess) ++result.failed;
        } catch (const std::exception& error) {
            // Without the service the loop cannot go on, since its next turn reads c_. Otherwise
            // one customer's error counts as a failure and the rest still get their turn.
            if (!alive) throw;
            ++result.failed;
        }
    }
    co_return result;
}

// An empty result means a gate stopped the check. A result with all counts at zero means it ran
// and found nobody due.
QCoro::Task<std::optional<DebtReminderResult>> DebtReminderService::runAutoDebtReminderCheck(
    SettingsUpdate onSettingsUpdated, Settings settings) {
    const Timestamp now = c_.clock->now();
    if (!settings.smsAutoDebtReminderEnabled) {
        recordRun(DebtReminderRunStatus::disabled);
        co_return std::nullopt;
    }
    if (!isWithinSendWindow(settings, now)) {
        recordRun(DebtReminderRunStatus::outsideWindow, 0, 0, 0,
                  hhmm(settings.autoDebtReminderStartMinute) + QStringLiteral("–") +
                      hhmm(settings.autoDebtReminderEndMinute));
        co_return std::nullopt;
    }
    if (settings.autoDebtReminderLastRun && isSameLocalDay(*settings.autoDebtReminderLastRun, now)) {
        recordRun(DebtReminderRunStatus::alreadyDone);
        co_return std::nullopt;
    }
    // Read before the first wait, so the run stays tied to the company whose customers are
    // selected below.
    const QString company = c_.currentCompany ? c_.currentCompany() : QString();
    const QPointer<DebtReminderService> alive(this);
    std::exception_ptr failure;
    std::optional<DebtReminderResult> outcome;
    try {
        const std::vector<CustomerEntity> due = getEligibleDebtors(settings);
        if (due.empty()) {
            recordRun(DebtReminderRunStatus::noneEligible);
            Settings stamped = settings;
            // Finding nobody closes the day as well: the next check on this date ends as
            // alreadyDone.
            stamped.autoDebtReminderLastRun = now;
            co_await onSettingsUpdated(stamped);
            co_return DebtReminderResult{};
        }
        const Clock* clock = c_.clock;
        // Made before the await: GCC 12 destroys a capturing lambda built inside an awaited
        // expression twice, and this one holds the settings' strings.
        std::function<bool()> isPastWindow = [settings, clock] { return !isWithinSendWindow(settings, clock->now()); };
        const DebtReminderResult result = co_await sendBulkReminders(due, settings, std::move(isPastWindow), company);
        if (!alive) co_return result;
        // Only a run without failures or deferrals stamps the day. After a partial one the stamp
        // stays as it was, so a later check today may select debtors again.
        const bool isSent = result.failed == 0 && result.deferred == 0;
        std::optional<QString> detail;
        if (result.deferred > 0) {
            detail = QStringLiteral("Saat aralığı bittiği için %1 müşteri sonraya kaldı").arg(result.deferred);
        }
        // The sent figure adds both channels and can exceed the eligible one: two customers
        // reached on both give 4 sent out of 2.
        recordRun(isSent ? DebtReminderRunStatus::sent : DebtReminderRunStatus::partial, result.total,
                  result.smsSent + result.waSent, result.failed, detail);
        if (isSent) {
            Settings stamped = settings;
            // The stamp is the time the check began, so a run that passes midnight still counts
            // for the day it started.
            stamped.autoDebtReminderLastRun = now;
            co_await onSettingsUpdated(stamped);
        }
        outcome = result;
    } catch (const std::exception& error) {
        // Errors from onSettingsUpdated land here too, so an error entry can follow the entry of a
        // run that did send.
        if (alive) recordRun(DebtReminderRunStatus::error, 0, 0, 0, QString::fromUtf8(error.what()));
        failure = std::current_exception();
    }
    // The caller gets the original exception as well as the logged entry.
    if (failure) std::rethrow_exception(failure);
    co_return outcome;
}

}  // namespace korvala
