#pragma once

#include <QString>

#include "presentation/controllers/hazelnut_wizard_state.h"

namespace korvala {

// What the wizard's frame shows, read from the state at every build. Pure.
namespace hazelnut_wizard_chrome {

// From this screen width the producer's badge is a framed box with chips, below only the name.
constexpr int kFramedBadgeMinWidth = 600;

enum class BalanceTone { neutral, credit, debt };
struct BalanceBadge {
    QString text;
    BalanceTone tone = BalanceTone::neutral;

    bool operator==(const BalanceBadge&) const = default;
};
// Negative balances: the producer owes the shop. Within a kuruş either way: "Denk".
BalanceBadge balanceBadge(double balance);

enum class StepLook { done, current, later };
StepLook stepLook(int index, int currentIndex);

QString stepLabel(WizardStepKind kind, HazelnutWizardMode mode);
// Names the step Next leads to, with the figure the user is carrying there.
QString nextButtonLabel(const HazelnutWizardDialogState& state);
QString finalButtonLabel(HazelnutWizardMode mode);

}  // namespace hazelnut_wizard_chrome

}  // namespace korvala
