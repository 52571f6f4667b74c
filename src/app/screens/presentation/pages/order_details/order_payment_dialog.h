#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>
#include <vector>

#include "presentation/controllers/order_payment_controller.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace korvala {

class CashierQuestion;
class CashOutMethodTile;
class PosFlowLayout;
class ProviderContainer;

// A payment on an order before or without its delivery: part or all of what is due, in cash, by
// card or both. Opened over the order's page, which may close meanwhile; it cannot be closed
// while the payment is being recorded. Keyboard: Tab walks tabs, fields, chips and buttons;
// Enter pays; Esc closes unless busy.
class OrderPaymentDialog final : public QDialog {
public:
    static inline const QString actionLabel = QStringLiteral("Sipariş Ödemesi");

    OrderPaymentDialog(QWidget* page, ProviderContainer& container, const OrderEntity& order,
                       const FinancialTransactionEntity& saleTx, MoneyCents totalPaid,
                       std::shared_ptr<CashierQuestion> question = {});

    // Behind the right to record payments; opens it without waiting (it deletes itself when
    // closed), or the refusal. None when refused.
    static OrderPaymentDialog* show(QWidget* page, ProviderContainer& container, const OrderEntity& order,
                                    const FinancialTransactionEntity& saleTx, MoneyCents totalPaid);

    const OrderPaymentController& controller() const { return *controller_; }
    QLineEdit* amountField() const { return amount_; }
    QLineEdit* karmaField(OrderPaymentController::KarmaField field) const;
    QPushButton* submitButton() const { return submit_; }
    // The quick chips under the amount as shown now.
    std::vector<QPushButton*> quickChips() const;

    void render();
    // Does nothing while the payment is being recorded.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void submit();
    void finish(bool isRecorded);
    void rebuildChips();

    ProviderContainer& container_;
    QPointer<QWidget> page_;
    const std::shared_ptr<OrderPaymentController> controller_;
    std::shared_ptr<CashierQuestion> question_;

    QToolButton* close_ = nullptr;
    std::vector<CashOutMethodTile*> tabs_;
    QWidget* singleBox_ = nullptr;
    QLabel* amountLabel_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QWidget* chipRow_ = nullptr;
    PosFlowLayout* chips_ = nullptr;
    std::vector<MoneyCents> shownChips_;
    QWidget* karmaBox_ = nullptr;
    QLineEdit* karmaCash_ = nullptr;
    QLineEdit* karmaCard_ = nullptr;
    QFrame* result_ = nullptr;
    QLabel* effective_ = nullptr;
    QLabel* newRemaining_ = nullptr;
    QCheckBox* print_ = nullptr;
    QPushButton* submit_ = nullptr;
};

}  // namespace korvala
