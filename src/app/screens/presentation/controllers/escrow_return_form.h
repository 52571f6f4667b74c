#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "domain/repositories/customer_entity.h"
#include "domain/repositories/hazelnut_entities.h"
#include "presentation/widgets/app_notification_host.h"

class QObject;

namespace korvala {

class HazelnutController;
class WhatsAppSender;

// The escrow return dialog's fields and rules, without widgets.
class EscrowReturnForm {
public:
    // A typed kg may pass the escrow's rest by this much (the rest is stored rounded).
    static constexpr double kAllowanceKg = 0.001;

    // `otherEscrowsKg`: what the producer holds in his other escrows as the tab last read it;
    // the record's total when the escrows cannot be read again after the return.
    EscrowReturnForm(CustomerEntity customer, CustomerHazelnutEscrowEntity escrow, double otherEscrowsKg = 0.0);

    const CustomerEntity& customer() const { return customer_; }
    const CustomerHazelnutEscrowEntity& escrow() const { return escrow_; }
    double otherEscrowsKg() const { return otherEscrowsKg_; }
    // "Fiş No: … • Kalan: … kg (… R)".
    QString infoLine() const;

    const QString& kgText() const { return kgText_; }
    const QString& initialKgText() const { return initialKgText_; }
    void setKgText(QString text) { kgText_ = std::move(text); }
    const QString& reason() const { return reason_; }
    void setReason(QString text) { reason_ = std::move(text); }
    bool isReceiptOn() const { return isReceiptOn_; }
    void setReceiptOn(bool isOn) { isReceiptOn_ = isOn; }
    bool canMessageCustomer() const { return !customer_.phone.trimmed().isEmpty(); }
    bool isWhatsAppOn() const { return isWhatsAppOn_ && canMessageCustomer(); }
    void setWhatsAppOn(bool isOn) { isWhatsAppOn_ = isOn && canMessageCustomer(); }
    bool isBusy() const { return isBusy_; }
    void setBusy(bool isBusy) { isBusy_ = isBusy; }

    // Not busy, and a reason typed or the kg changed.
    bool isDirty() const;
    // The kg to return, or the field's message.
    struct Reading {
        std::optional<double> kg;
        QString error;
    };
    Reading readKg() const;
    // The trimmed reason; none when empty.
    std::optional<QString> reasonOrNone() const;

private:
    const CustomerEntity customer_;
    const CustomerHazelnutEscrowEntity escrow_;
    const double otherEscrowsKg_;
    const QString initialKgText_;
    QString kgText_;
    QString reason_;
    bool isReceiptOn_ = true;
    bool isWhatsAppOn_ = false;
    bool isBusy_ = false;
};

// Where a return reaches out; the wiring reads the container at each call.
struct EscrowReturnPorts {
    std::function<std::shared_ptr<HazelnutController>()> controller;
    std::function<std::shared_ptr<WhatsAppSender>()> whatsApp;
    std::function<void(AppNotice)> notify;
    std::function<bool()> isShown;
    std::function<void()> close;
    // Runs after each change of the busy flag or the field message.
    std::function<void()> changed;
    std::function<void(const QString&)> log;
    QObject* anchor = nullptr;
};

// "İadeyi Onayla": the return stored through the controller, then the record printed and the
// text sent as chosen. Once the controller's return has answered the nuts are out: later
// failures only add a warning and the dialog closes; before that a refusal keeps the dialog
// and its input with "Hata: …". Main thread; the form and the ports outlive a submission.
class EscrowReturnSubmission {
public:
    static inline const QColor kSuccessGreen{0x08, 0x6B, 0x48};
    static inline const QColor kWarningOrange{0xEF, 0x6C, 0x00};
    static inline const QColor kFailureRed{0xDC, 0x26, 0x26};

    EscrowReturnSubmission(EscrowReturnForm& form, EscrowReturnPorts ports);

    // Nothing while busy; a kg the rules refuse only sets the field message.
    QCoro::Task<> submit();
    const QString& kgError() const { return kgError_; }

private:
    template <typename T>
    QCoro::Task<T> guard(QCoro::Task<T> task);
    QCoro::Task<> sendText(CustomerHazelnutEscrowEntity returned, std::optional<QString> reason, double kg, double total);
    void notify(const QString& text, const QColor& color) const;
    void changed() const;
    bool isShown() const;
    void log(const QString& line) const;

    EscrowReturnForm& form_;
    const EscrowReturnPorts ports_;
    QString kgError_;
};

}  // namespace korvala
