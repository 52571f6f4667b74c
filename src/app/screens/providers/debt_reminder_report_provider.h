#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>
#include <vector>

#include "domain/models/sms_log_entry.h"
#include "infrastructure/services/debt_reminder_run_log.h"
#include "platform/json.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_family.h"
#include "platform/state/state_notifier.h"
#include "platform/timestamp.h"

namespace korvala {

// What the outgoing-messages report reads on this computer.
struct DebtReminderReportData {
    std::optional<DebtReminderRunRecord> lastCheck;
    std::vector<DebtReminderRunRecord> history;  // newest first
    std::vector<SmsLogEntry> logs;               // reminder rows of sms_logs, newest first
};

// One message of the cloud's notifications queue.
struct OutgoingMessage {
    QString id;
    QString channel;
    QString recipient;
    QString body;
    QString status;
    Timestamp createdAt;
    std::optional<QString> errorMessage;
    std::optional<Timestamp> deliveredAt;

    // An unreadable `created_at` is the epoch, an unreadable `delivered_at` none.
    static OutgoingMessage fromJson(const Json& object);
    bool operator==(const OutgoingMessage&) const = default;
};

// An empty text means every channel or status.
struct OutgoingMessageFilter {
    QString channel;
    QString status;
    bool operator==(const OutgoingMessageFilter&) const = default;
    bool operator<(const OutgoingMessageFilter& other) const {
        return channel != other.channel ? channel < other.channel : status < other.status;
    }
};
std::size_t qHash(const OutgoingMessageFilter& filter, std::size_t seed = 0) noexcept;

// The queue's path and query: `limit` 300, then the channel and the status when set.
QString outgoingMessagesPath(const OutgoingMessageFilter& filter);
// One message per element that is an object; any answer but a list is no message.
std::vector<OutgoingMessage> parseOutgoingMessages(const QByteArray& body);
// The page's text of a failed request: 403 and other statuses in Turkish, anything without a
// status (no connection) as it came.
QString outgoingMessagesError(const std::exception_ptr& error);

using OutgoingMessagesValue = AsyncValue<std::vector<OutgoingMessage>>;

// One request of the queue for one filter, started when built; dropped with its member, which
// stops listening for the answer.
class OutgoingMessagesLoad final : public QObject, public StateNotifier<OutgoingMessagesValue> {
public:
    using Fetch = std::function<QCoro::Task<QByteArray>(QString path)>;
    OutgoingMessagesLoad(Fetch fetch, OutgoingMessageFilter filter);

private:
    QCoro::Task<> run(Fetch fetch, QString path);
};

namespace debt_reminder_report_detail {
std::shared_ptr<const AsyncValue<DebtReminderReportData>> createReport(Ref& ref);
std::shared_ptr<OutgoingMessagesLoad> createMessages(Ref& ref, const OutgoingMessageFilter& filter);
std::shared_ptr<const OutgoingMessagesLoad::Fetch> createFetch(Ref& ref);
inline QString filterText(const OutgoingMessageFilter& filter) { return filter.channel + u'|' + filter.status; }
}  // namespace debt_reminder_report_detail

// The run log and the reminder rows, read when first listened to; a failed read is the error.
inline const Provider<const AsyncValue<DebtReminderReportData>> debtReminderReportProvider{
    QStringLiteral("debtReminderReportProvider"), debt_reminder_report_detail::createReport};

// The cloud client's GET of a path, answering the body; its errors pass through.
inline const Provider<const OutgoingMessagesLoad::Fetch> outgoingMessagesFetchProvider{
    QStringLiteral("outgoingMessagesFetchProvider"), debt_reminder_report_detail::createFetch};

inline const ProviderFamily<OutgoingMessagesLoad, OutgoingMessageFilter> outgoingMessagesProvider{
    QStringLiteral("outgoingMessagesProvider"), debt_reminder_report_detail::createMessages,
    debt_reminder_report_detail::filterText};

}  // namespace korvala
