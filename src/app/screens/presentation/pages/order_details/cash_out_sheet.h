#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/provider_container.h"
#include "presentation/controllers/cash_out_controller.h"

class QFrame;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace korvala {

class CashOutMethodTile;
class CashOutSplitPanel;
class CashierQuestion;
class InlineCopyCountField;

// Delivering an order with money still due: how the rest is settled, the delivery receipt and
// its copies, then the delivery. The order's details stand beside the payment from 600 px,
// under it below. Opened over the order's page, which may close meanwhile; it cannot be closed
// while the payment is being recorded. Keyboard: Tab walks tiles, fields and buttons; Enter
// delivers when allowed; Esc closes unless busy.
class CashOutSheet final : public QDialog {
public:
    static constexpr int twoColumnWidth = 600;

    // `saleTx`: the order's sale row, or a stand-in with the order's net total; `totalPaid`: what
    // was paid on the order before.
    CashOutSheet(QWidget* page, ProviderContainer& container, const OrderEntity& order,
                 const FinancialTransactionEntity& saleTx, MoneyCents totalPaid,
                 std::shared_ptr<CashierQuestion> question = {});
    ~CashOutSheet() override;

    // Opens it without waiting; it deletes itself when closed.
    static CashOutSheet* show(QWidget* page, ProviderContainer& container, const OrderEntity& order,
                              const FinancialTransactionEntity& saleTx, MoneyCents totalPaid);

    const CashOutController& controller() const { return *controller_; }
    CashOutSplitPanel* splitPanel() const { return split_; }
    QPushButton* confirmButton() const { return confirm_; }
    QToolButton* closeButton() const { return close_; }
    InlineCopyCountField* copyField() const { return copies_; }
    bool isTwoColumns() const { return isTwoColumns_; }

    // Reads the controller and the customer again.
    void render();
    // Does nothing while the payment is being recorded.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void arrange();
    void applyTabOrder();
    void confirm();
    void finish(bool isDelivered);
    std::optional<CustomerEntity> customer() const;

    ProviderContainer& container_;
    QPointer<QWidget> page_;
    const std::shared_ptr<CashOutController> controller_;
    std::shared_ptr<CashierQuestion> question_;
    ListenerSubscription customerSubscription_;

    QToolButton* close_ = nullptr;
    QWidget* orderGroup_ = nullptr;
    QWidget* paymentGroup_ = nullptr;
    QScrollArea* leftScroll_ = nullptr;
    QScrollArea* rightScroll_ = nullptr;
    QFrame* columnDivider_ = nullptr;
    QScrollArea* singleScroll_ = nullptr;
    QVBoxLayout* singleColumn_ = nullptr;
    QFrame* rowDivider_ = nullptr;
    bool isTwoColumns_ = false;
    bool isArranged_ = false;

    QLabel* customerName_ = nullptr;
    QLabel* balanceName_ = nullptr;
    QLabel* balance_ = nullptr;
    QLabel* deliveryDate_ = nullptr;
    QLabel* noteName_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* splitRemainder_ = nullptr;
    QLabel* remaining_ = nullptr;
    CashOutSplitPanel* split_ = nullptr;
    QFrame* closedNote_ = nullptr;
    std::vector<CashOutMethodTile*> tiles_;
    QLabel* info_ = nullptr;
    QToolButton* printToggle_ = nullptr;
    InlineCopyCountField* copies_ = nullptr;
    QLabel* printLabel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

}  // namespace korvala
