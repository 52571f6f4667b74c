#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>
#include <vector>

#include "presentation/controllers/order_refund_draft.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace korvala {

class ProviderContainer;

// The refund of a delivered order, item by item: how much comes back, the reason and where the
// money goes, the amount live. Opened over the order's page, which may close meanwhile; it
// cannot be closed while the refund is being recorded. Keyboard: Tab walks the steps, the
// reason, the method and the buttons; Enter confirms when allowed; Esc closes unless busy.
class OrderRefundDialog final : public QDialog {
    Q_OBJECT
public:
    OrderRefundDialog(QWidget* page, ProviderContainer& container, const OrderEntity& order);

    // Opens it without waiting; it deletes itself when closed.
    static OrderRefundDialog* show(QWidget* page, ProviderContainer& container, const OrderEntity& order);

    const OrderRefundDraft& draft() const { return *draft_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }
    // Reads the draft again: amounts, steps and buttons.
    void render();
    // Does nothing while the refund is being recorded.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct LineRow {
        QToolButton* decrease = nullptr;
        QLabel* quantity = nullptr;
        QToolButton* increase = nullptr;
    };
    void confirm();
    void finish(const OrderRefundDraft::Outcome& outcome);

    ProviderContainer& container_;
    QPointer<QWidget> page_;
    const QString orderId_;
    const std::shared_ptr<OrderRefundDraft> draft_;
    std::vector<LineRow> rows_;
    QLabel* amount_ = nullptr;
    QLineEdit* reason_ = nullptr;
    QComboBox* method_ = nullptr;
    QLabel* methodHint_ = nullptr;
    QFrame* warning_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

}  // namespace korvala
