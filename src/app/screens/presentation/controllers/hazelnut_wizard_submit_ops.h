#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/permission.h"
#include "domain/models/settings.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/hazelnut_entities.h"
#include "presentation/controllers/hazelnut_wizard_state.h"
#include "presentation/widgets/app_notification_host.h"

class QObject;

namespace korvala {

class HazelnutController;
class WhatsAppSender;

// What the wizard's final button needs of the signed-in user, and the name the refusal gives.
struct HazelnutSubmitRight {
    Permission permission = Permission::paymentsRecord;
    QString label;

    bool operator==(const HazelnutSubmitRight&) const = default;
};

// Where a submission reaches out. Any of the getters may give none; the wiring reads them from
// the container at each call.
struct HazelnutWizardSubmitPorts {
    std::function<std::shared_ptr<HazelnutController>()> controller;
    std::function<std::shared_ptr<WhatsAppSender>()> whatsApp;
    // The shop's name the WhatsApp texts are signed with; may throw.
    std::function<QString()> businessName;
    // The amount (lira) of the producer's ledger row `transactionId`; none when there is none.
    // May throw.
    std::function<std::optional<double>(const QString& customerId, const QString& transactionId)> ledgerAmount;
    // The e-producer-receipt dialog over the wizard, waited for until it closes; none while the
    // shop has no such dialog.
    std::function<QCoro::Task<>(CustomerEntity producer, HazelnutPriceCutEntity cut)> gibMustahsilDialog;
    std::function<void(AppNotice)> notify;
    // Whether the wizard is still on screen.
    std::function<bool()> isShown;
    // Closes the wizard with true.
    std::function<void()> close;
    // Debug lines ("[HazelnutWizard] ..."); default qDebug.
    std::function<void(const QString&)> log;
    // The wizard's page: the printing, sending and dialog awaits end with it, and nothing of the
    // submission runs on for a page that is gone. None: unguarded (tests of the bare calls).
    QObject* anchor = nullptr;
    // The time an intake is stamped with and an advance's season defaults to; default the system's.
    const Clock* clock = nullptr;
};

// The final button: stores the operation through the controller, then prints, messages, offers
// the producer receipt and closes with a notice. Once the store has returned the operation
// stands: every later stage can only add a warning, and the wizard closes with true. Every
// write carries the opening's operation key, so a retry answers the stored operation. Main
// thread; the state and the ports outlive a submission.
class HazelnutWizardSubmitOps {
public:
    static inline const QColor kFailureRed{0xDC, 0x26, 0x26};
    static inline const QColor kWarningOrange{0xEF, 0x6C, 0x00};
    static inline const QColor kSuccessGreen{0x08, 0x6B, 0x48};
    static inline const QString kFailureText =
        QStringLiteral("İşlem tamamlanamadı. Lütfen bilgileri kontrol edip tekrar deneyin.");
    static inline const QString kPdfAction = QStringLiteral("Müstahsil PDF");

    HazelnutWizardSubmitOps(HazelnutWizardState& state, HazelnutWizardSubmitPorts ports);

    // Nothing without a producer or while a submission runs.
    QCoro::Task<> submitWizard();

    // Escrow intake books stock; the other modes, and an intake that pays advances back, book
    // ledger money or pay from the till.
    static HazelnutSubmitRight requiredRight(const HazelnutWizardDialogState& state);
    // Whether the intake will offset advances: the switch is on and some are open.
    static bool isOffsetWanted(const HazelnutWizardDialogState& state);

private:
    QCoro::Task<> submitEscrowIntake(CustomerEntity customer);
    QCoro::Task<> submitDirectPurchase(CustomerEntity customer);
    QCoro::Task<> submitPriceCut(CustomerEntity customer);
    QCoro::Task<> submitAdvance(CustomerEntity customer);

    // The stages after the store; each catches its own failure.
    Settings printerSettings(HazelnutController& controller);
    // The job's failure text, none when it was queued.
    template <typename T>
    QCoro::Task<std::optional<QString>> printJob(QCoro::Task<T> job);
    QCoro::Task<> sendText(CustomerEntity customer, QString eventKey, std::function<QString(const QString&)> text);
    void offerPdf(CustomerEntity producer, HazelnutPriceCutEntity cut, std::optional<QString> receiptNo,
                  std::optional<QString> warehouseName);
    QCoro::Task<> openGibDialog(CustomerEntity producer, HazelnutPriceCutEntity cut);
    void closeWithNotice(const QStringList& warnings, const QString& warningText, const QString& successText,
                         std::optional<AppNoticeAction> action);
    std::optional<AppNoticeAction> pdfAction(CustomerEntity producer, HazelnutPriceCutEntity cut,
                                             std::optional<QString> receiptNo, std::optional<QString> warehouseName);
    // Bound to the anchor, with `limit` (zero: none).
    template <typename T>
    QCoro::Task<T> guard(QCoro::Task<T> task, std::chrono::milliseconds limit);
    bool isShown() const { return !ports_.isShown || ports_.isShown(); }
    bool hasPhone(const CustomerEntity& customer) const;
    // The controller publishes its own notice unless the wizard sends the text itself.
    bool isEventSuppressed(const CustomerEntity& customer) const;
    void log(const QString& line) const;
    std::shared_ptr<HazelnutController> controller() const;

    HazelnutWizardState& state_;
    const HazelnutWizardSubmitPorts ports_;
};

}  // namespace korvala
