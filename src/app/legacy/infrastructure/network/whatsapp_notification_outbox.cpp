/*
 * Queues WhatsApp events in the preferences and posts them oldest first, each under a key made
 * from its client_event_id. Enqueueing, flushing and direct sending take turns on one process-wide
 * chain, so a flush can hold the queue in memory across its sends without missing a new entry.
 * Members with a leading underscore carry owner, age and attempts, and are removed before posting.
 * sendEntry() turns each answer into an outcome, and flushNow() with settleFailure() decides
 * whether the entry leaves the queue and whether the round goes on. Direct sends bypass the queue
 * and report to their caller.
 */
#include "infrastructure/network/whatsapp_notification_outbox.h"

#include <QDebug>
#include <QPointer>

#include "infrastructure/network/api_client.h"
#include "infrastructure/network/serial_action_chain.h"
#include "infrastructure/sync_v4/sync_value_rules.h"
#include "platform/guarded_task_runner.h"
#include "platform/shared_preferences.h"

namespace korvala {

namespace {

const QString kCompanyKey = QStringLiteral("last_authenticated_company_id");
// Every bookkeeping member stored in an entry must be listed here, or it would be posted with the
// event.
const char* const kInternalKeys[] = {"_company_id", "_reminder_company", "_enqueued_at", "_attempt_count",
                                     "_last_error_at"};

Json withoutInternalKeys(Json event) {
    for (const char* key : kInternalKeys) event.erase(key);
    return event;
}

// Only a JSON boolean counts: the text "true" or the number 1 reads as false.
bool isTrue(const Json& answer, const char* flag) {
    const auto found = answer.find(flag);
    return found != answer.end() && found->is_boolean() && found->get<bool>();
}

bool isReminder(const QString& eventKey) {
    return eventKey == QLatin1String("balance_reminder") || eventKey == QLatin1String("bulk_debt_reminder");
}

// The answer's `reason`, else its `error`, when it is an object holding one.
std::optional<QString> refusalReason(const Json& answer) {
    // A null reason does not end the search, so {"reason": null, "error": "x"} gives "x".
    for (const char* key : {"reason", "error"}) {
        if (answer.is_object() && answer.contains(key) && !answer[key].is_null()) return outboxText(answer, key);
    }
    return std::nullopt;
}

// These stand in for the real work when the outbox was destroyed before its turn came.
QCoro::Task<int> noEventsFlushed() { co_return 0; }
QCoro::Task<> nothingToDo() { co_return; }
QCoro::Task<bool> notSent() { co_return false; }

}  // namespace

// The defaults describe a failure without a status, which counts an attempt. The status is kept
// for the log lines only; the decision rests on failure.
struct WhatsappNotificationOutbox::SendOutcome {
    enum class Kind { accepted, skipped, failed };
    Kind kind = Kind::failed;
    OutboxFailure failure = OutboxFailure::transient;
    std::optional<int> status;
    QString error;
};

WhatsappNotificationOutbox::WhatsappNotificationOutbox(std::shared_ptr<ApiClient> client,
                                                       std::shared_ptr<SharedPreferences> preferences, Limits limits,
                                                       const Clock& clock)
    : client_(std::move(client)),
      storage_(std::move(preferences), kStorageKey, "client_event_id", limits.maxEntries),
      limits_(limits),
      clock_(clock) {
    connect(&timer_, &QTimer::timeout, this, &WhatsappNotificationOutbox::startFlush);
}

WhatsappNotificationOutbox::~WhatsappNotificationOutbox() = default;

SerialActionChain& WhatsappNotificationOutbox::chain() {
    static SerialActionChain chain;
    return chain;
}

QCoro::Task<> WhatsappNotificationOutbox::enqueue(Json event) {
    // The event is captured by value because the action may start long after the caller has
    // returned.
    return chain().run<void>([self = QPointer(this), event]() { return self ? self->enqueueNow(event) : nothingToDo(); });
}

QCoro::Task<int> WhatsappNotificationOutbox::flush() {
    return chain().run<int>([self = QPointer(this)]() { return self ? self->flushNow() : noEventsFlushed(); });
}

QCoro::Task<bool> WhatsappNotificationOutbox::sendSingleDirectly(Json event) {
    return chain().run<bool>([self = QPointer(this), event]() { return self ? self->sendDirectNow(event) : notSent(); });
}

QCoro::Task<> WhatsappNotificationOutbox::enqueueNow(Json event) {
    const QString id = storage_.idOf(event);
    // read() would discard an entry without an id, so it is not queued at all.
    if (id.isEmpty()) co_return;
    std::vector<Json> entries = storage_.read();
    // A repeated id replaces the older entry: the new one goes to the end of the queue with a
    // fresh time and no attempts.
    std::erase_if(entries, [&](const Json& entry) { return storage_.idOf(entry) == id; });
    // A reminder run's company stays with its entry, so no other company's session sends it.
    const QString reminderCompany = outboxText(event, "_reminder_company");
    // Bookkeeping that came with the event is dropped and set anew below. The reminder company had
    // to be read first, since this call moves the event away.
    Json entry = withoutInternalKeys(std::move(event));
    if (!reminderCompany.isEmpty()) entry["_reminder_company"] = toStd(reminderCompany);
    const QString company = storage_.preferences().getString(kCompanyKey).value_or(QString());
    // When no company is known the member stays absent, and isCompanyMismatch() then looks for a
    // reminder company instead.
    if (!company.isEmpty()) entry["_company_id"] = toStd(company);
    entry["_enqueued_at"] = toStd(clock_.now().toUtcIso());
    entry["_attempt_count"] = 0;
    entries.push_back(std::move(entry));
    storage_.save(entries);
}

bool WhatsappNotificationOutbox::isCompanyMismatch(const Json& entry, const QString& signedInCompany) const {
    // A reminder belongs to the company its run started for.
    const QString runCompany = outboxText(entry, "_reminder_company");
    // Reminders need an exact match, so one started for company A is a mismatch for B and also
    // when nobody is signed in.
    if (!runCompany.isEmpty() && isReminder(outboxText(entry, "event_key"))) return runCompany != signedInCompany;
    QString owner = outboxText(entry, "_company_id");
    // Reached with a run company only when the event is not a reminder; the run company then
    // serves as a substitute owner.
    if (owner.isEmpty()) owner = runCompany;
    // An entry without an owner was queued signed out: sending it under whichever company
    // signs in next would speak for a shop that never wrote it.
    if (owner.isEmpty()) return true;
    if (isReminder(outboxText(entry, "event_key"))) return owner != signedInCompany;
    // Other events of a known owner are not dropped while signed out: owner A with an empty
    // company is no mismatch, with company B it is.
    return !signedInCompany.isEmpty() && owner != signedInCompany;
}

bool WhatsappNotificationOutbox::isExpired(const Json& entry) const {
    const std::optional<Timestamp> enqueuedAt = Timestamp::parse(outboxText(entry, "_enqueued_at"));
    // An entry whose time is absent or unreadable never expires by age; the attempt limit still
    // applies to it.
    if (!enqueuedAt) return false;
    const std::int64_t ageMicros = clock_.now().microseconds() - enqueuedAt->microseconds();
    // Strictly greater, so an entry exactly maxAge old is still sent.
    return ageMicros > std::chrono::duration_cast<std::chrono::microseconds>(limits_.maxAge).count();
}

void WhatsappNotificationOutbox::dropFirst(std::vector<Json>& entries, const QString& line) const {
    if (!line.isEmpty()) {
        qDebug().noquote() << line;
        // Only a drop has a line: an entry the cloud took leaves quietly.
        if (dropListener_) dropListener_(entries.front(), line);
    }
    // Erased last, because the listener is given a reference to this very element.
    entries.erase(entries.begin());
}

std::optional<QString> WhatsappNotificationOutbox::unsendableLine(const Json& entry, const QString& company) const {
    const QString eventKey = outboxText(entry, "event_key");
    // Ownership is tested before age, so an entry failing both is reported as a mismatch.
    if (isCompanyMismatch(entry, company))
        return QStringLiteral("WhatsApp bildirimi şirket uyuşmazlığı nedeniyle kuyruktan düşürüldü: ") + eventKey;
    if (isExpired(entry)) return QStringLiteral("WhatsApp bildirimi zaman aşımı (TTL) nedeniyle kuyruktan düşürüldü: ") + eventKey;
    return std::nullopt;
}

QCoro::Task<int> WhatsappNotificationOutbox::flushNow() {
    const QPointer<WhatsappNotificationOutbox> alive(this);
    // A copy, so that the round's write still lands when the outbox goes during a send.
    const OutboxStorage storage = storage_;
    // Company and queue are read once and hold for the whole round, even if the sign-in changes
    // during a send.
    const QString company = storage.preferences().getString(kCompanyKey).value_or(QString());
    std::vector<Json> entries = storage.read();
    // One write of the queue per round, at its end: a kill before it sends the round's events
    // again under the same keys, and the cloud answers those as duplicates.
    bool isChanged = false;
    int count = 0;
    while (!entries.empty()) {
        if (const std::optional<QString> line = unsendableLine(entries.front(), company)) {
            dropFirst(entries, *line);
            isChanged = true;
            continue;
        }
        const SendOutcome outcome = co_await sendEntry(entries.front());
        // From here on only locals may be used. An event the cloud has dealt with is removed from
        // the list, while a failed one stays with its attempt count unchanged, and the save below
        // uses the copied storage.
        if (!alive) {
            if (outcome.kind != SendOutcome::Kind::failed) {
                entries.erase(entries.begin());
                isChanged = true;
            }
            break;
        }
        if (outcome.kind == SendOutcome::Kind::failed) {
            isChanged = true;
            // True means the entry was dropped and the next may be tried. False leaves it in front
            // and ends the round, so later events do not overtake it.
            if (!settleFailure(entries, outcome)) break;
            continue;
        }
        // Skipped events leave the queue like accepted ones but are not part of the returned
        // count.
        if (outcome.kind == SendOutcome::Kind::accepted) ++count;
        dropFirst(entries, {});
        isChanged = true;
    }
    if (isChanged) storage.save(entries);
    co_return count;
}

bool WhatsappNotificationOutbox::settleFailure(std::vector<Json>& entries, const SendOutcome& outcome) {
    // This reference points into the vector and is invalid after dropFirst(), so each branch that
    // drops returns at once.
    Json& entry = entries.front();
    const QString status = outcome.status ? QString::number(*outcome.status) : QStringLiteral("null");
    switch (outcome.failure) {
    case OutboxFailure::permanent:
        dropFirst(entries, QStringLiteral("WhatsApp bildirimi kalıcı olarak işlenemez (%1); kuyruktan kaldırıldı: %2")
                               .arg(status, outcome.error));
        return true;
    case OutboxFailure::awaitingSession:
        // No attempt is counted here, so waiting for a sign-in cannot use up the limit; only age
        // can end the wait.
        logThrottledFailure(QStringLiteral("WhatsApp bildirimi için oturum doğrulaması bekleniyor (%1).").arg(status));
        return false;
    case OutboxFailure::transient: break;
    }
    const std::int64_t attempts = SyncValueRules::syncInt(SyncValueRules::member(entry, "_attempt_count")) + 1;
    // The current failure is included: with a limit of 5, a stored 4 becomes 5 and the entry is
    // dropped, while a stored 3 is saved as 4 and stays.
    if (attempts >= limits_.maxAttempts) {
        dropFirst(entries, QStringLiteral("WhatsApp bildirimi %1 deneme sonunda düşürüldü (%2): %3")
                               .arg(attempts)
                               .arg(outboxText(entry, "event_key"), outcome.error));
        return true;
    }
    entry["_attempt_count"] = attempts;
    entry["_last_error_at"] = toStd(clock_.now().toUtcIso());
    logThrottledFailure(QStringLiteral("WhatsApp bildirimi gönderilemedi (deneme %1/%2); kuyrukta tutuluyor: %3")
                            .arg(attempts)
                            .arg(limits_.maxAttempts)
                            .arg(outcome.error));
    return false;
}

// Reports failures as an outcome instead of throwing, so one bad send does not skip the save at
// the end of the round. The entry is taken by value and the client copied, so both outlast the
// outbox during the wait.
QCoro::Task<WhatsappNotificationOutbox::SendOutcome> WhatsappNotificationOutbox::sendEntry(Json entry) {
    const QString key = QStringLiteral("wa-event-") + storage_.idOf(entry);
    const std::shared_ptr<ApiClient> client = client_;
    SendOutcome outcome;
    try {
        const ApiResponse response = co_await client->send("POST", kPath, withoutInternalKeys(entry), key);
        const Json answer = response.json();
        // A duplicate counts as accepted because the cloud already holds the event from an earlier
        // send under this key.
        if (answer.is_object() && (isTrue(answer, "queued") || isTrue(answer, "duplicate"))) {
            outcome.kind = SendOutcome::Kind::accepted;
        } else if (answer.is_object() && isTrue(answer, "skipped")) {
            outcome.kind = SendOutcome::Kind::skipped;
        } else {
            QString message = QStringLiteral("WhatsApp bildirimi kuyruğa alınmadı");
            if (const std::optional<QString> reason = refusalReason(answer)) message += QStringLiteral(": ") + *reason;
            // Built for its text only and not thrown. The status still chooses the kind: a 200
            // without any of the three flags is transient, so the event is tried again until a
            // limit is met.
            const ApiException refusal(message, response.statusCode, response.body);
            outcome = {SendOutcome::Kind::failed, outboxFailureOf(response.statusCode), response.statusCode,
                       refusal.toString()};
        }
    } catch (const ApiException& failure) {
        outcome = {SendOutcome::Kind::failed, outboxFailureOf(failure.statusCode()), failure.statusCode(),
                   failure.toString()};
    } catch (const std::exception& failure) {
        // Errors other than ApiException, such as an unreadable answer, carry no status and count
        // as transient.
        outcome = {SendOutcome::Kind::failed, OutboxFailure::transient, std::nullopt, QString::fromUtf8(failure.what())};
    }
    co_return outcome;
}

// Gives true when the cloud took the event, false when the send failed in a way that may pass, and
// throws when it was refused. The key has the same form as in sendEntry(), so an event also queued
// under the same id is posted under the same key. No member is used after the wait, so the outbox
// may go meanwhile.
QCoro::Task<bool> WhatsappNotificationOutbox::sendDirectNow(Json event) {
    const QString key = QStringLiteral("wa-event-") + storage_.idOf(event);
    const std::shared_ptr<ApiClient> client = client_;
    std::optional<Json> answer;
    try {
        const ApiResponse response = co_await client->send("POST", kPath, withoutInternalKeys(event), key);
        answer = response.json();
    } catch (const ApiException& failure) {
        const std::optional<int> status = failure.statusCode();
        // 408 (timeout) and 429 (too many requests) can pass with time, so they give false like a
        // 503 or a missing status; a 400 or 409 is rethrown to the caller.
        const bool isClientRefusal = status && *status >= 400 && *status <= 499 && *status != 408 && *status != 429;
        if (isClientRefusal) throw;
        co_return false;
    } catch (const std::exception& failure) {
        qDebug().noquote() << "WhatsApp direct send failed: " + QString::fromUtf8(failure.what());
        co_return false;
    }
    if (!answer->is_object()) throw StateError(QStringLiteral("invalid_whatsapp_response"));
    if (isTrue(*answer, "queued") || isTrue(*answer, "duplicate")) co_return true;
    const auto reason = answer->find("reason");
    if (reason != answer->end() && !reason->is_null()) throw StateError(outboxText(*answer, "reason"));
    throw StateError(QStringLiteral("whatsapp_event_rejected"));
}

void WhatsappNotificationOutbox::logThrottledFailure(const QString& line) {
    const Timestamp now = clock_.now();
    constexpr std::int64_t kQuietMicros = 60'000'000;
    if (lastThrottledLineAt_ && now.microseconds() - lastThrottledLineAt_->microseconds() < kQuietMicros) return;
    lastThrottledLineAt_ = now;
    qDebug().noquote() << line;
}

void WhatsappNotificationOutbox::startPeriodicFlush() {
    // Calling this again restarts the interval. The first flush comes one full interval later, not
    // at once.
    timer_.stop();
    timer_.start(kPeriodicFlushInterval);
}

// Only later ticks are stopped; a flush already running or waiting on the chain goes on.
void WhatsappNotificationOutbox::stopPeriodicFlush() { timer_.stop(); }

void WhatsappNotificationOutbox::startFlush() {
    // Also the timer's slot. A tick during a running flush adds another turn to the chain rather
    // than a parallel run.
    GuardedTaskRunner::start(this, flushDiscardingCount(), QStringLiteral("[WhatsappNotificationOutbox]"));
}

QCoro::Task<> WhatsappNotificationOutbox::flushDiscardingCount() { co_await flush(); }

}  // namespace korvala
