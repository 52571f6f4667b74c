#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/events/event_publisher.h"
#include "domain/models/settings.h"
#include "domain/notifications/whatsapp_notice.h"
#include "platform/timestamp.h"

namespace korvala {

class ICustomerRepository;
class IFinancialTransactionRepository;
class ISaleRepository;
class ISmsLogRepository;
class SmsService;
class UuidSource;

// Turns committed sales, collections, manual debts, order steps and hazelnut operations of
// customers with a phone into notices: a WhatsApp text handed to the outbox and an SMS sent
// and logged, each only where the shop's templates give a text.
//
// Contract: listens from construction until dispose(). Every event is handled by a task of
// its own that the publisher never waits for; a failing task writes one warning line naming
// the event key (no phone, text or name) and leaves the sale or order untouched. The events
// carry ids: amounts are read from the sale or ledger row they name. Main thread only.
class SmsNotificationHandler final {
public:
    struct Collaborators {
        std::shared_ptr<EventPublisher> events;
        std::shared_ptr<ICustomerRepository> customers;
        std::shared_ptr<ISaleRepository> sales;
        std::shared_ptr<IFinancialTransactionRepository> ledger;
        std::shared_ptr<ISmsLogRepository> smsLogs;
        // Queues a notice at the outbox; its failure is a warning line.
        std::function<QCoro::Task<>(WhatsAppNotice)> enqueueWhatsApp;
        // The shop's settings, read at each notice; none or a failure falls back on the last
        // ones known, and with none known the notice is not sent.
        std::function<QCoro::Task<std::optional<Settings>>()> loadSettings;
        // The SMS transport at the moment of sending.
        std::function<std::shared_ptr<SmsService>()> getSmsService;
        const Clock* clock = &SystemClock::instance();
        // Fresh ids of notices and log rows; random when unset.
        std::shared_ptr<UuidSource> uuids;
    };

    explicit SmsNotificationHandler(Collaborators collaborators);
    ~SmsNotificationHandler();
    SmsNotificationHandler(const SmsNotificationHandler&) = delete;
    SmsNotificationHandler& operator=(const SmsNotificationHandler&) = delete;

    // Unsubscribes every listener; tasks already started still end.
    void dispose();
    bool isListening() const { return !subscriptions_.empty(); }

    void setCurrentSettings(Settings settings);
    std::optional<Settings> currentSettings() const;

    // What the notice tasks share; they keep it while they run.
    struct State;

private:
    const std::shared_ptr<State> state_;
    std::vector<EventPublisher::SubscriptionId> subscriptions_;
};

}  // namespace korvala
