#include "presentation/controllers/sms_controller.h"

#include "platform/state/provider_container.h"
#include "providers/sms_provider.h"

namespace korvala {

QCoro::Task<DebtReminderOutcome> SmsController::sendCustomerDebtReminder(CustomerEntity customer, Settings settings,
                                                                         QString eventId,
                                                                         std::optional<QString> readyText) {
    // Held for the whole send: a rebuilt provider must not pull the service from under it.
    const std::shared_ptr<DebtReminderService> service = container_.read(debtReminderServiceProvider);
    co_return co_await service->sendReminderToCustomer(QStringLiteral("whatsapp"), std::move(customer), std::move(settings),
                                                       false, std::move(eventId), std::move(readyText));
}

namespace sms_controller_detail {
std::shared_ptr<SmsController> createSmsController(Ref& ref) { return std::make_shared<SmsController>(ref.container()); }
}  // namespace sms_controller_detail

}  // namespace korvala
