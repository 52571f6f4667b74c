/*
 * Declares the page that gathers the administrator's details, keeps its state in an AdminStepForm
 * it owns, and reports through two callbacks. The widget pointers are filled during construction
 * and belong to Qt's parent tree, so the class never deletes them.
 */
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/onboarding_state.h"

class QAbstractButton;
class QPushButton;

namespace korvala {

class AdminStepForm;
class OnboardingField;
struct AdminFormState;

// The administrator step's form over AdminStepForm. Enter moves from input to input and
// submits from the password; the chips take Space; Esc is the back arrow.
class Step2AdminAccount final : public QWidget {
public:
    using Complete = std::function<void(const AdminInfo&)>;

    Step2AdminAccount(const AdminInfo& admin, Complete onComplete, std::function<void()> onBack, QWidget* parent = nullptr);
    // Defined in the .cpp, where AdminStepForm is complete; unique_ptr cannot delete a type that
    // is only declared here.
    ~Step2AdminAccount() override;

    // The reference is valid only as long as this page lives.
    AdminStepForm& form() const { return *form_; }
    void submit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildIdentityCard(const AdminInfo& admin);
    QWidget* buildPinCard();
    QWidget* buildSecurityCard();
    void render(const AdminFormState& state);

    const std::unique_ptr<AdminStepForm> form_;
    const Complete onComplete_;
    const std::function<void()> onBack_;
    QWidget* content_ = nullptr;
    OnboardingField* fullName_ = nullptr;
    OnboardingField* username_ = nullptr;
    OnboardingField* pin_ = nullptr;
    OnboardingField* pinAgain_ = nullptr;
    OnboardingField* password_ = nullptr;
    QPushButton* chip4_ = nullptr;
    QPushButton* chip6_ = nullptr;
    QPushButton* eye_ = nullptr;
    QAbstractButton* next_ = nullptr;
    bool isFocusPlaced_ = false;
    // Declared after form_, so it is destroyed before it.
    ListenerSubscription subscription_;
};

}  // namespace korvala
