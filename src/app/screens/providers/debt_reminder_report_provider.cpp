/*
 * Supplies the outgoing-messages report from two independent sources: a synchronous read of the
 * local run log and SMS log, and a cloud request that starts as soon as the notifier for its
 * filter is built. The filter becomes a path, the fetched body becomes messages, and the outcome
 * goes into the notifier as data or as an error with display text. The fetch function comes from a
 * provider of its own, so the load itself knows nothing about the client.
 */
#include "providers/debt_reminder_report_provider.h"

#include <QDateTime>
#include <QDebug>
#include <QUrlQuery>

#include "domain/exceptions/cloud_error.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/repositories/sms_log_repository.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/controller_errors.h"
#include "providers/network_providers.h"
#include "providers/shared_preferences_providers.h"
#include "providers/sms_provider.h"

namespace korvala {

namespace {

// A missing key and a JSON null both give an empty string. A value that is not a string gives its
// JSON text, so the number 42 becomes "42".
QString textOf(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return {};
    if (found->is_string()) return fromStd(found->get<std::string>());
    return fromStd(found->dump());
}

std::optional<Timestamp> timeOf(const Json& object, const char* key) {
    const QString text = textOf(object, key);
    if (text.isEmpty()) return std::nullopt;
    return Timestamp::parse(text);
}

}  // namespace

OutgoingMessage OutgoingMessage::fromJson(const Json& object) {
    OutgoingMessage message;
    message.id = textOf(object, "id");
    message.channel = textOf(object, "channel");
    message.recipient = textOf(object, "recipient");
    message.body = textOf(object, "body");
    message.status = textOf(object, "status");
    message.createdAt = timeOf(object, "created_at").value_or(Timestamp::fromMicroseconds(0));
    message.deliveredAt = timeOf(object, "delivered_at");
    // textOf alone cannot tell null from an empty string, so the null check comes first: null or
    // missing leaves no error message, while "" is stored as a present, empty one.
    const auto error = object.find("error_message");
    if (error != object.end() && !error->is_null()) message.errorMessage = textOf(object, "error_message");
    return message;
}

// Covers the same two fields as operator==, so equal filters hash alike. Without the factor 31, a
// channel and a status with the same text, such as two empty ones, would cancel to 0 under the
// XOR.
std::size_t qHash(const OutgoingMessageFilter& filter, std::size_t seed) noexcept {
    return ::qHash(filter.channel, seed) ^ (::qHash(filter.status, seed) * 31u);
}

QString outgoingMessagesPath(const OutgoingMessageFilter& filter) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("300"));
    if (!filter.channel.isEmpty()) query.addQueryItem(QStringLiteral("channel"), filter.channel);
    if (!filter.status.isEmpty()) query.addQueryItem(QStringLiteral("status"), filter.status);
    // Commas inside one value are data, not separators: encode them with the rest.
    QString encoded;
    // Items are decoded fully and then encoded once, so "a,b" goes out as "a%2Cb". A filter with
    // only the channel "sms" ends as "/notifications/queue?limit=300&channel=sms".
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!encoded.isEmpty()) encoded += u'&';
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(key)) + u'=' +
                   QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return QStringLiteral("/notifications/queue?") + encoded;
}

std::vector<OutgoingMessage> parseOutgoingMessages(const QByteArray& body) {
    std::vector<OutgoingMessage> messages;
    const std::optional<Json> parsed = tryParseJson(body);
    // An unparsable body and an empty list look the same to the caller, which shows both as loaded
    // data with no messages.
    if (!parsed || !parsed->is_array()) return messages;
    for (const Json& element : *parsed) {
        if (element.is_object()) messages.push_back(OutgoingMessage::fromJson(element));
    }
    return messages;
}

// Rethrows the stored exception to choose the text by its type. The pointer must not be null, as
// std::rethrow_exception requires.
QString outgoingMessagesError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CloudError& cloud) {
        if (const std::optional<int> status = cloud.statusCode()) {
            if (*status == 403) return QStringLiteral("Mesaj geçmişini görüntüleme yetkiniz yok.");
            // Status 500 gives the text with "HTTP 500"; a CloudError that carries a 2xx status
            // falls through to its own text below.
            if (*status < 200 || *status > 299) return QStringLiteral("Mesaj geçmişi alınamadı (HTTP %1).").arg(*status);
        }
        return cloud.toString();
    } catch (const std::exception& other) {
        return userMessageOf(other);
    } catch (...) {
    }
    // Reached only by a thrown value that is not a std::exception.
    return QStringLiteral("Bilinmeyen hata");
}

OutgoingMessagesLoad::OutgoingMessagesLoad(Fetch fetch, OutgoingMessageFilter filter)
    : StateNotifier<OutgoingMessagesValue>(OutgoingMessagesValue::loading()) {
    // The base already holds the loading state here. That order matters because a QCoro coroutine
    // runs at once up to its first suspension, so run may set a state before this call returns.
    GuardedTaskRunner::start(this, run(std::move(fetch), outgoingMessagesPath(filter)),
                             QStringLiteral("[OutgoingMessages] load"));
}

QCoro::Task<> OutgoingMessagesLoad::run(Fetch fetch, QString path) {
    try {
        // Called inside the try, so a fetch that throws before it returns a task also ends as an
        // error state. The fetch stays in this frame while the request waits, since a lambda
        // coroutine reaches its captures through the closure object.
        QCoro::Task<QByteArray> request = fetch(std::move(path));
        const QByteArray body = co_await GuardedTaskRunner::guarded(this, std::move(request));
        setState(OutgoingMessagesValue::data(parseOutgoingMessages(body)));
    } catch (const StateError& error) {
        // The page went: nobody listens for the answer any more.
        if (error.errorCode() == AppErrorCode::cancelled) co_return;
        // Other state errors are shown, such as the one createFetch throws when there is no
        // client.
        setState(OutgoingMessagesValue::error(outgoingMessagesError(std::current_exception()), std::current_exception()));
    } catch (const std::exception&) {
        setState(OutgoingMessagesValue::error(outgoingMessagesError(std::current_exception()), std::current_exception()));
    }
}

namespace debt_reminder_report_detail {

std::shared_ptr<const AsyncValue<DebtReminderReportData>> createReport(Ref& ref) {
    using Value = AsyncValue<DebtReminderReportData>;
    try {
        DebtReminderReportData data;
        // Without an SMS log repository the rows stay empty and the run log is still read; only an
        // exception turns the whole report into an error.
        if (const std::shared_ptr<SmsLogRepository> logs = ref.watch(smsLogRepositoryProvider)) {
            data.logs = logs->getReminderLogs();
        }
        const DebtReminderRunLog runLog(ref.watch(sharedPreferencesProvider));
        data.lastCheck = runLog.readLastCheck();
        data.history = runLog.readHistory();
        return std::make_shared<const Value>(Value::data(std::move(data)));
    } catch (const std::exception& error) {
        return std::make_shared<const Value>(Value::error(userMessageOf(error), std::current_exception()));
    }
}

std::shared_ptr<OutgoingMessagesLoad> createMessages(Ref& ref, const OutgoingMessageFilter& filter) {
    // Watched, so a replaced fetch builds a new load and with it a new request.
    const std::shared_ptr<const OutgoingMessagesLoad::Fetch> fetch = ref.watch(outgoingMessagesFetchProvider);
    return std::make_shared<OutgoingMessagesLoad>(*fetch, filter);
}

std::shared_ptr<const OutgoingMessagesLoad::Fetch> createFetch(Ref& ref) {
    const std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
    return std::make_shared<const OutgoingMessagesLoad::Fetch>([client](QString path) -> QCoro::Task<QByteArray> {
        // Checked when a request is made rather than when the provider is built, so the missing
        // client surfaces as a failed request that the load can show.
        if (!client) throw StateError(QStringLiteral("Bulut bağlantısı yok."));
        QCoro::Task<ApiResponse> request = client->get(std::move(path));
        const ApiResponse response = co_await std::move(request);
        // Only a null raw body falls back to the text form. One that is empty but not null is
        // returned as it is.
        co_return response.rawBody.isNull() ? response.body.toUtf8() : response.rawBody;
    });
}

}  // namespace debt_reminder_report_detail

}  // namespace korvala
