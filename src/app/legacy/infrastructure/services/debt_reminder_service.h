#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/settings.h"
#include "domain/notifications/template_resolver.h"
#include "domain/repositories/customer_entity.h"
#include "platform/timestamp.h"

namespace korvala {

class DebtReminderRunLog;
class ICustomerRepository;
class ISmsLogRepository;
class SmsService;
class WhatsappNotificationOutbox;
enum class DebtReminderRunStatus;

// The counts of one bulk send. A customer reminded on both channels counts in both.
struct DebtReminderResult {
    int total = 0;
    int smsSent = 0;
    int waSent = 0;
    int failed = 0;    // no channel succeeded
    int deferred = 0;  // left for later: the send window closed during the run

    bool operator==(const DebtReminderResult&) const = default;
};

struct DebtReminderOutcome {
    bool smsSuccess = false;
    bool waSuccess = false;
};

// Reminds customers who owe the shop of their open balance: the automatic daily check inside
// the shop's send window, and one reminder on demand. Reads and writes are synchronous; the
// sends are tasks bound to the service (through the guarded runner). Main thread only; the
// caller runs one check at a time.
class DebtReminderService final : public QObject {
public:
    struct Collaborators {
        std::shared_ptr<ICustomerRepository> customers;
        std::shared_ptr<ISmsLogRepository> smsLogs;
        std::shared_ptr<SmsService> sms;
        std::shared_ptr<WhatsappNotificationOutbox> outbox;
        std::shared_ptr<DebtReminderRunLog> runLog;
        const Clock* clock = &SystemClock::instance();
        // The company the run reminds for; empty while nobody is signed in. Asked before each customer.
        std::function<QString()> currentCompany;
    };
    using SettingsUpdate = std::function<QCoro::Task<>(Settings)>;

    explicit DebtReminderService(Collaborators collaborators);

    // None when the check ended before choosing debtors; zeros when nobody was due. A failure
    // is recorded and thrown on.
    QCoro::Task<std::optional<DebtReminderResult>> runAutoDebtReminderCheck(SettingsUpdate onSettingsUpdated,
                                                                            Settings settings);
    QCoro::Task<DebtReminderResult> sendBulkReminders(std::vector<CustomerEntity> customers, Settings settings,
                                                      std::function<bool()> shouldStop, QString company = {});
    // `eventId` and `readyText` are the manual dialog's own; an automatic reminder makes a
    // name-based id of the customer and the day.
    QCoro::Task<DebtReminderOutcome> sendReminderToCustomer(std::optional<QString> channel, CustomerEntity customer,
                                                            Settings settings, bool isAutomatic = false,
                                                            std::optional<QString> eventId = std::nullopt,
                                                            std::optional<QString> readyText = std::nullopt,
                                                            QString company = {});
    std::vector<CustomerEntity> getEligibleDebtors(const Settings& settings) const;

    static bool isWithinSendWindow(const Settings& settings, const Timestamp& localTime);
    static QString hhmm(int minutes);
    static QString describeWhatsappError(const QString& error);
    // The automatic reminder's event id: the same for one customer on one local day.
    static QString automaticEventId(const QString& customerId, const Timestamp& at);

private:
    void recordRun(DebtReminderRunStatus status, int eligible = 0, int sent = 0, int failed = 0,
                   std::optional<QString> detail = std::nullopt) const;
    void logWhatsappFailure(const CustomerEntity& customer, const QString& reason) const;
    QCoro::Task<bool> remindOnWhatsApp(CustomerEntity customer, Settings settings, QString eventId,
                                       std::optional<QString> readyText, QString company);
    QCoro::Task<bool> remindBySms(CustomerEntity customer, Settings settings);

    const Collaborators c_;
    const TemplateResolver resolver_{};
};

}  // namespace korvala
