#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/state/state_notifier.h"
#include "presentation/pages/sign_in_parts.h"

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvala {

class LoginFormController;
class ProviderContainer;
class Router;
struct LoginFormState;
struct LogoutDetailsView;

namespace sign_in_parts {
class BusyButton;
class MessageBox;
}  // namespace sign_in_parts

// The sign-in form: binds its fields to LoginFormController and carries out its navigation.
// Enter moves from the identifier to the password and signs in from there; Esc goes back.
class LoginFormPage final : public QWidget {
public:
    LoginFormPage(ProviderContainer& container, Router& router, QWidget* parent = nullptr);
    ~LoginFormPage() override;

    LoginFormController& controller() const { return *controller_; }
    // The details dialog of the logout record, not yet shown; deleted when closed.
    static QDialog* buildDetailsDialog(const LogoutDetailsView& view, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildReasonBox();
    QWidget* buildErrorBox();
    void render(const LoginFormState& state);
    void openDetails();

    Router& router_;
    LoginFormController* controller_ = nullptr;
    sign_in_parts::FormFrame frame_;
    QWidget* content_ = nullptr;
    sign_in_parts::MessageBox* reasonBox_ = nullptr;
    QLabel* reasonTime_ = nullptr;
    sign_in_parts::MessageBox* errorBox_ = nullptr;
    QPushButton* resendButton_ = nullptr;
    QLabel* resendMessage_ = nullptr;
    QLineEdit* identifier_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* eye_ = nullptr;
    QCheckBox* rememberMe_ = nullptr;
    sign_in_parts::BusyButton* signIn_ = nullptr;
    QPointer<QDialog> details_;
    bool isFocusPlaced_ = false;
    // The identifier whose remembered password the form filled in; empty when none was.
    QString passwordFilledFor_;
    ListenerSubscription subscription_;
};

}  // namespace korvala
