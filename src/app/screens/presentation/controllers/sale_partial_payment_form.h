#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/sale_entity.h"
#include "platform/timestamp.h"

namespace korvala {

class ProviderContainer;

// Asks the cashier whether a card amount taken without a configured terminal was approved on
// a separate device; false keeps the payment unrecorded.
class ManualCardEntryQuestion {
public:
    static constexpr const char* kText = "Kart ödemesi harici POS cihazında onaylandı mı?";
    virtual ~ManualCardEntryQuestion() = default;
    virtual QCoro::Task<bool> confirmManualCardEntry() = 0;
};

// How a later payment on a sale is taken: the dialog, or on the core engine the customer's
// collection page, or nothing for a walk-in sale.
enum class LaterPaymentRoute { dialog, customerCollection, walkInWarning };
LaterPaymentRoute laterPaymentRoute(ProviderContainer& container, const SaleEntity& sale);

inline constexpr const char* kLaterPaymentRedirectTitle = "Cari Tahsilat Yönlendirmesi";
QString laterPaymentRedirectText();
inline constexpr const char* kLaterPaymentWalkInWarning =
    "İsimsiz veya peşin satışlar için tekil kısmi ödeme desteklenmemektedir.";

struct LaterPaymentMethod {
    QString value;
    QString label;
};
const std::vector<LaterPaymentMethod>& laterPaymentMethods();

// The later payment of one sale as entered in its dialog. One terminal key for the whole
// life of the form: pressing "Öde" again after an approved card amount failed to record finds
// the approval in the journal instead of charging the card again. No widget; main thread.
class SalePartialPaymentForm {
public:
    struct Outcome {
        bool isRecorded = false;
        // The notice to show; empty when there is none (an invalid form, a manual entry not confirmed).
        QString notice;
        bool isError = false;
    };

    SalePartialPaymentForm(SaleEntity sale, MoneyCents remaining, Timestamp openedAt);

    const SaleEntity& sale() const { return sale_; }
    MoneyCents remaining() const { return remaining_; }
    // The debt with two decimals and a point: "150.00".
    QString initialText() const;
    const QString& terminalKey() const { return terminalKey_; }

    const QString& method() const { return method_; }
    // One of laterPaymentMethods(); anything else keeps "cash".
    void setMethod(const QString& value);
    bool isSaving() const { return isSaving_; }

    // "Tutar girin", "Geçerli tutar", "Borçtan fazla olamaz" (a kuruş over the debt is let pass) or none.
    static std::optional<QString> validate(const QString& text, MoneyCents remaining);
    // What is recorded for a valid text, read to the kuruş: at most the debt.
    static std::optional<MoneyCents> amountToRecord(const QString& text, MoneyCents remaining);

    // Authorises a card amount when a terminal is set up (or asks the question when none is),
    // records the payment and re-reads the sale. Never throws; a second call while one runs
    // does nothing.
    QCoro::Task<Outcome> pay(QString text, ProviderContainer& container, ManualCardEntryQuestion& question);

private:
    SaleEntity sale_;
    MoneyCents remaining_;
    QString terminalKey_;
    QString method_ = QStringLiteral("cash");
    bool isSaving_ = false;
};

}  // namespace korvala
