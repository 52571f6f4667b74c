/*
 * Declares a recovery page that owns its controller and redraws itself from the controller's
 * state. The build functions run once, from the constructor, and fill the widget pointers; after
 * that render updates the widgets and the run functions start requests.
 */
#pragma once

#include <QWidget>

#include "platform/state/state_notifier.h"
#include "presentation/pages/sign_in_parts.h"

class QLabel;
class QStackedWidget;

namespace korvala {

class ForgotPasswordController;
class PasswordStrengthIndicator;
class ProviderContainer;
class Router;
struct ForgotPasswordState;

// The recovery screen, opened on top of the entry or sign-in screen: the back arrow (or Esc)
// closes it and drops everything typed, the reset token with it.
class ForgotPasswordPage final : public QWidget {
public:
    ForgotPasswordPage(ProviderContainer& container, Router& router, QWidget* parent = nullptr);
    ~ForgotPasswordPage() override;

    // The controller is a child of the page, so the reference must not be kept beyond the page's
    // life.
    ForgotPasswordController& controller() const { return *controller_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildStepIdentify();
    QWidget* buildEmailMethod();
    QWidget* buildCodeMethod();
    QWidget* buildStepNewPassword();
    QWidget* buildStepDone();
    void render(const ForgotPasswordState& state);
    void runEmail();
    void runVerify();
    void runClaim();
    void runReset();
    // Hides QWidget::close(), which is not virtual: a call through a QWidget pointer closes the
    // widget and does not navigate.
    void close();

    Router& router_;
    ForgotPasswordController* controller_ = nullptr;
    sign_in_parts::FormFrame frame_;
    // Both stacks are indexed by the state's enum values, so their page order is fixed.
    QStackedWidget* steps_ = nullptr;
    QStackedWidget* methods_ = nullptr;
    QPushButton* emailTab_ = nullptr;
    QPushButton* codeTab_ = nullptr;
    sign_in_parts::LabeledField email_;
    sign_in_parts::LabeledField identifier_;
    sign_in_parts::LabeledField recoveryCode_;
    sign_in_parts::LabeledField businessName_;
    sign_in_parts::LabeledField taxNumber_;
    sign_in_parts::LabeledField requestId_;
    sign_in_parts::LabeledField claimCode_;
    sign_in_parts::LabeledField newPassword_;
    sign_in_parts::LabeledField repeat_;
    QPushButton* newEye_ = nullptr;
    QPushButton* repeatEye_ = nullptr;
    PasswordStrengthIndicator* strength_ = nullptr;
    sign_in_parts::MessageBox* emailError_ = nullptr;
    sign_in_parts::MessageBox* emailSuccess_ = nullptr;
    sign_in_parts::MessageBox* codeError_ = nullptr;
    sign_in_parts::MessageBox* resetError_ = nullptr;
    sign_in_parts::BusyButton* sendButton_ = nullptr;
    sign_in_parts::BusyButton* verifyButton_ = nullptr;
    QPushButton* claimButton_ = nullptr;
    sign_in_parts::BusyButton* resetButton_ = nullptr;
    // Declared after the widget pointers, so it is destroyed before them, and before the
    // controller, which goes later with the page's children.
    ListenerSubscription subscription_;
    // Set at the first show, so the e-mail field takes the focus only once.
    bool isFocusPlaced_ = false;
};

}  // namespace korvala
