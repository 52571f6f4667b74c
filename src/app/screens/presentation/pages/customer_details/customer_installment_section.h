#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/installment_payment_form.h"
#include "presentation/controllers/installment_section_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korvala {

class ProviderContainer;

// Collects one instalment: the amount (what is left, prefilled), the method, a note and the
// receipt. Cannot be closed while the payment runs; the payment runs to its end on the
// container's anchor. Keyboard: the amount has the focus, Tab walks the fields, Enter takes
// the payment, Esc closes unless it runs.
class InstallmentPaymentDialog final : public QDialog {
    Q_OBJECT
public:
    InstallmentPaymentDialog(QWidget* page, ProviderContainer& container, CustomerEntity customer,
                             CustomerInstallmentEntity installment, InstallmentPaymentServices services);
    // Opens it with open() and returns at once; it deletes itself when closed.
    static InstallmentPaymentDialog* open(QWidget* page, ProviderContainer& container, const CustomerEntity& customer,
                                          const CustomerInstallmentEntity& installment);

    const InstallmentPaymentForm& form() const { return *form_; }
    QLineEdit* amountField() const { return amount_; }
    QComboBox* methodBox() const { return method_; }
    QLineEdit* noteField() const { return note_; }
    QCheckBox* receiptSwitch() const { return receipt_; }
    QLabel* amountError() const { return amountError_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

    void render();
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void confirm();
    void finish(const InstallmentPaymentForm::Outcome& outcome);

    ProviderContainer& container_;
    QPointer<QWidget> page_;
    const std::shared_ptr<InstallmentPaymentForm> form_;
    QLineEdit* amount_ = nullptr;
    QLabel* amountError_ = nullptr;
    QLabel* roundingHint_ = nullptr;
    QComboBox* method_ = nullptr;
    QLineEdit* note_ = nullptr;
    QCheckBox* receipt_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

// One instalment as one painted widget: the number ring, the due line and status, the paid
// line, the figure and, while unpaid, the "Tahsil Et" button and the WhatsApp button. A section
// holds hundreds of rows, so a row is not a tree of child widgets. Keyboard: an unpaid row takes
// the focus; Space or Enter collects.
class InstallmentRowView final : public QWidget {
public:
    InstallmentRowView(installment_section::Row row, bool showsReminder, bool canRemind, QWidget* parent);

    const installment_section::Row& row() const { return row_; }
    bool hasCollect() const { return row_.hasActions; }
    bool showsReminder() const { return showsReminder_; }
    bool canRemind() const { return canRemind_; }
    QString reminderTooltip() const;
    std::function<void()> onCollect;
    std::function<void()> onRemind;

    QSize sizeHint() const override;
    QRect collectRect() const;
    QRect reminderRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    const installment_section::Row row_;
    const bool showsReminder_;
    const bool canRemind_;
};

// The customer's instalment plans and their instalments, with the actions on them: collect an
// instalment (behind the collection right), remind by WhatsApp, print a plan, cancel a plan
// (behind the collection right, then a confirmation). Follows the customer's plan and
// instalment lists; shows nothing while the plans load, fail or are none. Main thread.
class CustomerInstallmentSection final : public QWidget {
    Q_OBJECT
public:
    static inline const QString cancelLabel = QStringLiteral("Taksit Planı İptali");
    static inline const QString collectLabel = QStringLiteral("Tahsilat Alma");

    CustomerInstallmentSection(ProviderContainer& container, CustomerEntity customer, QWidget* parent = nullptr);

    // Reads the two lists again and rebuilds the cards.
    void reload();
    // The customer's record as it is now, for the actions; the cards change only when a phone
    // to remind comes or goes.
    void setCustomer(CustomerEntity customer);
    const std::vector<installment_section::PlanCard>& cards() const { return cards_; }
    // The row of an instalment shown, none when it is not shown.
    InstallmentRowView* rowView(const QString& installmentId) const;
    QToolButton* printButton(const QString& planId) const;
    QToolButton* cancelButton(const QString& planId) const;
    // The open cancel confirmation, while one is shown.
    QDialog* cancelConfirmation() const { return confirmation_; }
    InstallmentPaymentDialog* paymentDialog() const { return payment_; }

    void pay(const CustomerInstallmentEntity& installment);
    void remind(const CustomerInstallmentEntity& installment);
    void printPlan(const installment_section::PlanCard& card);
    void cancelPlan(const CustomerInstallmentPlanEntity& plan);

private:
    void rebuild();
    QWidget* cardWidget(const installment_section::PlanCard& card);
    QWidget* rowWidget(const installment_section::Row& row);
    QCoro::Task<> confirmAndCancel(CustomerInstallmentPlanEntity plan);
    QCoro::Task<> queuePlan(installment_section::PlanCard card);
    QCoro::Task<> sendReminder(CustomerInstallmentEntity installment);

    ProviderContainer& container_;
    CustomerEntity customer_;
    std::optional<std::vector<CustomerInstallmentPlanEntity>> plans_;
    std::vector<CustomerInstallmentEntity> installments_;
    std::vector<installment_section::PlanCard> cards_;
    ListenerSubscription plansSubscription_;
    ListenerSubscription installmentsSubscription_;
    QVBoxLayout* cardsLayout_ = nullptr;
    QLabel* heading_ = nullptr;
    struct CardView {
        QString signature;
        QWidget* widget = nullptr;
    };
    std::vector<CardView> views_;
    // The lists the cards were built from, to know a read that brings nothing new.
    std::shared_ptr<const void> shownPlans_;
    std::shared_ptr<const void> shownInstallments_;
    bool shownCanRemind_ = false;
    bool isReloadQueued_ = false;
    QPointer<QDialog> confirmation_;
    QPointer<InstallmentPaymentDialog> payment_;
};

}  // namespace korvala
