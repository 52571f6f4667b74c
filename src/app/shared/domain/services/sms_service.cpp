/*
 * Completes each send with false and ignores both arguments.
 */
#include "domain/services/sms_service.h"

namespace korvala {

QCoro::Task<bool> SmsService::sendSms(QString, QString) const { co_return false; }

}  // namespace korvala
