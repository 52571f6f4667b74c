#pragma once

#include <memory>

class QObject;

#include "platform/state/provider.h"

namespace korvala {

class DebtReminderService;
class DebtReminderTick;
class ProviderContainer;
class SmsLogRepository;
class SmsNotificationHandler;
class SmsService;

namespace sms_provider_detail {
std::shared_ptr<SmsService> createSmsService(Ref& ref);
std::shared_ptr<SmsLogRepository> createSmsLogRepository(Ref& ref);
std::shared_ptr<SmsNotificationHandler> createSmsNotificationHandler(Ref& ref);
std::shared_ptr<DebtReminderService> createDebtReminderService(Ref& ref);
}  // namespace sms_provider_detail

// Built again on every change of the shop's settings; each build pushes the queued local SMS
// reports to the cloud once.
inline const Provider<SmsService> smsServiceProvider{QStringLiteral("smsServiceProvider"),
                                                     sms_provider_detail::createSmsService};

// sms_logs on the legacy database.
inline const Provider<SmsLogRepository> smsLogRepositoryProvider{QStringLiteral("smsLogRepositoryProvider"),
                                                                 sms_provider_detail::createSmsLogRepository};

// The customer notices of committed events, through the WhatsApp outbox and the SMS service.
// A new customer, sale or ledger repository, outbox or publisher gives a new handler; the old
// one stops listening first. Whoever needs it listening keeps it read (the start-up does).
inline const Provider<SmsNotificationHandler> smsNotificationHandlerProvider{
    QStringLiteral("smsNotificationHandlerProvider"), sms_provider_detail::createSmsNotificationHandler};

// The balance reminders: the automatic daily check and one reminder on demand. Its runs
// remind for the company of the signed-in user only.
inline const Provider<DebtReminderService> debtReminderServiceProvider{QStringLiteral("debtReminderServiceProvider"),
                                                                       sms_provider_detail::createDebtReminderService};

// The reminder check every 900 s on this container's services, owned by `parent` (which must
// not outlive the container); started at once.
DebtReminderTick* startDebtReminderTick(ProviderContainer& container, QObject* parent);

}  // namespace korvala
