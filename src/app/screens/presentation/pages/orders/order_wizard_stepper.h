#pragma once

#include <QWidget>
#include <array>

class QLabel;
class QToolButton;

namespace korvala {

class StepCircleAnimator;
struct StepCircleLook;

class OrderWizardState;

// The wizard's header over its divider: four marks ("Müşteri", "Ürünler", "Sepet", "Ödeme") joined by short
// lines, the cart mark's badge with the cart's quantity, and the close button. Marks are
// buttons in the Tab order; a mark's click asks to go there, which the state may refuse.
class OrderWizardStepper final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStepCount = 4;

    explicit OrderWizardStepper(QWidget* parent = nullptr);

    void render(const OrderWizardState& state);

    QToolButton* mark(int step) const { return marks_.at(std::size_t(step)); }
    QLabel* cartBadge() const { return badge_; }
    QToolButton* closeButton() const { return close_; }
    // The look a mark's circle shows now, and whether it is still on its way to its step's.
    const StepCircleLook& markLookShown(int step) const;
    bool isMarkMoving(int step) const;

signals:
    void markClicked(int step);
    void closeClicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle(bool isStepChange);

    std::array<QToolButton*, kStepCount> marks_{};
    std::array<StepCircleAnimator*, kStepCount> looks_{};
    std::array<QWidget*, kStepCount - 1> lines_{};
    QWidget* divider_ = nullptr;
    QLabel* badge_ = nullptr;
    QToolButton* close_ = nullptr;
    int currentStep_ = 0;
    bool isStyling_ = false;
};

}  // namespace korvala
