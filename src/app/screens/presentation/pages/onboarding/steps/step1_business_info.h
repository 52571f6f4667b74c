#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/onboarding_state.h"

class QAbstractButton;
class QScrollArea;

namespace korvala {

class BusinessStepForm;
class BusinessTypeCard;
class OnboardingDropdownField;
class OnboardingField;
class OnboardingSwitchTile;
class SetupModeCard;
struct BusinessFormState;

// The business step's form over BusinessStepForm. Enter moves from input to input and submits
// from the e-mail; Esc is the back arrow.
class Step1BusinessInfo final : public QWidget {
public:
    using Complete = std::function<void(const BusinessInfo&, const InitialDataSetup&)>;

    // `citiesPath` empty: the bundled province file next to the program.
    Step1BusinessInfo(const BusinessInfo& business, const InitialDataSetup& setup, Complete onComplete,
                      std::function<void()> onBack, QWidget* parent = nullptr, QString citiesPath = {});
    ~Step1BusinessInfo() override;

    static QString defaultCitiesPath();
    BusinessStepForm& form() const { return *form_; }
    int sideMargin() const;
    // Runs the bottom button's checks and, when they pass, the completion action.
    void submit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildIdentityCard(const BusinessInfo& business);
    QWidget* buildLocationCard();
    QWidget* buildMoneyCard();
    QWidget* buildTypeCard();
    QWidget* buildModeCard();
    void render(const BusinessFormState& state);

    const std::unique_ptr<BusinessStepForm> form_;
    const Complete onComplete_;
    const std::function<void()> onBack_;
    QWidget* content_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    OnboardingField* businessName_ = nullptr;
    OnboardingField* ownerName_ = nullptr;
    OnboardingField* phone_ = nullptr;
    OnboardingField* taxNumber_ = nullptr;
    OnboardingField* email_ = nullptr;
    OnboardingDropdownField* city_ = nullptr;
    OnboardingDropdownField* district_ = nullptr;
    OnboardingDropdownField* currency_ = nullptr;
    OnboardingSwitchTile* taxIncluded_ = nullptr;
    std::vector<BusinessTypeCard*> typeTiles_;
    SetupModeCard* demo_ = nullptr;
    SetupModeCard* standard_ = nullptr;
    QAbstractButton* next_ = nullptr;
    bool isFocusPlaced_ = false;
    ListenerSubscription subscription_;
};

}  // namespace korvala
