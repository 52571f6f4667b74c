#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "infrastructure/network/outbox_storage.h"
#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

class ApiClient;
class SerialActionChain;
class SharedPreferences;

struct WhatsappOutboxLimits {
    std::chrono::seconds maxAge{86'400};
    int maxAttempts = 12;
    int maxEntries = 200;
};

// The one gateway of WhatsApp messages: events queue in the preferences file and go to the
// cloud in order, under the key "wa-event-" + client_event_id.
//
// Contract: enqueue, flush and sendSingleDirectly run one at a time on a chain shared by
// every outbox of the process. A flush writes the queue once, when its round ends; events it
// sent before a kill are sent again under their keys. enqueue and flush throw only when the file cannot be written;
// every send failure is handled by the flush rules. An outbox destroyed mid-flush stops at
// the next await. Main thread only.
class WhatsappNotificationOutbox : public QObject {
    Q_OBJECT
public:
    using Limits = WhatsappOutboxLimits;
    static inline const QString kStorageKey = QStringLiteral("whatsapp_notification_outbox_v1");
    static inline const QString kPath = QStringLiteral("/api/v1/whatsapp/events");
    static constexpr std::chrono::seconds kPeriodicFlushInterval{15};

    // `clock` must outlive the outbox.
    WhatsappNotificationOutbox(std::shared_ptr<ApiClient> client, std::shared_ptr<SharedPreferences> preferences,
                               Limits limits = {}, const Clock& clock = SystemClock::instance());
    ~WhatsappNotificationOutbox() override;

    // Queues the event at the end, replacing a queued one with the same client_event_id; an
    // event without one is not kept.
    QCoro::Task<> enqueue(Json event);
    // One run through the queue; the number of events the cloud took as queued or duplicate.
    QCoro::Task<int> flush();
    // Sends at once without queueing: true when queued or already known; false for transient
    // trouble. Throws StateError for an answer that refuses it, and a client-side
    // ApiException (4xx but 408 and 429) as it is.
    QCoro::Task<bool> sendSingleDirectly(Json event);

    // Told of every entry dropped unsent (too old, another company's, refused for good, out
    // of attempts) with the reason's line, before it leaves the queue. One listener; none clears it.
    using DropListener = std::function<void(const Json& entry, const QString& reason)>;
    void setDropListener(DropListener listener) { dropListener_ = std::move(listener); }

    void startPeriodicFlush();
    void stopPeriodicFlush();
    bool isPeriodicFlushActive() const { return timer_.isActive(); }
    // Starts a flush nobody awaits; its failure becomes a debug line.
    void startFlush();

    // The process-wide chain of every WhatsApp outbox.
    static SerialActionChain& chain();

private:
    struct SendOutcome;
    QCoro::Task<> enqueueNow(Json event);
    QCoro::Task<int> flushNow();
    QCoro::Task<SendOutcome> sendEntry(Json entry);
    QCoro::Task<bool> sendDirectNow(Json event);
    QCoro::Task<> flushDiscardingCount();
    // The debug line of an entry dropped unsent (another company's, or too old), else none.
    std::optional<QString> unsendableLine(const Json& entry, const QString& company) const;
    // True when the run goes on (the entry was dropped), false when it stops.
    bool settleFailure(std::vector<Json>& entries, const SendOutcome& outcome);
    void dropFirst(std::vector<Json>& entries, const QString& line) const;
    bool isCompanyMismatch(const Json& entry, const QString& signedInCompany) const;
    bool isExpired(const Json& entry) const;
    void logThrottledFailure(const QString& line);

    const std::shared_ptr<ApiClient> client_;
    const OutboxStorage storage_;
    const Limits limits_;
    const Clock& clock_;
    QTimer timer_;
    std::optional<Timestamp> lastThrottledLineAt_;
    DropListener dropListener_;
};

}  // namespace korvala
