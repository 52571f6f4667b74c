#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

#include "domain/models/settings.h"
#include "domain/repositories/customer_entity.h"
#include "infrastructure/services/debt_reminder_service.h"
#include "platform/state/provider.h"

namespace korvala {

class ProviderContainer;

// The screens' way to a reminder on demand.
class SmsController {
public:
    explicit SmsController(ProviderContainer& container) : container_(container) {}

    // WhatsApp only. `eventId` and `readyText` are the caller's own: one id per reminder the
    // user means, kept across retries, so the cloud sends it once.
    QCoro::Task<DebtReminderOutcome> sendCustomerDebtReminder(CustomerEntity customer, Settings settings, QString eventId,
                                                              std::optional<QString> readyText);

private:
    ProviderContainer& container_;
};

namespace sms_controller_detail {
std::shared_ptr<SmsController> createSmsController(Ref& ref);
}  // namespace sms_controller_detail

inline const Provider<SmsController> smsControllerProvider{QStringLiteral("smsControllerProvider"),
                                                           sms_controller_detail::createSmsController};

}  // namespace korvala
