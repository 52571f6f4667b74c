/*
 * Joins a CashPaymentModel, which holds the typed amount and the single confirmation, with the
 * widgets of the window and a callback that takes the received sum. The accessors give the model
 * read-only, but the buttons as plain pointers to the live widgets.
 */
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "presentation/widgets/sales/cash_payment_model.h"

class QLabel;
class QPushButton;
class QTimer;
class QFrame;

namespace korvala {

// The cash handed over for an amount due: numpad, keyboard and quick banknote sums. Confirms
// once and does not close itself; the caller closes it and goes on.
class CashPaymentDialog final : public QDialog {
public:
    static constexpr int kLongPressMs = 500;
    static constexpr int kKeyHeight = 48;
    static constexpr int kShortestKey = 36;

    CashPaymentDialog(MoneyCents amountDue, std::function<void(MoneyCents received)> onConfirm, QWidget* parent = nullptr);
    ~CashPaymentDialog() override;

    const CashPaymentModel& model() const { return model_; }
    QPushButton* mainButton() const { return mainButton_; }
    const std::vector<QPushButton*>& quickButtons() const { return quickButtons_; }
    const std::vector<QPushButton*>& keys() const { return keys_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The parameter has the optional form that the model's submit(), submitExact() and enter()
    // return: empty once the payment is confirmed, and from enter() also while the sum is short.
    void confirm(std::optional<MoneyCents> amount);
    void refresh();
    QPushButton* numpadKey(const QString& label);

    CashPaymentModel model_;
    // Const, so the callback stays the same for the life of the dialog.
    const std::function<void(MoneyCents)> onConfirm_;
    QLabel* amountLabel_ = nullptr;
    QFrame* amountBox_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QPushButton* mainButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* backspaceButton_ = nullptr;
    QTimer* longPress_ = nullptr;
    bool isLongPressed_ = false;
    std::vector<QPushButton*> quickButtons_;
    std::vector<QPushButton*> keys_;
};

}  // namespace korvala
