#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/money_cents.h"
#include "domain/models/settings.h"
#include "domain/repositories/customer_entity.h"

namespace korvala {

class CashierQuestion;

// What a collection's submission is handed by the wiring.
struct CollectionSubmissionServices {
    // Records the collection (card on the terminal when one is configured); false, nothing
    // recorded, when the cashier did not vouch for a card without a terminal. Throws what it
    // refused; then nothing was charged or stored.
    std::function<QCoro::Task<bool>(QString customerId, QString method, std::optional<QString> note, MoneyCents amount,
                                    std::shared_ptr<CashierQuestion> question)>
        submit;
    // The shop's settings, loaded first when none are there yet; none when they cannot be had.
    std::function<std::optional<Settings>()> settings;
    // The customer as the reloaded collection list holds it (the payment already in its
    // balance); none when the list does not hold it.
    std::function<std::optional<CustomerEntity>(const QString& customerId)> listedCustomer;
    std::function<QCoro::Task<>(CustomerEntity customer, QString method, std::optional<QString> note, Settings settings,
                                MoneyCents amount)>
        queueReceipt;
    // Every view of the customer's money, the lists and the figures; the sync request.
    std::function<void(const QString& customerId)> refresh;
    std::function<void()> playSuccess;
    // How long the receipt's queueing may take before the collection is reported without it.
    std::chrono::milliseconds receiptLimit{3000};
};

struct CollectionRequest {
    QString customerId;
    // "cash" or "card".
    QString method;
    std::optional<QString> note;
    MoneyCents amount;
    bool printReceipt = true;
    // The customer the form showed, for a receipt when the list does not hold it.
    CustomerEntity shown;
};

struct CollectionOutcome {
    // False: the cashier answered "Hayır", nothing recorded.
    bool isRecorded = false;
    // The receipt was asked for but not queued: why.
    std::optional<QString> receiptError;
};

// One collection from the collection page, carried to its end even when the page closes
// meanwhile: the write, the receipt (at most `receiptLimit`), the refreshes, the sound. Only
// the write's failure reaches the caller; after the row is stored nothing fails the call.
// Main thread; keep it alive (shared) until `run` has finished.
class CollectionSubmission final : public QObject {
    Q_OBJECT
public:
    static inline const QString successText = QStringLiteral("Tahsilat başarıyla kaydedildi.");
    static inline const QString failurePrefix = QStringLiteral("İşlem tamamlanamadı: ");
    static inline const QString receiptFailurePrefix = QStringLiteral("Yazdırma kuyruğa alınamadı: ");

    explicit CollectionSubmission(CollectionSubmissionServices services);

    QCoro::Task<CollectionOutcome> run(CollectionRequest request, std::shared_ptr<CashierQuestion> question);

    // The receipt's customer when the list does not hold it: the shown one with the payment
    // in its balance.
    static CustomerEntity paidCopy(const CustomerEntity& shown, MoneyCents amount);

private:
    QCoro::Task<std::optional<QString>> queueReceipt(CollectionRequest request, std::optional<Settings> settings);

    const CollectionSubmissionServices services_;
};

}  // namespace korvala
