#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "presentation/widgets/sales/discount_model.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvala {

// The whole-cart discount as lira or percentage; hands the amount over and stores nothing.
class DiscountDialog final : public QDialog {
public:
    DiscountDialog(MoneyCents currentDiscount, MoneyCents subtotal, std::function<void(MoneyCents)> onApply,
                   QWidget* parent = nullptr);

    // Modal over `parent`; a click outside closes it without a change. onApply runs at most
    // once, before it closes.
    static void show(QWidget* parent, std::function<void(MoneyCents)> onApply, MoneyCents currentDiscount,
                     MoneyCents subtotal);

    const DiscountModel& model() const { return model_; }
    QLineEdit* input() const { return input_; }
    QPushButton* button(const QString& text) const;
    QLabel* appliedLabel() const { return applied_; }
    QLabel* grandTotalLabel() const { return grandTotal_; }
    QLabel* refusalLabel() const { return refusal_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    DiscountModel model_;
    const std::function<void(MoneyCents)> onApply_;
    QLineEdit* input_ = nullptr;
    QLabel* inputLabel_ = nullptr;
    QLabel* suffix_ = nullptr;
    QLabel* applied_ = nullptr;
    QLabel* grandTotal_ = nullptr;
    QLabel* refusal_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* fixedSegment_ = nullptr;
    QPushButton* percentSegment_ = nullptr;
    std::vector<std::pair<int, QPushButton*>> presets_;
};

}  // namespace korvala
