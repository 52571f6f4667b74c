#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "domain/models/money_cents.h"
#include "domain/models/settings.h"
#include "domain/repositories/customer_entity.h"
#include "infrastructure/services/debt_reminder_service.h"
#include "platform/timestamp.h"

namespace korvala {

struct ManualReminderNotice {
    QString text;
    bool isError = false;
};

// Why the reminder dialog does not open: no phone digits, or nothing owed beyond one kuruş.
std::optional<ManualReminderNotice> manualReminderRefusal(const QString& phone, double balanceLira);
// The amount owed, in kuruş, of a page balance (negative when the customer owes).
MoneyCents manualReminderAmount(double balanceLira);
// The balance reminder's WhatsApp text with the statement link; the link is appended once
// when the template did not place it. Empty when the template is off or empty.
QString manualReminderPreview(const Settings& settings, const QString& customerName, MoneyCents amount,
                              const std::optional<QString>& link, const Clock& clock);
// "dd.MM.yyyy" of the oldest open debt, else of the latest debt, else "Belirsiz".
QString manualReminderDebtDate(const CustomerEntity& customer);

// The manual reminder dialog's state: the settings and statement link it waits for, the
// preview, and the send. One event id for the dialog's whole life, so a retry after an
// uncertain failure reminds the customer once. Main thread; no widgets.
class ManualDebtReminderModel final : public QObject {
    Q_OBJECT

public:
    struct Services {
        std::function<QCoro::Task<Settings>()> settings;
        std::function<QCoro::Task<std::optional<QString>>(QString customerId)> statementLink;
        std::function<QCoro::Task<DebtReminderOutcome>(CustomerEntity, Settings, QString eventId,
                                                       std::optional<QString> readyText)>
            send;
        const Clock* clock = &SystemClock::instance();
        std::chrono::milliseconds sendLimit{90'000};
    };
    enum class SendResult { ignored, sent, failed, error };

    static inline const QString sentNotice = QStringLiteral("Borç hatırlatması WhatsApp kuyruğuna alındı.");
    static inline const QString failedNotice =
        QStringLiteral("Hatırlatma iletilemedi. Ayarlar > WhatsApp Bildirimleri üzerinden bağlantıyı kontrol edin.");
    static inline const QString errorNotice =
        QStringLiteral("Hatırlatma gönderilirken bir hata oluştu. Lütfen bağlantıyı kontrol edin.");
    static inline const QString emptyPreview = QStringLiteral("(Mesaj şablonu boş)");

    // `customer` with the page's balance.
    ManualDebtReminderModel(CustomerEntity customer, double balanceLira, Services services, QObject* parent = nullptr);

    const CustomerEntity& customer() const { return customer_; }
    MoneyCents amount() const { return amount_; }
    const Settings& settings() const { return settings_; }
    const std::optional<QString>& statementLink() const { return link_; }
    const QString& preview() const { return preview_; }
    const QString& eventId() const { return eventId_; }
    bool isSending() const { return isSending_; }
    bool isReady() const { return isReady_; }
    // From the next press on; a test of a lost answer lengthens it for the retry.
    void setSendLimit(std::chrono::milliseconds limit) { services_.sendLimit = limit; }

    // Settings, then the link, then the preview. False when the settings could not be read.
    QCoro::Task<bool> prepare();
    QCoro::Task<SendResult> send();

signals:
    void changed();

private:
    CustomerEntity customer_;
    const MoneyCents amount_;
    Services services_;
    Settings settings_;
    std::optional<QString> link_;
    QString preview_;
    const QString eventId_;
    bool isSending_ = false;
    bool isReady_ = false;
};

}  // namespace korvala
