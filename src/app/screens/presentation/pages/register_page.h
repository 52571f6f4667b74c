/*
 * Declares a sign-up widget that ties a RegisterController, possibly shared with other owners, to
 * a Router and takes its look from RegisterState values.
 */
#pragma once

#include <QMap>
#include <QWidget>
#include <memory>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/register_controller.h"
#include "presentation/pages/sign_in_parts.h"

class QCheckBox;
class QScrollArea;
class QStackedWidget;

namespace korvala {

class PasswordStrengthIndicator;
class ProviderContainer;
class Router;

// The quick sign-up screen. The controller outlives the page while a submission runs; the
// page detaches from it when it goes. Esc is the back arrow; Enter walks the inputs and
// submits from the password.
class RegisterPage final : public QWidget {
public:
    RegisterPage(ProviderContainer& container, Router& router, QWidget* parent = nullptr);
    RegisterPage(std::shared_ptr<RegisterController> controller, Router& router, QWidget* parent = nullptr);
    ~RegisterPage() override;

    // Dereferences without a check, so the page must be given a controller that is not null. The
    // reference stays valid while the page or another owner holds the controller.
    RegisterController& controller() const { return *controller_; }
    RegisterForm form() const;
    void submit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildForm();
    QWidget* buildCard(QWidget* parent);
    QWidget* buildConsents(QWidget* parent);
    QWidget* buildBusyView();
    void render(const RegisterState& state);
    void focusField(RegisterField field);
    void back();

    // Held by reference, so the router must outlive the page.
    Router& router_;
    const std::shared_ptr<RegisterController> controller_;
    QStackedWidget* views_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr;
    // QMap sorts by key, so walking it follows the order of the RegisterField values, not the
    // order of insertion.
    QMap<RegisterField, sign_in_parts::LabeledField> fields_;
    QPushButton* eye_ = nullptr;
    PasswordStrengthIndicator* strength_ = nullptr;
    QCheckBox* consent_ = nullptr;
    QCheckBox* marketing_ = nullptr;
    QWidget* consentText_ = nullptr;
    QWidget* marketingText_ = nullptr;
    sign_in_parts::MessageBox* errorBox_ = nullptr;
    QPushButton* submit_ = nullptr;
    // Declared after controller_ and so destroyed before it: the subscription ends while the page
    // still holds its share of the controller.
    ListenerSubscription subscription_;
    bool isFocusPlaced_ = false;
};

}  // namespace korvala
