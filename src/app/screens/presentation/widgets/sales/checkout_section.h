#pragma once

#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/repositories/customer_entity.h"
#include "platform/state/state_notifier.h"
#include "presentation/widgets/sales/checkout_plan.h"

class QLabel;
class QVBoxLayout;

namespace korvala {

class CheckoutCustomerBar;
class MixedPaymentEditor;
class PosKbdBadge;
class PosOutputToggles;
class ProviderContainer;

// A payment button: accent colour with white text, or the neutral surface while disabled; the
// shortcut badge sits in its top-right corner when asked for. It handles no keys itself.
class PayButton final : public QPushButton {
public:
    explicit PayButton(QWidget* parent = nullptr);
    void setButton(const CheckoutPlan::Button& button, bool showsBadge, int height);
    PosKbdBadge* badge() const { return badge_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PosKbdBadge* badge_ = nullptr;
    QString badgeText_;
};

// The lower block of the counter's cart: customer, receipt toggle, total with discount, the
// mixed split and the payment buttons. It records nothing: choices go out through callbacks.
class CheckoutSection final : public QWidget {
public:
    struct Inputs {
        MoneyCents total;
        std::optional<CustomerEntity> selectedCustomer;
        QString paymentMethod = QStringLiteral("cash");
        bool isSubmitting = false;
        std::function<void(std::optional<CustomerEntity>)> onCustomerSelected;
        std::function<void(QString)> onPaymentMethodChanged;
        std::function<void(MoneyCents)> onPaidAmountChanged;
        // Cash tendered, card, debt.
        std::function<void(MoneyCents, MoneyCents, MoneyCents)> onMixedPaymentChanged;
        std::function<void()> onSubmit;
    };

    CheckoutSection(ProviderContainer& container, Inputs inputs, QWidget* parent = nullptr);
    ~CheckoutSection() override;

    void setInputs(Inputs inputs);

    PayButton* cashButton() const { return cash_; }
    PayButton* cardButton() const { return card_; }
    PayButton* debtButton() const { return debt_; }
    PayButton* karmaButton() const { return karma_; }
    QWidget* maintenanceWarning() const { return warning_; }
    MixedPaymentEditor* mixedEditor() const { return editor_; }
    PosOutputToggles* outputToggles() const { return toggles_; }
    CheckoutCustomerBar* customerBar() const { return customerBar_; }
    QPushButton* discountChip() const { return discountChip_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void pay(const QString& method);
    void showCashDialog();
    void queueSubmit();

    ProviderContainer& container_;
    Inputs inputs_;
    CheckoutCustomerBar* customerBar_ = nullptr;
    PosOutputToggles* toggles_ = nullptr;
    QPushButton* discountChip_ = nullptr;
    QLabel* subtotal_ = nullptr;
    QLabel* total_ = nullptr;
    MixedPaymentEditor* editor_ = nullptr;
    QWidget* warning_ = nullptr;
    QWidget* normalButtons_ = nullptr;
    PayButton* cash_ = nullptr;
    PayButton* card_ = nullptr;
    PayButton* debt_ = nullptr;
    PayButton* karma_ = nullptr;
    ListenerSubscription flowListener_;
    ListenerSubscription settingsListener_;
    bool wasCartEmpty_ = true;
};

}  // namespace korvala
