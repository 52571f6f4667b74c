#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace korvala {

// The one sender of the shop's WhatsApp messages to a customer: sends at once or queues for
// later, and tells the user which through its own notices.
class WhatsAppSender {
public:
    virtual ~WhatsAppSender() = default;
    // `phone` trimmed; `eventKey` names the message's template on the cloud.
    virtual QCoro::Task<> sendWhatsApp(QString eventKey, QString message, QString phone) = 0;
};

}  // namespace korvala
