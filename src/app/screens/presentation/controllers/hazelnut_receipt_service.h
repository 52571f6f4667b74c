#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "domain/repositories/customer_entity.h"
#include "domain/repositories/hazelnut_entities.h"
#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// What a send needs of the shop's WhatsApp outbox; the wiring hands in the one outbox.
class WhatsAppEventQueue {
public:
    virtual ~WhatsAppEventQueue() = default;
    // True when the cloud queued the event or had it; false for passing trouble; throws when
    // the cloud refused it.
    virtual QCoro::Task<bool> sendSingleDirectly(Json event) = 0;
    // Kept for the next flush, replacing a queued event of the same client_event_id.
    virtual QCoro::Task<> enqueue(Json event) = 0;
    // A flush nobody awaits.
    virtual void startFlush() = 0;
};

// The WhatsApp texts a producer gets after a hazelnut operation, in WhatsApp's mark-up, every
// line ending in a line feed; and the shop's one WhatsApp send. Stateless.
class HazelnutReceiptService {
public:
    static inline const QString kDefaultBusiness = QStringLiteral("Korvala Fındık");

    static QString formatEscrowWhatsAppMessage(const QString& businessName, const CustomerEntity& customer,
                                               const CustomerHazelnutEscrowEntity& escrow, double totalEscrowKg);
    static QString formatPriceCutWhatsAppMessage(const QString& businessName, const CustomerEntity& customer,
                                                 const CustomerHazelnutEscrowEntity& escrow,
                                                 const HazelnutPriceCutEntity& cut, double remainingEscrowKg,
                                                 std::optional<double> cashPaidAmount = std::nullopt,
                                                 std::optional<double> debtOffsetAmount = std::nullopt);
    // `now` dates the text and, without a season, names the harvest.
    static QString formatAdvanceWhatsAppMessage(HazelnutAdvanceType advanceType, const QString& businessName,
                                                std::optional<double> commitmentKg, const CustomerEntity& customer,
                                                std::optional<double> discountPerKg,
                                                std::optional<double> fixedPricePerKg, double amount,
                                                const std::optional<QString>& notes, const QString& paymentMethod,
                                                const std::optional<QString>& season,
                                                const QDateTime& now = QDateTime::currentDateTime());
    static QString formatReturnWhatsAppMessage(const QString& businessName, const CustomerEntity& customer,
                                               const CustomerHazelnutEscrowEntity& escrow,
                                               const std::optional<QString>& notes, double returnedKg,
                                               double totalRemainingKg);

    // A refusal of the cloud reads as its reason; any other failure as its own text.
    static QString whatsAppFailureText(const std::exception& error);

    // Sends `text` to `phone` at once, or queues it while the cloud cannot take it; true when
    // sent or queued. Notices go to the banner while `screen` lives; the send goes on either
    // way. Never throws.
    static QCoro::Task<bool> sendWhatsApp(QPointer<QObject> screen, QString eventKey, QString text,
                                          std::shared_ptr<WhatsAppEventQueue> outbox, QString phone);

    // "wa_hazelnut_" + epoch milliseconds, above every id this process gave before.
    static QString nextClientEventId(const Clock& clock = SystemClock::instance());

    // The shared number texts: 1.234,5 and 52.5.
    static QString quantityText(double value);
    static QString rendimentText(double rendiment);
    // The receipt number, else "EM-" and the id's first 8 characters in upper case.
    static QString ticketOf(const CustomerHazelnutEscrowEntity& escrow);
};

}  // namespace korvala
