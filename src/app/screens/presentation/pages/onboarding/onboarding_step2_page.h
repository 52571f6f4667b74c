#pragma once

#include <QWidget>
#include <memory>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/onboarding_state.h"

class QLabel;

namespace korvala {

class AdminStepSave;
class ProviderContainer;
class Router;
class Step2AdminAccount;
struct AdminSaveState;

// "/onboarding/admin": the form, then the wizard's whole save behind a progress view. A failed
// save brings the form back as typed; a save whose sign-in failed leads to the sign-in form.
class OnboardingStep2Page final : public QWidget {
public:
    OnboardingStep2Page(ProviderContainer& container, Router& router, QWidget* parent = nullptr);
    ~OnboardingStep2Page() override;

    Step2AdminAccount* form() const { return form_; }
    AdminStepSave& saver() const { return *saver_; }
    QString statusText() const;

private:
    void onComplete(const AdminInfo& admin);
    void render(const AdminSaveState& state);

    Router& router_;
    std::shared_ptr<OnboardingPersistence> persistence_;
    OnboardingState record_;
    std::shared_ptr<AdminStepSave> saver_;
    Step2AdminAccount* form_ = nullptr;
    QWidget* progress_ = nullptr;
    QLabel* status_ = nullptr;
    ListenerSubscription subscription_;
};

}  // namespace korvala
