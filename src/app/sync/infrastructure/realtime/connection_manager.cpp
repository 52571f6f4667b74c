/*
 * Keeps one realtime socket open for the signed-in user and passes its events to the dispatcher.
 * An attempt fetches a ticket over HTTP, puts it in the socket URL and then waits for the socket's
 * listeners to report the outcome. Failures and lost links go to scheduleReconnect, whose timer
 * runs reconnectNow, which leads back to connect. status_ is the gate between these paths: connect
 * proceeds only from disconnected. Coroutines check isDisposed_ after their awaits, because
 * dispose can run while they are suspended.
 */
#include "infrastructure/realtime/connection_manager.h"

#include <QDateTime>
#include <QDebug>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <cxxabi.h>
#include <typeinfo>

#include "domain/realtime/realtime_message.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/realtime/event_dispatcher.h"
#include "infrastructure/realtime/event_parser.h"
#include "infrastructure/realtime/reconnect_manager.h"
#include "infrastructure/realtime/secret_redaction.h"
#include "infrastructure/realtime/web_socket_manager.h"
#include "platform/guarded_task_runner.h"

namespace korvala {

namespace {

const QString kTag = QStringLiteral("[Realtime]");

// Gives the class name without namespaces, so "korvala::ApiException" becomes "ApiException". If
// demangling fails, the mangled name is used instead.
QString typeName(const std::exception& error) {
    int status = 0;
    const char* mangled = typeid(error).name();
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    // __cxa_demangle allocates the buffer with malloc, so it must go back through free; a null
    // pointer is fine here.
    std::free(demangled);
    return name.section(QStringLiteral("::"), -1);
}

QString levelName(TelemetryLevel level) {
    switch (level) {
        case TelemetryLevel::debug: return QStringLiteral("DEBUG");
        case TelemetryLevel::info: return QStringLiteral("INFO");
        case TelemetryLevel::warning: return QStringLiteral("WARNING");
        case TelemetryLevel::error: return QStringLiteral("ERROR");
        case TelemetryLevel::critical: return QStringLiteral("CRITICAL");
    }
    return QStringLiteral("INFO");
}

QString nowMilliseconds() { return QString::number(QDateTime::currentMSecsSinceEpoch()); }

// A ticket that is not a string is taken in its JSON form, so 42 becomes "42". A missing or null
// one gives an empty string, which openWithTicket turns into an exception.
QString ticketOf(const Json& answer) {
    if (!answer.is_object()) return {};
    const auto found = answer.find("ticket");
    if (found == answer.end() || found->is_null()) return {};
    return found->is_string() ? fromStd(found->get<std::string>()) : fromStd(found->dump());
}

}  // namespace

// The heartbeat and socket callbacks hold a plain this, which is why dispose has to stop the one
// and clear the other. sessionId_ is set once here, so records from all reconnects of this manager
// share it.
ConnectionManager::ConnectionManager(Options options)
    : options_(std::move(options)),
      heartbeat_([this] { options_.socket->send(RealtimeMessage::ping().toJson()); }, [this] { handleDisconnect(); },
                 options_.pingInterval, options_.pongLimit),
      sessionId_(QString::number(QDateTime::currentMSecsSinceEpoch() * 1000, 36)) {
    // Filled in so that record can call both hooks unchecked. The metric hooks stay optional and
    // are tested where they are used.
    if (!options_.telemetry.record) {
        options_.telemetry.record = [](const QString& event, TelemetryLevel level, const Json& fields) {
            TelemetryService::instance().logStructured(event, level, fields);
        };
    }
    if (!options_.telemetry.isForwardingWarnings) {
        options_.telemetry.isForwardingWarnings = [] { return TelemetryService::instance().hasForwarder(); };
    }
    options_.socket->setListeners({[this](const QString& text) { onRawMessageReceived(text); },
                                   [this](bool isUp) { isUp ? handleConnect() : handleDisconnect(); },
                                   [this](const WebSocketConnectionEvent& event) { onConnectionEvent(event); }});
}

ConnectionManager::~ConnectionManager() { dispose(); }

// The status is stored even after dispose, but the listener is no longer told.
void ConnectionManager::setStatus(RealtimeStatus status) {
    status_ = status;
    if (options_.onStatus && !isDisposed_) options_.onStatus(status);
}

// Builds the common fields first and merges extra last, so a key in extra replaces a common one of
// the same name. Error text passes through redactSecrets before it is stored.
void ConnectionManager::record(const QString& event, TelemetryLevel level, const std::exception* error, const Json& extra) {
    Json fields{{"event", toStd(event)},
                {"level", toStd(levelName(level))},
                {"attempt", options_.reconnect->attempt()},
                {"status", toStd(toString(status_))},
                {"connection_session_id", toStd(sessionId_)}};
    if (error) {
        fields["error_type"] = toStd(typeName(*error));
        fields["error_message"] = toStd(redactSecrets(ApiException::textOf(*error)));
    }
    for (const auto& [key, value] : extra.items()) fields[key] = value;
    options_.telemetry.record(event, level, fields);
    // Warnings and worse also become a metric, but only while no forwarder is handling them.
    const bool isWarning = level == TelemetryLevel::warning || level == TelemetryLevel::error || level == TelemetryLevel::critical;
    if (isWarning && options_.telemetry.recordMetric && !options_.telemetry.isForwardingWarnings())
        options_.telemetry.recordMetric(event, fields, 1.0);
}

QCoro::Task<> ConnectionManager::connect() {
    isClosedByUser_ = false;
    if (isDisposed_ || status_ != RealtimeStatus::disconnected) co_return;
    cancelReconnectTimer();
    // Set before the first suspension, so a second connect that arrives during the ticket request
    // finds another status and returns.
    setStatus(options_.reconnect->attempt() == 0 ? RealtimeStatus::connecting : RealtimeStatus::reconnecting);
    record(QStringLiteral("ws_connect_started"));
    // Keeps the manager alive while the coroutine is suspended; it must therefore be owned by a
    // shared_ptr.
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        co_await openWithTicket();
    } catch (...) {
        failure = std::current_exception();
    }
    // No failure means only that openWithTicket returned. The socket may still be opening, or the
    // attempt was put off and the status is already disconnected.
    if (!failure || isDisposed_) co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        record(QStringLiteral("ws_connect_exception"), TelemetryLevel::warning, &error);
    } catch (...) {
        record(QStringLiteral("ws_connect_exception"), TelemetryLevel::warning);
    }
    setStatus(RealtimeStatus::disconnected);
    scheduleReconnect();
}

// Ends in one of three ways: without a user or token it returns to disconnected and no retry is
// scheduled; a failed request or missing ticket throws, and connect schedules the retry; otherwise
// the socket starts to open.
QCoro::Task<> ConnectionManager::openWithTicket() {
    if (!options_.session.currentUser()) {
        record(QStringLiteral("ws_connect_skipped_no_user"), TelemetryLevel::warning);
        setStatus(RealtimeStatus::disconnected);
        co_return;
    }
    if (!options_.session.token()) {
        record(QStringLiteral("ws_auth_token_unavailable"));
        co_await options_.session.refreshToken();
        if (isDisposed_) co_return;
        if (!options_.session.token()) {
            record(QStringLiteral("ws_token_unavailable_deferring"));
            setStatus(RealtimeStatus::disconnected);
            co_return;
        }
    }
    const Json body = Json::object();
    const ApiResponse response = co_await options_.client->post(QStringLiteral("/realtime/ticket"), body);
    if (isDisposed_) co_return;
    std::optional<Json> answer;
    // An unreadable answer is treated like one without a ticket and ends in the exception below.
    try {
        answer = response.json();
    } catch (const std::exception&) {
    }
    const QString ticket = answer ? ticketOf(*answer) : QString();
    if (ticket.isEmpty()) throw ApiException(QStringLiteral("Realtime ticket is missing"));
    QUrl url(options_.webSocketUrl);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("ticket"), ticket);
    query.addQueryItem(QStringLiteral("reconnectCount"), QString::number(options_.reconnect->attempt()));
    // setQuery replaces any query that webSocketUrl already had.
    url.setQuery(query);
    options_.socket->connect(url);
}

// Resetting the attempt count makes the next drop start its delays from the beginning. The topics
// are sent again on each new connection, from the list that subscribe keeps.
void ConnectionManager::handleConnect() {
    options_.reconnect->reset();
    setStatus(RealtimeStatus::connected);
    heartbeat_.start();
    record(QStringLiteral("ws_connected"));
    if (options_.telemetry.uploadMetricsBatch) options_.telemetry.uploadMetricsBatch();
    for (const QString& topic : topics_)
        options_.socket->send(RealtimeMessage::subscribe(topic, QStringLiteral("re-sub-") + nowMilliseconds()).toJson());
}

// Reached both when the socket reports down and when the heartbeat gives up waiting for a pong. In
// the second case the socket may still look open, so it is closed here.
void ConnectionManager::handleDisconnect() {
    heartbeat_.stop();
    options_.socket->disconnect();
    setStatus(RealtimeStatus::disconnected);
    if (isClosedByUser_ || isDisposed_) return;
    record(QStringLiteral("ws_disconnected"), TelemetryLevel::warning);
    scheduleReconnect();
}

void ConnectionManager::onConnectionEvent(const WebSocketConnectionEvent& event) {
    Json extra = Json::object();
    if (event.closeCode) extra["close_code"] = *event.closeCode;
    if (event.closeReason) extra["close_reason"] = toStd(*event.closeReason);
    const TelemetryLevel level = event.kind.contains(QLatin1String("failed")) ? TelemetryLevel::warning : TelemetryLevel::info;
    if (event.error) {
        // Wraps the text in an exception because record takes one, which also gives it a type name
        // and redaction.
        const StateError error(*event.error);
        record(QStringLiteral("ws_") + event.kind, level, &error, extra);
    } else {
        record(QStringLiteral("ws_") + event.kind, level, nullptr, extra);
    }
}

void ConnectionManager::onRawMessageReceived(const QString& text) {
    const std::optional<RealtimeMessage> control = EventParser::parseRawMessage(text);
    if (control && control->action == QLatin1String("pong")) {
        heartbeat_.receivedPong();
        return;
    }
    std::optional<RealtimeEvent> event = EventParser::parseEvent(text);
    if (!event) return;
    // Another company's notice must start nothing here, least of all a print run.
    const std::optional<AuthUser> user = options_.session.currentUser();
    // An event without a tenant passes. One with a tenant needs a signed-in user of the same
    // company; a user without a company compares as an empty string and is refused.
    if (!event->tenantId.isEmpty() && (!user || user->companyId.value_or(QString()) != event->tenantId)) {
        qDebug().noquote() << kTag << "event of another company dropped:" << event->type;
        return;
    }
    options_.dispatcher->dispatch(*event);
}

void ConnectionManager::scheduleReconnect() {
    if (isDisposed_) return;
    cancelReconnectTimer();
    // Counted before the delay is asked for, so the delay belongs to the coming attempt. No delay
    // from the manager means 0 ms, which fires on the next pass of the event loop.
    options_.reconnect->incrementAttempt();
    const std::chrono::milliseconds delay = options_.reconnect->getNextDelay().value_or(std::chrono::milliseconds(0));
    record(QStringLiteral("ws_reconnect_scheduled"), TelemetryLevel::info, nullptr, Json{{"delay_ms", delay.count()}});
    // While this status stands, ensureConnected and handleAppResumed leave the waiting timer
    // alone.
    setStatus(RealtimeStatus::reconnecting);
    reconnectTimer_ = new QTimer(context_.get());
    reconnectTimer_->setSingleShot(true);
    QObject::connect(reconnectTimer_, &QTimer::timeout, context_.get(), [this] {
        // The timer is inside its own signal here, so it is deleted later. Clearing the pointer
        // first means connect finds no timer to cancel.
        if (reconnectTimer_) reconnectTimer_->deleteLater();
        reconnectTimer_ = nullptr;
        GuardedTaskRunner::start(context_.get(), reconnectNow(), kTag);
    });
    reconnectTimer_->start(delay);
}

void ConnectionManager::cancelReconnectTimer() {
    if (!reconnectTimer_) return;
    // Deletion is deferred, so without the stop the timer could still fire before it is gone.
    reconnectTimer_->stop();
    reconnectTimer_->deleteLater();
    reconnectTimer_ = nullptr;
}

// Renews a missing token, then connects. A refresh that returns false rests at disconnected
// without a new timer, while one that throws is retried unless it carries status 401.
QCoro::Task<> ConnectionManager::reconnectNow() {
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        if (!options_.session.token()) {
            const bool isRefreshed = co_await options_.session.refreshToken();
            if (isDisposed_) co_return;
            if (!isRefreshed || !options_.session.token()) {
                record(QStringLiteral("ws_refresh_rejected_deferring"));
                setStatus(RealtimeStatus::disconnected);
                co_return;
            }
        }
        // Silently, so that connect does not refuse.
        if (status_ == RealtimeStatus::reconnecting) status_ = RealtimeStatus::disconnected;
        co_await connect();
    } catch (...) {
        // C++ allows no co_await inside a catch handler, so the exception is kept and sorted by
        // type afterwards, leaving expireSession to be awaited outside.
        failure = std::current_exception();
    }
    if (!failure || isDisposed_) co_return;
    bool isPermanent = false;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        record(QStringLiteral("ws_refresh_exception"), TelemetryLevel::warning, &error);
        // Only a 401 ends the retries and expires the session; a 503, for example, schedules
        // another attempt.
        isPermanent = error.statusCode() == 401;
    } catch (const std::exception& error) {
        record(QStringLiteral("ws_refresh_exception"), TelemetryLevel::warning, &error);
    } catch (...) {
        record(QStringLiteral("ws_refresh_exception"), TelemetryLevel::warning);
    }
    setStatus(RealtimeStatus::disconnected);
    if (!isPermanent) {
        scheduleReconnect();
        co_return;
    }
    record(QStringLiteral("ws_refresh_rejected_permanent"), TelemetryLevel::warning);
    if (options_.session.expireSession)
        co_await options_.session.expireSession(kPermanentRefusalReason, QStringLiteral("ws_auth_unauthorized"));
}

void ConnectionManager::disconnect() {
    // Set before the socket closes, so a resulting handleDisconnect stops short of scheduling a
    // reconnect. topics_ is kept for the next connection.
    isClosedByUser_ = true;
    cancelReconnectTimer();
    heartbeat_.stop();
    options_.socket->disconnect();
    options_.reconnect->reset();
    setStatus(RealtimeStatus::disconnected);
}

void ConnectionManager::requestConnect() {
    if (isDisposed_) return;
    GuardedTaskRunner::start(context_.get(), connect(), kTag);
}

// Respects an earlier disconnect by the user, unlike requestConnect, which leads to connect and
// clears that flag.
void ConnectionManager::ensureConnected() {
    if (!isClosedByUser_ && status_ == RealtimeStatus::disconnected) requestConnect();
}

void ConnectionManager::handleAppResumed() {
    if (isClosedByUser_) return;
    if (status_ == RealtimeStatus::disconnected) {
        requestConnect();
    } else if (status_ == RealtimeStatus::connected) {
        // The link may have died while the app was suspended, so it is probed now instead of at
        // the next interval.
        heartbeat_.sendPingNow();
    }
}

// Offline, the topic is only remembered and handleConnect sends it later. A repeated topic is
// stored once but sent again if connected.
void ConnectionManager::subscribe(const QString& topic) {
    if (!topics_.contains(topic)) topics_.append(topic);
    if (status_ == RealtimeStatus::connected)
        options_.socket->send(RealtimeMessage::subscribe(topic, nowMilliseconds()).toJson());
}

void ConnectionManager::dispose() {
    if (isDisposed_) return;
    // Set first so that suspended coroutines leave at their next check. The listeners are cleared
    // before the socket is disposed, so its closing cannot call back into this object. Later
    // calls, including the destructor's, do nothing.
    isDisposed_ = true;
    cancelReconnectTimer();
    heartbeat_.stop();
    options_.socket->setListeners({});
    options_.socket->dispose();
}

}  // namespace korvala
