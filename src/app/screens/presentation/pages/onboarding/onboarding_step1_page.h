#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "presentation/controllers/onboarding_state.h"

namespace korvala {

class ProviderContainer;
class Router;
class Step1BusinessInfo;

// "/onboarding/business": loads the saved record, takes the company over from the cloud when
// it knows the shop (the step is skipped), else shows the form and saves its result.
class OnboardingStep1Page final : public QWidget {
public:
    OnboardingStep1Page(ProviderContainer& container, Router& router, QWidget* parent = nullptr, QString citiesPath = {});
    ~OnboardingStep1Page() override;

    bool isLoading() const { return form_ == nullptr; }
    Step1BusinessInfo* form() const { return form_; }
    const OnboardingState& record() const { return record_; }

private:
    void showForm();
    void onComplete(const BusinessInfo& business, const InitialDataSetup& setup);

    Router& router_;
    const QString citiesPath_;
    std::shared_ptr<OnboardingPersistence> persistence_;
    OnboardingState record_;
    QWidget* spinner_ = nullptr;
    Step1BusinessInfo* form_ = nullptr;
};

}  // namespace korvala
