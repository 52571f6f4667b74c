#pragma once

namespace korvala {

class HazelnutWizardStepBodies;

// The advance-offset, advance-details and confirm bodies.
void addHazelnutWizardCompletionSteps(HazelnutWizardStepBodies& bodies);

}  // namespace korvala
