/*
 * Declares the payment step and the print choice box it uses twice. The step reads the wizard's
 * state through a reference and leaves the rules to its model; a state listener drives render, and
 * the remaining members are the widgets to fill plus a few flags for layout and redraw. The box
 * has no logic beyond its drawing: the step connects its buttons.
 */
#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <map>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/checkout_step_model.h"

class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QBoxLayout;

namespace korvala {

class CashPaymentDialog;
class MixedPaymentEditor;
class OrderCreationView;

// One print choice: its toggle, and while on its copies.
class OrderPrintChoiceBox final : public QFrame {
public:
    OrderPrintChoiceBox(const QString& icon, const QString& label, QWidget* parent);
    // Must be given the whole state of the choice each time; the box remembers none of it apart
    // from what its widgets show.
    void render(bool isOn, int copies, const QString& toggleTip);

    QPushButton* toggle() const { return toggle_; }
    QToolButton* minus() const { return minus_; }
    QToolButton* plus() const { return plus_; }
    QLabel* copies() const { return copies_; }

private:
    QPushButton* toggle_ = nullptr;
    QWidget* stepper_ = nullptr;
    QToolButton* minus_ = nullptr;
    QToolButton* plus_ = nullptr;
    QLabel* copies_ = nullptr;
};

// The wizard's "Ödeme" step: the summary, the revision strip, the method tiles, the cash
// received, the mixed split and the print choices. Drawn again from the wizard's state; its
// rules are CheckoutStepModel's.
class OrderCreationCheckoutStep final : public QWidget {
public:
    OrderCreationCheckoutStep(OrderCreationView& wizard, bool hasTerminal, QWidget* parent = nullptr);
    ~OrderCreationCheckoutStep() override;

    void render();
    void showCashPaymentDialog();

    const CheckoutStepModel& model() const { return model_; }
    QPushButton* tile(const QString& methodId) const;
    bool areTilesInOneRow() const { return areTilesInOneRow_; }
    QLabel* customerName() const { return customer_; }
    QLabel* totalValue() const { return total_; }
    QLabel* revisionStrip() const { return strip_; }
    QPushButton* cashLine() const { return cashLine_; }
    MixedPaymentEditor* karmaBox() const { return karma_; }
    OrderPrintChoiceBox* receiptChoice() const { return receipt_; }
    OrderPrintChoiceBox* labelChoice() const { return label_; }
    CashPaymentDialog* cashDialog() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildSummary();
    void buildTiles();
    void buildKarma();
    OrderPrintChoiceBox* buildPrintChoice(CheckoutStepModel::PrintChoice choice, const QString& icon, const QString& label);
    void arrange();
    void renderTiles();
    void renderKarma();
    void chooseMethod(const QString& methodId);
    void karmaEdited();

    // Not owned; it must outlive the step.
    OrderCreationView& wizard_;
    CheckoutStepModel model_;
    // Declared after the wizard reference and the model that its callback uses, so it is destroyed
    // before them.
    ListenerSubscription stateSubscription_;
    QWidget* column_ = nullptr;
    QLabel* customer_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* delivery_ = nullptr;
    QLabel* cartTotal_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* strip_ = nullptr;
    QWidget* tilesBox_ = nullptr;
    QGridLayout* tilesGrid_ = nullptr;
    // Sorted by id, not in screen order; the order on screen comes from the model's list. The
    // buttons belong to tilesBox_.
    std::map<QString, QPushButton*> tiles_;
    QPushButton* cashLine_ = nullptr;
    MixedPaymentEditor* karma_ = nullptr;
    QBoxLayout* printRow_ = nullptr;
    OrderPrintChoiceBox* receipt_ = nullptr;
    OrderPrintChoiceBox* label_ = nullptr;
    // Null whenever no dialog exists, which is also the test for opening one.
    QPointer<CashPaymentDialog> cashDialog_;
    bool areTilesInOneRow_ = false;
    // Layout key of the last arrange, row mode and tile count combined; -1 means nothing is placed
    // yet.
    int arrangedTiles_ = -1;
    // True only inside renderKarma, where field changes come from the state.
    bool isRendering_ = false;
};

}  // namespace korvala
