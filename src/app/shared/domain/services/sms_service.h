#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace korvala {

// The SMS transport. No gateway is connected: every send answers false at once, so SMS
// notices end as failed sms_logs rows.
class SmsService {
public:
    QCoro::Task<bool> sendSms(QString phone, QString message) const;
};

}  // namespace korvala
