/*
 * Posts queued SMS reports one at a time, oldest first, and rewrites the stored queue after each
 * outcome that changes it. flush() takes a turn on a process-wide chain and flushNow() does the
 * work, so two runs never read and save the same queue at once. A success or a drop moves on to
 * the next record, while a failure worth retrying ends the run with the record still in front.
 */
#include "infrastructure/network/sms_cloud_outbox.h"

#include <QDebug>
#include <QPointer>

#include "infrastructure/network/api_client.h"
#include "infrastructure/network/serial_action_chain.h"
#include "infrastructure/sync_v4/sync_value_rules.h"
#include "platform/guarded_task_runner.h"

namespace korvala {

namespace {

const char* const kAttemptKey = "_attempt_count";

QCoro::Task<int> noRecordsSent() { co_return 0; }

}  // namespace

SmsCloudOutbox::SmsCloudOutbox(std::shared_ptr<ApiClient> client, std::shared_ptr<SharedPreferences> preferences)
    : client_(std::move(client)), storage_(std::move(preferences), kStorageKey, "client_message_id", kMaxEntries) {}

SerialActionChain& SmsCloudOutbox::chain() {
    // One static chain for all instances, because they share one storage key.
    static SerialActionChain chain;
    return chain;
}

QCoro::Task<int> SmsCloudOutbox::flush() {
    // The outbox may be destroyed while this run waits for its turn, so the pointer is tested when
    // the turn comes.
    return chain().run<int>([self = QPointer(this)]() { return self ? self->flushNow() : noRecordsSent(); });
}

QCoro::Task<int> SmsCloudOutbox::flushNow() {
    const QPointer<SmsCloudOutbox> alive(this);
    // The local pointer keeps the client alive during a send even if the outbox goes.
    const std::shared_ptr<ApiClient> client = client_;
    int count = 0;
    try {
        std::vector<Json> records = storage_.read();
        while (!records.empty()) {
            Json record = records.front();
            const QString key = QStringLiteral("sms-local-") + storage_.idOf(record);
            Json body = record;
            // The counter is removed from the body only; record keeps it for the count below.
            body.erase(kAttemptKey);
            std::optional<ApiException> failure;
            try {
                co_await client->send("POST", kPath, body, key);
            } catch (const ApiException& error) {
                failure = error;
            }
            // storage_ is a member, so nothing below may run once the outbox is gone.
            if (!alive) co_return count;
            if (!failure) {
                ++count;
                records.erase(records.begin());
                // Saved after each record, so a later stop of the run does not bring this one
                // back.
                storage_.save(records);
                continue;
            }
            const OutboxFailure kind = outboxFailureOf(failure->statusCode());
            if (kind == OutboxFailure::awaitingSession) co_return count;
            // The failure just met is included: a stored 11 gives 12, which reaches kMaxAttempts
            // and drops the record.
            const std::int64_t attempts = SyncValueRules::syncInt(SyncValueRules::member(record, kAttemptKey)) + 1;
            if (kind == OutboxFailure::permanent || attempts >= kMaxAttempts) {
                qDebug().noquote() << QStringLiteral("[SmsCloudOutbox] record dropped after %1 attempt(s): %2")
                                          .arg(attempts)
                                          .arg(failure->toString());
                records.erase(records.begin());
                storage_.save(records);
                continue;
            }
            records.front()[kAttemptKey] = attempts;
            storage_.save(records);
            co_return count;
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SmsCloudOutbox] flush stopped:" << QString::fromUtf8(error.what());
    }
    co_return count;
}

void SmsCloudOutbox::startFlush() {
    GuardedTaskRunner::start(this, flushDiscardingCount(), QStringLiteral("[SmsCloudOutbox]"));
}

QCoro::Task<> SmsCloudOutbox::flushDiscardingCount() { co_await flush(); }

}  // namespace korvala
