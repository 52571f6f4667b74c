#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/order_entity.h"
#include "domain/repositories/sale_entity.h"
#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

class CashierQuestion;
class CheckoutStepModel;
class OrderWizardState;
class ProviderContainer;
struct MixedPaymentResult;

enum class SubmissionTone { success, warning, error };

struct OrderSubmissionHooks {
    // The wizard's state while the wizard is shown; null once it has gone.
    std::function<OrderWizardState*()> state;
    // Ends the wizard after the save.
    std::function<void()> close;
    // Red refusals while the wizard is shown; the green and amber notices after it closed.
    // Must not need the wizard.
    std::function<void(QString text, SubmissionTone tone)> notify;
    // Asked before a card part is recorded without a terminal.
    std::shared_ptr<CashierQuestion> question;
    // Default: the system clock; must outlive the submission.
    const Clock* clock = nullptr;
};

// The wizard's action bar and the saving of its order. One submission at a time: the stock
// check, the card on the terminal, the order with its payment, the card's commit, then the
// wizard closes and the follow-ups (label choice, prints, refreshes, the sync request) run on
// whatever happens to the wizard; they hold the container, which outlives it. The order id
// and the terminal key are made once per wizard, so a retried save stores one order and
// charges one card. No widget; main thread.
class OrderSubmission : public std::enable_shared_from_this<OrderSubmission> {
public:
    static inline const QString createdText = QStringLiteral("Sipariş başarıyla oluşturuldu.");
    static inline const QString updatedText = QStringLiteral("Sipariş başarıyla güncellendi.");
    static inline const QString failurePrefix = QStringLiteral("Sipariş kaydedilirken hata: ");
    static inline const QString printFailurePrefix = QStringLiteral("Yazdırma kuyruğa alınamadı: ");

    // The container must outlive every submission it holds.
    OrderSubmission(ProviderContainer& container, OrderSubmissionHooks hooks);

    // The bar at each step.
    static QString secondaryLabel(int step);
    static QString mainLabel(const OrderWizardState& state);
    static bool isSecondaryEnabled(const OrderWizardState& state);
    static bool isMainEnabled(const OrderWizardState& state, const CheckoutStepModel& checkout);
    static void nextStep(OrderWizardState& state);
    static void prevStep(OrderWizardState& state);

    // Does nothing while one runs. Never throws: every outcome is told through the hooks.
    QCoro::Task<> submitOrder();

    // Whether a terminal takes the card part now; an unread configuration counts as none.
    bool hasTerminal() const;
    // "ord-" and a random UUID, made at the first confirm; empty before.
    const QString& orderId() const { return orderId_; }
    // The last follow-ups have ended (false while none ran).
    bool areFollowUpsDone() const { return areFollowUpsDone_; }

    // The cart's three lists.
    static std::vector<Json> orderItems(const OrderWizardState& state);
    static std::vector<SaleItemInput> stockLines(const OrderWizardState& state);
    static std::vector<Json> printItems(const OrderWizardState& state);
    // The sale record's metadata beyond the order's own keys, or none.
    static std::optional<Json> ledgerMetadata(const QString& method, const std::optional<Json>& cardMetadata,
                                              const MixedPaymentResult& split);

private:
    struct Draft;
    struct Saved;

    Draft draftOf(const OrderWizardState& state);
    QString cardKeyFor(MoneyCents amount);
    QCoro::Task<std::optional<Saved>> save(Draft draft);
    void endWithFailure(const QString& text);
    static QCoro::Task<> followUps(ProviderContainer* container, std::shared_ptr<Saved> saved,
                                   std::function<void(QString, SubmissionTone)> notify);

    ProviderContainer& container_;
    const OrderSubmissionHooks hooks_;
    QString orderId_;
    QString cardKey_;
    MoneyCents cardKeyAmount_;
    bool isRunning_ = false;
    bool areFollowUpsDone_ = false;
};

}  // namespace korvala
