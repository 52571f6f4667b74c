/*
 * Prepares and sends a debt reminder to one customer. The free functions decide whether a reminder
 * may go out and build its amount, text and date. The model calls the preview builder in
 * prepare(), which must succeed before send() does anything, and send() passes on that same stored
 * preview. Both coroutines catch failures as exception pointers and sort cancellations from real
 * errors after the catch.
 */
#include "presentation/controllers/manual_debt_reminder_model.h"

#include <QDebug>
#include <cmath>

#include "domain/notifications/notification_event_key.h"
#include "domain/notifications/sms_template_vars.h"
#include "domain/notifications/template_resolver.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/task_cancellation.h"
#include "platform/uuid.h"

namespace korvala {

namespace {

const QString kLinkLead = QStringLiteral("\n\n📄 Cari hesap ekstrenizi görüntülemek için:\n");

}  // namespace

std::optional<ManualReminderNotice> manualReminderRefusal(const QString& phone, double balanceLira) {
    bool hasDigit = false;
    // One digit anywhere is enough; this tells an empty or purely textual entry from a number and
    // does not check its format.
    for (const QChar c : phone) hasDigit = hasDigit || c.isDigit();
    if (!hasDigit) {
        return ManualReminderNotice{QStringLiteral("Müşterinin kayıtlı telefon numarası bulunmuyor. Hatırlatma gönderilemez."),
                                    true};
    }
    // −0.01 or more owes nothing beyond one kuruş.
    if (!std::isfinite(balanceLira) || balanceLira >= -0.01) {
        return ManualReminderNotice{QStringLiteral("Bu müşterinin güncel açık borcu bulunmamaktadır."), false};
    }
    return std::nullopt;
}

MoneyCents manualReminderAmount(double balanceLira) { return MoneyCents::fromLira(std::abs(balanceLira)); }

QString manualReminderPreview(const Settings& settings, const QString& customerName, MoneyCents amount,
                              const std::optional<QString>& link, const Clock& clock) {
    TemplateVariables variables =
        SmsTemplateVars::forBalanceReminder({settings.businessName, settings.currency}, customerName, amount.toLira(), clock);
    const bool hasLink = link && !link->isEmpty();
    if (hasLink) {
        // The link is set under both names before resolving, so a template may use either one.
        variables.set(QStringLiteral("payment_link"), *link);
        variables.set(QStringLiteral("link"), *link);
    }
    QString preview = TemplateResolver().resolveWhatsApp(NotificationEventKey::balanceReminder, settings, variables)
                          .value_or(QString());
    // The link is appended only when the template did not place it already. An empty preview stays
    // empty; otherwise the link lead alone would pass for a message.
    if (hasLink && !preview.isEmpty() && !preview.contains(*link)) preview += kLinkLead + *link;
    return preview;
}

QString manualReminderDebtDate(const CustomerEntity& customer) {
    // The oldest debt date wins, with the latest as a fallback. The ISO parts are then reversed:
    // "2024-03-05" becomes "05.03.2024".
    const std::optional<Timestamp>& date = customer.oldestDebtDate ? customer.oldestDebtDate : customer.latestDebtDate;
    if (!date) return QStringLiteral("Belirsiz");
    const QStringList parts = date->toLocalDate().split(QLatin1Char('-'));
    if (parts.size() != 3) return QStringLiteral("Belirsiz");
    return parts[2] + QLatin1Char('.') + parts[1] + QLatin1Char('.') + parts[0];
}

ManualDebtReminderModel::ManualDebtReminderModel(CustomerEntity customer, double balanceLira, Services services,
                                                 QObject* parent)
    : QObject(parent),
      customer_(std::move(customer)),
      amount_(manualReminderAmount(balanceLira)),
      services_(std::move(services)),
      eventId_(uuidV4()) {
    // The customer handed to send() must carry the same balance that amount_ was computed from,
    // whatever the entity held before.
    customer_.balance = balanceLira;
}

QCoro::Task<bool> ManualDebtReminderModel::prepare() {
    std::exception_ptr failure;
    try {
        settings_ = co_await GuardedTaskRunner::guarded(this, services_.settings());
    } catch (...) {
        failure = std::current_exception();
    }
    // Without settings there is no text to build, so this returns before isReady_ is set and
    // send() keeps ignoring calls. Past this block failure is null, so the checks below see only
    // the link's error.
    if (failure) {
        if (isTaskCancellation(failure)) co_return false;
        qDebug().noquote() << "[ManualDebtReminder] settings not read";
        co_return false;
    }
    try {
        link_ = co_await GuardedTaskRunner::guarded(this, services_.statementLink(customer_.id));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isTaskCancellation(failure)) co_return false;
    // Without a link the reminder still goes, only without the statement address.
    if (failure) link_.reset();
    preview_ = manualReminderPreview(settings_, customer_.name, amount_, link_, *services_.clock);
    isReady_ = true;
    emit changed();
    co_return true;
}

QCoro::Task<ManualDebtReminderModel::SendResult> ManualDebtReminderModel::send() {
    // Checked and set with no wait between, so a second press during a running send is ignored.
    if (!isReady_ || isSending_) co_return SendResult::ignored;
    isSending_ = true;
    emit changed();
    // The text previewed is the text sent; an empty one lets the service record why not.
    const std::optional<QString> text = preview_.isEmpty() ? std::nullopt : std::optional<QString>(preview_);
    DebtReminderOutcome outcome;
    std::exception_ptr failure;
    try {
        outcome = co_await GuardedTaskRunner::guarded(this, services_.send(customer_, settings_, eventId_, text),
                                                      services_.sendLimit);
    } catch (...) {
        failure = std::current_exception();
    }
    // A cancellation leaves at once, without touching a member or emitting a signal.
    if (failure && isTaskCancellation(failure)) co_return SendResult::ignored;
    if (failure) {
        // Kept open with the same event id: a second press cannot remind twice.
        isSending_ = false;
        emit changed();
        co_return SendResult::error;
    }
    // One delivered channel is enough for sent. On this path isSending_ is not cleared here,
    // unlike after an error.
    co_return outcome.waSuccess || outcome.smsSuccess ? SendResult::sent : SendResult::failed;
}

}  // namespace korvala
