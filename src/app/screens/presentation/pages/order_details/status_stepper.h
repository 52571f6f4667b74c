#pragma once

#include <QFrame>
#include <array>

#include "presentation/controllers/order_stepper_model.h"

class QProgressBar;
class QPushButton;
class QToolButton;

namespace korvala {

// The order's flow as four steps under a bar, the debt box and the cancel button. Keeps no
// state: the page builds it again from the model on every change. Each step is a button
// reached with Tab.
class StatusStepper final : public QFrame {
    Q_OBJECT
public:
    explicit StatusStepper(const OrderStepperModel& model, QWidget* parent = nullptr);

    QProgressBar* bar() const { return bar_; }
    QToolButton* step(int index) const { return steps_.at(index); }
    QPushButton* cancelButton() const { return cancel_; }
    QWidget* debtBox() const { return debtBox_; }

signals:
    void stepChosen(int index);
    void cancelPressed();

private:
    QProgressBar* bar_ = nullptr;
    std::array<QToolButton*, OrderStepperModel::stepCount> steps_{};
    QPushButton* cancel_ = nullptr;
    QWidget* debtBox_ = nullptr;
};

}  // namespace korvala
