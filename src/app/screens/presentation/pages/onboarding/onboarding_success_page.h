#pragma once

#include <QWidget>

namespace korvala {

class ProviderContainer;
class Router;
class Step3Success;

// "/onboarding/success": the saved record's summary; the start button leads to the first sync.
class OnboardingSuccessPage final : public QWidget {
public:
    OnboardingSuccessPage(ProviderContainer& container, Router& router, QWidget* parent = nullptr);
    Step3Success* success() const { return success_; }

private:
    Step3Success* success_ = nullptr;
};

}  // namespace korvala
